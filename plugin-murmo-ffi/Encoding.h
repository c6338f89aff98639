#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin-murmo/FilterError.h"
#include "plugin-murmo/Settings.h"

namespace orvane {

// A host sample buffer as it crosses the boundary.
struct NativeInt16BufferMut {
    std::uint64_t ptr;
    std::uint64_t len;
};

// Reads big-endian values from an argument buffer. Every read throws
// std::runtime_error ("not enough bytes remaining in buffer (...)") when
// the buffer is too short.
class BigEndianReader {
public:
    explicit BigEndianReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t read_u8();
    std::uint32_t read_u32();
    std::int32_t read_i32() { return static_cast<std::int32_t>(read_u32()); }
    std::uint64_t read_u64();
    float read_f32();

    // Throws std::runtime_error ("junk data left in buffer ...") when bytes
    // remain.
    void expect_end() const;

private:
    std::uint64_t read_big_endian(std::size_t size);

    std::string_view bytes_;
    std::size_t position_ = 0;
};

// Lifting: an argument buffer's bytes to a value, the whole buffer used.
plugins_murmo::MurmoTarnFilterSettings lift_settings(std::string_view bytes);
NativeInt16BufferMut lift_native_buffer(std::string_view bytes);

// Lowering: the error's variant number and its text.
std::string lower_filter_error(const plugins_murmo::FilterError& error);

}  // namespace orvane
