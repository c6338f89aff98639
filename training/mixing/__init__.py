"""Noisy-speech mixtures for training and evaluation."""
from .generator import MixConfig, Mixture, MixtureGenerator
from .pools import Clip, KeyboardSamples, NoisePool, RoomPool, SpeechPool

__all__ = ["MixConfig", "Mixture", "MixtureGenerator", "Clip", "KeyboardSamples", "NoisePool", "RoomPool", "SpeechPool"]
