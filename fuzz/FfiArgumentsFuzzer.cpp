// Drives liborvane's exported interface in-process the way a host would, with
// fuzzer-chosen argument buffers: settings records and sample-buffer
// descriptors as big-endian bytes of any length, buffers from
// orvane_bytebuffer_from_bytes or from orvane_bytebuffer_alloc filled by the
// host, buffers whose fields contradict each other, the buffer exports with
// any size, handle 0, and the plain and packed forms of every filter call.
// Sample pointers always point into the host's own buffers (or are null) and
// lengths stay within them, except lengths whose byte size overflows, which
// must be refused before use: the protocol trusts the host there.
//
// Every call must leave a status whose code is 0, 1 or 2, with an error text
// exactly when it failed; a returned buffer must hold what was asked for.
// Each input ends with every reference and buffer it holds freed.
//
// One filter of each mode stays open for the whole run so that the engine
// and the networks' runtimes are loaded once; filters made by an input add a
// session over them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/OrvaneHost.h"
#include "plugin-murmo-ffi/ByteBuffer.h"
#include "plugin-murmo-ffi/Encoding.h"
#include "plugin-murmo-ffi/orvane.h"


namespace {

constexpr std::size_t kMaxOperations = 24;
constexpr std::size_t kMaxConstructions = 2;
constexpr std::size_t kHostSamples = 2048;
constexpr std::uint64_t kMaxSmallSize = 4096;
constexpr std::uint32_t kRates[] = {8000, 16000, 24000, 32000, 44100, 48000};
constexpr std::uint8_t kDurations[] = {10, 15, 20, 30, 32};
// The least sample count whose byte size the library must refuse as overflowing.
constexpr std::uint64_t kOverflowingLength = std::numeric_limits<std::size_t>::max() / sizeof(std::int16_t) / 2 + 1;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

ByteBuffer bufferFromCells(const std::uint64_t* cells) {
    return {cells[0], cells[1], reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(cells[2]))};
}

// Checks a finished call's status and frees its error text.
void settle(const CallStatus& status) {
    require(status.code >= 0 && status.code <= 2);
    require((status.code == 0) == (status.error_buf.data == nullptr));
    require(orvane::byte_buffer_fault(status.error_buf).empty());
    if (status.error_buf.data != nullptr) {
        CallStatus freed{};
        orvane_bytebuffer_free(status.error_buf, &freed);
        require(freed.code == 0);
    }
}

// A status written by a packed call as four cells; only the code's low byte counts.
CallStatus statusFromCells(const std::uint64_t* cells) {
    std::int8_t code;
    std::memcpy(&code, reinterpret_cast<const unsigned char*>(cells) + (std::endian::native == std::endian::little ? 0 : 7),
                1);
    return {code, bufferFromCells(cells + 1)};
}

// Throws orvane_host::CallFailed when the library refuses the filter.
std::uint64_t makeFilter(std::uint32_t mode) {
    const orvane_host::Exports exports = orvane_host::linked_exports();
    CallStatus status{};
    const std::uint64_t handle = orvane_fn_constructor_murmotarnfilter_new(
        orvane_host::argument(exports, orvane_host::settings_bytes(mode, 48000, 10, 100.0f)), &status);
    orvane_host::check(exports, status);
    return handle;
}

// One input's calls and everything they leave the host holding.
class Host {
public:
    explicit Host(FuzzedDataProvider& in) : in(in), samples(kHostSamples + 4), outputSamples(kHostSamples + 4) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(i * 2654435761u >> 16);
        }
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    ~Host() {
        for (const std::uint64_t reference : references) {
            CallStatus status{};
            orvane_fn_free_murmotarnfilter(reference, &status);
            settle(status);
        }
        for (const ByteBuffer& buffer : buffers) {
            CallStatus status{};
            orvane_bytebuffer_free(buffer, &status);
            require(status.code == 0);
        }
    }

    void run() {
        for (std::size_t n = 0; n < kMaxOperations && in.remaining_bytes() > 0; ++n) {
            switch (in.ConsumeIntegralInRange(0, 12)) {
                case 0: construct(false); break;
                case 1: construct(true); break;
                case 2: clone(); break;
                case 3: freeReference(); break;
                case 4: process(false); break;
                case 5: process(true); break;
                case 6: setLevel(in.ConsumeBool()); break;
                case 7: closeSession(in.ConsumeBool()); break;
                case 8: alloc(); break;
                case 9: fromBytes(); break;
                case 10: reserve(); break;
                case 11: freeBuffer(); break;
                default: lift(); break;
            }
        }
    }

