/*
 * Wraps engine start-up and shutdown. global_init turns the optional UTF-8 working path into the
 * UTF-16 string murmoGlobalInit takes. Both calls pass the engine's status through
 * sdk_error_from_status. An absent or invalid path becomes an empty string.
 */
#include "murmo-audio-sdk-sys/GlobalInit.h"

#include <string>

namespace murmo_audio_sdk_sys {

namespace {

// Strict UTF-8 to UTF-16; nullopt for bytes that are not valid UTF-8
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::optional<std::u16string> utf8_to_utf16(std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte sets the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4. Continuation bytes, 0xF8 and above, and sequences cut off by the end of
        // the text all fail.
        const std::size_t count = lead < 0x80             ? 1
                                  : (lead >> 5) == 0x6  ? 2
                                  : (lead >> 4) == 0xE  ? 3
                                  : (lead >> 3) == 0x1E ? 4
                                                        : 0;
        if (count == 0 || i + count > text.size()) {
            return std::nullopt;
        }
        // The mask keeps the lead's payload bits: for count 2, 0x7F >> 2 = 0x1F keeps five bits;
        // for count 4, 0x07 keeps three.
        char32_t code = count == 1 ? lead : lead & (0x7F >> count);
        for (std::size_t k = 1; k < count; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms by comparing against the smallest code point for the length: C0
        // 80 decodes to 0, below 0x80 for two bytes. Values past U+10FFFF and surrogate code
        // points are rejected too.
        if (code < kSmallest[count] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += count;
    }
    return out;
}

std::u16string to_engine_path(std::optional<std::string_view> working_path) {
    if (!working_path) {
        return {};
    }
    std::u16string path = utf8_to_utf16(*working_path).value_or(std::u16string());
    // A NUL is valid UTF-8, but the engine receives only a C string pointer, so the path is cut at
    // the first NUL.
    if (const auto nul = path.find(u'\0'); nul != std::u16string::npos) {
        path.resize(nul);
    }
    return path;
}

}  // namespace

std::optional<SdkError> global_init(std::optional<std::string_view> working_path, MurmoLogCallback callback,
                                    MurmoLogLevel level) {
    // path must outlive the call because the engine is given path.c_str().
    const std::u16string path = to_engine_path(working_path);
    return sdk_error_from_status(murmoGlobalInit(path.c_str(), callback, level));
}

std::optional<SdkError> global_destroy() { return sdk_error_from_status(murmoGlobalDestroy()); }

}  // namespace murmo_audio_sdk_sys
