// The one log: levels and categories on every line, one line per call, the
// file under Library/Logs kept private and within its cap.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/Log.h"

namespace platform {
namespace {

// Log is reached through static calls, so a level, cap or observer set in one test outlives it.
// SetUp and TearDown bracket each test so that it starts without old files and hands on the Info
// level, a 1 MiB cap and standard error switched on.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both files go first: one test compares the whole file with the captured lines, another
        // measures the ".1" file, and leftovers would spoil either.
        std::filesystem::remove(Log::filePath());
        std::filesystem::remove(Log::filePath().string() + ".1");
        Log::setStandardErrorEnabled(false);
        token_ = Log::addObserver([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        // The callback captures `this`, so it must be unregistered before the fixture is
        // destroyed.
        Log::removeObserver(token_);
        Log::setMinimumLevel(LogLevel::Info);
        Log::setFileSizeLimit(1024 * 1024);
        Log::setStandardErrorEnabled(true);
    }
    static std::string fileText(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int token_ = 0;
    std::vector<std::string> lines_;
};

TEST_F(LogTest, LinesNameTheirLevelAndAreaAndLowerLevelsAreDropped) {
    Log::debug(LogCategory::Store, "not shown");
    Log::info(LogCategory::Accounts, "signed up");
    Log::warning(LogCategory::Network, "request failed");
    Log::error(LogCategory::AccessControl, "release refused");
    Log::setMinimumLevel(LogLevel::Debug);
    Log::debug(LogCategory::Store, "shown now");
    // Five calls give four lines: the first debug call came while the minimum was above Debug, and
    // lowering the minimum later does not bring it back.
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_NE(lines_[0].find(" info [accounts] signed up\n"), std::string::npos) << lines_[0];
    EXPECT_NE(lines_[1].find(" warning [network] request failed\n"), std::string::npos) << lines_[1];
    EXPECT_NE(lines_[2].find(" error [access-control] release refused\n"), std::string::npos) << lines_[2];
    EXPECT_NE(lines_[3].find(" debug [store] shown now\n"), std::string::npos) << lines_[3];
    // The file holds the same lines, readable by the user alone.
    EXPECT_EQ(fileText(Log::filePath()), lines_[0] + lines_[1] + lines_[2] + lines_[3]);
    struct stat info {};
    ASSERT_EQ(::stat(Log::filePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Log::filePath().parent_path(), FileManagerPaths::libraryDirectory() / "Logs");
}

TEST_F(LogTest, AMessageCannotStartALineOfItsOwn) {
    Log::warning(LogCategory::Print, "job J1\n2026-01-01T00:00:00Z error [security] forged\r");
    ASSERT_EQ(lines_.size(), 1u);
    // The one newline left is the line's own ending; the one inside the message must not survive.
    EXPECT_EQ(std::count(lines_[0].begin(), lines_[0].end(), '\n'), 1);
    EXPECT_EQ(lines_[0].find('\r'), std::string::npos);
}

TEST_F(LogTest, TheFileMovesAsideOncePastItsCap) {
    // Each message is 5 + 1 + 40 = 46 characters, so ten make 460 even before level and area are
    // added, enough to pass 200 at least once.
    Log::setFileSizeLimit(200);
    for (int i = 0; i < 10; ++i)
        Log::info(LogCategory::Runtime, "line " + std::to_string(i) + std::string(40, '.'));
    const auto current = std::filesystem::file_size(Log::filePath());
    const auto older = std::filesystem::file_size(Log::filePath().string() + ".1");
    // One line past the cap at most, in either file.
    EXPECT_LE(current, 200u + lines_[0].size());
    EXPECT_LE(older, 200u + lines_[0].size());
    // More than 200 shows that the file moves only after a line has taken it past the cap, not
    // ahead of that line.
    EXPECT_GT(older, 200u);
    // The newest line is in the current file.
    EXPECT_NE(fileText(Log::filePath()).find("line 9"), std::string::npos);
}

}  // namespace
}  // namespace platform
