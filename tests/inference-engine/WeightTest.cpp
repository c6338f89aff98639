/*
 * Tests Weight, which parses a weight file into named values, and the version helpers. A file is a
 * run of records, each an int32 key length, the key bytes, a uint32 type and a payload that
 * depends on the type; counts and sizes are int32, and tensor dimensions are uint64.
 * Weight::create parses a whole buffer, readWeights parses a given length, and readRecord parses
 * one record from a WeightInputStream. The tests check that each value type round-trips through
 * WeightFileWriter and that the first of repeated keys wins. They also check that a truncated or
 * overlong record is dropped while earlier records stay, that negative counts throw
 * std::length_error, that shapes pass the Matrix and Tensor checks, and how version strings map to
 * codes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "common/ZvoException.h"
#include "inference-engine/Weight.h"
#include "tools/WeightFileWriter.h"

namespace {

using namespace MURMO::INFER;
using MURMO::BLAS::Tensor;
using MURMO::Containers::getValue;
using MURMO::Containers::Matrix;
using MURMO::COMMON::ZvoException;
using MURMO::Tools::WeightFileWriter;

// An int32 count larger than any test file holds.
constexpr int32_t maxInt32 = std::numeric_limits<int32_t>::max();

Matrix matrix(size_t rows, size_t cols, float first) {
    // Fills row after row with first, first + 1, and so on: matrix(2, 3, 10) holds 10 through 15.
    std::vector<float> values(rows * cols);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = first + static_cast<float>(i);
    }
    Matrix result;
    result.resize(rows, cols, std::move(values));
    return result;
}

// Matrix is move-only, so an initialiser list cannot hold it.
template <typename... Matrices>
std::vector<Matrix> matrices(Matrices&&... items) {
    std::vector<Matrix> result;
    (result.push_back(std::move(items)), ...);
    return result;
}

std::unique_ptr<Weight> parse(const WeightFileWriter& writer) {
    // Parses the writer's whole buffer.
    return Weight::create(writer.bytes());
}

std::string exceptionText(const WeightFileWriter& writer) {
    // Returns the text of any std::exception the parse throws, or "no error".
    try {
        parse(writer);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(Weight, ReadsEveryValueType) {
    WeightFileWriter writer;
    writer.addString("Version", "0.0.7")
        .addFloat("f", -1.25f)
        .addInt("i", -7)
        .addFloatVector("v", {1.f, 2.f, 3.f})
        .addMatrix("m", matrix(2, 3, 10.f))
        .addFloatVectors("vv", {{1.f}, {}, {2.f, 3.f}})
        .addMatrices("mm", matrices(matrix(1, 2, 0.f), Matrix(), matrix(3, 1, 5.f)))
        .addTensor("t", {2, 1, 2}, {1.f, 2.f, 3.f, 4.f})
        .addTensors("tt", {Tensor({7.f}, {1}), Tensor()});
    const auto weight = parse(writer);
    ASSERT_NE(weight, nullptr);
    const auto& values = weight->values;
    // One value per key written, Version included: nine records give nine values.
    EXPECT_EQ(values.size(), 9u);
    EXPECT_TRUE(weight->error.empty());
    EXPECT_EQ(getWeightVersion(*weight), "0.0.7");
    // "0.0.7" maps to code 8, as in the version table below.
    EXPECT_EQ(weightVersionCode(getWeightVersion(*weight)), 8);
    EXPECT_EQ(*getValue<float>(values, "f"), -1.25f);
    EXPECT_EQ(*getValue<int>(values, "i"), -7);
    EXPECT_EQ(*getValue<std::vector<float>>(values, "v"), (std::vector<float>{1.f, 2.f, 3.f}));

    const auto m = getValue<Matrix>(values, "m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rows(), 2u);
    EXPECT_EQ(m->cols(), 3u);
    EXPECT_EQ(m->getData(), matrix(2, 3, 10.f).getData());

    EXPECT_EQ(*getValue<std::vector<std::vector<float>>>(values, "vv"),
              (std::vector<std::vector<float>>{{1.f}, {}, {2.f, 3.f}}));
    const auto mm = getValue<std::vector<Matrix>>(values, "mm");
    ASSERT_NE(mm, nullptr);
    ASSERT_EQ(mm->size(), 3u);
    // An empty Matrix round-trips as 0 rows.
    EXPECT_EQ((*mm)[1].rows(), 0u);
    EXPECT_EQ((*mm)[2].rows(), 3u);
    EXPECT_EQ((*mm)[2].getData(), (std::vector<float>{5.f, 6.f, 7.f}));

    const auto t = getValue<Tensor>(values, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getShape(), (Tensor::ShapeType{2, 1, 2}));
    EXPECT_EQ(t->getData(), (std::vector<float>{1.f, 2.f, 3.f, 4.f}));
    const auto tt = getValue<std::vector<Tensor>>(values, "tt");
    ASSERT_NE(tt, nullptr);
    ASSERT_EQ(tt->size(), 2u);
    EXPECT_EQ((*tt)[0].getData(), std::vector<float>{7.f});
    // A default Tensor reads back with shape {0}, the same form as a rank-1 tensor with no
    // elements.
    EXPECT_EQ((*tt)[1].getShape(), Tensor::ShapeType{0});
}

TEST(Weight, EmptyKeysRepeatedKeysAndUnknownTypes) {
    WeightFileWriter writer;
    // A leading int32 0, three records under "a", a record with key "bad" of unknown type 9, and
    // then Version.
    writer.appendInt32(0)
        .addInt("a", 1)
        .addFloat("a", 2.f)
        .addInt("a", 3)
        .appendInt32(3)
        .appendBytes("bad")
        .appendUint32(9)
        .addString("Version", "0.0.5");
    const auto weight = parse(writer);
    ASSERT_NE(weight, nullptr);
    // Only "a" and Version remain: the first "a" is kept and the later two do not replace it, and
    // the type 9 record adds nothing, yet parsing still reaches Version after it.
    EXPECT_EQ(weight->values.size(), 2u);
    EXPECT_EQ(*getValue<int>(weight->values, "a"), 1);
    EXPECT_EQ(getWeightVersion(*weight), "0.0.5");

    WeightInputStream noData(nullptr, 0);
    // readRecord refuses type 9 even when there is no data to read.
    EXPECT_FALSE(weight->readRecord("x", 9, noData));
}

TEST(Weight, EveryCutKeepsTheCompleteRecordsBeforeIt) {
    WeightFileWriter writer;
    std::vector<std::pair<std::string, size_t>> recordEnds;
    // Stores the buffer size right after each record, which is where that record ends.
    const auto mark = [&](const std::string& key) { recordEnds.emplace_back(key, writer.bytes().size()); };
    writer.addString("Version", "TRV_0.0.1");
    mark("Version");
    writer.addFloat("f", 1.f);
    mark("f");
    writer.addTensor("t", {2, 2}, {1.f, 2.f, 3.f, 4.f});
    mark("t");
    writer.addMatrices("mm", matrices(matrix(1, 2, 0.f)));
    mark("mm");
    writer.addTensors("tt", {Tensor({1.f, 2.f}, {2})});
    mark("tt");
    writer.addFloatVectors("vv", {{1.f, 2.f}});
    mark("vv");
    writer.addMatrix("m", matrix(2, 2, 0.f));
    mark("m");
    writer.addFloatVector("v", {1.f, 2.f, 3.f});
    mark("v");

    const auto& full = writer.bytes();
    // Every prefix, from the empty one to the whole file inclusive.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        std::unique_ptr<Weight> weight;
        try {
            weight = Weight::create(prefix);
        } catch (const ZvoException&) {
            // A cut inside a matrix's rows and cols or a tensor's dimensions
            // may form a shape that Matrix or Tensor refuses.
            continue;
        }
        ASSERT_NE(weight, nullptr) << cut;
        for (const auto& [key, end] : recordEnds) {
            // A record is present exactly when its end lies within the cut.
            EXPECT_EQ(weight->values.count(key), end <= cut ? 1u : 0u) << key << " cut " << cut;
        }
    }
    // Dropping the last 6 bytes cuts into the 12 bytes of v's three floats, so only v is lost: 8
    // marks less one gives 7 values.
    const std::vector<uint8_t> insideLastVector(full.begin(), full.end() - 6);
    EXPECT_EQ(Weight::create(insideLastVector)->values.size(), recordEnds.size() - 1);
}

// Each file holds a good record "kept" followed by a record whose count or key length promises
// more than the data holds.
TEST(Weight, CountsBeyondTheDataDropTheRecordWithoutAllocating) {
    const auto withRecord = [](uint32_t type) {
        WeightFileWriter writer;
        writer.addInt("kept", 1).appendInt32(1).appendBytes("x").appendUint32(type);
        return writer;
    };
    std::vector<WeightFileWriter> files;
    files.push_back(withRecord(3).appendInt32(maxInt32));
    files.push_back(withRecord(2).appendInt32(maxInt32));
    files.push_back(withRecord(4).appendInt32(maxInt32).appendInt32(maxInt32));
    files.push_back(withRecord(5).appendInt32(maxInt32));
    files.push_back(withRecord(6).appendInt32(maxInt32).appendInt32(1).appendInt32(1));
    // A type 7 tensor of rank 1 whose single dimension is a million elements, with no data after
    // it.
    files.push_back(withRecord(7).appendInt32(1).appendUint64(1'000'000));
    // A key length of maxInt32 followed by only three key bytes.
    files.push_back(WeightFileWriter().addInt("kept", 1).appendInt32(maxInt32).appendBytes("key"));
    for (size_t i = 0; i < files.size(); ++i) {
        const auto weight = parse(files[i]);
        ASSERT_NE(weight, nullptr) << i;
        // The oversized record is dropped and "kept" survives.
        EXPECT_EQ(weight->values.size(), 1u) << i;
        EXPECT_EQ(weight->values.count("kept"), 1u) << i;
    }
}

// Negative counts throw, where oversized ones are only dropped.
TEST(Weight, NegativeCountsAreLengthErrors) {
    const auto withRecord = [](uint32_t type) {
        WeightFileWriter writer;
        writer.appendInt32(1).appendBytes("x").appendUint32(type);
        return writer;
    };
    std::vector<WeightFileWriter> files;
    // A key length of -1.
    files.push_back(WeightFileWriter().appendInt32(-1).appendBytes("abcd"));
    files.push_back(withRecord(2).appendInt32(-1));
    files.push_back(withRecord(3).appendInt32(-5));
    files.push_back(withRecord(4).appendInt32(-2).appendInt32(-3));
    files.push_back(withRecord(4).appendInt32(2).appendInt32(-3));
    files.push_back(withRecord(5).appendInt32(std::numeric_limits<int32_t>::min()));
    files.push_back(withRecord(6).appendInt32(1).appendInt32(-1).appendInt32(1));
    files.push_back(withRecord(7).appendInt32(-1));
    // A type 8 list of one tensor whose rank is -2.
    files.push_back(withRecord(8).appendInt32(1).appendInt32(-2));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_THROW(parse(files[i]), std::length_error) << i;
    }
}

TEST(Weight, ShapesFollowTheMatrixAndTensorRules) {
    const auto withRecord = [](uint32_t type) {
        WeightFileWriter writer;
        writer.appendInt32(1).appendBytes("x").appendUint32(type);
        return writer;
    };
    // A rank-1 tensor with dimension 0 is accepted as an empty tensor of shape {0}.
    const auto emptyTensor = parse(withRecord(7).appendInt32(1).appendUint64(0));
    ASSERT_NE(emptyTensor, nullptr);
    const auto tensor = getValue<Tensor>(emptyTensor->values, "x");
    ASSERT_NE(tensor, nullptr);
    EXPECT_EQ(tensor->getShape(), Tensor::ShapeType{0});
    EXPECT_TRUE(tensor->getData().empty());

    // With rank 2, a zero dimension is refused.
    EXPECT_EQ(exceptionText(withRecord(7).appendInt32(2).appendUint64(0).appendUint64(3)),
              "Tensor::validateShape: One of multidimensional tensor dimensions is zero.");
    EXPECT_EQ(exceptionText(withRecord(7).appendInt32(0)), "Tensor::validateShape: Tensor shape must be non empty.");
    // Data ends inside the dimensions: the missing ones read as zero.
    EXPECT_EQ(exceptionText(withRecord(7).appendInt32(3).appendUint64(4)),
              "Tensor::validateShape: One of multidimensional tensor dimensions is zero.");
    EXPECT_EQ(exceptionText(withRecord(7).appendInt32(maxInt32).appendUint64(4)),
              "Tensor::validateShape: One of multidimensional tensor dimensions is zero.");
    // A rank missing from the data reads as 0: no dimension at all.
    EXPECT_EQ(exceptionText(withRecord(8).appendInt32(maxInt32)), "Tensor::validateShape: Tensor shape must be non empty.");
    // The same rule holds for each tensor inside a type 8 list.
    EXPECT_EQ(exceptionText(withRecord(8).appendInt32(1).appendInt32(2).appendUint64(0).appendUint64(0)),
              "Tensor::validateShape: One of multidimensional tensor dimensions is zero.");
    // Dimensions whose product overflows are refused by the tensor, not wrapped.
    EXPECT_THROW(parse(withRecord(7).appendInt32(2).appendUint64(1ull << 32).appendUint64(1ull << 32)), ZvoException);
    EXPECT_THROW(parse(withRecord(7).appendInt32(3).appendUint64(~0ull).appendUint64(~0ull).appendUint64(2)),
                 ZvoException);

    // Two rows with zero columns breaks the Matrix rule that either both sides are zero or neither
    // is.
    EXPECT_THAT(exceptionText(withRecord(4).appendInt32(2).appendInt32(0)),
                ::testing::EndsWith("Message: Matrix::initParams: assert(r * c != 0 || (r == 0 && c == 0))"));
    // Data ends after rows: cols reads as 0.
    EXPECT_THAT(exceptionText(withRecord(4).appendInt32(2)), ::testing::EndsWith("(r == 0 && c == 0))"));
    // 0 x 0 is the one zero shape that Matrix accepts.
    const auto emptyMatrix = parse(withRecord(4).appendInt32(0).appendInt32(0));
    ASSERT_NE(emptyMatrix, nullptr);
    EXPECT_EQ(getValue<Matrix>(emptyMatrix->values, "x")->rows(), 0u);
}

TEST(Weight, LengthLimitsThePartParsed) {
    WeightFileWriter writer;
    writer.addInt("a", 1);
    const size_t firstRecord = writer.bytes().size();
    writer.addInt("b", 2);

    Weight prefix;
    // The length limits parsing to the first record, so "b" is never read.
    EXPECT_TRUE(prefix.readWeights(writer.bytes(), static_cast<int32_t>(firstRecord)));
    EXPECT_EQ(prefix.values.size(), 1u);

    Weight beyond;
    // A length past the end of the buffer fails the whole parse, setting the error text and
    // leaving no values.
    EXPECT_FALSE(beyond.readWeights(writer.bytes(), static_cast<int32_t>(writer.bytes().size() + 1)));
    EXPECT_EQ(beyond.error, "Corrupted weight file!");
    EXPECT_TRUE(beyond.values.empty());
}

TEST(WeightVersion, TableAndMissingVersion) {
    // Codes come only from exact matches; a trailing space, lower case, an empty string or an
    // unlisted version all give 0.
    const std::vector<std::pair<std::string, int32_t>> table{
        {"0.0.5", 6},     {"0.0.6", 1},          {"VAD_0.0.2", 1}, {"0.0.6_fp16", 2}, {"VAD_0.0.1", 7},
        {"TRV_0.0.1", 3}, {"TRV_0.0.1_fp16", 5}, {"TRV_2.0.0", 4}, {"0.0.7", 8},      {"0.0.6 ", 0},
        {"trv_0.0.1", 0}, {"", 0},               {"0.0.8", 0}};
    for (const auto& [version, code] : table) {
        EXPECT_EQ(weightVersionCode(version), code) << version;
    }

    // getWeightVersion throws when no string value is stored under the exact key "Version".
    const auto expectNoVersion = [](const WeightFileWriter& writer) {
        const auto weight = Weight::create(writer.bytes());
        ASSERT_NE(weight, nullptr);
        try {
            getWeightVersion(*weight);
            FAIL() << "expected no version";
        } catch (const ZvoException& error) {
            EXPECT_THAT(error.what(), ::testing::EndsWith("Message: there are no Weight version in Weight "));
        }
    };
    expectNoVersion(WeightFileWriter());
    // A Version stored as an int does not count.
    expectNoVersion(WeightFileWriter().addInt("Version", 6));
    expectNoVersion(WeightFileWriter().addString("version", "0.0.6"));
}

}  // namespace
