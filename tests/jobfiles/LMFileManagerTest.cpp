// The job folders: every stored file alone in a folder of its own under
// Library/Print, whatever name it arrives with, and failed stores that
// answer nothing and leave no folder behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Sources/Model/LMFileManager.h"
#include "tests/support/FileSizeLimit.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

// Runs LMFileManager's static calls against real folders and checks the result by listing
// directories and reading files back. The fixture empties Print before a test, and the table of
// failures empties it again for each row. Failures are provoked from outside the class: a rename
// hook that answers false, a file size limit held in scope, or a Print folder or source that is
// not what a store expects. The hook is static state, so a test that sets it must clear it before
// the next store that should succeed.
class LMFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override { resetPrint(); }
    // The hook outlives the test object, so it is cleared here too, for a test that ended before
    // its own reset. The removal takes an error code so that it cannot throw out of the teardown.
    void TearDown() override {
        platform::AtomicFile::setBeforeRenameHookForTesting({});
        std::error_code ignored;
        fs::remove_all(print, ignored);
    }

    // An empty Print folder, as the shell makes it at launch.
    void resetPrint() {
        print = platform::FileManagerPaths::libraryDirectory() / "Print";
        // Also takes away a plain file of that name, which a row of the failure table may have
        // left; create_directories could not make the folder over it.
        fs::remove_all(print);
        fs::create_directories(print);
    }

    // The names in a folder; empty when there is none.
    static std::set<std::string> namesIn(const fs::path& folder) {
        std::set<std::string> names;
        std::error_code error;
        // Opening a missing folder or a plain file sets the error and yields the end iterator, so
        // the set stays empty. The failure table counts on this when Print is a file or gone; the
        // throwing form would end the test there.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            names.insert(it->path().filename().string());
        return names;
    }

    // The job folder a stored file lies in must be a direct child of Print.
    void expectAloneInAJobFolder(const fs::path& file) const {
        // Two steps up from Print/job/scan.pdf is Print. A file put straight into Print would give
        // Library and fail.
        EXPECT_EQ(file.parent_path().parent_path(), print) << file;
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) entries.push_back(entry.path());
        EXPECT_EQ(entries, std::vector<fs::path>{file});
    }

    fs::path print;
};

// The marker for no answer keeps a failed read apart from an empty file, which gives an empty
// string.
std::string textOf(const std::optional<platform::Data>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("(nothing)");
}

// A store that must succeed: its path, or a failure of the test.
fs::path storedPath(const std::optional<fs::path>& answer) {
    // Not an ASSERT, which cannot be used in a function that returns a value. The empty path
    // returned on failure spares callers from reading an empty optional.
    EXPECT_TRUE(answer) << "the store failed";
    return answer.value_or(fs::path());
}

TEST_F(LMFileManagerTest, TwoFilesOfOneNameLieInTwoFoldersAndBothSurvive) {
    const auto first =
        storedPath(LMFileManager::writeDataToFilename(platform::dataFromString("first"), "scan.pdf"));
    const auto second =
        storedPath(LMFileManager::writeDataToFilename(platform::dataFromString("second"), "scan.pdf"));
    EXPECT_NE(first.parent_path(), second.parent_path());
    EXPECT_EQ(first.filename(), "scan.pdf");
    expectAloneInAJobFolder(first);
    expectAloneInAJobFolder(second);
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(first)), "first");
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(second)), "second");
    EXPECT_EQ(LMFileManager::getSizeOfFileInSecureStorage(second), 6.0F);
}

