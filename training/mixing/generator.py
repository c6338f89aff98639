"""Reproducible noisy-speech mixtures with targets for both filter modes.

Each mixture is a function of (seed, index) alone, so data loaders in several
processes can draw them on the fly in any order:

    gen = MixtureGenerator(SpeechPool.from_index(idx, "train"),
                           NoisePool.from_index(idx, "train"),
                           KeyboardSamples.from_index(idx, "train"), seed=1,
                           rooms=RoomPool.from_index(idx, "train"))
    m = gen(12345)   # m.noisy, m.target_nc, m.target_vi, m.bandwidth_hz, ...

Targets: noise cancellation keeps every talker except crowd babble; voice
isolation keeps only the main talker, so a competing single talker 5-20 dB
below it is interference as well. Reverberant speech keeps its direct sound
(the dry target) or its direct sound and first 50 ms of reflections (the
early-reflection target) in the target. SNR is the main talker's active level
(frames within 30 dB of its loudest) over the noise's mean power; the
competing talker is not counted as noise.

Augmentation, drawn per mixture: talker speed (pitch and formants with it)
and formant-shifting equalisation, random equalisation of speech and noise,
measured or synthetic rooms, a talker band-limited (telephone, 7 kHz, 11 kHz)
with wideband noise around it, a whole capture band-limited, two noises,
gated noise, dense transient events, typing, babble, stationary and
low-frequency noise (coloured, rumble, engines, fans, mains hum; the corpus's
low-frequency recordings drawn more often), and a share of clipped inputs.
"""
import dataclasses

import numpy as np

from ..metrics.levels import active_power_db, power_db
from . import effects
from .coloured_noise import LOW_FREQUENCY_KINDS, stationary_noise
from .keyboard import typing_noise
from .pools import read

TRANSIENT = "transient"
LOW_FREQUENCY = "low-frequency"  # a noise kind of its own: the low-frequency recordings, or synthetic ones
EVENT_SECONDS = 1.5  # a transient event is at most this long


@dataclasses.dataclass(frozen=True)
class MixConfig:
    fs: int = 32000
    seconds: float = 4.0
    snr_db: tuple = (-5.0, 25.0)
    speech_level_db: tuple = (-50.0, -5.0)
    gap_seconds: tuple = (0.05, 0.6)
    p_speed: float = 0.5
    speed: tuple = (0.85, 1.15)
    p_formant_eq: float = 0.3
    p_speech_eq: float = 0.5
    p_noise_eq: float = 0.3
    p_reverb: float = 0.3
    p_real_room: float = 0.5          # of reverberant speech, through a measured room when there are any
    p_dry_target: float = 0.5         # of reverberant speech, the target is the direct sound alone
    p_competing: float = 0.25
    competing_below_db: tuple = (5.0, 20.0)
    p_coloured_noise: float = 0.2     # a synthetic stationary noise instead of a recording
    p_low_frequency: float = 0.15     # a synthetic rumble, engine, fan or hum besides the other noise
    p_second_noise: float = 0.3
    p_gated: float = 0.15
    p_transients: float = 0.15
    transient_rate: tuple = (1.0, 5.0)  # events per second
    p_typing: float = 0.15
    p_babble: float = 0.15
    babble_talkers: tuple = (3, 8)
    p_band_limit: float = 0.15        # the talkers band-limited, the noise not
    band_limits_hz: tuple = (3400.0, 7000.0, 11025.0)
    p_capture_limit: float = 0.05     # the whole input band-limited
    capture_limits_hz: tuple = (5500.0, 7000.0, 11025.0)
    p_clip: float = 0.05
    clip_drive_db: tuple = (1.0, 12.0)
    peak_limit: float = 0.99


@dataclasses.dataclass
class Mixture:
    noisy: np.ndarray          # clip(speech + interference + noise) at the clipping level (its peak if none)
    target_nc: np.ndarray      # noise cancellation target
    target_vi: np.ndarray      # voice isolation target
    speech: np.ndarray         # the main talker as heard
    interference: np.ndarray   # a competing talker as heard (zeros if none)
    noise: np.ndarray
    snr_db: float              # as requested, and as measured in the result
    speech_level_db: float     # active level of the main talker, dBFS
    bandwidth_hz: float        # the targets hold no real content above this
    info: dict


