"""Writes the small ONNX graphs that stand in for the DeepFilterNet network
in the pipeline's tests and benchmark.

usage: /usr/bin/python3 make_df_test_models.py <output folder>

Every graph fits a pipeline with a 960-sample analysis frame (481 bins),
ndDf 150, numFreqs 150 and dfOrder 5. Inputs 0 and 1 are the log power
[1, 481] and the complex features [1, 300]; outputs 0 and 1 the mask
[1, 481] and the coefficients [1, 1500] (750 real/imaginary pairs, frame
t = 0 the oldest).

  df_identity.onnx         mask 1, coefficient 1 on the current frame, 0 on
                           the others; one state [1, 4] passed through
  df_state_echo.onnx       states a [1, 4] and b [1, 3]: a' = a + 1,
                           b' = b + 2; every mask value is sum(a), every
                           coefficient sum(b) + sum(b) i
  df_one_output.onnx       only the mask
  df_wrong_features.onnx   complex features [1, 298]
  df_open_input.onnx       log power [1, n], n left open
  df_int_state.onnx        an int64 state [1, 4]
  df_state_mismatch.onnx   state [1, 4] in, [1, 5] out
  df_missing_state.onnx    a state input [1, 4] without an output
  df_long_mask.onnx        a mask of open length: [1, 481] on the first run,
                           [1, 482] on the second
  df_treble_fault.onnx     as df_identity, but the mask comes out [1, 482]
                           whenever the largest log power of bins 90..110
                           passes that of bins 0..20 by more than 10
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
BINS = 481
ND_DF = 150
NUM_FREQS = 150
DF_ORDER = 5


def save(graph, folder, name):
    model = helper.make_model(
        graph,
        producer_name="murmo-df-test-models",
        opset_imports=[helper.make_opsetid("", OPSET)])
    onnx.checker.check_model(model, full_check=True)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def value(name, shape, element_type=TensorProto.FLOAT):
    return helper.make_tensor_value_info(name, element_type, shape)


def constant(name, array):
    return numpy_helper.from_array(np.asarray(array, dtype=np.float32), name)


def feature_inputs(complex_size=2 * ND_DF, bins=BINS):
    return [value("log_power", [1, bins]), value("complex_features", [1, complex_size])]


def unit_mask_nodes():
    # mask = 0 * log_power + 1: ties the output to the input's shape.
    return [
        helper.make_node("Mul", ["log_power", "zero"], ["zeroed"]),
        helper.make_node("Add", ["zeroed", "one"], ["mask"]),
    ]


def identity_coefficients():
    pairs = np.zeros((DF_ORDER, NUM_FREQS, 2), dtype=np.float32)
    pairs[DF_ORDER - 1, :, 0] = 1.0
    return constant("identity_coefficients", pairs.reshape(1, -1))


def coefficient_nodes():
    return [helper.make_node("Identity", ["identity_coefficients"], ["coefficients"])]


def common_initializers():
    return [constant("zero", 0.0), constant("one", 1.0), identity_coefficients()]


def masked_graph(name, inputs, extra_nodes, extra_outputs, extra_initializers=()):
    return helper.make_graph(
        unit_mask_nodes() + coefficient_nodes() + extra_nodes,
        name,
        inputs,
        [value("mask", [1, BINS]), value("coefficients", [1, 2 * DF_ORDER * NUM_FREQS])] + extra_outputs,
        initializer=common_initializers() + list(extra_initializers))


def identity_model():
    return masked_graph(
        "df_identity",
        feature_inputs() + [value("state_in", [1, 4])],
        [helper.make_node("Identity", ["state_in"], ["state_out"])],
        [value("state_out", [1, 4])])


def state_echo_model():
    size = 2 * DF_ORDER * NUM_FREQS
    nodes = [
        helper.make_node("Mul", ["log_power", "zero"], ["zeroed"]),
        helper.make_node("ReduceSum", ["a_in"], ["a_sum"]),
        helper.make_node("Add", ["zeroed", "a_sum"], ["mask"]),
        helper.make_node("ReduceSum", ["b_in"], ["b_sum"]),
        helper.make_node("Add", ["zero_coefficients", "b_sum"], ["coefficients"]),
        helper.make_node("Add", ["a_in", "one"], ["a_out"]),
        helper.make_node("Add", ["b_in", "two"], ["b_out"]),
    ]
    return helper.make_graph(
        nodes,
        "df_state_echo",
        feature_inputs() + [value("a_in", [1, 4]), value("b_in", [1, 3])],
        [value("mask", [1, BINS]), value("coefficients", [1, size]), value("a_out", [1, 4]),
         value("b_out", [1, 3])],
        initializer=[constant("zero", 0.0), constant("one", 1.0), constant("two", 2.0),
                     constant("zero_coefficients", np.zeros((1, size)))])


def one_output_model():
    return helper.make_graph(
        unit_mask_nodes(), "df_one_output", feature_inputs(), [value("mask", [1, BINS])],
        initializer=[constant("zero", 0.0), constant("one", 1.0)])


def wrong_features_model():
    return masked_graph("df_wrong_features", feature_inputs(complex_size=2 * ND_DF - 2), [], [])


def open_input_model():
    return masked_graph("df_open_input", feature_inputs(bins="n"), [], [])


def int_state_model():
    return masked_graph(
        "df_int_state",
        feature_inputs() + [value("state_in", [1, 4], TensorProto.INT64)],
        [helper.make_node("Identity", ["state_in"], ["state_out"])],
        [value("state_out", [1, 4], TensorProto.INT64)])


def state_mismatch_model():
    return masked_graph(
        "df_state_mismatch",
        feature_inputs() + [value("state_in", [1, 4])],
        [helper.make_node("Concat", ["state_in", "extra"], ["state_out"], axis=1)],
        [value("state_out", [1, 5])],
        [constant("extra", np.zeros((1, 1)))])


def missing_state_model():
    return masked_graph("df_missing_state", feature_inputs() + [value("state_in", [1, 4])], [], [])


def long_mask_model():
    # The mask is the first 481 + s values of 482 ones, s a state counting
    # the runs: right on the first run, one value too long on the second.
    nodes = [
        helper.make_node("Add", ["s_in", "one"], ["s_out"]),
        helper.make_node("Add", ["s_in", "bins"], ["end_float"]),
        helper.make_node("Cast", ["end_float"], ["end"], to=TensorProto.INT64),
        helper.make_node("Slice", ["ones", "start", "end", "axis"], ["mask"]),
    ] + coefficient_nodes()
    return helper.make_graph(
        nodes, "df_long_mask", feature_inputs() + [value("s_in", [1])],
        [value("mask", [1, "m"]), value("coefficients", [1, 2 * DF_ORDER * NUM_FREQS]), value("s_out", [1])],
        initializer=[constant("one", 1.0), constant("bins", float(BINS)), constant("ones", np.ones((1, BINS + 1))),
                     numpy_helper.from_array(np.array([0], dtype=np.int64), "start"),
                     numpy_helper.from_array(np.array([1], dtype=np.int64), "axis"),
                     identity_coefficients()])


def treble_fault_model():
    # The mask is the first 481 + f values of 482 ones, f = 1 when the
    # treble band outweighs the bass band.
    def band_max(first, last, name):
        return [
            helper.make_node("Slice", ["log_power", first, last, "axis"], [name + "_band"]),
            helper.make_node("ReduceMax", [name + "_band"], [name + "_max"], keepdims=0),
        ]
    nodes = band_max("treble_first", "treble_last", "treble") + band_max("bass_first", "bass_last", "bass") + [
        helper.make_node("Sub", ["treble_max", "bass_max"], ["lead"]),
        helper.make_node("Greater", ["lead", "margin"], ["fault"]),
        helper.make_node("Cast", ["fault"], ["fault_float"], to=TensorProto.FLOAT),
        helper.make_node("Add", ["fault_float", "bins"], ["end_float"]),
        helper.make_node("Cast", ["end_float"], ["end_scalar"], to=TensorProto.INT64),
        helper.make_node("Reshape", ["end_scalar", "one_dim"], ["end"]),
        helper.make_node("Slice", ["ones", "start", "end", "axis"], ["mask"]),
        helper.make_node("Identity", ["state_in"], ["state_out"]),
    ] + coefficient_nodes()

    def index(name, value):
        return numpy_helper.from_array(np.array([value], dtype=np.int64), name)
    return helper.make_graph(
        nodes, "df_treble_fault", feature_inputs() + [value("state_in", [1, 4])],
        [value("mask", [1, "m"]), value("coefficients", [1, 2 * DF_ORDER * NUM_FREQS]), value("state_out", [1, 4])],
        initializer=[constant("margin", 10.0), constant("bins", float(BINS)), constant("ones", np.ones((1, BINS + 1))),
                     index("treble_first", 90), index("treble_last", 111), index("bass_first", 0),
                     index("bass_last", 21), index("start", 0), index("axis", 1), index("one_dim", 1),
                     identity_coefficients()])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_df_test_models.py <output folder>")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(identity_model(), folder, "df_identity")
    save(state_echo_model(), folder, "df_state_echo")
    save(one_output_model(), folder, "df_one_output")
    save(wrong_features_model(), folder, "df_wrong_features")
    save(open_input_model(), folder, "df_open_input")
    save(int_state_model(), folder, "df_int_state")
    save(state_mismatch_model(), folder, "df_state_mismatch")
    save(missing_state_model(), folder, "df_missing_state")
    save(long_mask_model(), folder, "df_long_mask")
    save(treble_fault_model(), folder, "df_treble_fault")


if __name__ == "__main__":
    main()
