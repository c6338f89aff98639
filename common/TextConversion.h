#pragma once

#include <string>

namespace MURMO::COMMON {

// Explicit UTF conversions, independent of the process locale. Invalid code
// units become U+FFFD.
std::string wideToUtf8(const std::wstring& text);
std::wstring utf8ToWide(const std::string& text);
std::wstring utf16ToWide(const std::u16string& text);

}  // namespace MURMO::COMMON
