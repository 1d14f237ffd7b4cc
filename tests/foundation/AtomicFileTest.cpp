/*
 * Checks writing, creating and reading files through AtomicFile, each test working in the
 * temporary folder its fixture holds. The calls that write report failure through an optional
 * error, so an empty optional means success, while read gives an empty optional when there is no
 * file. New content goes into a temporary file that is then renamed over the target. The tests
 * count folder entries to see that the temporary file is gone, and use the hook that runs before
 * the rename to make a write fail at that point.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/Foundation/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

std::size_t entriesIn(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

class AtomicFileTest : public ::testing::Test {
protected:
    // The hook is static state and captures a local of the test that set it, so it must be cleared
    // before another test writes.
    void TearDown() override { AtomicFile::setBeforeRenameHookForTesting({}); }
    lumora::test::TempDir dir_;
};

TEST_F(AtomicFileTest, WritesReplacesAndReadsBack) {
    const auto file = dir_.path() / "f.json";
    EXPECT_FALSE(AtomicFile::read(file).has_value());
    ASSERT_FALSE(AtomicFile::write(file, "first").has_value());
    // The explicit length of 8 keeps the zero byte and the x after it; without it the string would
    // end at "second".
    ASSERT_FALSE(AtomicFile::write(file, std::string("second\0x", 8)).has_value());
    EXPECT_EQ(AtomicFile::read(file), std::string("second\0x", 8));
    // Empty content still makes a file: read must then give an empty string, not the empty
    // optional that stands for a missing file.
    ASSERT_FALSE(AtomicFile::write(file, "").has_value());
    EXPECT_EQ(AtomicFile::read(file), "");
    EXPECT_EQ(entriesIn(dir_.path()), 1u) << "no temporary file stays behind";
}

// The temporary file lives beside the target: its name must fit as well
// when the target's name is as long as the file system allows.
TEST_F(AtomicFileTest, ATargetOfTheLongestNameIsWrittenAndCreated) {
    // A temporary name built by adding a suffix to these 255 characters would exceed the usual
    // limit of 255 bytes for one name.
    const auto written = dir_.path() / std::string(255, 'w');
    ASSERT_FALSE(AtomicFile::write(written, "whole").has_value());
    EXPECT_EQ(AtomicFile::read(written), "whole");
    const auto created = dir_.path() / std::string(255, 'c');
    ASSERT_FALSE(AtomicFile::create(created, "new").has_value());
    EXPECT_EQ(AtomicFile::read(created), "new");
    EXPECT_EQ(entriesIn(dir_.path()), 2u) << "no temporary file stays behind";
}

TEST_F(AtomicFileTest, TheFileGetsTheRequestedMode) {
    const auto file = dir_.path() / "secret";
    ASSERT_FALSE(AtomicFile::write(file, "x", 0600).has_value());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, AFailureBeforeTheRenameKeepsTheOldFileAndCleansUp) {
    const auto file = dir_.path() / "f";
    ASSERT_FALSE(AtomicFile::write(file, "old").has_value());
    std::filesystem::path seenTemp;
    AtomicFile::setBeforeRenameHookForTesting([&](const std::filesystem::path& temp) {
        seenTemp = temp;
        // The new bytes are complete on disk at this point.
        EXPECT_EQ(AtomicFile::read(temp), "new");
        // Returning false makes the write fail here, after the temporary file is filled but before
        // the target is touched.
        return false;
    });
    const auto error = AtomicFile::write(file, "new");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, "NSPOSIXErrorDomain");
    // A rename replaces a file in one step only within one file system, hence a temporary file in
    // the target's own folder.
    EXPECT_EQ(seenTemp.parent_path(), dir_.path());
    EXPECT_EQ(AtomicFile::read(file), "old");
    EXPECT_FALSE(std::filesystem::exists(seenTemp));
}

TEST_F(AtomicFileTest, AMissingFolderIsAnError) {
    const auto error = AtomicFile::write(dir_.path() / "missing" / "f", "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, ENOENT);
}

}  // namespace
}  // namespace platform
