/*
 * Converts text between UTF-8, UTF-16 and the platform wide string by way of Unicode code points.
 * Decoders pass each code point to an emit callback, and encoders append it. wideToUtf8 and
 * utf16ToWide therefore share decodeUtf16 and differ only in the appender. Unpaired surrogates,
 * code points above U+10FFFF and malformed UTF-8 all become U+FFFD.
 */
#include "common/TextConversion.h"

namespace MURMO::COMMON {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || isSurrogate(c)) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: U+00E9 gives 0xC3 0xA9. The lead byte carries the top 5 bits and the
        // continuation byte the low 6.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendWide(std::wstring& out, char32_t c) {
    if constexpr (sizeof(wchar_t) >= 4) {
        out += static_cast<wchar_t>(c);
    } else if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<wchar_t>(c);
    }
}

// Decodes UTF-16 (or UTF-32 when units are wide enough) into code points.
template <typename Unit, typename Emit>
void decodeUtf16(const std::basic_string<Unit>& text, Emit emit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        // A high surrogate combines only with a following low one. A high surrogate at the end, or
        // before any other unit, falls through and is replaced.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                emit(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        emit(isSurrogate(c) ? kReplacement : c);
    }
}

}  // namespace

std::string wideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    decodeUtf16(text, [&](char32_t c) { appendUtf8(out, c); });
    return out;
}

std::wstring utf16ToWide(const std::u16string& text) {
    std::wstring out;
    out.reserve(text.size());
    decodeUtf16(text, [&](char32_t c) { appendWide(out, c); });
    return out;
}

std::wstring utf8ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length. A stray continuation byte or an
        // invalid lead gets length 0.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            appendWide(out, kReplacement);
            // Advancing by a single byte lets the following bytes be decoded again rather than
            // swallowing a valid character.
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits; length 2 keeps 5. So C3 A9 first gives 3, then
        // (3 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            appendWide(out, kReplacement);
            ++i;
            continue;
        }
        appendWide(out, c > 0x10FFFF || isSurrogate(c) ? kReplacement : c);
        i += length;
    }
    return out;
}

}  // namespace MURMO::COMMON
