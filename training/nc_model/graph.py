"""The one-hop ONNX graph of the network, built directly from its weights.

The graph computes what `NcNet.step` computes with the fewest nodes and
weight bytes the arithmetic allows: at one hop per run the runtime's cost
goes to its work per node and to streaming the weights through the cache,
not to multiply-adds.

- Every matrix product is a plain 2D Gemm with constant weights (the
  runtime packs them once; batched products would be repacked on every run,
  and would defeat int8 quantisation, `quantize.py`). No product carries
  zero blocks, except the gain layer's rows for the filter GRU.
- The GRUs of one layer run side by side: each has its own products, the
  gate arithmetic runs once on all of them stacked ([encoder groups, ...]
  and [gain, filter]).
- The running means are rewritten so that their update and the features
  they normalise come out of small products; the low-bin level is carried as
  −(deviation)/20 per re, im element, so that normalising needs one `Exp`,
  the constant level factor moving into the clamp bounds and the weights.
- The gain per bin is a `Gather` of the band gains; the filter coefficients
  of the learned bins come out of one product whose bias holds the identity
  filter, and the bins above them append the identity.

Inputs and outputs: log power [1, 481] and complex features [1, 2·nd_df] in,
mask [1, 481] and coefficients [1, 2·df_order·nd_df] out; then the states,
at the same positions in and out: band mean [1, bands], low-bin level
[1, 2·nd_df], encoder GRUs [groups, encoder/groups], gain and filter GRUs
[2, decoder]. They start at zeros, like the network's.
"""
import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

from .pipeline import BINS

OPSET = 13
# The runtime copies the input and output names on every run: names of at most
# 15 characters stay inside their string objects and cost no allocation.
INPUT_NAMES = ["log_power", "complex_feats", "band_mean_in", "low_level_in", "enc_state_in", "dec_state_in"]
OUTPUT_NAMES = ["mask", "coefficients", "band_mean_out", "low_level_out", "enc_state_out", "dec_state_out"]


def _array(tensor):
    return tensor.detach().cpu().double().numpy()


class _Builder:
    def __init__(self):
        self.nodes, self.initializers = [], []

    def constant(self, name, value, dtype=np.float32):
        self.initializers.append(numpy_helper.from_array(np.array(value, dtype=dtype, order="C"), name))
        return name

    def node(self, op, inputs, outputs, **attributes):
        self.nodes.append(helper.make_node(op, inputs, outputs, name=outputs[0], **attributes))
        return outputs[0] if len(outputs) == 1 else outputs

    def gemm(self, x, name, weight, bias, out=None, a_is_constant=False):
        """out = x · weight + bias (weight [in, out]); with `a_is_constant` the constant is the left operand."""
        w = self.constant(f"{name}.weight", weight)
        b = self.constant(f"{name}.bias", bias)
        inputs = [w, x, b] if a_is_constant else [x, w, b]
        return self.node("Gemm", inputs, [out or name])

    def grus(self, inputs, state, name, grus, out_state):
        """One step of `grus` side by side: inputs one [1, in] per GRU (or one shared by all), state [len(grus), hidden].

        PyTorch's gate order: reset, update, new; the new gate's hidden product takes its bias before the reset.
        """
        count, hidden = len(grus), grus[0].hidden_size
        rows = self.node("Split", [state], [f"{name}.h{i}" for i in range(count)], axis=0) if count > 1 else [state]
        if len(inputs) == 1 and count > 1:
            weight = np.concatenate([_array(m.weight_ih_l0).T for m in grus], 1)
            bias = np.concatenate([_array(m.bias_ih_l0) for m in grus])
            gi = self.gemm(inputs[0], f"{name}.input", weight, bias)
            gi = self.node("Reshape", [gi, self.constant(f"{name}.gates.shape", [count, 3 * hidden], np.int64)],
                           [f"{name}.gi"])
        else:
            gi = [self.gemm(x, f"{name}.input{i}", _array(m.weight_ih_l0).T, _array(m.bias_ih_l0))
                  for i, (x, m) in enumerate(zip(inputs, grus))]
            gi = self.node("Concat", gi, [f"{name}.gi"], axis=0) if count > 1 else gi[0]
        gh = [self.gemm(h, f"{name}.hidden{i}", _array(m.weight_hh_l0).T, _array(m.bias_hh_l0))
              for i, (h, m) in enumerate(zip(rows, grus))]
        gh = self.node("Concat", gh, [f"{name}.gh"], axis=0) if count > 1 else gh[0]
        split = self.constant(f"{name}.split", [2 * hidden, hidden], np.int64)
        gi_rz, gi_n = self.node("Split", [gi, split], [f"{name}.gi_rz", f"{name}.gi_n"], axis=1)
        gh_rz, gh_n = self.node("Split", [gh, split], [f"{name}.gh_rz", f"{name}.gh_n"], axis=1)
        rz = self.node("Sigmoid", [self.node("Add", [gi_rz, gh_rz], [f"{name}.rz0"])], [f"{name}.rz"])
        r, z = self.node("Split", [rz], [f"{name}.r", f"{name}.z"], axis=1)
        n = self.node("Add", [gi_n, self.node("Mul", [r, gh_n], [f"{name}.rgh"])], [f"{name}.n0"])
        n = self.node("Tanh", [n], [f"{name}.n"])
        d = self.node("Mul", [z, self.node("Sub", [state, n], [f"{name}.hn"])], [f"{name}.zhn"])
        return self.node("Add", [n, d], [out_state])


