"""Quality measures for speech enhancement."""
from .delay import estimate_delay, remove_delay
from .filter_measures import band_attenuation_db, band_level_change_db, level_change_db, noise_attenuation_db, speech_damage_db
from .sisdr import si_sdr
from .stoi import stoi

__all__ = ["estimate_delay", "remove_delay", "band_attenuation_db", "band_level_change_db", "level_change_db", "noise_attenuation_db",
           "speech_damage_db", "si_sdr", "stoi"]
