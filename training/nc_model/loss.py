"""Training loss on the pipeline's output: multi-resolution spectra plus SI-SDR, bandwidth-aware.

Above a target's bandwidth the recording holds no speech and its phase means
nothing, so there only the output's magnitude is penalised (left-over noise
there is still noise); below it magnitude and compressed complex spectra
both count. Each item is normalised by its target's (or, for noise-only
items, its input's) RMS so that loud and quiet items weigh the same.
"""
import torch

from ..metrics.stoi_torch import stoi

RESOLUTIONS = (256, 512, 1024)
COMPRESS = 0.3
SISDR_WEIGHT = 0.05
LEVEL_WEIGHT = 0.1
HIGH_BAND_HZ = 8000.0
WIDEBAND_HZ = 10000.0
STOI_WEIGHT = 0.0
QUIET_WEIGHT = 0.0
QUIET_GOAL_DB = -30.0
KEEP_FLOOR_DB = -60.0


def _stft(x, n):
    window = torch.hann_window(n, dtype=x.dtype)
    return torch.stft(x, n, hop_length=n // 2, window=window, return_complex=True)


def _compressed(spectrum):
    """Compressed magnitude |X|^c and compressed spectrum X·|X|^(c-1) as (re, im) pairs, in real arithmetic."""
    pairs = torch.view_as_real(spectrum)
    power = (pairs ** 2).sum(-1).clamp_min(1e-16)
    return power ** (COMPRESS / 2), pairs * (power ** ((COMPRESS - 1) / 2)).unsqueeze(-1)


def spectral_loss(output, target, bandwidth_hz, rate):
    total = 0.0
    for n in RESOLUTIONS:
        y_mag, y_c = _compressed(_stft(output, n))
        t_mag, t_c = _compressed(_stft(target, n))
        freqs = torch.arange(n // 2 + 1, dtype=output.dtype) * rate / n
        inside = (freqs[None, :] <= bandwidth_hz[:, None]).to(output.dtype).unsqueeze(-1)
        magnitude = ((y_mag - t_mag) ** 2).mean()
        complex_part = (((y_c - t_c) ** 2).sum(-1) * inside).mean()
        total = total + magnitude + complex_part
    return total / len(RESOLUTIONS)


def si_sdr(output, target, eps=1e-8):
    """Per-item SI-SDR in dB."""
    scale = (output * target).sum(-1, keepdim=True) / ((target ** 2).sum(-1, keepdim=True) + eps)
    projection = scale * target
    noise = output - projection
    return 10 * torch.log10(((projection ** 2).sum(-1) + eps) / ((noise ** 2).sum(-1) + eps))


def speech_gain_db(output, target, eps=1e-8):
    """Per-item gain of the target's own component in the output, dB: 20·log10(<y, t> / <t, t>).

    This is the speech level the listener hears; the output's total level
    would also count left-over noise, which lets an output whose speech is
    turned down pass as level-true on a noisy item.
    """
    scale = (output * target).sum(-1) / ((target ** 2).sum(-1) + eps)
    return 20 * torch.log10(scale.clamp_min(1e-3))


def high_band_gain_db(output, target, bandwidth_hz, rate, n=1024, eps=1e-8):
    """Per-item gain of the target's component between HIGH_BAND_HZ and the item's bandwidth, dB."""
    y, t = _stft(output, n), _stft(target, n)
    freqs = torch.arange(n // 2 + 1, dtype=output.dtype) * rate / n
    band = ((freqs[None, :] >= HIGH_BAND_HZ) & (freqs[None, :] <= bandwidth_hz[:, None])).to(output.dtype)
    band = band.unsqueeze(-1)
    scale = ((y * t.conj()).real * band).sum((-1, -2)) / ((t.abs() ** 2 * band).sum((-1, -2)) + eps)
    return 20 * torch.log10(scale.clamp_min(1e-3))


def level_error(gain_db, width_db=0.5):
    """Smooth absolute level error in dB: flat-bottomed only within about width_db."""
    return torch.sqrt(gain_db ** 2 + width_db ** 2) - width_db


def residual_db(output, noisy, eps=1e-3):
    """Per-item output level relative to the input in dB."""
    return 10 * torch.log10(((output ** 2).sum(-1) + eps) / ((noisy ** 2).sum(-1) + eps))


def quiet_loss(output, noisy, goal_db=QUIET_GOAL_DB):
    """For noise-only items: the mean, per 10 dB, of how far each output stays above goal_db relative to its
    input, and the items' residuals in dB."""
    residual = residual_db(output, noisy)
    return torch.relu(residual - goal_db).mean() / 10, residual


def keep_distance_db(output, goal, noisy, floor_db=KEEP_FLOOR_DB):
    """Mean over the items of how far the output lies from the goal: the energy of their difference relative to
    the input's, in dB, floored at floor_db. In dB, the last decibels of a close match count as much as the
    first: a spectral distance hardly sees an output 37 dB from the goal become 45 dB from it."""
    difference = (output - goal).pow(2).sum(-1)
    reference = noisy.pow(2).sum(-1).clamp_min(1e-6)
    return (10 * torch.log10(difference / reference + 10 ** (floor_db / 10))).mean()


def loss(output, target, noisy, bandwidth_hz, rate, sisdr_weight=SISDR_WEIGHT, level_weight=LEVEL_WEIGHT,
         stoi_weight=STOI_WEIGHT, quiet_weight=QUIET_WEIGHT):
    """Scalar loss and its parts (spectral, SI-SDR, level error in dB, STOI, noise-only residual in dB).

    Items whose target is silent (noise only) skip the SI-SDR, level and STOI
    terms and instead pay for every 10 dB their output stays above
    QUIET_GOAL_DB relative to the input. The spectral terms alone reward
    turning everything down wherever the output resembles the target poorly,
    and SI-SDR ignores level; the level term keeps the speech component at
    the target's loudness, whole-band and, for wideband talkers, above
    HIGH_BAND_HZ (per dB, so that small errors still count); the STOI term guards the slow band envelopes intelligibility
    rests on.
    """
    has_speech = (target ** 2).mean(-1) > 1e-6
    reference = torch.where(has_speech, (target ** 2).mean(-1), (noisy ** 2).mean(-1))
    norm = reference.clamp_min(1e-6).sqrt().unsqueeze(-1)
    spectral = spectral_loss(output / norm, target / norm, bandwidth_hz, rate)
    zero = output.new_zeros(())
    sdr = level = intelligibility = residual = zero
    if has_speech.any():
        sdr = si_sdr(output, target)[has_speech].mean()
        level = level_error(speech_gain_db(output, target))[has_speech].mean()
        wideband = has_speech & (bandwidth_hz > WIDEBAND_HZ)
        if wideband.any():
            high = high_band_gain_db(output[wideband], target[wideband], bandwidth_hz[wideband], rate)
            level = level + level_error(high).sum() / has_speech.sum()
        if stoi_weight:
            intelligibility = stoi(target[has_speech], output[has_speech], rate).mean()
    if (~has_speech).any():
        quiet, residual = quiet_loss(output[~has_speech], noisy[~has_speech])
        residual = residual.mean()
    else:
        quiet = zero
    value = spectral - sisdr_weight * sdr + level_weight * level - stoi_weight * intelligibility + quiet_weight * quiet
    return value, [t.detach() for t in (spectral, sdr, level, intelligibility, residual)]
