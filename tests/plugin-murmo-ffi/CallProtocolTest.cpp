/*
 * Exercises the library's C call protocol through the Library wrapper: constructing, cloning,
 * calling and freeing filters by 64-bit handle, the status codes and error buffers returned
 * through CallStatus, and the byte-buffer and packed exports. Each method export consumes one
 * reference to its handle, so the fixture's process helper clones the handle before every call and
 * the filter outlives it. Status code 0 is success, 1 a filter error carrying a variant number and
 * text, and 2 a protocol error carrying plain text that take_error hands back. Handles keep a slot
 * index in their low 32 bits and a generation above it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugin-murmo-ffi/OrvaneLibrary.h"

namespace orvane_host {
namespace {

// The process, make_filter and free_filter helpers all go through the one shared library, so
// filters and handle slots from earlier tests may still be in the table.
class CallProtocol : public ::testing::Test {
protected:
    // A function-local static, built on the first call and kept for every test of the fixture, so
    // the library is set up only once per test process.
    static Library& lib() {
        static Library library;
        return library;
    }

    // Builds a filter through new_ and records a failure without stopping the test. It returns 0
    // if new_ refused the settings, and that value then reaches the callers.
    std::uint64_t make_filter(std::uint32_t rate = 16000, std::uint8_t duration = 10, std::int32_t mode = 2) {
        CallStatus status{};
        const std::uint64_t handle = lib().new_(lib().buffer(settings_bytes(mode, rate, duration, 80.0f)), &status);
        EXPECT_EQ(status.code, 0) << (status.code ? lib().take_error(status) : "");
        EXPECT_NE(handle, 0u);
        return handle;
    }

    // Runs process on a clone of handle; returns the status code and fills error.
    std::int8_t process(std::uint64_t handle, std::vector<std::int16_t>& input, std::vector<std::int16_t>& output,
                        std::string* error = nullptr) {
        CallStatus status{};
        // The clone gives process_ its own reference to consume, so handle still names a live
        // filter when the call returns; passing handle directly would release the caller's
        // reference.
        const std::uint64_t reference = lib().clone_(handle, &status);
        lib().process_(reference, lib().buffer(samples_bytes(input.data(), input.size())),
                       lib().buffer(samples_bytes(output.data(), output.size())), &status);
        // Read before take_error, which the error path needs to reach the error buffer.
        const std::int8_t code = status.code;
        if (code != 0) {
            const std::string text = lib().take_error(status);
            if (error != nullptr) {
                *error = text;
            }
        }
        return code;
    }

    void free_filter(std::uint64_t handle) {
        CallStatus status{};
        lib().free_(handle, &status);
        EXPECT_EQ(status.code, 0);
    }
};

// Each exported checksum function has to return exactly the listed value, and the contract version
// has to be 30.
TEST_F(CallProtocol, ContractVersionAndChecksums) {
    const struct {
        const char* name;
        std::uint16_t value;
    } checksums[] = {{"orvane_checksum_constructor_murmotarnfilter_new", 19863},
                     {"orvane_checksum_method_murmotarnfilter_process", 33918},
                     {"orvane_checksum_method_murmotarnfilter_set_noise_suppression_level", 55523},
                     {"orvane_checksum_method_murmotarnfilter_close_session", 13032}};
    for (const auto& c : checksums) {
        auto function = reinterpret_cast<std::uint16_t (*)()>(lib().symbol(c.name));
        ASSERT_NE(function, nullptr) << c.name;
        EXPECT_EQ(function(), c.value) << c.name;
    }
    auto version = reinterpret_cast<std::uint32_t (*)()>(lib().symbol("orvane_contract_version"));
    EXPECT_EQ(version(), 30u);
}

// Bad settings are filter errors, code 1, and new_ returns handle 0. A rate gives variant 2, a
// frame duration variant 3, and each error names the rejected value.
TEST_F(CallProtocol, SettingsErrorsAreLoweredWithVariantNumbersAndTexts) {
    const struct {
        std::uint32_t rate;
        std::uint8_t duration;
        std::int32_t variant;
        const char* text;
    } cases[] = {{12000, 10, 2, "Unsupported sample rate: 12000 Hz"},
                 {96000, 10, 2, "Unsupported sample rate: 96000 Hz"},
                 {48000, 40, 3, "Unsupported frame duration: 40 ms"}};
    for (const auto& c : cases) {
        CallStatus status{};
        EXPECT_EQ(lib().new_(lib().buffer(settings_bytes(2, c.rate, c.duration, 50.0f)), &status), 0u);
        ASSERT_EQ(status.code, 1);
        const std::string raw = lib().take_error(status);
        const LoweredError error = read_filter_error(raw);
        EXPECT_EQ(error.variant, c.variant);
        EXPECT_EQ(error.text, c.text);
    }
    CallStatus status{};
    lib().new_(lib().buffer(settings_bytes(2, 12000, 10, 50.0f)), &status);
    const std::string raw = lib().take_error(status);
    // Worked case for 12000 Hz: the raw error holds 8 bytes ahead of the 33 characters of
    // "Unsupported sample rate: 12000 Hz". Its first word ends in 0x02, the variant checked above,
    // and its second is 0x21, which is 33.
    ASSERT_EQ(raw.size(), 8u + 33u);
    EXPECT_EQ(raw.substr(0, 8), std::string("\0\0\0\x02\0\0\0\x21", 8));
}

// The 13 bytes have to match exactly, so any change to the field order, widths or byte order in
// settings_bytes fails here.
TEST_F(CallProtocol, SettingsEncodingMatchesTheBindings) {
    EXPECT_EQ(settings_bytes(2, 48000, 10, 100.0f),
              std::string("\x00\x00\x00\x02\x00\x00\xBB\x80\x0A\x42\xC8\x00\x00", 13));
}

// An argument that cannot be lifted is a protocol error, code 2, and its text names the argument.
// One byte too many, a settings buffer cut from 13 bytes to 12, and the mode values 3 and 0 are
// all refused, so mode has to be 1 or 2.
TEST_F(CallProtocol, ArgumentLiftingErrors) {
    const std::string good = settings_bytes(2, 16000, 10, 50.0f);
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {good + '\0', "Failed to convert arg 'settings':\njunk data left in buffer after lifting (count: 1)"},
        {good.substr(0, 12), "Failed to convert arg 'settings':\nnot enough bytes remaining in buffer (3 < 4)"},
        {settings_bytes(3, 16000, 10, 50.0f), "Failed to convert arg 'settings':\nInvalid TarnMode enum value: 3"},
        {settings_bytes(0, 16000, 10, 50.0f), "Failed to convert arg 'settings':\nInvalid TarnMode enum value: 0"},
    };
    for (const auto& c : cases) {
        CallStatus status{};
        EXPECT_EQ(lib().new_(lib().buffer(c.bytes), &status), 0u);
        ASSERT_EQ(status.code, 2);
        EXPECT_EQ(lib().take_error(status), c.text);
    }
}

// The first field of a ByteBuffer is its capacity and the second its length, so {1, 2, &byte}
// claims 2 bytes in a capacity of 1.
TEST_F(CallProtocol, InconsistentBuffersFailAndAreNotFreed) {
    std::uint8_t byte = 0;
    const struct {
        ByteBuffer buffer;
        const char* fault;
    } cases[] = {{{1, 2, &byte}, "length exceeds capacity"},
                 {{4, 0, nullptr}, "null data with non-zero capacity"},
                 {{0, 4, nullptr}, "null data with non-zero length"}};
    for (const auto& c : cases) {
        CallStatus status{};
        EXPECT_EQ(lib().new_(c.buffer, &status), 0u);
        ASSERT_EQ(status.code, 2);
        EXPECT_NE(lib().take_error(status).find(c.fault), std::string::npos) << c.fault;
        CallStatus free_status{};
        lib().buffer_free_(c.buffer, &free_status);
        // buffer_free_ has to refuse the same malformed buffers with code 2; otherwise it would
        // pass &byte, a local variable, to free().
        EXPECT_EQ(free_status.code, 2) << "a stack address must never reach free()";
        lib().take_error(free_status);
    }
}

// A 5-byte output buffer is too short to lift, so the call fails with code 2 before it touches the
// filter. The clone it was given must still be released, because the plain process afterwards
// succeeds and free_filter finds exactly one reference left.
TEST_F(CallProtocol, OutputLiftingFailureGivesBackTheReferenceAndLeavesTheObjectHealthy) {
    const std::uint64_t filter = make_filter();
    std::vector<std::int16_t> input(160);
    CallStatus status{};
    lib().process_(lib().clone_(filter, &status), lib().buffer(samples_bytes(input.data(), input.size())),
                   lib().buffer("short"), &status);
    ASSERT_EQ(status.code, 2);
    EXPECT_EQ(lib().take_error(status),
              "Failed to convert arg 'output':\nnot enough bytes remaining in buffer (5 < 8)");
    std::vector<std::int16_t> output(160);
    EXPECT_EQ(process(filter, input, output), 0);
    free_filter(filter);
}

// A null pointer paired with 160 samples fails with code 2 and poisons the filter. From then on
// process, set_level_ and close_session_ fail on it, but free_ still succeeds.
TEST_F(CallProtocol, NullSamplePointerWithSamplesPoisonsTheObject) {
    std::vector<std::int16_t> samples(160);
    const struct {
        const std::int16_t* input;
        const std::int16_t* output;
    } cases[] = {{nullptr, samples.data()}, {samples.data(), nullptr}};
    for (const auto& c : cases) {
        const std::uint64_t filter = make_filter();
        CallStatus status{};
        lib().process_(lib().clone_(filter, &status), lib().buffer(samples_bytes(c.input, 160)),
                       lib().buffer(samples_bytes(c.output, 160)), &status);
        ASSERT_EQ(status.code, 2);
        EXPECT_EQ(lib().take_error(status), "Foreign language passed a null pointer");

        std::string error;
        EXPECT_EQ(process(filter, samples, samples, &error), 2);
        EXPECT_NE(error.find("poisoned"), std::string::npos) << error;
        lib().set_level_(lib().clone_(filter, &status), 10.0f, &status);
        EXPECT_EQ(status.code, 2);
        lib().take_error(status);
        lib().close_session_(lib().clone_(filter, &status), &status);
        EXPECT_EQ(status.code, 2);
        lib().take_error(status);
        free_filter(filter);
    }
}

// An empty buffer is accepted whatever its address, the null one of an empty
// vector's data() included, and leaves the filter usable.
TEST_F(CallProtocol, EmptySampleBuffersAreAcceptedWithAnyAddress) {
    std::int16_t sample = 0;
    const struct {
        const std::int16_t* input;
        const std::int16_t* output;
    } cases[] = {{&sample, &sample}, {nullptr, nullptr}, {nullptr, &sample}, {&sample, nullptr}};
    // One filter serves all four empty cases. After each of them a full 160-sample frame has to go
    // through, so no empty call leaves the filter poisoned.
    const std::uint64_t filter = make_filter();
    std::vector<std::int16_t> input(160, 1000), output(160);
    for (const auto& c : cases) {
        CallStatus status{};
        lib().process_(lib().clone_(filter, &status), lib().buffer(samples_bytes(c.input, 0)),
                       lib().buffer(samples_bytes(c.output, 0)), &status);
        ASSERT_EQ(status.code, 0) << lib().take_error(status);
        EXPECT_EQ(process(filter, input, output), 0) << "the object is not poisoned";
    }
    // An empty std::vector returns null from data(), which the process helper then passes on with
    // length 0.
    std::vector<std::int16_t> empty;
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(process(filter, empty, empty), 0);
    free_filter(filter);
}

// The largest accepted sample count is 1073741823, which is 2^30 - 1, so the smallest length
// tried, 2^30 = 1073741824, is already one too many. Up to 2^64 - 1 the length has to be reported
// as given, with no wrap-around.
TEST_F(CallProtocol, ImpossibleSampleLengthsAreRefusedAndLeaveTheObjectHealthy) {
    const std::uint64_t filter = make_filter();
    std::int16_t sample = 0;
    const std::uint64_t lengths[] = {std::uint64_t(1) << 30, std::uint64_t(1) << 61, std::uint64_t(1) << 63,
                                     std::numeric_limits<std::uint64_t>::max()};
    for (const std::uint64_t length : lengths) {
        // Input and output of the same length, then either one alone too long.
        const std::pair<std::uint64_t, std::uint64_t> buffers[] = {{length, length}, {length, 1}, {1, length}};
        for (const auto& [input_length, output_length] : buffers) {
            CallStatus status{};
            lib().process_(lib().clone_(filter, &status), lib().buffer(samples_bytes(&sample, input_length)),
                           lib().buffer(samples_bytes(&sample, output_length)), &status);
            // Whichever buffer is too long, the message names its length. These refusals do not
            // poison the filter, which the final process call confirms.
            ASSERT_EQ(status.code, 2);
            EXPECT_EQ(lib().take_error(status), "Sample buffer too long: " + std::to_string(length) +
                                                    " samples, at most 1073741823");
        }
    }
    std::vector<std::int16_t> input(160, 1000), output(160);
    EXPECT_EQ(process(filter, input, output), 0) << "the object is not poisoned";
    free_filter(filter);
}

// Every export that takes a handle has to refuse handles of no live filter with code 2 and a text
// containing "names no live object", and has to leave live filters and sample buffers untouched.
TEST_F(CallProtocol, HandlesOfNoLiveObjectAreRefusedAndTouchNothing) {
    const std::uint64_t freed = make_filter();
    free_filter(freed);
    // Most likely in the freed filter's slot, one generation on.
    const std::uint64_t live = make_filter();
    // close_session_ consumes this filter's only reference, so the handle is dead without free_
    // ever being called.
    const std::uint64_t consumed = make_filter();
    CallStatus status{};
    lib().close_session_(consumed, &status);
    ASSERT_EQ(status.code, 0) << "the method call took over the only reference";

    const struct {
        const char* what;
        std::uint64_t handle;
    } cases[] = {{"freed", freed},
                 {"consumed by a method call", consumed},
                 {"the live object's slot, a later generation", live + (std::uint64_t(1) << 32)},
                 {"a slot never used", (std::uint64_t(1) << 32) | 1000},
                 {"an index beyond the table", (std::uint64_t(1) << 32) | 0xFFFFFFFFu},
                 {"a random value", 0x9E3779B97F4A7C15u},
                 {"a heap address", reinterpret_cast<std::uintptr_t>(&status)}};
    std::vector<std::int16_t> samples(160, 5);
    // Of the five calls, clone_ also has to return handle 0 for every refused handle.
    const std::function<void(std::uint64_t, CallStatus*)> calls[] = {
        [&](std::uint64_t h, CallStatus* s) {
            lib().process_(h, lib().buffer(samples_bytes(samples.data(), 160)),
                           lib().buffer(samples_bytes(samples.data(), 160)), s);
        },
        [&](std::uint64_t h, CallStatus* s) { lib().set_level_(h, 10.0f, s); },
        [&](std::uint64_t h, CallStatus* s) { lib().close_session_(h, s); },
        [&](std::uint64_t h, CallStatus* s) { EXPECT_EQ(lib().clone_(h, s), 0u); },
        [&](std::uint64_t h, CallStatus* s) { lib().free_(h, s); }};
    for (const auto& c : cases) {
        for (std::size_t call = 0; call < std::size(calls); ++call) {
            CallStatus call_status{};
            calls[call](c.handle, &call_status);
            ASSERT_EQ(call_status.code, 2) << c.what << ", call " << call;
            EXPECT_NE(lib().take_error(call_status).find("names no live object"), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(samples, std::vector<std::int16_t>(160, 5)) << "no buffer was written";

    // The live filter still holds exactly its one reference.
    std::vector<std::int16_t> input(160, 1000), output(160);
    // The checks below only hold if none of the refused calls took a reference from the live
    // filter: one process call with a clone, then one free, release it.
    EXPECT_EQ(process(live, input, output), 0);
    free_filter(live);
    // Freeing a handle a second time has to fail with code 2 rather than reach the allocator.
    lib().free_(live, &status);
    EXPECT_EQ(status.code, 2) << "a double free";
    lib().take_error(status);
}

// A process's first filter takes the table's first slot (low word 1) in a
// generation drawn at random once per process, from 1 to 2^24 - 1, so no
// handle is fixed for a host to guess: four processes give four different
// first handles unless two draws meet, about once in 2.8 million runs.
TEST_F(CallProtocol, TheFirstHandleOfAProcessIsNotFixed) {
    // ORVANE_FIRST_HANDLE_PATH names a separate program that makes one filter and prints its
    // handle in hexadecimal. Only a fresh process shows the first handle, so it is started four
    // times.
    std::set<std::uint64_t> handles;
    for (int run = 0; run < 4; ++run) {
        FILE* output = popen(ORVANE_FIRST_HANDLE_PATH, "r");
        ASSERT_NE(output, nullptr);
        char line[32] = {};
        const bool read = std::fgets(line, sizeof line, output) != nullptr;
        ASSERT_EQ(pclose(output), 0);
        ASSERT_TRUE(read);
        // The handle is read in base 16, so, for example, "500000001" gives slot 1 in generation
        // 5.
        const std::uint64_t handle = std::strtoull(line, nullptr, 16);
        EXPECT_EQ(handle & 0xFFFFFFFFu, 1u) << line;
        EXPECT_NE(handle >> 32, 0u) << line;
        EXPECT_LT(handle >> 32, 1u << 24) << line;
        handles.insert(handle);
    }
    EXPECT_EQ(handles.size(), 4u) << "four processes drew the same generation twice";
}

// Handle 0 is refused with code 2 by every handle-taking export, and process_ names it in its
// message.
TEST_F(CallProtocol, HandleZeroIsAClearError) {
    std::vector<std::int16_t> samples(160);
    CallStatus status{};
    lib().process_(0, lib().buffer(samples_bytes(samples.data(), 160)),
                   lib().buffer(samples_bytes(samples.data(), 160)), &status);
    ASSERT_EQ(status.code, 2);
    EXPECT_NE(lib().take_error(status).find("handle (0)"), std::string::npos);
    // The unary + turns each capture-free lambda into a plain function pointer, so all four share
    // one type in the braced list.
    for (auto call : {+[](Library& l, CallStatus* s) { l.free_(0, s); },
                      +[](Library& l, CallStatus* s) { l.close_session_(0, s); },
                      +[](Library& l, CallStatus* s) { l.set_level_(0, 1.0f, s); },
                      +[](Library& l, CallStatus* s) { EXPECT_EQ(l.clone_(0, s), 0u); }}) {
        CallStatus call_status{};
        call(lib(), &call_status);
        ASSERT_EQ(call_status.code, 2);
        lib().take_error(call_status);
    }
}

TEST_F(CallProtocol, MethodCallsConsumeOneReferenceEach) {
    // Clone, then two method calls without a second clone: the second call
    // releases the object (the sanitizer build sees a leak or a use after
    // free if the count is wrong).
    CallStatus status{};
    const std::uint64_t filter = make_filter();
    // clone_ returns the same handle value and adds a reference: two are held from here on.
    EXPECT_EQ(lib().clone_(filter, &status), filter);
    lib().set_level_(filter, 20.0f, &status);
    // The one status is shared by both calls, and only its final code is checked.
    lib().close_session_(filter, &status);
    EXPECT_EQ(status.code, 0);
}

// close_session_ ends the session, and the next process call opens a fresh one. That session's
// first output frame is all zeros: the start delay for 10 ms frames (25 ms in EndToEndTest, 400
// samples at 16 kHz) is longer than the whole 160-sample frame.
TEST_F(CallProtocol, CloseSessionThenProcessOpensANewSession) {
    const std::uint64_t filter = make_filter(16000, 10);
    std::vector<std::int16_t> input(160, 1000), output(160);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(process(filter, input, output), 0);
    }
    CallStatus status{};
    lib().close_session_(lib().clone_(filter, &status), &status);
    ASSERT_EQ(status.code, 0);
    // Filled with 7 so that zeros can only come from the filter.
    output.assign(160, 7);
    ASSERT_EQ(process(filter, input, output), 0);
    EXPECT_EQ(output, std::vector<std::int16_t>(160, 0)) << "a fresh session starts with its start delay";
    free_filter(filter);
}

// The two filters differ in mode, rate and frame duration. The frame lengths are 48000 × 10 / 1000
// = 480 and 8000 × 20 / 1000 = 160 samples.
TEST_F(CallProtocol, TwoFiltersShareTheEngine) {
    const std::uint64_t first = make_filter(48000, 10, 1);
    const std::uint64_t second = make_filter(8000, 20, 2);
    std::vector<std::int16_t> a(480, 100), a_out(480), b(160, 100), b_out(160);
    EXPECT_EQ(process(first, a, a_out), 0);
    EXPECT_EQ(process(second, b, b_out), 0);
    free_filter(first);
    EXPECT_EQ(process(second, b, b_out), 0) << "releasing one filter leaves the engine running";
    free_filter(second);
    const std::uint64_t third = make_filter();
    // A filter made after every other one has been freed still has to work.
    EXPECT_EQ(process(third, b, b_out), 0) << "the engine starts again";
    free_filter(third);
}

// The packed exports take their arguments and return their results as arrays of 64-bit words. They
// have to give the same results as the plain exports.
TEST_F(CallProtocol, PackedFormsEqualPlainOnes) {
    const std::uint64_t plain = make_filter(16000, 10);
    const ByteBuffer settings = lib().buffer(settings_bytes(2, 16000, 10, 80.0f));
    // The packed layout puts each ByteBuffer into three words, capacity, length and data pointer,
    // in that order.
    std::uint64_t new_args[3] = {settings.capacity, settings.len, reinterpret_cast<std::uintptr_t>(settings.data)};
    // Slot 1 receives the status code. The bits preset above its lowest byte reveal whether
    // packed_new_ writes more than that one byte.
    std::uint64_t new_returns[5] = {0, 0xFFFFFFFFFFFFFF00u, 0, 0, 0};
    lib().packed_new_(new_args, new_returns);
    const std::uint64_t packed = new_returns[0];
    ASSERT_NE(packed, 0u);
    EXPECT_EQ(new_returns[1], 0xFFFFFFFFFFFFFF00u) << "only the code's lowest byte is written";

    std::vector<std::int16_t> input(160), plain_out(160), packed_out(160);
    for (int frame = 0; frame < 6; ++frame) {
        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i] = static_cast<std::int16_t>(3000 * std::sin(0.05 * double(i + 160 * frame)));
        }
        ASSERT_EQ(process(plain, input, plain_out), 0);
        CallStatus status{};
        const ByteBuffer in = lib().buffer(samples_bytes(input.data(), 160));
        const ByteBuffer out = lib().buffer(samples_bytes(packed_out.data(), 160));
        // The packed form consumes a reference just as the plain one does, so a clone goes in the
        // first word.
        std::uint64_t args[7] = {lib().clone_(packed, &status),
                                 in.capacity, in.len, reinterpret_cast<std::uintptr_t>(in.data),
                                 out.capacity, out.len, reinterpret_cast<std::uintptr_t>(out.data)};
        std::uint64_t returns[4] = {};
        lib().packed_process_(args, returns);
        // Only the lowest byte is compared, since the words of returns are only partly written.
        ASSERT_EQ(returns[0] & 0xFF, 0u);
        EXPECT_EQ(packed_out, plain_out);
    }

    CallStatus status{};
    // The level goes in as the float's bit pattern in the low 32 bits of the word.
    std::uint64_t level_args[2] = {lib().clone_(packed, &status), std::bit_cast<std::uint32_t>(30.0f)};
    std::uint64_t level_returns[4] = {};
    lib().packed_set_level_(level_args, level_returns);
    EXPECT_EQ(level_returns[0] & 0xFF, 0u);
    std::uint64_t close_args[1] = {lib().clone_(packed, &status)};
    std::uint64_t close_returns[4] = {};
    lib().packed_close_session_(close_args, close_returns);
    EXPECT_EQ(close_returns[0] & 0xFF, 0u);

    const ByteBuffer bad = lib().buffer(settings_bytes(2, 12000, 10, 80.0f));
    std::uint64_t bad_args[3] = {bad.capacity, bad.len, reinterpret_cast<std::uintptr_t>(bad.data)};
    std::uint64_t bad_returns[5] = {};
    lib().packed_new_(bad_args, bad_returns);
    EXPECT_EQ(bad_returns[0], 0u);
    EXPECT_EQ(bad_returns[1] & 0xFF, 1u);
    // A failed packed_new_ returns handle 0, the code in slot 1, and the error buffer's capacity,
    // length and data in slots 2 to 4. These are rebuilt into a CallStatus so that take_error can
    // read and release the buffer.
    CallStatus bad_status{1, {bad_returns[2], bad_returns[3], reinterpret_cast<std::uint8_t*>(bad_returns[4])}};
    EXPECT_EQ(read_filter_error(lib().take_error(bad_status)).text, "Unsupported sample rate: 12000 Hz");

    free_filter(plain);
    free_filter(packed);
}

// Tests the byte-buffer exports directly: allocation, growth, copying foreign bytes in, and their
// failures.
TEST_F(CallProtocol, ByteBufferExports) {
    CallStatus status{};
    ByteBuffer empty = lib().alloc_(0, &status);
    EXPECT_EQ(empty.len, 0u);
    lib().buffer_free_(empty, &status);
    EXPECT_EQ(status.code, 0);

    ByteBuffer grown = lib().reserve_(lib().buffer("abc"), 100, &status);
    ASSERT_EQ(status.code, 0);
    // Reserving 100 more bytes on top of 3 has to give a capacity of at least 103, with the
    // contents kept.
    EXPECT_GE(grown.capacity, 103u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grown.data), grown.len), "abc");
    lib().buffer_free_(grown, &status);

    // A reserve that fails frees its input: freeing it here too would be a
    // double free, and not freeing it in the library a leak, both of which
    // the sanitizer build reports.
    const ByteBuffer refused = lib().reserve_(lib().buffer("abc"), std::numeric_limits<std::uint64_t>::max(), &status);
    ASSERT_EQ(status.code, 2);
    EXPECT_EQ(refused.data, nullptr);
    lib().take_error(status);

    // The foreign-bytes argument is a length followed by a pointer. Length 0 with a null pointer
    // gives an empty buffer.
    const ByteBuffer none = lib().from_bytes_({0, nullptr}, &status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(none.len, 0u);
    lib().buffer_free_(none, &status);

    const std::uint8_t byte = 1;
    // A negative length is refused with code 2 and a null buffer, and the text has to begin with
    // the quoted phrase.
    const ByteBuffer negative = lib().from_bytes_({-1, &byte}, &status);
    ASSERT_EQ(status.code, 2);
    EXPECT_EQ(negative.data, nullptr);
    EXPECT_EQ(lib().take_error(status).rfind("bytes length negative or overflowed", 0), 0u);

    CallStatus huge_status{};
    // An allocation of 2^64 - 1 bytes has to fail with code 2 rather than return a buffer.
    const ByteBuffer huge = lib().alloc_(std::numeric_limits<std::uint64_t>::max(), &huge_status);
    EXPECT_EQ(huge_status.code, 2);
    EXPECT_EQ(huge.data, nullptr);
    lib().take_error(huge_status);
}

// The future export exists, but calling it with any handle, here 7, yields 0 and code 2.
TEST_F(CallProtocol, FuturesDoNotExist) {
    auto complete = reinterpret_cast<std::uint32_t (*)(std::uint64_t, CallStatus*)>(
        lib().symbol("orvane_future_complete_u32"));
    ASSERT_NE(complete, nullptr);
    CallStatus status{};
    EXPECT_EQ(complete(7, &status), 0u);
    EXPECT_EQ(status.code, 2);
    lib().take_error(status);
}

}  // namespace
}  // namespace orvane_host
