/*
 * Tests the assertion failure path. AssertInfo builds the record text, and ZvoAssertException is
 * thrown outside the std::exception hierarchy. MURMO_ASSERT records the bare file and function
 * names. When a working path is set, the record is also written to a dump file. The fixture gives
 * each test its own temporary root, resets the process-wide working path holder and routes the
 * core logger into a vector. TearDown undoes that, so tests do not see each other's path or
 * messages.
 */
#include "common/Assert.h"
#include "common/Logger.h"
#include "common/WorkingPathHolder.h"
#include "common/ZvoException.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace MURMO::COMMON;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AssertTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and individual tests from sharing a
        // directory.
        root = fs::temp_directory_path() / ("murmo-assert-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        getWorkingPathHolder() = WorkingPathHolder{};
        // Level 0 with a capturing callback lets tests count every message the code under test
        // logs.
        Murmo::getCoreLogger()->setLevel(0);
        Murmo::getCoreLogger()->setCallback(
            [this](const std::string& message, Murmo::LogLevel level) { logged.push_back({message, level}); });
    }
    void TearDown() override {
        Murmo::getCoreLogger()->setCallback({});
        Murmo::getCoreLogger()->setLevel(Murmo::kLogLevelOff);
        getWorkingPathHolder() = WorkingPathHolder{};
        fs::remove_all(root);
    }

    // assertFailed is expected always to throw. The fallback return runs only after the test has
    // already been marked failed.
    static ZvoAssertException failOnce(const std::string& message) {
        try {
            assertFailed(message, "source.cpp", 42, "push");
        } catch (const ZvoAssertException& e) {
            return e;
        }
        ADD_FAILURE() << "assertFailed returned";
        return ZvoAssertException(AssertInfo("", "", 0, ""));
    }

    fs::path root;
    std::vector<std::pair<std::string, Murmo::LogLevel>> logged;
};

}  // namespace

TEST_F(AssertTest, RecordTextHasFixedLayout) {
    AssertInfo info("M", "F", 42, "G");
    // The date is year-month-day-hour.minute.second. The full text always has this line order,
    // with an empty stack trace section here.
    EXPECT_THAT(info.date, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}"));
    EXPECT_EQ(info.toString(), "Assertion failed: M\nFile: F\nLine: 42\nFunction: G\n\nStack trace:\n\n\nDate: " +
                                   info.date + "\n");
}

// Only catch-all catches the exception, which shows that it does not derive from std::exception.
TEST_F(AssertTest, ExceptionCarriesRecordAndEscapesStandardHandlers) {
    bool standardCaught = false;
    bool catchAllCaught = false;
    try {
        try {
            MURMO_ASSERT(1 + 1 == 3, "size mismatch");
        } catch (const std::exception&) {
            standardCaught = true;
        }
    } catch (...) {
        catchAllCaught = true;
    }
    EXPECT_FALSE(standardCaught);
    EXPECT_TRUE(catchAllCaught);

    const ZvoAssertException e = failOnce("size mismatch");
    EXPECT_EQ(e.message, "size mismatch");
    EXPECT_EQ(e.file, "source.cpp");
    // The line number is stored as text.
    EXPECT_EQ(e.line, "42");
    EXPECT_EQ(e.function, "push");
    EXPECT_EQ(e.stackTrace, "");
}

TEST_F(AssertTest, MacroNamesBareFileAndFunction) {
    try {
        MURMO_ASSERT(false, "m");
    } catch (const ZvoAssertException& e) {
        // The macro stores the file name without its directory and the function as gtest's
        // TestBody.
        EXPECT_EQ(e.file, "AssertTest.cpp");
        EXPECT_EQ(e.function, "TestBody");
    }
}

// With no working path set, neither a dump file nor a log message is produced.
TEST_F(AssertTest, WithoutWorkingPathNothingIsWritten) {
    fs::current_path(root);
    failOnce("m");
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_TRUE(logged.empty());
}

TEST_F(AssertTest, DumpIsWrittenThenOverwritten) {
    getWorkingPathHolder().set(root.wstring());
    // The dump lives at ZVO/logs under the working root. The second failure replaces the first
    // record instead of appending to it.
    const fs::path dump = root / "ZVO" / "logs" / "zvo-assert-dump.txt";
    failOnce("first");
    EXPECT_THAT(readFile(dump), ::testing::StartsWith("Assertion failed: first\nFile: source.cpp\nLine: 42\n"));
    const ZvoAssertException second = failOnce("second");
    EXPECT_EQ(readFile(dump), "Assertion failed: second\nFile: source.cpp\nLine: 42\nFunction: push\n\n"
                                  "Stack trace:\n\n\nDate: " + second.date + "\n");
}

// A relative path is made absolute from the current directory, ZVO is appended and the directory
// is created. An empty set leaves the earlier value in place.
TEST_F(AssertTest, WorkingPathIsAbsoluteUnderZvoAndEmptySetKeepsIt) {
    fs::current_path(root);
    WorkingPathHolder holder;
    EXPECT_TRUE(holder.get().empty());
    holder.set(L"relative");
    holder.set(L"");
    EXPECT_EQ(holder.get(), root / "relative" / "ZVO");
    EXPECT_TRUE(fs::is_directory(root / "relative" / "ZVO"));
}

TEST_F(AssertTest, NonAsciiWorkingPathWorksInCLocale) {
    WorkingPathHolder holder;
    holder.set(root.wstring() + L"/\u00e9t\u00e9");
    const fs::path path = holder.get();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::is_directory(root / fs::path(u8"\u00e9t\u00e9") / "ZVO"));
}

// When the ZVO entry exists as a plain file, the path is left empty and one message is logged at
// level 4. No logs directory is made by a later failure.
TEST_F(AssertTest, WorkingPathNamingAFileIsRefusedWithOneMessageAndNoDump) {
    fs::create_directories(root / "x");
    std::ofstream(root / "x" / "ZVO") << "not a folder";
    getWorkingPathHolder().set((root / "x").wstring());
    EXPECT_TRUE(getWorkingPathHolder().get().empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, "The given working directory is not a directory: " + (root / "x" / "ZVO").string());
    EXPECT_EQ(logged[0].second, 4);

    logged.clear();
    failOnce("m");
    EXPECT_FALSE(fs::exists(root / "x" / "logs"));
}

// Creation fails because a parent is a file. The message names the intended ZVO path followed by
// the error text.
TEST_F(AssertTest, UncreatableWorkingPathIsLogged) {
    std::ofstream(root / "file") << "x";
    WorkingPathHolder holder;
    holder.set((root / "file" / "sub").wstring());
    EXPECT_TRUE(holder.get().empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0].first,
                ::testing::StartsWith("Failed to create working directory " + (root / "file" / "sub" / "ZVO").string() + ": "));
}
