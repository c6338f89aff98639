"""Writes the graphs that stand in for a ringtone network in the folder given.

Each answers every input features[1, n] with a fixed probability[1, 1]:
  ringtone_at_threshold.onnx   0.97, exactly the sessions' threshold
  ringtone_above_threshold.onnx the next float above 0.97
  ringtone_low.onnx             0.1
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13


def constant_model(name, probability):
    nodes = [
        helper.make_node("Mul", ["features", "zero"], ["silenced"]),
        helper.make_node("ReduceSum", ["silenced"], ["summed"], keepdims=1),
        helper.make_node("Add", ["summed", "probability_value"], ["probability"]),
    ]
    graph = helper.make_graph(
        nodes,
        name,
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, "n"])],
        [helper.make_tensor_value_info("probability", TensorProto.FLOAT, [1, 1])],
        initializer=[numpy_helper.from_array(np.float32(0.0), "zero"),
                     numpy_helper.from_array(np.array([[probability]], dtype=np.float32), "probability_value")])
    model = helper.make_model(graph, producer_name="murmo-ringtone-test-models",
                              opset_imports=[helper.make_opsetid("", OPSET)])
    onnx.checker.check_model(model, full_check=True)
    return model


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    threshold = np.float32(0.97)
    models = {
        "ringtone_at_threshold": threshold,
        "ringtone_above_threshold": np.nextafter(threshold, np.float32(1.0)),
        "ringtone_low": np.float32(0.1),
    }
    for name, probability in models.items():
        onnx.save(constant_model(name, probability), os.path.join(folder, name + ".onnx"))


if __name__ == "__main__":
    main()