class MixtureGenerator:
    def __init__(self, speech, noise, keyboard=None, config=MixConfig(), seed=0, rooms=None):
        self.speech, self.noise, self.keyboard, self.rooms = speech, noise, keyboard, rooms
        self.config, self.seed = config, seed

    @property
    def length(self):
        return int(round(self.config.seconds * self.config.fs))

    def rng(self, index, stream=0):
        return np.random.default_rng([self.seed, stream, index])

    def talker(self, rng, speaker, length, speed=1.0):
        """Clips of one speaker joined with short pauses, from a random point: (signal, bandwidth)."""
        clips = self.speech.by_speaker[speaker]
        out, bandwidth, total = [], self.config.fs / 2, 0
        offset = int(rng.uniform(0, 0.5) * length)
        while total < length + offset:
            clip = clips[rng.integers(len(clips))]
            x, used = effects.change_speed(read(clip), speed)
            gap = np.zeros(int(rng.uniform(*self.config.gap_seconds) * self.config.fs), np.float32)
            out += [x * 10 ** (rng.uniform(-3, 3) / 20), gap]
            bandwidth = min(bandwidth, clip.bandwidth_hz * used, self.config.fs / 2)
            total += len(x) + len(gap)
        return np.concatenate(out)[offset:offset + length], bandwidth

    def _voice(self, rng, speaker, length):
        """A talker with its random speed and formant equalisation: (signal, bandwidth, speed)."""
        c = self.config
        speed = rng.uniform(*c.speed) if rng.random() < c.p_speed else 1.0
        x, bandwidth = self.talker(rng, speaker, length, speed)
        if rng.random() < c.p_formant_eq:
            x = effects.apply_eq(x, effects.formant_eq(rng, c.fs))
        return x, bandwidth, speed

    def _rir(self, rng):
        c = self.config
        if self.rooms is not None and rng.random() < c.p_real_room:
            return self.rooms.draw(rng), "measured"
        return effects.synthetic_rir(rng, c.fs), "synthetic"

    def _room(self, rng, x, reverb=None):
        """(as heard, as target, room description) after optional colouration and reverberation."""
        c = self.config
        if rng.random() < c.p_speech_eq:
            x = effects.apply_eq(x, effects.random_eq(rng, c.fs))
        if not (rng.random() < c.p_reverb if reverb is None else reverb):
            return x, x, ""
        rir, kind = self._rir(rng)
        direct, early = effects.rir_targets(rir, c.fs)
        dry = rng.random() < c.p_dry_target
        heard = effects.reverberate(x, rir)
        return heard, effects.reverberate(x, direct if dry else early), f"{kind}, {'dry' if dry else 'early'} target"

    def _noise_excerpt(self, rng, length, category=None):
        if category is None:
            category = self.noise.draw_category(rng)
        clips = self.noise.low_frequency if category == LOW_FREQUENCY else self.noise.by_category[category]
        weights = np.array([c.seconds * c.weight for c in clips])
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

    def _transient_events(self, rng, length):
        """Short sounds of the transient kind (clicks, doors, dishes, coughs) at 1-5 events per second."""
        c = self.config
        clips = self.noise.by_category[TRANSIENT]
        out = np.zeros(length, np.float32)
        rate = rng.uniform(*c.transient_rate)
        t = rng.exponential(1 / rate)
        while t < c.seconds:
            clip = clips[rng.integers(len(clips))]
            n = int(clip.seconds * c.fs)
            event_length = min(n, int(EVENT_SECONDS * c.fs))
            event = read(clip, int(rng.integers(n - event_length + 1)), event_length)
            start = int(t * c.fs)
            piece = event[:length - start] * 10 ** ((rng.uniform(-10, 0) - power_db(event)) / 20)
            out[start:start + len(piece)] += piece
            t += rng.exponential(1 / rate)
        return out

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

    def _of_kind(self, rng, length, kind, exclude):
        """One noise of the given kind: recordings of it, or its synthetic stand-in for half the mixtures
        (synthetic stationary noise, babble of other talkers, typing or transient events)."""
        synthetic = rng.random() < 0.5
        if kind == "stationary" and (synthetic or kind not in self.noise.by_category):
            return stationary_noise(rng, length, self.config.fs)
        if kind == LOW_FREQUENCY and (synthetic or not self.noise.low_frequency):
            return stationary_noise(rng, length, self.config.fs, LOW_FREQUENCY_KINDS)
        if kind == LOW_FREQUENCY:
            return self._noise_excerpt(rng, length, LOW_FREQUENCY)
        if kind == "babble" and (synthetic or kind not in self.noise.by_category):
            return self._babble(rng, length, exclude), "babble"
        if kind == TRANSIENT and self.keyboard is not None and (synthetic or kind not in self.noise.by_category):
            return typing_noise(rng, self.keyboard, length, self.config.fs), "typing"
        if kind == TRANSIENT:
            return self._transient_events(rng, length), "transients"
        return self._noise_excerpt(rng, length, kind)

    def _noise(self, rng, length, exclude, kind=None):
        """Sum of noise components, each at its own relative level, and their names.

        With a kind, the noise is one component of that kind; otherwise a random mixture of components."""
        c = self.config
        if kind is not None:
            components = [self._of_kind(rng, length, kind, exclude)]
        else:
            if rng.random() < c.p_coloured_noise:
                components = [stationary_noise(rng, length, c.fs)]
            else:
                components = [self._noise_excerpt(rng, length)]
            if rng.random() < c.p_low_frequency:
                components.append(stationary_noise(rng, length, c.fs, LOW_FREQUENCY_KINDS))
            if rng.random() < c.p_second_noise:
                components.append(self._noise_excerpt(rng, length))
            if TRANSIENT in self.noise.by_category and rng.random() < c.p_transients:
                components.append((self._transient_events(rng, length), "transients"))
            if self.keyboard is not None and rng.random() < c.p_typing:
                components.append((typing_noise(rng, self.keyboard, length, c.fs), "typing"))
            if rng.random() < c.p_babble and len(self.speech.speakers) > len(exclude):
                components.append((self._babble(rng, length, exclude), "babble"))
            if rng.random() < c.p_gated:
                x, name = components[0]
                components[0] = (x * effects.gate(rng, length, c.fs), f"{name} gated")
        total = np.zeros(length, np.float32)
        for x, _ in components:
            if np.any(x):
                total += x * 10 ** ((rng.uniform(-10, 0) - power_db(x)) / 20)
        return total, [name for _, name in components]

    def __call__(self, index, snr_db=None, noise_kind=None, competing=None, reverb=None, band_limit_hz=None):
        """Mixture number index. Each argument given overrides its random draw: the SNR, the kind of noise
        (one component of it), whether a competing talker speaks, whether the room reverberates, and the
        band limit of the talkers (0 for none)."""
        c = self.config
        rng = self.rng(index)
        n = self.length
        main = self.speech.draw(rng)
        dry, bandwidth, speed = self._voice(rng, main, n)
        heard, target, room = self._room(rng, dry, reverb)
        other = np.zeros((2, n), np.float32)
        info = {"speaker": main, "speed": speed, "room": room}
        with_competing = rng.random() < c.p_competing if competing is None else competing
        if with_competing and len(self.speech.speakers) > 1:
            speaker = self.speech.draw(rng, exclude={main})
            below = rng.uniform(*c.competing_below_db)
            x, _, _ = self._voice(rng, speaker, n)
            other = np.stack(self._room(rng, x)[:2])
            other *= 10 ** ((active_power_db(heard, c.fs) - below - active_power_db(other[0], c.fs)) / 20)
            info.update(competing_speaker=str(speaker), competing_below_db=below)
        noise, info["noise"] = self._noise(rng, n, {main, info.get("competing_speaker")}, noise_kind)
        if noise_kind is not None:
            info["noise_kind"] = noise_kind
        talkers = np.stack([heard, target, other[0], other[1]])
        if band_limit_hz is None:
            band_limit_hz = (c.band_limits_hz[rng.integers(len(c.band_limits_hz))]
                             if rng.random() < c.p_band_limit else 0)
        if band_limit_hz:
            talkers = np.stack([effects.band_limit(x, c.fs, band_limit_hz) for x in talkers])
            bandwidth = min(bandwidth, band_limit_hz)
            info["band_limit_hz"] = band_limit_hz
        parts = np.concatenate([talkers, noise[None]])
        if rng.random() < c.p_capture_limit:
            cutoff = c.capture_limits_hz[rng.integers(len(c.capture_limits_hz))]
            parts = np.stack([effects.band_limit(x, c.fs, cutoff) for x in parts])
            bandwidth = min(bandwidth, cutoff)
            info["capture_limit_hz"] = cutoff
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
        noisy = f32(heard + competing + noise)
        if rng.random() < c.p_clip:
            info["clipped_db"] = rng.uniform(*c.clip_drive_db)
            noisy = effects.hard_clip(noisy, info["clipped_db"])
        return Mixture(noisy, f32(target + competing_target), f32(target),
                       f32(heard), f32(competing), f32(noise), snr, level, bandwidth, info)

    def _at_level(self, x, level_db, measure):
        x = x * 10 ** ((level_db - measure(x)) / 20)
        peak = np.max(np.abs(x))
        return (x * min(1.0, self.config.peak_limit / peak) if peak > 0 else x).astype(np.float32)

    def clean_talker(self, index, band_limit_hz=0):
        """Dry speech of one talker alone at a random level (peak at most 0.99), optionally band-limited:
        (signal, bandwidth), for speech damage."""
        rng = self.rng(index, stream=1)
        speaker = self.speech.draw(rng)
        x, bandwidth = self.talker(rng, speaker, self.length)
        if band_limit_hz:
            x, bandwidth = effects.band_limit(x, self.config.fs, band_limit_hz), min(bandwidth, band_limit_hz)
        return self._at_level(x, rng.uniform(*self.config.speech_level_db),
                              lambda s: active_power_db(s, self.config.fs)), bandwidth

    def clean_speech(self, index):
        return self.clean_talker(index)[0]

    def noise_only(self, index, level_db=(-45.0, -20.0), noise_kind=None):
        """Noise without speech at a random mean power (peak at most 0.99): for attenuation."""
        rng = self.rng(index, stream=2)
        x, _ = self._noise(rng, self.length, set(), noise_kind)
        return self._at_level(x, rng.uniform(*level_db), power_db)
