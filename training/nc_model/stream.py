"""The DeepFilterNet pipeline hop by hop, as the C++ processor runs it (level 100, 32 kHz streams).

This is the reference side of the parity check: the same buffers, the same
single-precision level history, one network step per hop with the states
carried from zeros, the deep filter with its history, and the output delayed
by the processor's output delay.
"""
import collections

import numpy as np
import onnx
import torch

from .onnx_eval import Graph
from .pipeline import EPS, FRAME, HOP, PipelineConfig, vorbis_window

# Output delay in working samples per stream frame duration (ms) at 32 kHz.
OUTPUT_DELAY = {10: 800, 15: 480, 20: 800, 30: 480, 32: 928}


class RescaledCoeffBuffer:
    """The preprocessor's energy history, in single precision like the engine's."""

    def __init__(self, config):
        self.config = config
        self.values = collections.deque([np.float32(0)] * config.initial_buffer_size)
        self.counter, self.sum = 0, np.float32(0)
        self.push(np.float32(1.0))

    def push(self, x):
        if self.counter == 0:
            self.sum = np.float32(0)
            for v in self.values:
                self.sum = np.float32(self.sum + v)
        if len(self.values) < self.config.max_buffer_size:
            self.sum = np.float32(x + self.sum)
        else:
            oldest = self.values.popleft()
            self.sum = np.float32(np.float32(self.sum - oldest) + x)
        self.values.append(np.float32(x))
        self.counter = (self.counter + 1) % self.config.n_calculate_sum

    def mean(self):
        return np.float32(self.sum / np.float32(len(self.values)))


class Preprocessor:
    def __init__(self, config=PipelineConfig()):
        self.config = config
        self.window = vorbis_window()
        self.history = RescaledCoeffBuffer(config)

    def process(self, frame):
        """(logPower [481], complex features [2·ndDf], unscaled spectrum [481]) of one analysis frame."""
        c = self.config
        s = np.float32(np.sum(np.square(frame, dtype=np.float32), dtype=np.float32))
        e = np.float32(np.float32(float(s) / (float(c.train_volume) ** 2)) / np.float32(FRAME))
        if e >= np.float32(c.energy_threshold):
            self.history.push(e)
        scale = np.float32(1.0) / np.sqrt(self.history.mean())
        spectrum = np.fft.rfft(frame.astype(np.float32) * self.window).astype(np.complex64)
        scaled = spectrum * scale
        power = np.abs(scaled).astype(np.float64) ** 2
        log_power = (10 * np.log(power + EPS)).astype(np.float32)
        low = scaled[:c.nd_df]
        return log_power, np.stack([low.real, low.imag], -1).reshape(-1).astype(np.float32), spectrum


class Postprocessor:
    def __init__(self, config=PipelineConfig()):
        self.config = config
        self.window = vorbis_window()
        self.history = np.zeros(((config.df_order - 1), config.nd_df), np.complex64)

    def process(self, spectrum, mask, coefficients):
        """Mask, deep filter (oldest frame first) at level 100, inverse transform, window."""
        n, order = self.config.nd_df, self.config.df_order
        masked = spectrum * mask
        window = np.concatenate([self.history, masked[None, :n]])
        self.history = window[1:].copy()
        pairs = coefficients.reshape(order, n, 2)
        filtered = ((pairs[..., 0] + 1j * pairs[..., 1]) * window).sum(0)
        out = masked.copy()
        out[:n] = filtered
        return (np.fft.irfft(out, n=FRAME) * self.window).astype(np.float32)


class NetworkStepper:
    """One network run per hop; the states start at zeros and are carried from run to run."""

    def __init__(self, net):
        self.net = net
        self.states = [torch.zeros(s) for s in net.state_shapes()]

    def __call__(self, log_power, complex_features):
        with torch.no_grad():
            mask, coefficients, *self.states = self.net.step(
                torch.from_numpy(log_power)[None], torch.from_numpy(complex_features)[None], *self.states)
        return mask[0].numpy(), coefficients[0].numpy()


class GraphStepper:
    """One run of the exported one-hop graph per hop (`onnx_eval`), the states carried like the engine's."""

    def __init__(self, model):
        self.graph = Graph(model)
        self.states = [np.zeros(s, np.float32) for s in self.graph.state_shapes]

    def __call__(self, log_power, complex_features):
        feeds = dict(zip(self.graph.inputs, [log_power[None], complex_features[None], *self.states]))
        mask, coefficients, *self.states = self.graph(feeds)
        return mask[0], coefficients[0]


def process(net, x, frame_ms=10, config=PipelineConfig()):
    """A 32 kHz signal (16-bit scale) through the streaming pipeline, frame by frame: same length, delayed.

    net: the network (`NcNet`) or its exported one-hop graph (an ONNX model)."""
    stream_frame = 32 * frame_ms
    delay = OUTPUT_DELAY[frame_ms]
    step = GraphStepper(net) if isinstance(net, onnx.ModelProto) else NetworkStepper(net)
    pre, post = Preprocessor(config), Postprocessor(config)
    pending = np.zeros(HOP, np.float32)
    output = np.zeros(delay, np.float32)
    result = []
    usable = len(x) // stream_frame * stream_frame
    for start in range(0, usable, stream_frame):
        pending = np.concatenate([pending, np.clip(x[start:start + stream_frame], -32768, 32767).astype(np.float32)])
        while len(pending) >= FRAME:
            log_power, complex_features, spectrum = pre.process(pending[:FRAME])
            mask, coefficients = step(log_power, complex_features)
            frame = post.process(spectrum, mask, coefficients)
            output = np.concatenate([output, np.zeros(HOP, np.float32)])
            output[len(output) - FRAME:] += frame
            pending = pending[HOP:]
        result.append(output[:stream_frame])
        output = output[stream_frame:]
    return np.concatenate(result) if result else np.zeros(0, np.float32)
