/*
 * Tests the engine below the C API. It covers the SDK's per-stream processor lists, the adapter's
 * accepted formats, session configuration checks, and starting and stopping through globalInitImpl
 * and globalDestroyImpl. JournalProcessor records each processed frame, each shutdown and each
 * destruction in a shared vector, so tests check order and counts by comparing that journal. The
 * EngineStart fixture gives each test its own temporary working directory and stops the engine
 * afterwards if the test left it running.
 */
#include "common/Logger.h"
#include "common/TextConversion.h"
#include "common/ZvoException.h"
#include "sdk/GlobalInit.h"
#include "sdk/ModuleHooks.h"
#include "sdk/NcSession.h"
#include "sdk/Sdk.h"
#include "sdk/ZvoAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using MURMO::SDK;
using MURMO::StreamFrameProcessors;
using MURMO::Audio::StreamDescriptor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Writes every call it gets into a shared journal.
class JournalProcessor : public MURMO::FrameProcessorWithStreamDescriptor<short, StreamDescriptor> {
public:
    // The descriptor is fixed at 10 ms and 16000 Hz, matching kStream and the 160-sample kFrame.
    JournalProcessor(std::vector<std::string>& journal, std::string name)
        : FrameProcessorWithStreamDescriptor(StreamDescriptor{10, 16000}), journal(journal), name(std::move(name)) {}
    // Destruction is logged apart from shutdown. A processor destroyed through the SDK logs
    // "shutdown" then "freed"; one released with its stream logs only "freed".
    ~JournalProcessor() override { journal.push_back(name + " freed"); }
    void reset() override {}
    void shutdown() override { journal.push_back(name + " shutdown"); }
    void process(const std::vector<short>&) override { journal.push_back(name); }
    void updateStreamDescriptor(const StreamDescriptor&) override {}

private:
    // This is a reference, so the journal must outlive every processor, including those freed when
    // a stream or the SDK goes away.
    std::vector<std::string>& journal;
    std::string name;
};

std::uint64_t addJournal(SDK& sdk, StreamFrameProcessors<short>& stream, std::vector<std::string>& journal,
                         const std::string& name) {
    // Returns the handle the SDK assigns; the processor stays disabled until enableProcessor is
    // called with that handle.
    return sdk.addProcessor<short>(stream, std::make_shared<JournalProcessor>(journal, name));
}

const StreamDescriptor kStream{10, 16000};
// 160 zero samples make one 10 ms frame at 16000 Hz.
const std::vector<short> kFrame(160, 0);

}  // namespace

TEST(EngineStream, ProcessorsRunInOrderOnlyWhileEnabled) {
    SDK sdk;
    std::vector<std::string> journal;
    auto stream = sdk.createStream<short>(kStream);
    const auto first = addJournal(sdk, *stream, journal, "a");
    const auto second = addJournal(sdk, *stream, journal, "b");
    SDK::Stream<short> view(stream);

    view.process(kFrame);  // both start disabled
    sdk.enableProcessor(*stream, first);
    sdk.enableProcessor(*stream, second);
    view.process(kFrame);
    sdk.disableProcessor(*stream, first);
    view.process(kFrame);
    sdk.enableProcessor(*stream, first);
    view.process(kFrame);
    // Disabled processors are skipped. Re-enabling a processor keeps its original place before b
    // rather than appending it, so the last frame logs a then b.
    EXPECT_THAT(journal, ElementsAre("a", "b", "b", "a", "b"));
}

TEST(EngineStream, DestroyShutsDownOnceAndRefusesAnUnknownHandle) {
    SDK sdk;
    std::vector<std::string> journal;
    auto stream = sdk.createStream<short>(kStream);
    const auto handle = addJournal(sdk, *stream, journal, "a");
    // Destroying through the SDK calls shutdown before the object is freed.
    sdk.destroyProcessor(*stream, handle);
    EXPECT_THAT(journal, ElementsAre("a shutdown", "a freed"));
    try {
        sdk.destroyProcessor(*stream, handle);
        FAIL();
    } catch (const MURMO::COMMON::ZvoException& e) {
        // The expected text includes a source file name and line, so it must change if the
        // throwing code moves.
        EXPECT_STREQ(e.what(),
                     "ZVO exception was thrown in file murmo_streamframeprocessors:66\n"
                     "Function: removeProcessor\nMessage: Wrong frame processor handle");
    }
    // After destroy the handle is unknown to every operation, not only to a second destroy.
    EXPECT_THROW(sdk.enableProcessor(*stream, handle), MURMO::COMMON::ZvoException);
}

