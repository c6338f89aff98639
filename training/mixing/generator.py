"""Reproducible noisy-speech mixtures with targets for both filter modes.

Each mixture is a function of (seed, index) alone, so data loaders in several
processes can draw them on the fly in any order:

    gen = MixtureGenerator(SpeechPool.from_index(idx, "train"),
                           NoisePool.from_index(idx, "train"),
                           KeyboardSamples.from_index(idx), seed=1)
    m = gen(12345)   # m.noisy, m.target_nc, m.target_vi, m.bandwidth_hz, ...

Targets: noise cancellation keeps every talker except crowd babble; voice
isolation keeps only the main talker, so a competing single talker 5-20 dB
below it is interference as well. Reverberant speech keeps its direct sound
and first 50 ms of reflections in the target. SNR is the main talker's active
level (frames within 30 dB of its loudest) over the noise's mean power; the
competing talker is not counted as noise.
"""
import dataclasses

import numpy as np

from ..levels import active_power_db, power_db
from . import effects
from .coloured_noise import coloured_noise
from .keyboard import typing_noise
from .pools import read


@dataclasses.dataclass(frozen=True)
class MixConfig:
    fs: int = 32000
    seconds: float = 4.0
    snr_db: tuple = (-5.0, 25.0)
    speech_level_db: tuple = (-45.0, -10.0)
    gap_seconds: tuple = (0.05, 0.6)
    p_speech_eq: float = 0.5
    p_noise_eq: float = 0.3
    p_reverb: float = 0.3
    p_competing: float = 0.25
    competing_below_db: tuple = (5.0, 20.0)
    p_coloured_noise: float = 0.2
    p_second_noise: float = 0.3
    p_typing: float = 0.15
    p_babble: float = 0.15
    babble_talkers: tuple = (3, 8)
    p_band_limit: float = 0.15
    band_limits_hz: tuple = (3400.0, 5500.0, 7000.0, 11025.0)
    peak_limit: float = 0.99


@dataclasses.dataclass
class Mixture:
    noisy: np.ndarray
    target_nc: np.ndarray      # noise cancellation target
    target_vi: np.ndarray      # voice isolation target
    speech: np.ndarray         # the main talker as heard: noisy = speech + interference + noise
    interference: np.ndarray   # a competing talker as heard (zeros if none)
    noise: np.ndarray
    snr_db: float              # as requested, and as measured in the result
    speech_level_db: float     # active level of the main talker, dBFS
    bandwidth_hz: float        # the targets hold no real content above this
    info: dict


