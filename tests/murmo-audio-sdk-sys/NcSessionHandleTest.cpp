/*
 * Drives the SDK's session and global-init wrappers against the fake engine, whose shared state
 * records what reached it and can be told to fail. Each test resets that state first. The session
 * test covers a sample type mismatch caught on the wrapper side, closing on destruction and a
 * failed creation. The other tests cover the UTF-16 path handed to the engine and the mapping of
 * status codes and enum values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>

#include "murmo-audio-sdk-sys/GlobalInit.h"
#include "murmo-audio-sdk-sys/NcSessionHandle.h"
#include "tests/plugin-murmo/FakeEngine.h"

namespace murmo_audio_sdk_sys {
namespace {

TEST(NcSessionHandle, FloatSessionRefusesInt16FramesWithoutReachingTheEngine) {
    fake_engine::reset();
    fake_engine::state().running = true;
    const std::uint8_t model[1] = {1};
    {
        // The handle lives only in this block, so its closing can be checked once the block ends.
        auto created = NcSessionHandle::create(SampleRate::Hz48000, FrameDuration::Ms10, SampleRate::Hz48000, model,
                                               1, false, SampleType::Float);
        ASSERT_TRUE(std::holds_alternative<NcSessionHandle>(created));
        std::int16_t in[480] = {}, out[480] = {};
        // The refusal comes from the wrapper: the fake engine records no frame for this call.
        EXPECT_EQ(std::get<NcSessionHandle>(created).process_int16(in, 480, out, 480, 50.0f),
                  SdkError::InvalidSampleType);
        EXPECT_TRUE(fake_engine::state().frames.empty());
        EXPECT_EQ(sdk_error_text(SdkError::InvalidSampleType), "Invalid sample type");
    }
    EXPECT_TRUE(fake_engine::state().open_sessions.empty()) << "dropping the handle closes the session";
    // With creation made to fail, create returns the error instead of a handle. std::get would
    // throw if a handle came back, which fails the test.
    fake_engine::state().create_fails = true;
    const auto failed = NcSessionHandle::create(SampleRate::Hz96000, FrameDuration::Ms32, SampleRate::Hz96000, model,
                                                1, false, SampleType::Int16);
    EXPECT_EQ(std::get<SdkError>(failed), SdkError::SessionCreationFailed);
}

TEST(GlobalInit, WorkingPathReachesTheEngineAsUtf16) {
    using namespace std::string_view_literals;
    const struct {
        std::optional<std::string_view> path;
        std::u16string expected;
    } cases[] = {
        {std::nullopt, u""},
        {"logs/\xC3\xA9t\xC3\xA9"sv, u"logs/\u00E9t\u00E9"},
        {"a\xF0\x9F\x98\x80z"sv, u"a\xD83D\xDE00z"},
        {"cut\0here"sv, u"cut"},
        {"\xC0\x80"sv, u""},
        {"\xED\xA0\x80"sv, u""},
        {"\xF4\x90\x80\x80"sv, u""},
        {"\xE2\x82"sv, u""},
    };
    for (const auto& c : cases) {
        fake_engine::reset();
        // The sentinel is overwritten on every case, so an expected empty string shows that an
        // empty path was passed, not that nothing was passed.
        fake_engine::state().last_working_path = u"unset";
        EXPECT_EQ(global_init(c.path, nullptr, 5), std::nullopt);
        // The sv literal keeps the bytes after the embedded NUL in the view, yet only "cut"
        // arrives, so the conversion stops at that NUL.
        EXPECT_EQ(fake_engine::state().last_working_path, c.expected);
        EXPECT_EQ(global_destroy(), std::nullopt);
    }
}

TEST(SdkError, StatusCodesMapToErrors) {
    // Status 0 means success and maps to no error.
    EXPECT_EQ(sdk_error_from_status(0), std::nullopt);
    EXPECT_EQ(sdk_error_from_status(1), SdkError::Unknown);
    EXPECT_EQ(sdk_error_from_status(2), SdkError::Internal);
    EXPECT_EQ(sdk_error_from_status(3), SdkError::InvalidInput);
    EXPECT_EQ(hz_of(SampleRate::Hz88200), 88200);
    EXPECT_EQ(ms_of(FrameDuration::Ms32), 32);
}

}  // namespace
}  // namespace murmo_audio_sdk_sys