TEST(EngineStream, DescriptorIsValidatedAtCreation) {
    SDK sdk;
    // A 25 ms frame is refused when the stream is created.
    EXPECT_THROW(sdk.createStream<short>(StreamDescriptor{25, 16000}), MURMO::COMMON::ZvoInvalidConfigurationException);
    // 40 ms and 12000 Hz are both refused by the adapter checks in AcceptsTheSessionFormats, yet a
    // bare stream takes them.
    EXPECT_NO_THROW(sdk.createStream<float>(StreamDescriptor{40, 12000}));  // the stream's list is wider than a session's
}

TEST(EngineStream, StreamsGoWithTheirSessionSoTheListDoesNotGrow) {
    SDK sdk;
    std::vector<std::string> journal;
    for (int i = 0; i < 100; ++i) {
        // The stream is released at the end of each iteration. The count going back to 1 instead
        // of growing shows the SDK holds no lasting reference of its own.
        auto stream = sdk.createStream<short>(kStream);
        addJournal(sdk, *stream, journal, "p");
        EXPECT_EQ(sdk.streamCount(), 1u);
    }
    EXPECT_EQ(sdk.streamCount(), 0u);
    EXPECT_EQ(journal.size(), 100u);  // every processor freed with its stream, none shut down
}

TEST(EngineStream, StoppingClosesStreamsThatSessionsStillHold) {
    auto sdk = std::make_shared<SDK>();
    std::vector<std::string> journal;
    auto stream = sdk->createStream<short>(kStream);
    sdk->enableProcessor(*stream, addJournal(*sdk, *stream, journal, "a"));
    SDK::Stream<short> view(stream);
    // destroy shuts down and frees the processors of a stream that is still held outside the SDK.
    sdk->destroy();
    // Releasing the SDK object as well shows that the held stream reports the stopped engine on
    // its own.
    sdk.reset();
    EXPECT_THAT(journal, ElementsAre("a shutdown", "a freed"));
    try {
        view.process(kFrame);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "SDK::Stream::process: SDK is not initialized");
    }
}

TEST(EngineAdapter, AcceptsTheSessionFormats) {
    Murmo::AudioSdk::ZvoAdapter adapter;
    for (int rate : {8000, 16000, 24000, 32000, 44100, 48000, 88200, 96000}) {
        EXPECT_TRUE(adapter.isSamplingRateSupported(rate)) << rate;
    }
    // 12000 is refused here, although a bare stream accepted it above.
    for (int rate : {0, -16000, 12000, 22050, 192000}) {
        EXPECT_FALSE(adapter.isSamplingRateSupported(rate)) << rate;
    }
    for (int ms : {10, 15, 20, 30, 32}) {
        EXPECT_TRUE(adapter.isFrameDurationSupported(ms)) << ms;
    }
    for (int ms : {-10, 0, 5, 25, 40, 60}) {
        EXPECT_FALSE(adapter.isFrameDurationSupported(ms)) << ms;
    }
}

TEST(EngineSession, EmptyConfigurationsAreRefusedByTheirPath) {
    // Refused before the front is used: a session without one will do.
    Murmo::AudioSdk::NcSession<short> session(nullptr);
    try {
        // A null config is refused with invalid_argument, and each init path names itself in the
        // message.
        session.initSession(16000, 10, nullptr, false);
        ADD_FAILURE() << "initSession took an empty configuration";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "NcSession::initSession: Null config pointer received");
    }
    try {
        session.initRtSession(16000, 10, nullptr, false);
        ADD_FAILURE() << "initRtSession took an empty configuration";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "NcSession::initRtSession: Null config pointer received");
    }
    // A refused init leaves the session without a stream.
    EXPECT_FALSE(session.hasStream());
}

