"""Voice-isolation training examples: mixtures, their targets and the pipeline's loudness gains."""

import numpy as np
import torch

from ..corpus.index import DEFAULT_CACHE, load_index
from ..mixing import KeyboardSamples, MixConfig, MixtureGenerator, NoisePool, RoomPool, SpeechPool
from ..mixing.host_rate import HOST_RATES, as_host_sends
from . import pipeline

SCALE = 32768.0
# More competing talkers than the bench draws: they are what this model is for.
TRAIN_MIX = MixConfig(seconds=3.0, p_competing=0.5)
HIGH_SNR_EVERY = 8          # every 8th example is nearly clean speech,
HIGH_SNR_DB = (30.0, 50.0)
CLEAN_EVERY = 8             # every 8th, four later, exactly clean,
NOISE_ONLY_EVERY = 8        # and every 8th, six later, noise alone (silent target):
NOISE_ONLY_SHARE = 1 / NOISE_ONLY_EVERY
NOISE_ONLY_MAX = 6 / 8      # a larger share takes the other noisy slots, never the clean or nearly clean ones


def generator(split, seed, cache=DEFAULT_CACHE, config=TRAIN_MIX):
    index = load_index(cache)
    return MixtureGenerator(SpeechPool.from_index(index, split), NoisePool.from_index(index, split),
                            KeyboardSamples.from_index(index, split), config, seed,
                            RoomPool.from_index(index, split))


def noise_only(gen, index, share=NOISE_ONLY_SHARE):
    """Whether example `index` is noise alone, for a share of noise-only examples up to NOISE_ONLY_MAX: the
    fixed noise-only slot is kept (thinned below the default share), the other noisy slots drawn from above it."""
    if not 0 <= share <= NOISE_ONLY_MAX:
        raise ValueError(f"noise-only share {share} is outside 0..{NOISE_ONLY_MAX}")
    slot = index % NOISE_ONLY_EVERY
    if slot in (0, CLEAN_EVERY // 2):
        return False
    if slot == NOISE_ONLY_EVERY * 3 // 4:
        chance = min(1.0, share * NOISE_ONLY_EVERY)
    else:
        chance = max(0.0, (share * NOISE_ONLY_EVERY - 1) / (NOISE_ONLY_EVERY - 3))
    return chance == 1.0 or (chance > 0 and gen.rng(index, stream=10).random() < chance)


def host_rate(gen, index, share):
    """The rate of the host that example `index` comes from: one of HOST_RATES for a `share` of the examples
    (drawn evenly), otherwise 0 (the working rate)."""
    if share <= 0:
        return 0
    rng = gen.rng(index, stream=11)
    return int(HOST_RATES[rng.integers(len(HOST_RATES))]) if rng.random() < share else 0


def example(gen, index, noise_only_share=NOISE_ONLY_SHARE, rate=0):
    """(noisy, target, loudness gains per frame, bandwidth, competing talker as heard) in 16-bit scale, float32;
    a share `noise_only_share` of the examples is noise alone. With a host `rate` (8, 16 or 24 kHz) the example
    comes as a host at that rate hands it to the library, its target and competing talker limited to the same
    band."""
    snr = None
    if index % HIGH_SNR_EVERY == 0:
        snr = gen.rng(index, stream=9).uniform(*HIGH_SNR_DB)
    m = gen(index, snr_db=snr)
    mixture, target, competing = m.noisy, m.target_vi, m.interference
    if index % CLEAN_EVERY == CLEAN_EVERY // 2:
        mixture, competing = target, np.zeros_like(target)
    elif noise_only(gen, index, noise_only_share):
        mixture, target, competing = m.noise, np.zeros_like(target), np.zeros_like(target)
    noisy = np.clip(mixture * SCALE, -32768, 32767).astype(np.float32)
    target, competing, bandwidth = (target * SCALE).astype(np.float32), (competing * SCALE).astype(np.float32), \
        np.float32(m.bandwidth_hz)
    if rate:
        noisy, (target, competing), bandwidth = as_host_sends(noisy, [target, competing], bandwidth, rate,
                                                              pipeline.RATE)
        bandwidth = np.float32(bandwidth)
    gains = pipeline.loudness_gains(pipeline.frames(noisy))
    return noisy, target, gains, bandwidth, competing


class Examples(torch.utils.data.IterableDataset):
    """Endless examples from a start index, split between loader workers."""

    def __init__(self, split, seed, start=0, config=TRAIN_MIX, noise_only_share=NOISE_ONLY_SHARE,
                 host_rate_share=0.0, with_rate=False):
        """with_rate: each example ends with its host's rate (0: the working rate)."""
        super().__init__()
        self.with_rate = with_rate
        self.split, self.seed, self.start, self.config = split, seed, start, config
        self.noise_only_share, self.host_rate_share = noise_only_share, host_rate_share

    def __iter__(self):
        info = torch.utils.data.get_worker_info()
        worker, workers = (info.id, info.num_workers) if info else (0, 1)
        torch.set_num_threads(1)
        gen = generator(self.split, self.seed, config=self.config)
        index = self.start + worker
        while True:
            rate = host_rate(gen, index, self.host_rate_share)
            made = example(gen, index, self.noise_only_share, rate)
            yield (*made, rate) if self.with_rate else made
            index += workers


def normalisation(gen, count=200):
    """Per-band mean and deviation of the log band powers over `count` examples."""
    logs = []
    for i in range(count):
        noisy, _, gains, *_ = example(gen, 10_000_000 + i)
        spectrum = np.fft.rfft(pipeline.frames(noisy) * pipeline.vorbis_window())
        logs.append(pipeline.log_bands(spectrum, gains))
    logs = np.concatenate(logs).astype(np.float64)
    return logs.mean(axis=0).astype(np.float32), logs.std(axis=0).astype(np.float32)
