"""Writes the small ONNX models that the graph-runtime network tests load.

usage: /usr/bin/python3 make_onnx_test_models.py <output folder>

Models (float tensors unless stated):
  add.onnx            a[1,4] + b[1,4] -> sum[1,4]
  state.onnx          a recurrent step with fixed-shape state:
                      state_out = 0.5 * state_in + input, output = 2 * state_out
  dynamic.onnx        frames[1,n] * 3 -> scaled[1,n], n left open
  bool_input.onnx     not(flags[4]) -> inverted[4], boolean tensors
  sequence_input.onnx length of a sequence of float tensors -> count (int64)
  sequence_output.onnx x[4] -> a sequence holding x
  huge_input.onnx     x[100000,100000] -> x, a fixed shape of 40 GB
  over_budget.onnx    a[3000,3000] + b[3000,3000] -> sum[3000,3000], each
                      tensor within the engine's buffer limit, together not
"""

import os
import sys

import onnx
from onnx import TensorProto, helper

OPSET = 13


def save(graph, folder, name):
    model = helper.make_model(
        graph,
        producer_name="murmo-test-models",
        opset_imports=[helper.make_opsetid("", OPSET)])
    onnx.checker.check_model(model, full_check=True)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def float_tensor(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)


def scalar(name, value):
    return helper.make_tensor(name, TensorProto.FLOAT, [], [value])


def add_model():
    return helper.make_graph(
        [helper.make_node("Add", ["a", "b"], ["sum"])],
        "add",
        [float_tensor("a", [1, 4]), float_tensor("b", [1, 4])],
        [float_tensor("sum", [1, 4])])


def state_model():
    return helper.make_graph(
        [
            helper.make_node("Mul", ["state_in", "half"], ["kept"]),
            helper.make_node("Add", ["kept", "input"], ["state_out"]),
            helper.make_node("Mul", ["state_out", "two"], ["output"]),
        ],
        "state",
        [float_tensor("input", [1, 4]), float_tensor("state_in", [1, 4])],
        [float_tensor("output", [1, 4]), float_tensor("state_out", [1, 4])],
        initializer=[scalar("half", 0.5), scalar("two", 2.0)])


def dynamic_model():
    return helper.make_graph(
        [helper.make_node("Mul", ["frames", "three"], ["scaled"])],
        "dynamic",
        [float_tensor("frames", [1, "n"])],
        [float_tensor("scaled", [1, "n"])],
        initializer=[scalar("three", 3.0)])


def bool_input_model():
    return helper.make_graph(
        [helper.make_node("Not", ["flags"], ["inverted"])],
        "bool_input",
        [helper.make_tensor_value_info("flags", TensorProto.BOOL, [4])],
        [helper.make_tensor_value_info("inverted", TensorProto.BOOL, [4])])


def sequence_input_model():
    sequence = helper.make_tensor_sequence_value_info("tensors", TensorProto.FLOAT, [4])
    return helper.make_graph(
        [helper.make_node("SequenceLength", ["tensors"], ["count"])],
        "sequence_input",
        [sequence],
        [helper.make_tensor_value_info("count", TensorProto.INT64, [])])


def sequence_output_model():
    return helper.make_graph(
        [helper.make_node("SequenceConstruct", ["x"], ["wrapped"])],
        "sequence_output",
        [float_tensor("x", [4])],
        [helper.make_tensor_sequence_value_info("wrapped", TensorProto.FLOAT, [4])])


def huge_input_model():
    return helper.make_graph(
        [helper.make_node("Identity", ["x"], ["y"])],
        "huge_input",
        [float_tensor("x", [100000, 100000])],
        [float_tensor("y", [100000, 100000])])


def over_budget_model():
    return helper.make_graph(
        [helper.make_node("Add", ["a", "b"], ["sum"])],
        "over_budget",
        [float_tensor("a", [3000, 3000]), float_tensor("b", [3000, 3000])],
        [float_tensor("sum", [3000, 3000])])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_onnx_test_models.py <output folder>")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(add_model(), folder, "add")
    save(state_model(), folder, "state")
    save(dynamic_model(), folder, "dynamic")
    save(bool_input_model(), folder, "bool_input")
    save(sequence_input_model(), folder, "sequence_input")
    save(sequence_output_model(), folder, "sequence_output")
    save(huge_input_model(), folder, "huge_input")
    save(over_budget_model(), folder, "over_budget")


if __name__ == "__main__":
    main()
