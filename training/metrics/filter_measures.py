"""What a noise filter does to pure noise and to clean speech."""
import numpy as np

from .sisdr import si_sdr


def noise_attenuation_db(noise_in, noise_out):
    """Energy ratio in dB of a noise-only input to the filter's output for it."""
    e_in = np.sum(np.asarray(noise_in, dtype=np.float64) ** 2)
    e_out = np.sum(np.asarray(noise_out, dtype=np.float64) ** 2)
    return 10 * np.log10((e_in + 1e-20) / (e_out + 1e-20))


def level_change_db(clean_in, aligned_out):
    """Energy ratio in dB of the delay-compensated output for clean input to that input (0: level kept)."""
    return -noise_attenuation_db(clean_in, aligned_out)


def band_level_change_db(clean_in, aligned_out, fs, low_hz):
    """Energy ratio in dB of the output to the input above low_hz (0: the band's level kept)."""
    def above(x):
        spectrum = np.abs(np.fft.rfft(np.asarray(x, dtype=np.float64))) ** 2
        return np.sum(spectrum[np.fft.rfftfreq(len(x), 1 / fs) >= low_hz])
    return 10 * np.log10((above(aligned_out) + 1e-20) / (above(clean_in) + 1e-20))


def band_attenuation_db(noise_in, noise_out, fs, bands, floor_db=-100.0):
    """Attenuation in dB of a noise-only input in each band (low_hz, high_hz); None for a band whose input
    power per sample is below floor_db (full scale 1.0: nothing there to attenuate)."""
    def powers(x):
        x = np.asarray(x, dtype=np.float64)
        spectrum = np.abs(np.fft.rfft(x)) ** 2 / len(x) ** 2 * 2
        freqs = np.fft.rfftfreq(len(x), 1 / fs)
        return [np.sum(spectrum[(freqs >= lo) & (freqs < hi)]) for lo, hi in bands]
    return [None if p_in < 10 ** (floor_db / 10) else 10 * np.log10((p_in + 1e-20) / (p_out + 1e-20))
            for p_in, p_out in zip(powers(noise_in), powers(noise_out))]


def speech_damage_db(clean_in, aligned_out):
    """SI-SDR in dB of the delay-compensated output for clean input against that input."""
    return si_sdr(aligned_out, clean_in)
