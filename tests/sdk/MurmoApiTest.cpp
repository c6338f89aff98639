/*
 * Tests the C entry points: the statuses and log lines of engine start and stop, session creation,
 * frame processing and session destruction. Each test runs under EngineFixture, so the engine is
 * already running with LogCapture at level 4. Expectations compare the exact lines
 * LogCapture::take returns. Null or zero arguments give status 3, and errors inside the engine or
 * unknown handles give 2. A create that fails returns handle 0 and logs why.
 */
#include "sdk/MurmoApi.h"
#include "sdk/ZvoAdapter.h"
#include "tests/sdk/ApiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace MURMO::TEST::Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using MurmoApi = EngineFixture;

TEST_F(MurmoApi, EngineStartAndStopStatuses) {
    // A null path gives 3. The engine already runs from SetUp, so a second start with a valid path
    // gives 2.
    EXPECT_EQ(murmoGlobalInit(nullptr, &LogCapture::callback, 4), 3);
    EXPECT_EQ(murmoGlobalInit(u"", &LogCapture::callback, 4), 2);
    EXPECT_EQ(murmoGlobalDestroy(), 0);
    EXPECT_EQ(murmoGlobalDestroy(), 2);
    // Each captured line is the level number, a space, then the message.
    EXPECT_THAT(LogCapture::take(), ElementsAre("4 murmoGlobalInit: Null input argument",
                                                "4 murmoGlobalInit: Error: globalInitImpl: Already initialized",
                                                "4 murmoGlobalDestroy: Error: globalDestroyImpl: Not initialized"));

    // A start that fails inside the engine leaves it startable.
    const std::u16string tooLong = u"/tmp/" + std::u16string(300, u'x');
    // The 300-character path component makes the engine's start fail with a filesystem error,
    // reported as status 2.
    EXPECT_EQ(murmoGlobalInit(tooLong.c_str(), &LogCapture::callback, 4), 2);
    const auto failure = LogCapture::take();
    ASSERT_EQ(failure.size(), 1u);
    EXPECT_THAT(failure[0], StartsWith("4 murmoGlobalInit: Error: filesystem error"));
    const auto root = std::filesystem::temp_directory_path() / "murmo-api-start";
    std::filesystem::remove_all(root);
    // The engine is still stopped after the failed start, so this start succeeds and creates
    // ZVO/logs under the new root.
    EXPECT_EQ(murmoGlobalInit(root.u16string().c_str(), &LogCapture::callback, 4), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root / "ZVO" / "logs"));
    std::filesystem::remove_all(root);

    // Above level 4 nothing is delivered.
    EXPECT_EQ(murmoGlobalDestroy(), 0);
    // With threshold 5, the level-4 error from murmoDestroyNc(0) is not delivered, though the
    // status is still 3.
    EXPECT_EQ(murmoGlobalInit(u"", &LogCapture::callback, 5), 0);
    EXPECT_EQ(murmoDestroyNc(0), 3);
    EXPECT_THAT(LogCapture::take(), IsEmpty());
}