class MixtureGenerator:
    def __init__(self, speech, noise, keyboard=None, config=MixConfig(), seed=0):
        self.speech, self.noise, self.keyboard = speech, noise, keyboard
        self.config, self.seed = config, seed

    @property
    def length(self):
        return int(round(self.config.seconds * self.config.fs))

    def rng(self, index, stream=0):
        return np.random.default_rng([self.seed, stream, index])

    def talker(self, rng, speaker, length):
        """Clips of one speaker joined with short pauses, from a random point: (signal, bandwidth)."""
        clips = self.speech.by_speaker[speaker]
        out, bandwidth, total = [], self.config.fs / 2, 0
        offset = int(rng.uniform(0, 0.5) * length)
        while total < length + offset:
            clip = clips[rng.integers(len(clips))]
            x = read(clip)
            gap = np.zeros(int(rng.uniform(*self.config.gap_seconds) * self.config.fs), np.float32)
            out += [x * 10 ** (rng.uniform(-3, 3) / 20), gap]
            bandwidth = min(bandwidth, clip.bandwidth_hz)
            total += len(x) + len(gap)
        return np.concatenate(out)[offset:offset + length], bandwidth

    def _room(self, rng, x):
        """(as heard, as target) after optional colouration and reverberation."""
        c = self.config
        if rng.random() < c.p_speech_eq:
            x = effects.apply_eq(x, effects.random_eq(rng, c.fs))
        if rng.random() < c.p_reverb:
            full, early = effects.synthetic_rir(rng, c.fs)
            return effects.reverberate(x, full), effects.reverberate(x, early)
        return x, x

    def _noise_excerpt(self, rng, length):
        category = self.noise.categories[rng.integers(len(self.noise.categories))]
        clips = self.noise.by_category[category]
        weights = np.array([c.seconds for c in clips])
        parts, total = [], 0
        while total < length:
            clip = clips[rng.choice(len(clips), p=weights / weights.sum())]
            n = int(clip.seconds * self.config.fs)
            start = int(rng.integers(max(n - (length - total), 0) + 1))
            part = read(clip, start, length - total)
            if len(part) == 0:
                break
            parts.append(part)
            total += len(part)
        x = np.concatenate(parts)[:length] if parts else np.zeros(length, np.float32)
        x = np.pad(x, (0, length - len(x)))
        if rng.random() < self.config.p_noise_eq:
            x = effects.apply_eq(x, effects.random_eq(rng, self.config.fs))
        return x, category

    def _babble(self, rng, length, exclude):
        others = [s for s in self.speech.speakers if s not in exclude]
        count = min(int(rng.integers(self.config.babble_talkers[0], self.config.babble_talkers[1] + 1)),
                    len(others))
        out = np.zeros(length, np.float32)
        for speaker in rng.choice(others, size=count, replace=False):
            x, _ = self.talker(rng, speaker, length)
            x = self._room(rng, x)[0]
            out += x * 10 ** (-active_power_db(x, self.config.fs) / 20) * 10 ** (rng.uniform(-6, 0) / 20)
        return out

    def _noise(self, rng, length, exclude):
        """Sum of noise components, each at its own relative level, and their names."""
        c = self.config
        if rng.random() < c.p_coloured_noise:
            components = [(coloured_noise(rng, length, c.fs), "coloured")]
        else:
            components = [self._noise_excerpt(rng, length)]
        if rng.random() < c.p_second_noise:
            components.append(self._noise_excerpt(rng, length))
        if self.keyboard is not None and rng.random() < c.p_typing:
            components.append((typing_noise(rng, self.keyboard, length, c.fs), "typing"))
        if rng.random() < c.p_babble and len(self.speech.speakers) > len(exclude):
            components.append((self._babble(rng, length, exclude), "babble"))
        total = np.zeros(length, np.float32)
        for x, _ in components:
            if np.any(x):
                total += x * 10 ** ((rng.uniform(-10, 0) - power_db(x)) / 20)
        return total, [name for _, name in components]

    def __call__(self, index, snr_db=None):
        """Mixture number index; snr_db overrides the random SNR."""
        c = self.config
        rng = self.rng(index)
        n = self.length
        main = self.speech.draw(rng)
        dry, bandwidth = self.talker(rng, main, n)
        heard, target = self._room(rng, dry)
        other = np.zeros((2, n), np.float32)
        info = {"speaker": main}
        if rng.random() < c.p_competing and len(self.speech.speakers) > 1:
            speaker = self.speech.draw(rng, exclude={main})
            below = rng.uniform(*c.competing_below_db)
            x, _ = self.talker(rng, speaker, n)
            other = np.stack(self._room(rng, x))
            other *= 10 ** ((active_power_db(heard, c.fs) - below - active_power_db(other[0], c.fs)) / 20)
            info.update(competing_speaker=str(speaker), competing_below_db=below)
        noise, info["noise"] = self._noise(rng, n, {main, info.get("competing_speaker")})
        parts = np.stack([heard, target, other[0], other[1], noise])
        if rng.random() < c.p_band_limit:
            cutoff = c.band_limits_hz[rng.integers(len(c.band_limits_hz))]
            parts = np.stack([effects.band_limit(x, c.fs, cutoff) for x in parts])
            bandwidth = min(bandwidth, cutoff)
        heard, target, competing, competing_target, noise = parts
        snr = rng.uniform(*c.snr_db) if snr_db is None else snr_db
        noise *= 10 ** ((active_power_db(heard, c.fs) - snr - power_db(noise)) / 20)
        level = rng.uniform(*c.speech_level_db)
        gain = 10 ** ((level - active_power_db(heard, c.fs)) / 20)
        noisy = (heard + competing + noise) * gain
        peak = np.max(np.abs(noisy))
        if peak > c.peak_limit:
            gain *= c.peak_limit / peak
            level += 20 * np.log10(c.peak_limit / peak)
        f32 = lambda x: (x * gain).astype(np.float32)
        return Mixture(f32(heard + competing + noise), f32(target + competing_target), f32(target),
                       f32(heard), f32(competing), f32(noise), snr, level, bandwidth, info)

    def _at_level(self, x, level_db, measure):
        x = x * 10 ** ((level_db - measure(x)) / 20)
        peak = np.max(np.abs(x))
        return (x * min(1.0, self.config.peak_limit / peak) if peak > 0 else x).astype(np.float32)

    def clean_speech(self, index):
        """Dry speech of one talker alone at a random level (peak at most 0.99): for speech damage."""
        rng = self.rng(index, stream=1)
        speaker = self.speech.draw(rng)
        x, _ = self.talker(rng, speaker, self.length)
        return self._at_level(x, rng.uniform(*self.config.speech_level_db),
                              lambda s: active_power_db(s, self.config.fs))

    def noise_only(self, index, level_db=(-45.0, -20.0)):
        """Noise without speech at a random mean power (peak at most 0.99): for attenuation."""
        rng = self.rng(index, stream=2)
        x, _ = self._noise(rng, self.length, set())
        return self._at_level(x, rng.uniform(*level_db), power_db)
