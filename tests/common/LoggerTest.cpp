/*
 * Tests formatLogMessage and the Logger class, along with the process-wide core and API loggers.
 * formatLogMessage fills "{}" placeholders from a list of texts. A Logger passes a message to its
 * callback only when isEnabled allows the level and a callback is set. The callback and minimum
 * level can be replaced while the logger is in use, and the threaded test requires that each
 * message reach exactly one callback.
 */
#include "common/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Murmo::formatLogMessage;
using Murmo::LogLevel;
using Murmo::Logger;

TEST(FormatLogMessage, FillsPlaceholdersLeftToRight) {
    struct Case {
        std::string format;
        std::vector<std::string> texts;
        std::string expected;
    };
    // Extra texts are ignored, and placeholders without a text stay as "{}". Inserted text is not
    // searched again, so "{}" followed by Z gives "{}Z". Doubled braces are not an escape, so
    // "{{}}" gives "{X}".
    const Case cases[] = {
        {"a{}b{}c", {"X"}, "aXb{}c"},
        {"a{}b", {"X", "Y"}, "aXb"},
        {"plain", {"X"}, "plain"},
        {"{{}}", {"X"}, "{X}"},
        {"{}{}", {"{}", "Z"}, "{}Z"},
        {"x{}y", {}, "x{}y"},
        {"", {"X"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLogMessage(c.format, c.texts), c.expected) << c.format;
    }
}

struct Delivery {
    std::string message;
    LogLevel level;
};

class LoggerTest : public ::testing::Test {
protected:
    std::vector<Delivery> delivered;
    Murmo::LogCallback collect() {
        return [this](const std::string& message, LogLevel level) { delivered.push_back({message, level}); };
    }
};

// In these rows, level 6 is never delivered and level 7 always is. Levels 0 through 5 pass only
// when they are at or above the minimum.
TEST_F(LoggerTest, LevelTable) {
    // minimum -> levels 0..7 that pass
    const struct {
        LogLevel minimum;
        std::vector<bool> passes;
    } table[] = {
        {0, {true, true, true, true, true, true, false, true}},
        {4, {false, false, false, false, true, true, false, true}},
        {6, {false, false, false, false, false, false, false, true}},
    };
    for (const auto& row : table) {
        Logger logger(collect(), row.minimum);
        for (LogLevel level = 0; level <= 7; ++level) {
            EXPECT_EQ(logger.isEnabled(level), row.passes[level]) << row.minimum << " " << level;
            delivered.clear();
            logger.log(level, std::string("m"));
            EXPECT_EQ(delivered.size(), row.passes[level] ? 1u : 0u);
        }
    }
}

TEST_F(LoggerTest, FormattingOverloads) {
    Logger logger(collect(), 0);
    // A call with only a format string delivers it as-is, leaving "{}" in place. Integers are
    // formatted as decimal text.
    logger.log(4, "x{}y");
    logger.log(4, "Failed: {}", std::string("reason"));
    logger.log(4, "{} and {}", std::string("s"), "c");
    logger.log(4, "n={}", 42);
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[0].message, "x{}y");
    EXPECT_EQ(delivered[1].message, "Failed: reason");
    EXPECT_EQ(delivered[2].message, "s and c");
    EXPECT_EQ(delivered[3].message, "n=42");
    EXPECT_EQ(delivered[3].level, 4);
}

// An empty callback drops messages silently, both at construction and after clearing.
TEST_F(LoggerTest, SilentWithoutCallbackAndAfterClearing) {
    Logger logger(Murmo::LogCallback{}, 0);
    logger.log(4, std::string("dropped"));
    logger.setCallback(collect());
    logger.log(4, std::string("kept"));
    logger.setCallback(Murmo::LogCallback{});
    logger.log(4, std::string("dropped"));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].message, "kept");
}

// The new minimum of 3 lets the level-4 message through on the very next call.
TEST_F(LoggerTest, SetLevelTakesEffectForNextMessage) {
    Logger logger(collect(), 6);
    logger.log(4, std::string("a"));
    logger.setLevel(3);
    logger.log(4, std::string("b"));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].message, "b");
}

TEST(Logger, ReplacingCallbackWhileLoggingDeliversEachMessageToExactlyOneCallback) {
    std::atomic<int> first{0}, second{0};
    Logger logger([&](const std::string&, LogLevel) { ++first; }, 0);
    constexpr int kMessages = 20000;
    std::thread writer([&] {
        for (int i = 0; i < kMessages; ++i) logger.log(4, std::string("m"));
    });
    // The replacement races with the writer thread. Counting both callbacks shows that no message
    // is lost or delivered twice.
    logger.setCallback([&](const std::string&, LogLevel) { ++second; });
    writer.join();
    EXPECT_EQ(first + second, kMessages);
}

TEST(Logger, ProcessWideLoggersStartSilentAndAreSingletons) {
    EXPECT_EQ(Murmo::getCoreLogger().get(), Murmo::getCoreLogger().get());
    EXPECT_EQ(Murmo::getApiLogger().get(), Murmo::getApiLogger().get());
    EXPECT_NE(Murmo::getCoreLogger().get(), Murmo::getApiLogger().get());
    // The API logger has all levels 0 through 6 disabled before anything configures it.
    for (LogLevel level = 0; level <= 6; ++level) {
        EXPECT_FALSE(Murmo::getApiLogger()->isEnabled(level));
    }
}