TEST_F(MurmoApi, CreateRefusals) {
    const auto& c = containers();
    const ModelInfo classic = blobModel(c.classic);
    const std::vector<std::uint8_t> garbage(100, 7);
    const ModelInfo broken = blobModel(garbage);
    const ModelInfo empty{nullptr, nullptr, 0};
    const std::u16string missingPath = u"/nonexistent/model.cask";
    const ModelInfo missing{missingPath.c_str(), nullptr, 0};

    // A null config gives handle 0 for both sample types, logged under the shared name createNc.
    EXPECT_EQ(murmoCreateNcInt16(nullptr), 0u);
    EXPECT_EQ(murmoCreateNcFloat(nullptr), 0u);
    EXPECT_THAT(LogCapture::take(), ElementsAre("4 createNc: Null input argument", "4 createNc: Null input argument"));

    const std::string unsupported = "Nc::create: Unsupported sampling rates or frame duration!";
    // Each entry breaks one limit: a 12000 Hz rate, 40 ms frames, a 22050 Hz output rate, a
    // negative rate and a zero duration.
    const NcSessionConfig refused[] = {
        sessionConfig(&classic, 12000), sessionConfig(&classic, 32000, 40), sessionConfig(&classic, 32000, 10, 22050),
        sessionConfig(&classic, -32000), sessionConfig(&classic, 32000, 0)};
    for (const auto& config : refused) {
        EXPECT_EQ(murmoCreateNcInt16(&config), 0u);
        EXPECT_THAT(LogCapture::take(), ElementsAre("4 murmoCreateNcInt16: Error: " + unsupported));
    }
    // A null model pointer and a model with neither path nor bytes are refused with the same
    // message.
    for (const ModelInfo* model : {static_cast<const ModelInfo*>(nullptr), &empty}) {
        const auto config = sessionConfig(model);
        EXPECT_EQ(murmoCreateNcFloat(&config), 0u);
        EXPECT_THAT(LogCapture::take(), ElementsAre("4 murmoCreateNcFloat: Error: Nc::create: Model info is empty!"));
    }

    const auto brokenConfig = sessionConfig(&broken);
    // Bytes that are not a valid container fail inside initSession, after the session object
    // already exists.
    EXPECT_EQ(murmoCreateNcInt16(&brokenConfig), 0u);
    auto log = LogCapture::take();
    ASSERT_EQ(log.size(), 2u);  // the half-built session's teardown, then the failure
    EXPECT_EQ(log[0], "4 Nc::~Nc: Exception caught while destroying the session");
    EXPECT_THAT(log[1], StartsWith("4 murmoCreateNcInt16: Error: NcSession::initSession: Invalid model or configuration: "
                                   "CaskBlobLoader"));

    const auto missingConfig = sessionConfig(&missing);
    // A nonexistent path fails at the same place; only the message prefix is checked, since its
    // tail comes from the loader.
    EXPECT_EQ(murmoCreateNcInt16(&missingConfig), 0u);
    log = LogCapture::take();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[1], StartsWith("4 murmoCreateNcInt16: Error: NcSession::initSession: Invalid model or configuration: "));

    // The DeepFilterNet pipeline does not convert rates.
    const ModelInfo df = blobModel(c.deepFilterNet);
    // 32000 Hz input with 16000 Hz output is refused for the DeepFilterNet container.
    const auto dfConfig = sessionConfig(&df, 32000, 10, 16000);
    EXPECT_EQ(murmoCreateNcInt16(&dfConfig), 0u);
    log = LogCapture::take();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[1], StartsWith("4 murmoCreateNcInt16: Error: NcSession::initSession: Invalid model or configuration: "));

    // A ringtone model given by a blob pointer without a size.
    const ModelInfo ringtoneNoSize{nullptr, c.ringtoneAt.data(), 0};
    // A ringtone blob pointer with size 0 is refused by initRtSession, which is reported apart
    // from the main model's initSession.
    const auto rtConfig = sessionConfig(&classic, 32000, 10, 0, false, &ringtoneNoSize);
    EXPECT_EQ(murmoCreateNcInt16(&rtConfig), 0u);
    log = LogCapture::take();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "4 murmoCreateNcInt16: Error: NcSession::initRtSession: Invalid model or configuration: "
                      "Ringtone: Processor<StreamDataType>::initProcessor: Invalid config blob size.");

    EXPECT_EQ(murmoGlobalDestroy(), 0);
    const auto stopped = sessionConfig(&classic);
    // After stop, createStream fails before any session is built, so no teardown line precedes the
    // error.
    EXPECT_EQ(murmoCreateNcInt16(&stopped), 0u);
    EXPECT_THAT(LogCapture::take(),
                ElementsAre("4 murmoCreateNcInt16: Error: ZvoForNc::createStream: SDK is not initialized"));
}

