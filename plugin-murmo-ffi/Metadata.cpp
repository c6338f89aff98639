// The interface description for the host's bindings generator: one
// read-only record per symbol, read by its grammar (no length header).
// Strings are a uint8 byte count and UTF-8 bytes, docstrings a uint16
// little-endian byte count and UTF-8 bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugin-murmo-ffi/Export.h"

namespace {

// The kind byte each record starts with.
enum Kind : std::uint8_t { kMethod = 1, kRecord = 2, kEnumOrError = 3, kObject = 4, kNamespace = 6, kConstructor = 7 };

// Type bytes; record, enum and object types are followed by the module and type name (see
// named_type), and kNothing marks a missing return type.
enum TypeCode : std::uint8_t {
    kUInt8 = 0x00,
    kUInt32 = 0x02,
    kUInt64 = 0x03,
    kFloat32 = 0x08,
    kRecordType = 0x0d,
    kEnumType = 0x0e,
    kObjectType = 0x10,
    kResult = 0x17,
    kNothing = 0xff,
};

// Written after every header and inside every named type.
constexpr std::string_view kModule = "orvane";

// Writes a record, or only counts its bytes when out is null, so that one
// function gives both the size and the contents.
class Writer {
public:
    constexpr explicit Writer(std::uint8_t* out) : out_(out) {}

    // With a null out only size_ advances. The size pass and the write pass run the same calls, so
    // the array is filled exactly.
    constexpr void byte(std::uint8_t value) {
        if (out_ != nullptr) {
            out_[size_] = value;
        }
        ++size_;
    }
    constexpr void text(std::string_view value) {
        // Writes a one-byte count followed by the bytes: "orvane" becomes 06 and then six bytes.
        byte(static_cast<std::uint8_t>(value.size()));
        for (const char c : value) {
            byte(static_cast<std::uint8_t>(c));
        }
    }
    constexpr void doc(std::string_view value) {
        // The count is written low byte first: a 300-byte docstring starts with 2C 01.
        byte(static_cast<std::uint8_t>(value.size() & 0xFF));
        byte(static_cast<std::uint8_t>(value.size() >> 8));
        for (const char c : value) {
            byte(static_cast<std::uint8_t>(c));
        }
    }
    constexpr void named_type(TypeCode code, std::string_view name) {
        byte(code);
        text(kModule);
        text(name);
    }
    constexpr void header(Kind kind) {
        byte(kind);
        text(kModule);
    }
    constexpr std::size_t size() const { return size_; }

private:
    std::uint8_t* out_;
    std::size_t size_ = 0;
};

// Describe is a constexpr function. Running it with a counting-only Writer gives the byte count
// used as the array bound.
template <auto Describe>
constexpr std::size_t record_size() {
    Writer writer(nullptr);
    Describe(writer);
    return writer.size();
}

template <auto Describe>
constexpr std::array<std::uint8_t, record_size<Describe>()> record() {
    std::array<std::uint8_t, record_size<Describe>()> bytes{};
    Writer writer(bytes.data());
    Describe(writer);
    return bytes;
}

// A result is the kResult byte, then the success type, then FilterError as the error type.
constexpr void result_of(Writer& w, void (*success)(Writer&)) {
    w.byte(kResult);
    success(w);
    w.named_type(kEnumType, "FilterError");
}

// Unlike the other records this one has no module header; the name is written twice.
constexpr void describe_namespace(Writer& w) {
    w.byte(kNamespace);
    w.text("orvane");
    w.text("orvane");
}

constexpr void describe_object(Writer& w) {
    w.header(kObject);
    w.text("MurmoTarnFilter");
    w.doc("Murmo Tarn noise filter exposed across the FFI boundary.");
}

constexpr void describe_constructor(Writer& w) {
    w.header(kConstructor);
    w.text("MurmoTarnFilter");
    w.text("new");
    // The byte after the leading 0 equals the number of argument entries that follow: one here,
    // two for process, none for close_session. Each entry is a name, a type and a 0 byte.
    w.byte(0);
    w.byte(1);
    w.text("settings");
    w.named_type(kRecordType, "MurmoTarnFilterSettings");
    w.byte(0);
    // A captureless lambda converts to the function pointer result_of takes; here the constructor
    // returns the object type or a FilterError.
    result_of(w, [](Writer& inner) { inner.named_type(kObjectType, "MurmoTarnFilter"); });
    w.doc("Creates a new filter. The first construction in the process starts the engine.");
}

constexpr void describe_process(Writer& w) {
    w.header(kMethod);
    w.text("MurmoTarnFilter");
    w.text("process");
    w.byte(0);
    w.byte(2);
    // Writes identical entries for both arguments, each a NativeInt16BufferMut record.
    for (const std::string_view argument : {std::string_view("input"), std::string_view("output")}) {
        w.text(argument);
        w.named_type(kRecordType, "NativeInt16BufferMut");
        w.byte(0);
    }
    // kNothing as the success type means process returns no value but can fail with a FilterError.
    result_of(w, [](Writer& inner) { inner.byte(kNothing); });
    w.doc("Cleans one frame of int16 PCM. Input and output have the same length, "
          "sample rate * frame duration / 1000 samples.");
}

constexpr void describe_set_noise_suppression_level(Writer& w) {
    w.header(kMethod);
    w.text("MurmoTarnFilter");
    w.text("set_noise_suppression_level");
    w.byte(0);
    w.byte(1);
    w.text("level");
    w.byte(kFloat32);
    w.byte(0);
    // A plain kNothing return with no Result fits the export, whose body never returns a
    // FilterError; the same holds for close_session.
    w.byte(kNothing);
    w.doc("Sets the noise-suppression level, 0.0 to 100.0, for the following frames.");
}

constexpr void describe_close_session(Writer& w) {
    w.header(kMethod);
    w.text("MurmoTarnFilter");
    w.text("close_session");
    w.byte(0);
    w.byte(0);
    w.byte(kNothing);
    w.doc("Drops the per-track session without changing the engine reference count; "
          "the next process re-creates it.");
}

constexpr void describe_settings(Writer& w) {
    w.header(kRecord);
    w.text("MurmoTarnFilterSettings");
    // Four field entries follow, each with a name, a type, a 0 byte and an empty doc; the last doc
    // belongs to the record itself.
    w.byte(4);
    w.text("mode");
    w.named_type(kEnumType, "TarnMode");
    w.byte(0);
    w.doc("");
    w.text("sample_rate");
    w.byte(kUInt32);
    w.byte(0);
    w.doc("");
    w.text("frame_duration_ms");
    w.byte(kUInt8);
    w.byte(0);
    w.doc("");
    w.text("noise_suppression_level");
    w.byte(kFloat32);
    w.byte(0);
    w.doc("");
    w.doc("");
}

constexpr void describe_native_buffer(Writer& w) {
    w.header(kRecord);
    w.text("NativeInt16BufferMut");
    // Two field entries follow, each with its own doc, then the record's doc.
    w.byte(2);
    w.text("ptr");
    w.byte(kUInt64);
    w.byte(0);
    w.doc("Pointer to the buffer.");
    w.text("len");
    w.byte(kUInt64);
    w.byte(0);
    w.doc("Number of int16 samples in the buffer.");
    w.doc("A buffer of int16 samples owned by the host, whose lifetime the host manages.");
}

constexpr void describe_mode(Writer& w) {
    w.header(kEnumOrError);
    w.text("TarnMode");
    w.byte(0);
    w.byte(0);
    // Two variants follow, each with four zero bytes. VoiceIsolation is listed first, matching
    // wire value 1 in lift_settings.
    w.byte(2);
    for (const std::string_view variant : {std::string_view("VoiceIsolation"), std::string_view("NoiseCancellation")}) {
        w.text(variant);
        for (int i = 0; i < 4; ++i) {
            w.byte(0);
        }
    }
    w.doc("");
    w.byte(0);
}

constexpr void describe_error(Writer& w) {
    w.header(kEnumOrError);
    w.text("FilterError");
    w.byte(2);
    w.byte(0);
    w.byte(4);
    for (const std::string_view variant : {std::string_view("Sdk"), std::string_view("UnsupportedSampleRate"),
                                           std::string_view("UnsupportedFrameDuration"),
                                           std::string_view("FrameSizeMismatch")}) {
        // Each error variant is its name followed by two zero bytes.
        w.text(variant);
        w.byte(0);
        w.byte(0);
    }
    w.doc("");
    w.byte(0);
}

}  // namespace