def build(net):
    """The one-hop graph of `net` (an `NcNet`) as an ONNX model."""
    c = net.config
    a = net.alpha
    g = _Builder()
    nd2 = 2 * c.nd_df

    # Bands: p = pooled log power − typical level; next mean m' = a·m + (1 − a)·p; the band features
    # (p − m' − …)/scale reduce to a/scale · (p − m).
    pool = _array(net.pool)
    p = g.gemm("log_power", "band_power", pool.T, np.full(c.bands, -c.band_mean_init))
    pm = g.node("Concat", ["band_mean_in", p], ["band_power_and_mean"], axis=1)
    eye = np.eye(c.bands)
    g.gemm(pm, "band_mean", np.concatenate([a * eye, (1 - a) * eye]), np.zeros(c.bands), out="band_mean_out")
    band_w = _array(net.band_in[0].weight).T * (a / c.band_scale)
    band = g.gemm(pm, "band_embedding", np.concatenate([-band_w, band_w]), _array(net.band_in[0].bias))
    band = g.node("Relu", [band], ["band_embedding.relu"])

    # Low bins: the state s holds −(level deviation)/20 once per re, im element; s' = a·s + (1 − a)·(typical − L)/20
    # and the level normaliser is exp(s' − typical/20) = k·exp(s').
    pairs = np.repeat(np.arange(c.nd_df), 2)
    low_power = g.node("Gather", ["log_power", g.constant("low_bins", pairs, np.int64)], ["low_power"], axis=1)
    stacked = g.node("Concat", ["low_level_in", low_power], ["low_level_and_power"], axis=0)
    g.gemm(stacked, "low_level", np.array([[a, -(1 - a) / 20]]), np.full(nd2, (1 - a) * c.low_mean_init / 20),
           out="low_level_out", a_is_constant=True)
    k = np.exp(-c.low_mean_init / 20)
    level = g.node("Exp", ["low_level_out"], ["low_level.exp"])
    low = g.node("Mul", ["complex_feats", level], ["low_normalised"])
    low = g.node("Clip", [low, g.constant("low_clip.min", -20.0 / k), g.constant("low_clip.max", 20.0 / k)],
                 ["low_clipped"])
    low = g.gemm(low, "low_embedding", _array(net.low_in[0].weight).T * k, _array(net.low_in[0].bias))
    low = g.node("Relu", [low], ["low_embedding.relu"])

    # Encoder: its input is [band embedding, low embedding]; group i reads the i-th part of each.
    groups = c.encoder_groups
    if groups > 1:
        band = g.node("Split", [band], [f"band_embedding.{i}" for i in range(groups)], axis=1)
        low = g.node("Split", [low], [f"low_embedding.{i}" for i in range(groups)], axis=1)
        x = [g.node("Concat", [b, l], [f"encoder_input.{i}"], axis=1) for i, (b, l) in enumerate(zip(band, low))]
    else:
        x = [g.node("Concat", [band, low], ["encoder_input"], axis=1)]
    part = c.encoder // groups
    g.grus(x, "enc_state_in", "encoder", list(net.encoder.grus), "enc_state_out")
    encoded = "enc_state_out"
    if groups > 1:
        encoded = g.node("Reshape", [encoded, g.constant("encoded.shape", [1, c.encoder], np.int64)], ["encoded"])
    g.grus([encoded], "dec_state_in", "decoder", [net.gain_gru.grus[0], net.df_gru.grus[0]], "dec_state_out")

    # Gains: the gain layer reads [encoder output (if it skips), gain GRU output] out of [encoder, gain, filter].
    decoded = g.node("Reshape", ["dec_state_out", g.constant("decoded.shape", [1, 2 * c.decoder], np.int64)],
                     ["decoded"])
    states = g.node("Concat", [encoded, decoded], ["hidden_states"], axis=1) if c.gain_skip else decoded
    gain_w = np.zeros((c.encoder * c.gain_skip + 2 * c.decoder, c.bands))
    gain_rows = np.arange(c.encoder * c.gain_skip + c.decoder)
    gain_w[gain_rows] = _array(net.gain_out.weight).T
    gains = g.gemm(states, "gain_out", gain_w, _array(net.gain_out.bias))
    gains = g.node("Sigmoid", [gains], ["band_gains"])
    expand = _array(net.expand)
    if not np.all(expand.sum(1) == 1):
        raise ValueError("every bin must take the gain of exactly one band")
    g.node("Gather", [gains, g.constant("bin_bands", expand.argmax(1), np.int64)], ["mask"], axis=1)

    # Coefficients [df_order, nd_df, re/im]: learned on the low df_bins bins, identity filter in the bias.
    h_df = g.node("Gather", ["dec_state_out", g.constant("filter_row", [1], np.int64)],
                  ["filter_hidden"], axis=0)
    learned_b = _array(net.df_out.bias).reshape(c.df_order, c.df_bins, 2)
    identity = _array(net.df_identity)
    learned = g.gemm(h_df, "df_out", _array(net.df_out.weight).T, (learned_b + identity[:, :c.df_bins]).reshape(-1),
                     out="coefficients" if c.df_bins == c.nd_df else "df_out")
    if c.df_bins < c.nd_df:
        shape = g.constant("df_out.shape", [1, c.df_order, c.df_bins, 2], np.int64)
        learned = g.node("Reshape", [learned, shape], ["df_out.4d"])
        kept = g.constant("df_identity", identity[None, :, c.df_bins:])
        full = g.node("Concat", [learned, kept], ["df_full"], axis=2)
        g.node("Reshape", [full, g.constant("coefficients.shape", [1, -1], np.int64)], ["coefficients"])

    def value(name, shape):
        return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)

    shapes = [[1, BINS], [1, nd2], [1, c.bands], [1, nd2], [c.encoder_groups, part], [2, c.decoder]]
    out_shapes = [[1, BINS], [1, 2 * c.df_order * c.nd_df]] + shapes[2:]
    graph = helper.make_graph(g.nodes, "nc_one_hop", [value(n, s) for n, s in zip(INPUT_NAMES, shapes)],
                              [value(n, s) for n, s in zip(OUTPUT_NAMES, out_shapes)], g.initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="murmo")
    onnx.checker.check_model(model)
    return model