TEST_F(MurmoApi, ProcessAndDestroyStatuses) {
    const ModelInfo classic = blobModel(containers().classic);
    const auto config = sessionConfig(&classic);
    const uint64_t handle = murmoCreateNcInt16(&config);
    const uint64_t floatHandle = murmoCreateNcFloat(&config);
    ASSERT_NE(handle, 0u);
    ASSERT_NE(floatHandle, 0u);
    // Two sessions, even of different sample types, get distinct handles.
    EXPECT_NE(handle, floatHandle);

    std::vector<int16_t> in(320, 100);
    std::vector<int16_t> out(320, 7);
    // The sentinel values 7 and 9 reveal any write made by a call that should fail.
    const NcFrameStats untouched{9, 9, 9};
    NcFrameStats stats = untouched;
    const auto outputUntouched = [&] {
        return std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 7; }) && stats.voiceLevel == 9 &&
               stats.noiseLevel == 9 && stats.frameClass == 9;
    };

    // Each of these five calls nulls or zeroes one argument: the handle, the input pointer, the
    // input size, the output pointer or the output size. Each returns 3 and logs the same line.
    EXPECT_EQ(murmoProcessNcInt16(0, in.data(), 320, out.data(), 320, 100, &stats), 3);
    EXPECT_EQ(murmoProcessNcInt16(handle, nullptr, 320, out.data(), 320, 100, &stats), 3);
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 0, out.data(), 320, 100, &stats), 3);
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, nullptr, 320, 100, &stats), 3);
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, out.data(), 0, 100, &stats), 3);
    EXPECT_EQ(LogCapture::take(), std::vector<std::string>(5, "4 murmoProcessNcInt16: Null input argument"));

    // A handle no 16-bit session has: an error, nothing written.
    for (uint64_t unknown : {handle + 8, floatHandle}) {
        EXPECT_EQ(murmoProcessNcInt16(unknown, in.data(), 320, out.data(), 320, 100, &stats), 2);
        EXPECT_TRUE(outputUntouched());
    }
    EXPECT_EQ(LogCapture::take(), std::vector<std::string>(2, "4 murmoProcessNcInt16: Invalid session handle"));

    // One sample too few on the output side is caught by the session with its own message.
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, out.data(), 319, 100, &stats), 2);
    EXPECT_TRUE(outputUntouched());
    EXPECT_THAT(LogCapture::take(), ElementsAre("4 murmoProcessNcInt16: Error: NcSession::process: Output frame size "
                                                "319 is not equal to 320"));
    // One sample too few on the input side fails with a different message.
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 319, out.data(), 320, 100, &stats), 2);
    EXPECT_TRUE(outputUntouched());
    EXPECT_THAT(LogCapture::take(), ElementsAre("4 murmoProcessNcInt16: Error: ERROR input dataSize or output dataSize "
                                                "is wrong \n input size must be 320"));
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, out.data(), 320, 100, &stats), 0);
    // The stats pointer may be null.
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, out.data(), 320, 100, nullptr), 0);

    EXPECT_EQ(murmoDestroyNc(0), 3);
    // A float session is destroyed through the same entry point as a 16-bit one.
    EXPECT_EQ(murmoDestroyNc(floatHandle), 0);
    EXPECT_EQ(murmoDestroyNc(handle), 0);
    // A destroyed handle is unknown, so a second destroy gives 2.
    EXPECT_EQ(murmoDestroyNc(handle), 2);
    stats = untouched;
    std::fill(out.begin(), out.end(), 7);
    // Sentinels are reset first, so untouched output proves that a destroyed handle writes
    // nothing.
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, out.data(), 320, 100, &stats), 2);
    EXPECT_TRUE(outputUntouched());
    EXPECT_THAT(LogCapture::take(),
                ElementsAre("4 murmoDestroyNc: Null session handle", "4 murmoDestroyNc: Invalid session handle",
                            "4 murmoProcessNcInt16: Invalid session handle"));
}

