/*
 * Checks conversions among wide, UTF-8 and UTF-16 strings, including a character outside the basic
 * plane, and that malformed input becomes U+FFFD replacement characters rather than an error.
 */
#include "common/TextConversion.h"

#include <gtest/gtest.h>

using namespace MURMO::COMMON;

TEST(TextConversion, RoundTripsAcrossPlanes) {
    const std::wstring wide = L"a\u00e9\u4e2d\U0001F600";
    const std::string utf8 = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";
    EXPECT_EQ(wideToUtf8(wide), utf8);
    EXPECT_EQ(utf8ToWide(utf8), wide);
    EXPECT_EQ(utf16ToWide(u"a\u00e9\u4e2d\U0001F600"), wide);
}

TEST(TextConversion, BrokenInputBecomesReplacementCharacters) {
    EXPECT_EQ(utf8ToWide("a\xff" "b"), L"a\ufffdb");
    EXPECT_EQ(utf8ToWide("\xe4\xb8"), L"\ufffd\ufffd");
    // An unpaired surrogate becomes one replacement, and the unit after it is still read.
    EXPECT_EQ(utf16ToWide(std::u16string(1, char16_t(0xD800)) + u"x"), L"\ufffdx");
    EXPECT_EQ(wideToUtf8(std::wstring(1, wchar_t(0xDC00))), "\xef\xbf\xbd");
}
