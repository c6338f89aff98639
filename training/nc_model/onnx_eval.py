"""A numpy evaluation of the one-hop graphs, operator by operator as the ONNX definitions state them.

The reference for the graph the container holds, float or int8 (`quantize.py`):
single precision throughout, the activation quantised per run to uint8 over
its range widened to zero, exact integer products, rescaled in float.
"""
import numpy as np
from onnx import helper, numpy_helper
from scipy.special import expit


def dynamic_quantize(x):
    """ONNX DynamicQuantizeLinear: uint8 over the range of x widened to 0 (scale 1 for all zeros, as the runtime)."""
    low, high = np.float32(min(x.min(), 0)), np.float32(max(x.max(), 0))
    scale = np.float32((high - low) / np.float32(255)) or np.float32(1)
    zero = np.uint8(np.clip(np.round(-low / scale), 0, 255))
    return [np.clip(np.round(x / scale) + zero, 0, 255).astype(np.uint8), scale, zero]


# The operators of the exported graphs (no attribute but axis and Cast's target, always float).
OPS = {
    "Gemm": lambda x, axis: [x[0] @ x[1] + x[2]],
    "Concat": lambda x, axis: [np.concatenate(x, axis)],
    "Split": lambda x, axis: np.split(x[0], np.cumsum(x[1])[:-1] if len(x) > 1 else 2, axis),
    "Reshape": lambda x, axis: [x[0].reshape(x[1])],
    "Gather": lambda x, axis: [np.take(x[0], x[1], axis)],
    "Relu": lambda x, axis: [np.maximum(x[0], 0)],
    "Sigmoid": lambda x, axis: [expit(x[0])],
    "Tanh": lambda x, axis: [np.tanh(x[0])],
    "Exp": lambda x, axis: [np.exp(x[0])],
    "Add": lambda x, axis: [x[0] + x[1]],
    "Sub": lambda x, axis: [x[0] - x[1]],
    "Mul": lambda x, axis: [x[0] * x[1]],
    "Clip": lambda x, axis: [np.clip(x[0], x[1], x[2])],
    "DynamicQuantizeLinear": lambda x, axis: dynamic_quantize(x[0]),
    "MatMulInteger": lambda x, axis: [(x[0].astype(np.int32) - x[2].astype(np.int32)) @ x[1].astype(np.int32)],
    "Cast": lambda x, axis: [x[0].astype(np.float32)],
}


class Graph:
    """Runs a one-hop model: feeds (name → array) in, its outputs in order out."""

    def __init__(self, model):
        self.constants = {t.name: numpy_helper.to_array(t) for t in model.graph.initializer}
        self.nodes = []
        for node in model.graph.node:
            attributes = {a.name: helper.get_attribute_value(a) for a in node.attribute}
            axis = attributes.pop("axis", 0)
            attributes.pop("to", None)
            if node.op_type not in OPS or attributes:
                raise ValueError(f"unsupported node {node.name}: {node.op_type} {attributes}")
            self.nodes.append((OPS[node.op_type], list(node.input), list(node.output), axis))
        self.inputs = [v.name for v in model.graph.input]
        self.outputs = [v.name for v in model.graph.output]
        self.state_shapes = [[d.dim_value for d in v.type.tensor_type.shape.dim] for v in model.graph.input[2:]]

    def __call__(self, feeds):
        values = dict(self.constants)
        values.update(feeds)
        for op, inputs, outputs, axis in self.nodes:
            values.update(zip(outputs, op([values[i] for i in inputs], axis)))
        return [values[name] for name in self.outputs]
