// The job folders: every stored file alone in a folder of its own under
// Library/Print, whatever name it arrives with, and failures that show only
// when the file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Sources/Model/LMFileManager.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

class LMFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        print = platform::FileManagerPaths::libraryDirectory() / "Print";
        fs::create_directories(print);
    }

    // The job folder a stored file lies in must be a direct child of Print.
    void expectAloneInAJobFolder(const fs::path& file) const {
        EXPECT_EQ(file.parent_path().parent_path(), print) << file;
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) entries.push_back(entry.path());
        EXPECT_EQ(entries, std::vector<fs::path>{file});
    }

    fs::path print;
};

std::string textOf(const std::optional<platform::Data>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("(nothing)");
}

TEST_F(LMFileManagerTest, TwoFilesOfOneNameLieInTwoFoldersAndBothSurvive) {
    const auto first = LMFileManager::writeDataToFilename(platform::dataFromString("first"), "scan.pdf");
    const auto second = LMFileManager::writeDataToFilename(platform::dataFromString("second"), "scan.pdf");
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
        const auto stored = LMFileManager::writeDataToFilename(platform::dataFromString("x"), c.given);
        EXPECT_EQ(stored.filename().string(), c.stored) << c.given;
        expectAloneInAJobFolder(stored);
        EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(stored)) << c.given;
    }

    const auto accented = LMFileManager::writeDataToFilename(platform::dataFromString("x"), longAccented);
    const std::string name = accented.filename().string();
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    EXPECT_EQ(name, std::string(250, 'b') + ".pdf") << "a character was cut in half";
    EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(accented));
}

TEST_F(LMFileManagerTest, CopiesAreStoredLikeWrites) {
    const fs::path source = platform::FileManagerPaths::documentsDirectory() / "shared.txt";
    fs::create_directories(source.parent_path());
    std::ofstream(source) << "shared content";
    const auto copy = LMFileManager::copyFileToSecureStorageWithFileName(source, "../shared.txt");
    expectAloneInAJobFolder(copy);
    EXPECT_EQ(copy.filename(), "shared.txt");
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(copy)), "shared content");
    EXPECT_TRUE(fs::exists(source));
}

// Failures are not reported when they happen: the address comes back all the
// same, and the file is found missing (nothing to read, size 0) later.
TEST_F(LMFileManagerTest, AFailedWriteOrCopyShowsOnlyWhenTheFileIsRead) {
    const auto missingCopy =
        LMFileManager::copyFileToSecureStorageWithFileName(print / "no-such-source.pdf", "copy.pdf");
    EXPECT_EQ(missingCopy.filename(), "copy.pdf");
    EXPECT_FALSE(LMFileManager::fileExistsInSecureStorage(missingCopy));
    EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(missingCopy.parent_path()));

    fs::remove_all(print);  // the folder the shell makes at launch is gone
    const auto unwritten = LMFileManager::writeDataToFilename(platform::dataFromString("lost"), "lost.pdf");
    EXPECT_EQ(unwritten.filename(), "lost.pdf");
    EXPECT_FALSE(LMFileManager::fileExistsInSecureStorage(unwritten));
    EXPECT_FALSE(LMFileManager::readDataFromSecureStorage(unwritten).has_value());
    EXPECT_EQ(LMFileManager::getSizeOfFileInSecureStorage(unwritten), 0.0F);
}

TEST_F(LMFileManagerTest, WritingToAChosenPathReplacesTheFileWhole) {
    const fs::path chosen = print / "thumbnail.png";
    std::ofstream(chosen) << "an older and much longer content";
    EXPECT_EQ(LMFileManager::writeDataToFilepath(platform::dataFromString("new"), chosen), chosen);
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(chosen)), "new");
}

TEST_F(LMFileManagerTest, PathsPassThroughAndMissingOrEmptyFilesMeasureZero) {
    const fs::path missing = print / "gone" / "file.pdf";
    EXPECT_EQ(LMFileManager::moveFileToSecureStorage(missing), missing);
    EXPECT_EQ(LMFileManager::findFileInSecureStorage(missing), missing);
    EXPECT_FALSE(LMFileManager::fileExistsInSecureStorage(missing));
    EXPECT_EQ(LMFileManager::getSizeOfFileInSecureStorage(missing), 0.0F);
    EXPECT_FALSE(LMFileManager::readDataFromSecureStorage(missing).has_value());

    const auto empty = LMFileManager::writeDataToFilename({}, "empty.txt");
    EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(empty));
    EXPECT_EQ(LMFileManager::getSizeOfFileInSecureStorage(empty), 0.0F);
    EXPECT_EQ(textOf(LMFileManager::readDataFromSecureStorage(empty)), "");
    // A folder exists but is no file to read.
    EXPECT_TRUE(LMFileManager::fileExistsInSecureStorage(print));
    EXPECT_FALSE(LMFileManager::readDataFromSecureStorage(print).has_value());
}

}  // namespace
}  // namespace lumora::test
