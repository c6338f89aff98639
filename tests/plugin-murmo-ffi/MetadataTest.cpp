/*
 * Checks each metadata symbol the library exports against the outline it should decode to.
 * RecordReader walks the bytes at a symbol with a cursor. record() reads the kind byte and
 * dispatches on it, and text(), doc(), type() and zero() consume the length-prefixed strings, type
 * codes and zero bytes that the kind's layout calls for. The test looks up each symbol through
 * Library and compares the decoded outline as an exact string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/plugin-murmo-ffi/OrvaneLibrary.h"

namespace orvane_host {
namespace {

// Reads a metadata record by its grammar into a readable outline; fails on
// any byte the grammar does not expect.
class RecordReader {
public:
    // The reader neither owns nor copies the bytes. Reading starts at offset 0.
    explicit RecordReader(const std::uint8_t* bytes) : bytes_(bytes) {}

    // Each call consumes exactly one byte, so the order of calls is the order of the layout.
    std::uint8_t byte() { return bytes_[at_++]; }
    // A one-byte length followed by that many raw bytes, so a name holds at most 255 bytes. For
    // example, 0x06 followed by "orvane" reads as "orvane".
    std::string text() {
        const std::uint8_t length = byte();
        std::string value(reinterpret_cast<const char*>(bytes_ + at_), length);
        at_ += length;
        return value;
    }
    // A two-byte length, so a doc string can be longer than 255 bytes.
    std::string doc() {
        const std::uint16_t length = static_cast<std::uint16_t>(byte() | (byte() << 8));
        std::string value(reinterpret_cast<const char*>(bytes_ + at_), length);
        at_ += length;
        return value;
    }
    // Consumes one separator or padding byte that must be 0.
    void zero() {
        if (byte() != 0) {
            throw std::runtime_error("expected a 0 byte");
        }
    }
    // Renders one type. 0x0d, 0x0e and 0x10 are followed by a module and a name, read as
    // "orvane::X". 0x17 nests two further types.
    std::string type() {
        const std::uint8_t code = byte();
        switch (code) {
            case 0x00: return "u8";
            case 0x02: return "u32";
            case 0x03: return "u64";
            case 0x08: return "f32";
            case 0x0b: return "string";
            case 0x0d:
            case 0x0e:
            case 0x10: {
                // The module is read into a local first so that the reads happen in layout order.
                const std::string module = text();
                return module + "::" + text();
            }
            case 0x17: {
                // The success type comes before the error type. Reading it into a local keeps that
                // order.
                const std::string success = type();
                return "Result<" + success + ", " + type() + ">";
            }
            case 0xff: return "()";
            default: throw std::runtime_error("unknown type code " + std::to_string(code));
        }
    }
    // Kind 6 has two texts and no module path. Every other kind starts with the module path, which
    // must read "orvane".
    std::string record() {
        const std::uint8_t kind = byte();
        if (kind == 6) {
            // Read first for the same ordering reason as in type().
            const std::string library = text();
            return "namespace " + library + " " + text();
        }
        if (text() != "orvane") {
            throw std::runtime_error("module path");
        }
        switch (kind) {
            case 1:
            case 7: {
                // Kinds 1 and 7 share one layout: object name, callable name, a zero byte, the
                // argument count, then each argument's name, type and a zero byte. The return type
                // and the doc follow. With a count of 0 the outline reads "()", as with
                // close_session.
                std::string out = (kind == 7 ? "constructor " : "method ") + text();
                out += "." + text();
                zero();
                const int count = byte();
                out += "(";
                for (int i = 0; i < count; ++i) {
                    out += (i ? ", " : "") + text();
                    out += ": " + type();
                    zero();
                }
                out += ") -> " + type();
                return out + " | " + doc();
            }
            case 2: {
                std::string out = "record " + text() + " {";
                // Each field carries its own doc. Empty docs are left out, as in
                // MurmoTarnFilterSettings.
                const int count = byte();
                for (int i = 0; i < count; ++i) {
                    out += (i ? ", " : "") + text();
                    out += ": " + type();
                    zero();
                    const std::string field_doc = doc();
                    out += field_doc.empty() ? "" : " /" + field_doc + "/";
                }
                return out + "} | " + doc();
            }
            case 3: {
                std::string out = "enum " + text();
                // Shape 0 is a plain enum with 4 zero bytes after each variant name. Any other
                // shape is an error enum with 2 zero bytes per variant.
                const int shape = byte();
                zero();
                const int count = byte();
                out += shape == 0 ? " {" : " error {";
                for (int i = 0; i < count; ++i) {
                    out += (i ? ", " : "") + text();
                    for (int k = 0; k < (shape == 0 ? 4 : 2); ++k) {
                        zero();
                    }
                }
                out += "} | " + doc();
                // One more zero byte follows the enum's doc.
                zero();
                return out;
            }
            case 4: {
                // Kind 4 carries only the object name and its doc.
                const std::string name = text();
                return "object " + name + " | " + doc();
            }
            default: throw std::runtime_error("unknown record kind " + std::to_string(kind));
        }
    }

private:
    // The cursor advances from here.
    const std::uint8_t* bytes_;
    std::size_t at_ = 0;
};

// Decodes the metadata symbols the test lists, one by one.
TEST(Metadata, RecordsParseByTheirGrammar) {
    Library lib;
    const struct {
        const char* symbol;
        const char* outline;
    } cases[] = {
        {"META_NAMESPACE_ORVANE", "namespace orvane orvane"},
        {"META_ORVANE_INTERFACE_MURMOTARNFILTER",
         "object MurmoTarnFilter | Murmo Tarn noise filter exposed across the FFI boundary."},
        {"META_ORVANE_CONSTRUCTOR_MURMOTARNFILTER_NEW",
         "constructor MurmoTarnFilter.new(settings: orvane::MurmoTarnFilterSettings) -> "
         "Result<orvane::MurmoTarnFilter, orvane::FilterError> | Creates a new filter. The first construction in "
         "the process starts the engine."},
        {"META_ORVANE_METHOD_MURMOTARNFILTER_PROCESS",
         "method MurmoTarnFilter.process(input: orvane::NativeInt16BufferMut, output: orvane::NativeInt16BufferMut) "
         "-> Result<(), orvane::FilterError> | Cleans one frame of int16 PCM. Input and output have the same "
         "length, sample rate * frame duration / 1000 samples."},
        {"META_ORVANE_METHOD_MURMOTARNFILTER_SET_NOISE_SUPPRESSION_LEVEL",
         "method MurmoTarnFilter.set_noise_suppression_level(level: f32) -> () | Sets the noise-suppression level, "
         "0.0 to 100.0, for the following frames."},
        {"META_ORVANE_METHOD_MURMOTARNFILTER_CLOSE_SESSION",
         "method MurmoTarnFilter.close_session() -> () | Drops the per-track session without changing the engine "
         "reference count; the next process re-creates it."},
        {"META_ORVANE_RECORD_MURMOTARNFILTERSETTINGS",
         "record MurmoTarnFilterSettings {mode: orvane::TarnMode, sample_rate: u32, frame_duration_ms: u8, "
         "noise_suppression_level: f32} | "},
        {"META_ORVANE_RECORD_NATIVEINT16BUFFERMUT",
         "record NativeInt16BufferMut {ptr: u64 /Pointer to the buffer./, len: u64 /Number of int16 samples in the "
         "buffer./} | A buffer of int16 samples owned by the host, whose lifetime the host manages."},
        {"META_ORVANE_ENUM_TARNMODE", "enum TarnMode {VoiceIsolation, NoiseCancellation} | "},
        {"META_ORVANE_ERROR_FILTERERROR",
         "enum FilterError error {Sdk, UnsupportedSampleRate, UnsupportedFrameDuration, FrameSizeMismatch} | "},
    };
    for (const auto& c : cases) {
        // The metadata symbols are data, so the address from dlsym is read as bytes.
        const auto* bytes = static_cast<const std::uint8_t*>(lib.symbol(c.symbol));
        ASSERT_NE(bytes, nullptr) << c.symbol;
        // Compares the whole outline, so a changed type code, name or doc makes this fail.
        EXPECT_EQ(RecordReader(bytes).record(), c.outline) << c.symbol;
    }
}

}  // namespace
}  // namespace orvane_host