namespace {

struct EngineStart : ::testing::Test {
    void SetUp() override {
        // Putting the test name in the directory gives each test its own directory. remove_all
        // first clears anything left from an earlier run.
        root = std::filesystem::temp_directory_path() /
               ("murmo-engine-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override {
        // A test that already stopped the engine leaves getSdk empty, and a second
        // globalDestroyImpl would throw.
        if (adapter->getSdk()) {
            Murmo::AudioSdk::globalDestroyImpl(adapter);
        }
        std::filesystem::remove_all(root);
    }
    void start(const std::filesystem::path& path) {
        // With an empty callback and kLogLevelOff, these starts deliver no log messages.
        Murmo::AudioSdk::globalInitImpl(path.wstring(), adapter, Murmo::getApiLogger(), {}, Murmo::kLogLevelOff);
    }

    std::shared_ptr<Murmo::AudioSdk::IZvoAdapter> adapter = Murmo::AudioSdk::getZvoAdapter();
    std::filesystem::path root;
};

}  // namespace

TEST_F(EngineStart, StartAndStopAreRefusedTwice) {
    start(root);
    // Starting creates ZVO/logs under the given working directory.
    EXPECT_TRUE(std::filesystem::is_directory(root / "ZVO" / "logs"));
    try {
        start(root);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "globalInitImpl: Already initialized");
    }
    Murmo::AudioSdk::globalDestroyImpl(adapter);
    EXPECT_FALSE(adapter->getSdk());
    try {
        Murmo::AudioSdk::globalDestroyImpl(adapter);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "globalDestroyImpl: Not initialized");
    }
    // While stopped, a null adapter or a null logger is refused with invalid_argument.
    EXPECT_THROW(Murmo::AudioSdk::globalInitImpl(L"", nullptr, Murmo::getApiLogger(), {}, 6), std::invalid_argument);
    EXPECT_THROW(Murmo::AudioSdk::globalInitImpl(L"", adapter, nullptr, {}, 6), std::invalid_argument);
}

TEST_F(EngineStart, RestartGivesANewEmptyEngine) {
    start(root);
    auto first = adapter->getSdk();
    auto stream = first->createStream<short>(kStream);
    EXPECT_EQ(first->streamCount(), 1u);
    Murmo::AudioSdk::globalDestroyImpl(adapter);
    // Stopping empties the old SDK's stream list even though both first and stream are still held.
    EXPECT_EQ(first->streamCount(), 0u);
    start(root);
    // A restart makes a new SDK object instead of reusing the stopped one.
    EXPECT_NE(adapter->getSdk(), first);
    EXPECT_EQ(adapter->getSdk()->streamCount(), 0u);
}

TEST_F(EngineStart, AFailedStartLeavesTheEngineStartable) {
    // A path component longer than any file system allows: the status query
    // of the working directory fails inside the engine's start.
    EXPECT_THROW(start(root / std::string(300, 'x')), std::filesystem::filesystem_error);
    // The failed start leaves no SDK, so the next start is not refused as already initialized.
    EXPECT_FALSE(adapter->getSdk());
    start(root);
    EXPECT_TRUE(adapter->getSdk());
}

TEST_F(EngineStart, ModuleLogsGoToTheGivenCallback) {
    std::vector<std::string> messages;
    Murmo::AudioSdk::globalInitImpl(
        root.wstring(), adapter, Murmo::getApiLogger(),
        [&messages](const std::string& message, Murmo::LogLevel) { messages.push_back(message); }, 4);
    // With threshold 4, the level-4 message arrives formatted ("hello 1") and the level-3 one is
    // dropped.
    Murmo::getApiLogger()->log(4, "hello {}", 1);
    Murmo::getApiLogger()->log(3, "below the level");
    EXPECT_THAT(messages, ElementsAre("hello 1"));
    // Clears the callback so later logging cannot write into this test's destroyed local vector.
    Murmo::getApiLogger()->setCallback({});
}

TEST_F(EngineStart, ModuleHooksRunInOrderAtStartAndStop) {
    // calls is static so the capture-free hooks can reach it, and it is cleared because static
    // state lasts across tests.
    static std::vector<std::string> calls;
    calls.clear();
    MURMO::getModuleHooks().addStartHook([](SDK&) { calls.push_back("start 1"); });
    MURMO::getModuleHooks().addStartHook([](SDK&) { calls.push_back("start 2"); });
    MURMO::getModuleHooks().addStopHook([](SDK& sdk) { calls.push_back("stop with " + std::to_string(sdk.streamCount())); });
    start(root);
    auto stream = adapter->getSdk()->createStream<short>(kStream);
    Murmo::AudioSdk::globalDestroyImpl(adapter);
    // The stop hook sees one stream, so stop hooks run before the SDK closes the streams still
    // held.
    EXPECT_THAT(calls, ElementsAre("start 1", "start 2", "stop with 1"));
}