TEST_F(LMFileManagerTest, ANameFromOutsideStaysAPlainFileInItsJobFolder) {
    const std::string longStem(300, 'a');
    // A two-byte character across the cut must not be split.
    const std::string longAccented = std::string(250, 'b') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.pdf";
    struct Case {
        std::string given;
        std::string stored;
    };
    // A path gives its last component; where that is empty, a dot or two dots, the name becomes
    // file. Control bytes, here a newline, 0x01 and 0x7F, are dropped, while UTF-8 letters and
    // spaces stay. The 300-letter stem is cut to 251 so that .pdf still fits: 251 + 4 = 255 bytes.
    const std::vector<Case> cases = {
        {"../../../etc/passwd", "passwd"},
        {"folder/inner/report.pdf", "report.pdf"},
        {"", "file"},
        {"..", "file"},
        {".", "file"},
        {"dir/", "file"},
        {std::string("line\nbreak\x01\x7F.txt"), "linebreak.txt"},
        {"Übersicht März.docx", "Übersicht März.docx"},
        {longStem + ".pdf", std::string(251, 'a') + ".pdf"},
    };
    for (const auto& c : cases) {
        const auto stored =
            storedPath(LMFileManager::writeDataToFilename(platform::dataFromString("x"), c.given));
        EXPECT_EQ(stored.filename().string(), c.stored) << c.given;
        expectAloneInAJobFolder(stored);
        EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(stored)) << c.given;
    }

    const auto accented =
        storedPath(LMFileManager::writeDataToFilename(platform::dataFromString("x"), longAccented));
    const std::string name = accented.filename().string();
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    // The given name has 250 + 5 * 2 + 4 = 264 bytes. A stem of 251 bytes would end in the first
    // half of a two-byte letter, so the cut falls back to 250 and the name has 254 bytes.
    EXPECT_EQ(name, std::string(250, 'b') + ".pdf") << "a character was cut in half";
    EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(accented));
}

TEST_F(LMFileManagerTest, CopiesAreStoredLikeWrites) {
    const fs::path source = platform::FileManagerPaths::documentsDirectory() / "shared.txt";
    fs::create_directories(source.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the content is on file
    // before the copy reads it.
    std::ofstream(source) << "shared content";
    const auto copy = storedPath(LMFileManager::copyFileToSecureStorageWithFileName(source, "../shared.txt"));
    expectAloneInAJobFolder(copy);
    EXPECT_EQ(copy.filename(), "shared.txt");
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(copy)), "shared content");
    EXPECT_TRUE(fs::exists(source));
}

// Every way a store into a new job folder can fail: it answers nothing, and
// Print holds what it held before (no empty or half-filled job folder).
TEST_F(LMFileManagerTest, AFailedStoreAnswersNothingAndLeavesNoFolder) {
    const fs::path source = platform::FileManagerPaths::documentsDirectory() / "large.pdf";
    fs::create_directories(source.parent_path());
    const std::string large(256 * 1024, 'p');
    std::ofstream(source, std::ios::binary) << large;
    const auto write = [&] {
        return LMFileManager::writeDataToFilename(platform::dataFromString(large), "a.pdf");
    };
    const auto copy = [&] { return LMFileManager::copyFileToSecureStorageWithFileName(source, "a.pdf"); };
    const auto failRename = [] {
        platform::AtomicFile::setBeforeRenameHookForTesting([](const fs::path&) { return false; });
    };
    const auto printIsAFile = [&] {
        fs::remove_all(print);
        std::ofstream(print) << "not a folder";
    };
    const auto noPrint = [&] { fs::remove_all(print); };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::optional<fs::path>()> store;
        bool shortOfSpace = false;
    };
    const std::vector<Case> cases = {
        {"write, Print is a file", printIsAFile, write},
        {"copy, Print is a file", printIsAFile, copy},
        {"write, Print is missing", noPrint, write},
        {"copy, Print is missing", noPrint, copy},
        {"write, the rename fails", failRename, write},
        {"write stops short", [] {}, write, true},
        {"copy stops short", [] {}, copy, true},
        {"copy of a missing file", [] {},
         [&] { return LMFileManager::copyFileToSecureStorageWithFileName(print / "no-such.pdf", "a.pdf"); }},
        {"copy of a folder", [] {},
         [&] { return LMFileManager::copyFileToSecureStorageWithFileName(source.parent_path(), "a.pdf"); }},
    };
    for (const auto& c : cases) {
        resetPrint();
        // Stored before arrange spoils anything, so that the row has an older job the failed store
        // must leave alone.
        const auto kept = LMFileManager::writeDataToFilename(platform::dataFromString("kept"), "kept.pdf");
        ASSERT_TRUE(kept) << c.name;
        c.arrange();
        // Taken after arrange, so the comparison is with the spoiled state. In the four rows that
        // spoil Print it is false, and the failing store must not make the folder itself.
        const bool printWasFolder = fs::is_directory(print);
        const auto before = namesIn(print);
        std::optional<fs::path> answer;
        if (c.shortOfSpace) {
            // 64 KiB against 256 KiB of data, so the store cannot finish. The limit ends with this
            // block, before the next row stores its kept file.
            FileSizeLimit limit(64 * 1024);
            answer = c.store();
        } else {
            answer = c.store();
        }
        // Without this, the row after the failed rename could not store its kept file.
        platform::AtomicFile::setBeforeRenameHookForTesting({});
        EXPECT_FALSE(answer) << c.name << ": " << answer.value_or("");
        EXPECT_EQ(namesIn(print), before) << c.name;
        EXPECT_EQ(fs::is_directory(print), printWasFolder) << c.name;
        if (printWasFolder) {
            EXPECT_EQ(namesIn(kept->parent_path()), std::set<std::string>{"kept.pdf"}) << c.name;
        }
    }
    EXPECT_TRUE(fs::exists(source));
}