TEST_F(MurmoApi, ModelsAreReadFromBytesOrFromAFile) {
    const auto& c = containers();
    const auto path = std::filesystem::temp_directory_path() / "murmo-api-model.cask";
    // The same container bytes are written to a file so they can also be loaded by path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.classic.data()), static_cast<std::streamsize>(c.classic.size()));
    const std::u16string path16 = path.u16string();
    const ModelInfo byPath{path16.c_str(), nullptr, 0};
    const ModelInfo byBytes = blobModel(c.classic);
    const ModelInfo ringtoneByBytes = blobModel(c.ringtoneAt);
    const ModelInfo noRingtone{nullptr, nullptr, 0};
    for (const auto& config : {sessionConfig(&byPath), sessionConfig(&byBytes),
                               sessionConfig(&byBytes, 32000, 10, 0, false, &ringtoneByBytes),
                               sessionConfig(&byPath, 32000, 10, 0, false, &noRingtone)}) {
        const uint64_t handle = murmoCreateNcInt16(&config);
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(murmoDestroyNc(handle), 0);
    }
    // None of these four creations or destroys logs anything.
    EXPECT_THAT(LogCapture::take(), IsEmpty());
    std::filesystem::remove(path);
}

TEST_F(MurmoApi, SessionsOutlivingTheEngineFailCleanly) {
    const ModelInfo classic = blobModel(containers().classic);
    const auto config = sessionConfig(&classic);
    const uint64_t handle = murmoCreateNcInt16(&config);
    ASSERT_NE(handle, 0u);
    std::vector<int16_t> in(320, 100);
    std::vector<int16_t> out(320, 7);
    // The engine is stopped while the session still exists.
    EXPECT_EQ(murmoGlobalDestroy(), 0);

    // Processing after the stop gives 2 and leaves the output untouched.
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, out.data(), 320, 100, nullptr), 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 7; }));
    // A restart does not revive the old session: the new SDK has no streams, and processing still
    // fails.
    EXPECT_EQ(murmoGlobalInit(u"", &LogCapture::callback, 4), 0);
    EXPECT_EQ(Murmo::AudioSdk::getZvoAdapter()->getSdk()->streamCount(), 0u);  // restarted empty
    EXPECT_EQ(murmoProcessNcInt16(handle, in.data(), 320, out.data(), 320, 100, nullptr), 2);
    // Destroying the outliving handle still returns 0, though its teardown logs a caught
    // exception.
    EXPECT_EQ(murmoDestroyNc(handle), 0);
    EXPECT_THAT(LogCapture::take(),
                ElementsAre("4 murmoProcessNcInt16: Error: SDK::Stream::process: SDK is not initialized",
                            "4 murmoProcessNcInt16: Error: SDK::Stream::process: SDK is not initialized",
                            "4 Nc::~Nc: Exception caught while destroying the session"));

    // A session created after the restart processes normally.
    const uint64_t fresh = murmoCreateNcInt16(&config);
    EXPECT_NE(fresh, 0u);
    EXPECT_EQ(murmoProcessNcInt16(fresh, in.data(), 320, out.data(), 320, 100, nullptr), 0);
    EXPECT_EQ(murmoDestroyNc(fresh), 0);
}

TEST_F(MurmoApi, StreamsAreReleasedWithTheirSessions) {
    const ModelInfo classic = blobModel(containers().classic);
    const auto config = sessionConfig(&classic);
    // The same SDK is held for the whole loop because the engine is not restarted.
    const auto sdk = Murmo::AudioSdk::getZvoAdapter()->getSdk();
    for (int i = 0; i < 20; ++i) {
        const uint64_t handle = murmoCreateNcInt16(&config);
        ASSERT_NE(handle, 0u);
        // Each session owns exactly one stream, and destroying the session removes it.
        EXPECT_EQ(sdk->streamCount(), 1u);
        EXPECT_EQ(murmoDestroyNc(handle), 0);
        EXPECT_EQ(sdk->streamCount(), 0u);
    }
    const std::vector<std::uint8_t> garbage(100, 7);
    const ModelInfo broken = blobModel(garbage);
    const auto brokenConfig = sessionConfig(&broken);
    EXPECT_EQ(murmoCreateNcInt16(&brokenConfig), 0u);
    EXPECT_EQ(sdk->streamCount(), 0u);  // a failed create keeps no stream either
}

}  // namespace
}  // namespace MURMO::TEST::Engine