// Each constant is a std::array sized by its description, exported under its plain name through
// extern "C".
ORVANE_EXPORT constexpr auto META_NAMESPACE_ORVANE = record<describe_namespace>();
ORVANE_EXPORT constexpr auto META_ORVANE_INTERFACE_MURMOTARNFILTER = record<describe_object>();
ORVANE_EXPORT constexpr auto META_ORVANE_CONSTRUCTOR_MURMOTARNFILTER_NEW = record<describe_constructor>();
ORVANE_EXPORT constexpr auto META_ORVANE_METHOD_MURMOTARNFILTER_PROCESS = record<describe_process>();
ORVANE_EXPORT constexpr auto META_ORVANE_METHOD_MURMOTARNFILTER_SET_NOISE_SUPPRESSION_LEVEL =
    record<describe_set_noise_suppression_level>();
ORVANE_EXPORT constexpr auto META_ORVANE_METHOD_MURMOTARNFILTER_CLOSE_SESSION = record<describe_close_session>();
ORVANE_EXPORT constexpr auto META_ORVANE_RECORD_MURMOTARNFILTERSETTINGS = record<describe_settings>();
ORVANE_EXPORT constexpr auto META_ORVANE_RECORD_NATIVEINT16BUFFERMUT = record<describe_native_buffer>();
ORVANE_EXPORT constexpr auto META_ORVANE_ENUM_TARNMODE = record<describe_mode>();
ORVANE_EXPORT constexpr auto META_ORVANE_ERROR_FILTERERROR = record<describe_error>();