// A chosen path belongs to the caller: a failed write there answers nothing,
// keeps the caller's file and folder as they were and leaves no file of ours.
TEST_F(LMFileManagerTest, AFailedWriteToAChosenPathKeepsTheCallersFiles) {
    const fs::path folder = print / "chosen";
    fs::create_directories(folder);
    const fs::path chosen = folder / "thumbnail.png";
    std::ofstream(chosen) << "previous";

    platform::AtomicFile::setBeforeRenameHookForTesting([](const fs::path&) { return false; });
    // The hook stops the write at the rename, so the old content survives only if the new data
    // went to another file first. The listing below shows that this other file was removed again.
    EXPECT_FALSE(LMFileManager::writeDataToFilepath(platform::dataFromString("new"), chosen));
    platform::AtomicFile::setBeforeRenameHookForTesting({});
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(chosen)), "previous");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"thumbnail.png"});

    const fs::path elsewhere = print / "missing-folder" / "file.pdf";
    EXPECT_FALSE(LMFileManager::writeDataToFilepath(platform::dataFromString("new"), elsewhere));
    EXPECT_FALSE(fs::exists(elsewhere.parent_path()));

    {
        // Fails earlier than with the hook: the data itself does not fit under the limit. The
        // eight bytes of the previous content must still be whole.
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(LMFileManager::writeDataToFilepath(
            platform::dataFromString(std::string(256 * 1024, 'n')), chosen));
    }
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(chosen)), "previous");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"thumbnail.png"});
}

TEST_F(LMFileManagerTest, WritingToAChosenPathReplacesTheFileWhole) {
    const fs::path chosen = print / "thumbnail.png";
    // Longer than the new content, so a write in place without truncation would show up as
    // "newolder and much longer content".
    std::ofstream(chosen) << "an older and much longer content";
    EXPECT_EQ(LMFileManager::writeDataToFilepath(platform::dataFromString("new"), chosen), chosen);
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(chosen)), "new");
}

TEST_F(LMFileManagerTest, PathsPassThroughAndMissingOrEmptyFilesMeasureZero) {
    const fs::path missing = print / "gone" / "file.pdf";
    // Both calls hand the path back as given though nothing exists there, so their answer is no
    // proof of a file.
    EXPECT_EQ(LMFileManager::moveFileToSecureStorage(missing), missing);
    EXPECT_EQ(LMFileManager::findFileInSecureStorage(missing), missing);
    EXPECT_FALSE(LMFileManager::fileExistsInSecureStorage(missing));
    EXPECT_EQ(LMFileManager::getSizeOfFileInSecureStorage(missing), 0.0F);
    EXPECT_FALSE(LMFileManager::readDataFromSecureStorage(missing).has_value());

    const auto empty = storedPath(LMFileManager::writeDataToFilename({}, "empty.txt"));
    EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(empty));
    // Zero stands for an empty file as well as a missing one. The existence check and the read
    // tell them apart: the read gives an empty string here and no value above.
    EXPECT_EQ(LMFileManager::getSizeOfFileInSecureStorage(empty), 0.0F);
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(empty)), "");
    // A folder exists but is no file to read.
    EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(print));
    EXPECT_FALSE(LMFileManager::readDataFromSecureStorage(print).has_value());
}

}  // namespace
}  // namespace lumora::test
