/*
 * Converts argument buffers into values and filter errors into bytes, all big-endian.
 * BigEndianReader walks a string_view with a position that only moves forward. Each lift function
 * reads its fields in a fixed order and then calls expect_end, so a buffer that is too short or
 * too long both throw. lower_filter_error produces bytes in the other direction.
 */
#include "plugin-murmo-ffi/Encoding.h"

#include <bit>
#include <stdexcept>

namespace orvane {

namespace {

// Emits the low size bytes of value, most significant first: value 0x0102 with size 4 gives 00 00
// 01 02.
void append_big_endian(std::string& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::uint64_t BigEndianReader::read_big_endian(std::size_t size) {
    // position_ only moves after this check passes, so it never exceeds the size and this
    // subtraction cannot wrap.
    const std::size_t remaining = bytes_.size() - position_;
    if (remaining < size) {
        throw std::runtime_error("not enough bytes remaining in buffer (" + std::to_string(remaining) + " < " +
                                 std::to_string(size) + ")");
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Shifts in one byte at a time: bytes 00 00 01 02 accumulate to 258.
        value = (value << 8) | static_cast<std::uint8_t>(bytes_[position_ + i]);
    }
    position_ += size;
    return value;
}

std::uint8_t BigEndianReader::read_u8() { return static_cast<std::uint8_t>(read_big_endian(1)); }
std::uint32_t BigEndianReader::read_u32() { return static_cast<std::uint32_t>(read_big_endian(4)); }
std::uint64_t BigEndianReader::read_u64() { return read_big_endian(8); }
// The four bytes are read as a big-endian integer, and its bits are reused unchanged as an IEEE
// float.
float BigEndianReader::read_f32() { return std::bit_cast<float>(read_u32()); }

void BigEndianReader::expect_end() const {
    if (position_ != bytes_.size()) {
        throw std::runtime_error("junk data left in buffer after lifting (count: " +
                                 std::to_string(bytes_.size() - position_) + ")");
    }
}

plugins_murmo::MurmoTarnFilterSettings lift_settings(std::string_view bytes) {
    BigEndianReader reader(bytes);
    const std::int32_t mode = reader.read_i32();
    // Wire value 1 means VoiceIsolation and 2 means NoiseCancellation; any other value throws
    // before the remaining fields are read.
    if (mode != 1 && mode != 2) {
        throw std::runtime_error("Invalid TarnMode enum value: " + std::to_string(mode));
    }
    // The layout is i32 mode, u32 sample_rate, u8 frame_duration_ms and f32 level: exactly 13
    // bytes.
    plugins_murmo::MurmoTarnFilterSettings settings{};
    settings.mode = mode == 1 ? plugins_murmo::TarnMode::VoiceIsolation : plugins_murmo::TarnMode::NoiseCancellation;
    settings.sample_rate = reader.read_u32();
    settings.frame_duration_ms = reader.read_u8();
    settings.noise_suppression_level = reader.read_f32();
    reader.expect_end();
    return settings;
}

NativeInt16BufferMut lift_native_buffer(std::string_view bytes) {
    BigEndianReader reader(bytes);
    NativeInt16BufferMut buffer{};
    // The layout is two u64 values, exactly 16 bytes. The address is only copied here;
    // MurmoTarnFilter checks it.
    buffer.ptr = reader.read_u64();
    buffer.len = reader.read_u64();
    reader.expect_end();
    return buffer;
}

std::string lower_filter_error(const plugins_murmo::FilterError& error) {
    const std::string text = error.text();
    std::string out;
    // The output is the u32 variant number, then the u32 byte count of the text, then the text
    // bytes.
    append_big_endian(out, static_cast<std::uint32_t>(error.variant_number()), 4);
    append_big_endian(out, text.size(), 4);
    return out + text;
}

}  // namespace orvane
