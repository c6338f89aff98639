"""Dynamic int8 quantisation of the matrix products of a one-hop graph.

    /usr/bin/python3 -m training.nc_model.quantize IN.onnx OUT.onnx [--min-weights 16384] [--keep NAME ...]

Every MatMul, and every Gemm without transposes or scaling, whose right
operand is a constant of at least --min-weights elements (but the products
named by --keep, by default the gain layer) becomes what ONNX
Runtime's own dynamic quantiser makes of it: the activation quantised at run
time (DynamicQuantizeLinear: uint8, scale and zero point from its range), the
weights stored as int8 with one symmetric scale per output column,
MatMulInteger to int32, Cast to float, Mul by activation scale × column
scale, and the Gemm's bias added. The runtime fuses that pattern into its
quantised product kernels when it optimises the graph.

The gain layer stays in float: its outputs go through a sigmoid, and where
it turns noise down the gain is small and changes by a factor e^δ for an
error δ in its input, so the activation's rounding there costs noise-only
attenuation (0.1 dB on the validation set), and its product is too small to
save time.
"""
import argparse

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

FLOAT_PRODUCTS = ("gain_out",)


# The weights use 7 of int8's bits. On x86 processors without VNNI the
# runtime's uint8 × int8 kernel adds adjacent products in saturating 16-bit
# lanes: 255 × 127 × 2 overflows and moves the output (by -33 dB on the
# sample), while 255 × 63 × 2 cannot.
WEIGHT_LIMIT = 63


def quantise_columns(weight):
    """int8 weights [..., K, N] within ±WEIGHT_LIMIT and float scales [..., 1, N], symmetric per output column."""
    scale = np.abs(weight).max(axis=-2, keepdims=True) / WEIGHT_LIMIT
    scale = np.where(scale > 0, scale, 1.0).astype(np.float32)
    return np.clip(np.round(weight / scale), -WEIGHT_LIMIT, WEIGHT_LIMIT).astype(np.int8), scale


def _plain_gemm(node):
    attributes = {a.name: helper.get_attribute_value(a) for a in node.attribute}
    return (attributes.get("transA", 0) == 0 and attributes.get("transB", 0) == 0
            and attributes.get("alpha", 1.0) == 1.0 and attributes.get("beta", 1.0) == 1.0)


def quantise(model, min_weights=16384, keep=FLOAT_PRODUCTS):
    """The model with its large constant-weight products quantised, but those named in `keep` (their outputs);
    returns (model, names of the rewritten nodes)."""
    graph = model.graph
    constants = {t.name: t for t in graph.initializer}
    nodes, rewritten, used = [], [], set()
    for node in graph.node:
        weight = constants.get(node.input[1]) if len(node.input) > 1 else None
        eligible = (node.op_type == "MatMul" or (node.op_type == "Gemm" and _plain_gemm(node)))
        if (not eligible or weight is None or int(np.prod(weight.dims)) < min_weights or node.input[0] in constants
                or node.output[0] in keep):
            nodes.append(node)
            continue
        name = node.output[0]
        q, scale = quantise_columns(numpy_helper.to_array(weight).astype(np.float64))
        if node.op_type == "Gemm":
            scale = scale.reshape(-1)
        graph.initializer.extend([numpy_helper.from_array(q, f"{name}.weight_int8"),
                                  numpy_helper.from_array(scale, f"{name}.weight_scale")])
        used.add(weight.name)
        x = node.input[0]
        product = f"{name}.product" if node.op_type == "Gemm" and len(node.input) > 2 else name
        nodes += [
            helper.make_node("DynamicQuantizeLinear", [x], [f"{name}.x_q", f"{name}.x_scale", f"{name}.x_zero"],
                             name=f"{name}.quantise"),
            helper.make_node("MatMulInteger", [f"{name}.x_q", f"{name}.weight_int8", f"{name}.x_zero"],
                             [f"{name}.int32"], name=f"{name}.matmul_integer"),
            helper.make_node("Cast", [f"{name}.int32"], [f"{name}.float"], to=TensorProto.FLOAT,
                             name=f"{name}.cast"),
            helper.make_node("Mul", [f"{name}.x_scale", f"{name}.weight_scale"], [f"{name}.scale"],
                             name=f"{name}.scale"),
            helper.make_node("Mul", [f"{name}.float", f"{name}.scale"], [product], name=f"{name}.rescale"),
        ]
        if product != name:
            nodes.append(helper.make_node("Add", [product, node.input[2]], [name], name=f"{name}.bias"))
        rewritten.append(name)
    still_used = {i for n in nodes for i in n.input}
    kept = [t for t in graph.initializer if t.name not in used or t.name in still_used]
    del graph.node[:]
    graph.node.extend(nodes)
    del graph.initializer[:]
    graph.initializer.extend(kept)
    onnx.checker.check_model(model)
    return model, rewritten


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--min-weights", type=int, default=16384, help="smallest weight matrix to quantise")
    parser.add_argument("--keep", action="append",
                        help=f"a product (its output) to leave in float (default: {', '.join(FLOAT_PRODUCTS)})")
    args = parser.parse_args()
    model, rewritten = quantise(onnx.load(args.source), args.min_weights, args.keep or FLOAT_PRODUCTS)
    onnx.save(model, args.target)
    print(f"quantised {len(rewritten)} products: {', '.join(rewritten)}")


if __name__ == "__main__":
    main()
