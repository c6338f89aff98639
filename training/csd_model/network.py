"""The layer-norm GRU ("0.0.6") in torch, with the engine's exact step.

Per step, with x the features and h the state (matrices rows = inputs, cols = outputs, y = v W + b):
    a = [h, x];  z = sigmoid(a Wz + bz);  r = sigmoid(a Wr + br);  v = [h * r, x]
    block i:  v = relu(LN(v Wn_i + bn_i)) + LN(v Wl_i + bl_i)      (layer norms with their gains and biases)
              after block 0 only: h' = z * h + (1 - z) * v, and v = h'
    output = sigmoid(v Wn_last + bn_last)
LN(u) = (u - mean) / (sqrt(mean((u - mean)^2)) + 1e-6) * gain + bias.
"""
import numpy as np
import torch

from ..vi_model.weight_file import WeightFileWriter

VERSION = "0.0.6"
NORM_EPS = 1e-6


def layer_norm(u, gain, bias):
    centred = u - u.mean(dim=-1, keepdim=True)
    return centred / (centred.pow(2).mean(dim=-1, keepdim=True).sqrt() + NORM_EPS) * gain + bias


class LayerNormGru(torch.nn.Module):
    def __init__(self, state=120, features=90, outputs=1, blocks=3):
        super().__init__()
        self.state, self.features, self.outputs = state, features, outputs
        inputs = state + features
        self.update = torch.nn.Linear(inputs, state)
        self.reset = torch.nn.Linear(inputs, state)
        self.linear = torch.nn.ModuleList([torch.nn.Linear(inputs if i == 0 else state, state) for i in range(blocks)])
        self.non_linear = torch.nn.ModuleList([torch.nn.Linear(inputs if i == 0 else state, state) for i in range(blocks)])
        self.out = torch.nn.Linear(state, outputs)
        self.norms = torch.nn.ParameterDict({
            name: torch.nn.Parameter(torch.full((blocks, state), value))
            for name, value in [("gain_linear", 1.0), ("bias_linear", 0.0),
                                ("gain_non_linear", 1.0), ("bias_non_linear", 0.0)]})

    def blocks(self, v, h=None, z=None):
        n = self.norms
        for i, (lin, non) in enumerate(zip(self.linear, self.non_linear)):
            v = (torch.relu(layer_norm(non(v), n["gain_non_linear"][i], n["bias_non_linear"][i]))
                 + layer_norm(lin(v), n["gain_linear"][i], n["bias_linear"][i]))
            if i == 0:
                h = z * h + (1 - z) * v
                v = h
        return v, h

    def step(self, h, x):
        """One step on {B, S} state and {B, I} features: (new state, {B, O} output logits)."""
        a = torch.cat([h, x], dim=-1)
        z = torch.sigmoid(self.update(a))
        r = torch.sigmoid(self.reset(a))
        v, h = self.blocks(torch.cat([h * r, x], dim=-1), h, z)
        return h, self.out(v)

    def forward(self, x, h=None, logits=False):
        """{B, K, I} features -> ({B, K, O} outputs (or their logits), final state)."""
        h = x.new_zeros(x.shape[0], self.state) if h is None else h
        outputs = []
        for k in range(x.shape[1]):
            h, y = self.step(h, x[:, k])
            outputs.append(y)
        y = torch.stack(outputs, dim=1)
        return (y if logits else torch.sigmoid(y)), h

    def weight_records(self):
        """The weight-file records the engine reads: (key, kind, value), matrices as rows = inputs."""
        as_np = lambda p: p.detach().to(torch.float32).cpu().numpy()
        matrix = lambda layer: np.ascontiguousarray(as_np(layer.weight).T)
        rows = lambda p: [values for values in as_np(p)]
        return [("Version", "string", VERSION),
                ("WeightLinear", "matrices", [matrix(layer) for layer in self.linear]),
                ("BaesLinear", "vectors", [as_np(layer.bias) for layer in self.linear]),
                ("WeightNonLinear", "matrices", [matrix(layer) for layer in [*self.non_linear, self.out]]),
                ("BaesNonLinear", "vectors", [as_np(layer.bias) for layer in [*self.non_linear, self.out]]),
                ("WeightGRU", "matrix", matrix(self.update)),
                ("BaesGRU", "vector", as_np(self.update.bias)),
                ("WeightGRU_reset", "matrix", matrix(self.reset)),
                ("BiasGRU_reset", "vector", as_np(self.reset.bias)),
                ("BiasLinearNorm", "vectors", rows(self.norms["bias_linear"])),
                ("BiasNonLinearNorm", "vectors", rows(self.norms["bias_non_linear"])),
                ("GainLinearNorm", "vectors", rows(self.norms["gain_linear"])),
                ("GainNonLinearNorm", "vectors", rows(self.norms["gain_non_linear"]))]


def weight_file(model):
    """Bytes of the model's native weight file."""
    writer = WeightFileWriter()
    add = {"string": writer.add_string, "matrices": writer.add_matrices, "vectors": writer.add_float_vectors,
           "matrix": writer.add_matrix, "vector": writer.add_float_vector}
    for key, kind, value in model.weight_records():
        add[kind](key, value)
    return writer.bytes()
