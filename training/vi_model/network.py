"""The Mini GRU network ("TRV_0.0.1") in torch, with the engine's exact step.

Per step, with x = [h, f] (state first, then the features):
    z  = sigmoid(Wg x + bg)                 update gate
    t  = (1 - z) * h                        gated state
    g  = tanh(W0 [t, f] + b0)               candidate
    h' = z * g + t                          new state
    y  = sigmoid(W3 relu(W2 relu(W1 g + b1) + b2) + b3)   head on the candidate
Weights are kept in the engine's layout: {outputs, inputs}, y = W x + b.
"""
import torch

VERSION = "TRV_0.0.1"


class MiniGru(torch.nn.Module):
    def __init__(self, state, features=600, outputs=150):
        super().__init__()
        self.state, self.features, self.outputs = state, features, outputs
        inputs = state + features
        self.gate = torch.nn.Linear(inputs, state)
        self.candidate = torch.nn.Linear(inputs, state)
        self.head = torch.nn.ModuleList([torch.nn.Linear(state, state), torch.nn.Linear(state, state),
                                         torch.nn.Linear(state, outputs)])
        with torch.no_grad():
            self.head[2].bias.fill_(2.0)  # start close to passing everything

    def run_head(self, g):
        a = torch.relu(self.head[0](g))
        a = torch.relu(self.head[1](a))
        return torch.sigmoid(self.head[2](a))

    def step(self, h, f):
        """One step on {B, S} state and {B, F} features: (new state, outputs)."""
        x = torch.cat([h, f], dim=-1)
        z = torch.sigmoid(self.gate(x))
        t = (1 - z) * h
        g = torch.tanh(self.candidate(torch.cat([t, f], dim=-1)))
        return z * g + t, self.run_head(g)

    def forward(self, f, h=None):
        """{B, K, F} features -> ({B, K, O} outputs, final state). Same result as K calls of step."""
        s = self.state
        batch, steps, _ = f.shape
        h = f.new_zeros(batch, s) if h is None else h
        gate_in = torch.nn.functional.linear(f, self.gate.weight[:, s:], self.gate.bias)
        cand_in = torch.nn.functional.linear(f, self.candidate.weight[:, s:], self.candidate.bias)
        # Recurrent blocks as separate transposed copies: slicing the weights inside the loop
        # makes every step's backward pass write a full-size gradient.
        wg, wc = self.gate.weight[:, :s].T.contiguous(), self.candidate.weight[:, :s].T.contiguous()
        candidates = []
        for k in range(steps):
            z = torch.sigmoid(torch.addmm(gate_in[:, k], h, wg))
            t = h - z * h
            g = torch.tanh(torch.addmm(cand_in[:, k], t, wc))
            h = t + z * g
            candidates.append(g)
        return self.run_head(torch.stack(candidates, dim=1)), h

    def widened(self, state):
        """A copy with a larger state that computes the same outputs: the new units start with fresh
        weights in and zero weights into every old unit and into the outputs, so training can grow them."""
        wide = MiniGru(state, self.features, self.outputs)
        s = self.state
        with torch.no_grad():
            for old, new in [(self.gate, wide.gate), (self.candidate, wide.candidate)]:
                new.weight[:s, :state] = 0.0
                new.weight[:s, :s] = old.weight[:, :s]
                new.weight[:s, state:] = old.weight[:, s:]
                new.bias[:s] = old.bias
            for old, new in zip(self.head, wide.head):
                rows = old.weight.shape[0]
                new.weight[:rows] = 0.0
                new.weight[:rows, :s] = old.weight
                new.bias[:rows] = old.bias
        return wide

    @classmethod
    def from_records(cls, records):
        """The network of a weight file's records (as read by weight_file.read_records)."""
        gate = records["WeightGRU"]
        model = cls(gate.shape[0], gate.shape[1] - gate.shape[0], records["WeightLinear"][-1].shape[0])
        with torch.no_grad():
            model.gate.weight.copy_(torch.from_numpy(gate))
            model.gate.bias.copy_(torch.from_numpy(records["BaesGRU"]))
            for layer, w, b in zip([model.candidate, *model.head], records["WeightLinear"], records["BaesLinear"]):
                layer.weight.copy_(torch.from_numpy(w))
                layer.bias.copy_(torch.from_numpy(b))
        return model

    def weight_records(self):
        """The weight-file records the engine reads, as (key, value) with numpy float32 tensors."""
        as_np = lambda p: p.detach().to(torch.float32).cpu().numpy()
        layers = [self.candidate, *self.head]
        return [("Version", VERSION),
                ("WeightGRU", as_np(self.gate.weight)),
                ("BaesGRU", as_np(self.gate.bias)),
                ("WeightLinear", [as_np(layer.weight) for layer in layers]),
                ("BaesLinear", [as_np(layer.bias) for layer in layers])]