private:
    // A settings record: well formed with values from the accepted sets or
    // any, or raw bytes; then possibly cut short or followed by junk.
    std::string settingsBytes() {
        if (in.ConsumeBool()) return in.ConsumeRandomLengthString(32);
        const std::uint32_t mode = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(1, 2)
                                                    : in.ConsumeIntegral<std::uint32_t>();
        const std::uint32_t rate = in.ConsumeBool() ? in.PickValueInArray(kRates) : in.ConsumeIntegral<std::uint32_t>();
        const std::uint8_t duration =
            in.ConsumeBool() ? in.PickValueInArray(kDurations) : in.ConsumeIntegral<std::uint8_t>();
        const auto level = std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
        return reshaped(orvane_host::settings_bytes(mode, rate, duration, level));
    }

    // A sample-buffer descriptor into one of the host's sample buffers.
    std::string descriptorBytes(std::vector<std::int16_t>& target) {
        std::uint64_t pointer = 0;
        std::uint64_t length;
        if (in.ConsumeBool()) {
            const std::size_t offset = in.ConsumeIntegralInRange<std::size_t>(0, 7);
            pointer = reinterpret_cast<std::uintptr_t>(target.data()) + offset;
            length = in.ConsumeIntegralInRange<std::uint64_t>(0, (target.size() * 2 - offset) / 2);
        } else {
            length = in.ConsumeIntegral<std::uint64_t>();
        }
        if (in.ConsumeIntegralInRange(0, 15) == 0) {
            length = in.ConsumeIntegralInRange(kOverflowingLength, std::numeric_limits<std::uint64_t>::max());
        }
        return reshaped(orvane_host::samples_bytes(reinterpret_cast<const void*>(pointer), length));
    }

    std::string reshaped(std::string bytes) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0: bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size())); break;
            case 1: bytes += in.ConsumeRandomLengthString(8); break;
            default: break;
        }
        return bytes;
    }

    // An argument buffer holding bytes, made by the library: copied in by
    // orvane_bytebuffer_from_bytes, or allocated and filled by the host.
    ByteBuffer argument(const std::string& bytes) {
        CallStatus status{};
        ByteBuffer buffer;
        if (in.ConsumeBool()) {
            buffer = orvane_bytebuffer_from_bytes(
                {static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())},
                &status);
        } else {
            buffer = orvane_bytebuffer_alloc(bytes.size() + in.ConsumeIntegralInRange<std::uint64_t>(0, 8), &status);
            if (!bytes.empty()) std::memcpy(buffer.data, bytes.data(), bytes.size());
            buffer.len = bytes.size();
        }
        require(status.code == 0);
        return buffer;
    }

    // The buffer as passed: as made, or with contradicting fields, which the
    // library must refuse without freeing; the host then frees what it made.
    ByteBuffer passed(const ByteBuffer& buffer, std::vector<ByteBuffer>& keep) {
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0:
                keep.push_back(buffer);
                return {buffer.capacity, buffer.capacity + in.ConsumeIntegralInRange<std::uint64_t>(1, 1 << 20),
                        buffer.data == nullptr ? samplesAsBytes() : buffer.data};
            case 1:
                keep.push_back(buffer);
                return {in.ConsumeIntegral<std::uint64_t>() | 1, in.ConsumeIntegral<std::uint64_t>(), nullptr};
            default: return buffer;
        }
    }

    std::uint8_t* samplesAsBytes() { return reinterpret_cast<std::uint8_t*>(samples.data()); }

    // A handle for a method call: handle 0, or one of the host's references,
    // which the call takes over.
    std::uint64_t takeHandle() {
        if (references.empty() || in.ConsumeIntegralInRange(0, 7) == 0) return 0;
        const std::size_t index = in.ConsumeIntegralInRange<std::size_t>(0, references.size() - 1);
        const std::uint64_t handle = references[index];
        references.erase(references.begin() + static_cast<std::ptrdiff_t>(index));
        return handle;
    }

    void freeKept(const std::vector<ByteBuffer>& kept) {
        for (const ByteBuffer& buffer : kept) {
            CallStatus status{};
            orvane_bytebuffer_free(buffer, &status);
            require(status.code == 0);
        }
    }

    void construct(bool packed) {
        if (constructions == kMaxConstructions) return;
        ++constructions;
        std::vector<ByteBuffer> kept;
        const ByteBuffer settings = passed(argument(settingsBytes()), kept);
        std::uint64_t handle;
        CallStatus status{};
        if (packed) {
            const std::uint64_t arguments[3] = {settings.capacity, settings.len,
                                                reinterpret_cast<std::uintptr_t>(settings.data)};
            std::uint64_t returns[5] = {};
            orvane_packed_fn_constructor_murmotarnfilter_new(arguments, returns);
            handle = returns[0];
            status = statusFromCells(returns + 1);
        } else {
            handle = orvane_fn_constructor_murmotarnfilter_new(settings, &status);
        }
        require((status.code == 0) == (handle != 0));
        settle(status);
        freeKept(kept);
        if (handle != 0) references.push_back(handle);
    }

    void clone() {
        const std::uint64_t handle =
            references.empty() || in.ConsumeIntegralInRange(0, 7) == 0
                ? 0
                : references[in.ConsumeIntegralInRange<std::size_t>(0, references.size() - 1)];
        CallStatus status{};
        const std::uint64_t cloned = orvane_fn_clone_murmotarnfilter(handle, &status);
        require((status.code == 0) == (handle != 0) && cloned == (handle != 0 ? handle : 0));
        settle(status);
        if (cloned != 0) references.push_back(cloned);
    }

    void freeReference() {
        const std::uint64_t handle = takeHandle();
        CallStatus status{};
        orvane_fn_free_murmotarnfilter(handle, &status);
        require((status.code == 0) == (handle != 0));
        settle(status);
    }

    void process(bool packed) {
        const std::uint64_t handle = takeHandle();
        std::vector<ByteBuffer> kept;
        const ByteBuffer input = passed(argument(descriptorBytes(samples)), kept);
        const ByteBuffer output =
            passed(argument(descriptorBytes(in.ConsumeBool() ? outputSamples : samples)), kept);
        CallStatus status{};
        if (packed) {
            const std::uint64_t arguments[7] = {handle,       input.capacity,  input.len,
                                                reinterpret_cast<std::uintptr_t>(input.data),
                                                output.capacity, output.len,
                                                reinterpret_cast<std::uintptr_t>(output.data)};
            std::uint64_t returns[4] = {};
            orvane_packed_fn_method_murmotarnfilter_process(arguments, returns);
            status = statusFromCells(returns);
        } else {
            orvane_fn_method_murmotarnfilter_process(handle, input, output, &status);
        }
        settle(status);
        freeKept(kept);
    }

    void setLevel(bool packed) {
        const std::uint64_t handle = takeHandle();
        const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
        CallStatus status{};
        if (packed) {
            const std::uint64_t arguments[2] = {handle, bits};
            std::uint64_t returns[4] = {};
            orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level(arguments, returns);
            status = statusFromCells(returns);
        } else {
            orvane_fn_method_murmotarnfilter_set_noise_suppression_level(handle, std::bit_cast<float>(bits), &status);
        }
        settle(status);
    }

    void closeSession(bool packed) {
        const std::uint64_t handle = takeHandle();
        CallStatus status{};
        if (packed) {
            const std::uint64_t arguments[1] = {handle};
            std::uint64_t returns[4] = {};
            orvane_packed_fn_method_murmotarnfilter_close_session(arguments, returns);
            status = statusFromCells(returns);
        } else {
            orvane_fn_method_murmotarnfilter_close_session(handle, &status);
        }
        settle(status);
    }

    // A size the library either allocates within the fuzzer's memory limit or
    // must refuse as beyond its largest buffer.
    std::uint64_t size() {
        return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint64_t>(0, kMaxSmallSize)
                                : in.ConsumeIntegralInRange<std::uint64_t>(orvane::kMaxBufferSize + 1,
                                                                           std::numeric_limits<std::uint64_t>::max());
    }

    void keep(const ByteBuffer& buffer) {
        if (buffer.data != nullptr) buffers.push_back(buffer);
    }

    void alloc() {
        const std::uint64_t requested = size();
        CallStatus status{};
        const ByteBuffer buffer = orvane_bytebuffer_alloc(requested, &status);
        require((status.code == 0) == (requested <= orvane::kMaxBufferSize));
        require(buffer.len == 0 && buffer.capacity == (status.code == 0 ? requested : 0));
        require((buffer.data == nullptr) == (buffer.capacity == 0));
        settle(status);
        keep(buffer);
    }

    void fromBytes() {
        const std::string bytes = in.ConsumeRandomLengthString(64);
        CallerBytes caller{static_cast<std::int32_t>(bytes.size()), reinterpret_cast<const std::uint8_t*>(bytes.data())};
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0: caller.len = in.ConsumeIntegralInRange(std::numeric_limits<std::int32_t>::min(), -1); break;
            case 1: caller.data = nullptr; break;
            default: break;
        }
        const bool valid = caller.len >= 0 && (caller.data != nullptr || caller.len == 0);
        CallStatus status{};
        const ByteBuffer buffer = orvane_bytebuffer_from_bytes(caller, &status);
        require((status.code == 0) == valid);
        if (valid) {
            require(buffer.len == static_cast<std::uint64_t>(caller.len) && buffer.capacity == buffer.len);
            require(buffer.len == 0 || std::memcmp(buffer.data, caller.data, buffer.len) == 0);
        }
        settle(status);
        keep(buffer);
    }

    // Removes one of the kept buffers, chosen by the input, and returns it.
    ByteBuffer takeBuffer() {
        const std::size_t index = in.ConsumeIntegralInRange<std::size_t>(0, buffers.size() - 1);
        const ByteBuffer buffer = buffers[index];
        buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(index));
        return buffer;
    }

    void reserve() {
        if (buffers.empty()) return;
        const ByteBuffer original = takeBuffer();
        std::vector<ByteBuffer> kept;
        const ByteBuffer given = passed(original, kept);
        const std::uint64_t additional = size();
        const std::vector<std::uint8_t> before(original.data, original.data + original.len);
        CallStatus status{};
        const ByteBuffer grown = orvane_bytebuffer_reserve(given, additional, &status);
        const bool faulty = !kept.empty();
        require((status.code == 0) == (!faulty && additional <= orvane::kMaxBufferSize - original.len));
        if (status.code == 0) {
            require(grown.len == original.len && grown.capacity >= original.len + additional);
            require(grown.len == 0 || std::memcmp(grown.data, before.data(), grown.len) == 0);
        }
        settle(status);
        freeKept(kept);
        keep(grown);
    }

    void freeBuffer() {
        if (buffers.empty()) return;
        const ByteBuffer original = takeBuffer();
        std::vector<ByteBuffer> kept;
        const ByteBuffer given = passed(original, kept);
        CallStatus status{};
        orvane_bytebuffer_free(given, &status);
        require((status.code == 0) == kept.empty());
        settle(status);
        freeKept(kept);
    }

    // The lifting functions alone, on any bytes.
    void lift() {
        const std::string bytes = in.ConsumeBool() ? settingsBytes() : descriptorBytes(samples);
        try {
            if (in.ConsumeBool()) {
                const auto settings = orvane::lift_settings(bytes);
                require(bytes.size() == 13);
                static_cast<void>(settings);
            } else {
                const auto buffer = orvane::lift_native_buffer(bytes);
                require(bytes.size() == 16);
                static_cast<void>(buffer);
            }
        } catch (const std::runtime_error&) {
        }
    }

    FuzzedDataProvider& in;
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> outputSamples;
    std::vector<std::uint64_t> references;
    std::vector<ByteBuffer> buffers;
    std::size_t constructions = 0;
};

}  // namespace

// Each filter made copies its multi-megabyte container; freed copies would
// fill AddressSanitizer's default quarantine (256 MB) and pass the fuzzer's
// memory limit without any of them being live.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const std::uint64_t kept[] = {makeFilter(1), makeFilter(2)};
    static_cast<void>(kept);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Host host(in);
    host.run();
    return 0;
}
