#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Helpers/JobFolders.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Services/Tasks/Jobs/FilesCleanUpTask.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/content/ContentTestSupport.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using test::ContentFixture;

class FilesCleanUpTaskTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        fs::create_directories(print());
    }

    // A new job folder holding one file of that name.
    fs::path storeFile(const std::string& name) {
        auto path = PrintableContent::getPathForJob() / name;
        writeFile(path, 4);
        return path;
    }

    // A stored job whose file rows carry these Url texts.
    void storeJob(const std::vector<std::optional<std::string>>& urls) {
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto job = context->insertNew<JobInfo>();
        job->setJobId("cleanup-" + std::to_string(++jobs_));
        for (const auto& url : urls) {
            auto row = context->insertNew<FileInfo>();
            row->setName("f");
            row->setUrl(url);
            job->addFilesObject(row);
        }
        ASSERT_TRUE(context->save());
    }

    // The clean-up in two steps: made (as when it is queued), then run.
    static std::shared_ptr<TaskExecutor> makeCleanUp() {
        return Task::taskExecutorForThisTask<FilesCleanUpTask>();
    }
    static void run(const std::shared_ptr<TaskExecutor>& cleanUp) {
        cleanUp->start();
        EXPECT_TRUE(cleanUp->isFinished());
    }
    static void runCleanUp() { run(makeCleanUp()); }

    int jobs_ = 0;
};

TEST_F(FilesCleanUpTaskTest, RemovesUnreferencedFilesThenTheirFoldersAtTheNextRun) {
    const fs::path referenced = storeFile("kept.pdf");
    const fs::path orphan = storeFile("orphan.pdf");
    const fs::path doubledSlash = storeFile("same.pdf");
    const fs::path emptyFolder = PrintableContent::getPathForJob();
    storeJob({referenced.string(), std::nullopt, std::string()});
    // Another spelling of the same path still names the file.
    storeJob({doubledSlash.parent_path().string() + "//" + doubledSlash.filename().string()});
    writeFile(print() / "loose.txt", 2);

    runCleanUp();
    EXPECT_TRUE(fs::exists(referenced));
    EXPECT_TRUE(fs::exists(doubledSlash));
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::is_directory(orphan.parent_path())) << "emptied this run, removed at the next";
    EXPECT_FALSE(fs::exists(emptyFolder));
    EXPECT_TRUE(fs::exists(print() / "loose.txt")) << "only folders of Print are walked";

    runCleanUp();
    EXPECT_FALSE(fs::exists(orphan.parent_path()));
    EXPECT_TRUE(fs::exists(referenced));
}

// The sources write while the clean-up waits in its queue: what they store
// after it was queued is not its to remove, though no job refers to it yet.
TEST_F(FilesCleanUpTaskTest, SparesJobFoldersMadeAfterItWasQueued) {
    const fs::path earlierOrphan = storeFile("earlier.jpg");
    const fs::path earlierEmpty = PrintableContent::getPathForJob();
    const std::string reusedGuid = "0F8E5C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5B";
    const fs::path reused = *PrintableContent::getPathForJobWithGuid(reusedGuid);

    auto cleanUp = makeCleanUp();
    const auto converted = LMFileManager::writeDataToFilename(platform::dataFromString("photo 1"), "1.jpg");
    const auto copied = LMFileManager::writeDataToFilename(platform::dataFromString("photo 2"), "2.jpg");
    ASSERT_TRUE(converted && copied);
    const fs::path newEmpty = PrintableContent::getPathForJob();
    // A folder of before, handed out again, is about to take a file.
    ASSERT_EQ(PrintableContent::getPathForJobWithGuid(reusedGuid), reused);
    writeFile(reused / "3.jpg", 4);
    run(cleanUp);

    EXPECT_TRUE(fs::exists(*converted));
    EXPECT_TRUE(fs::exists(*copied));
    EXPECT_TRUE(fs::is_directory(newEmpty));
    EXPECT_TRUE(fs::exists(reused / "3.jpg"));
    EXPECT_FALSE(fs::exists(earlierOrphan));
    EXPECT_FALSE(fs::exists(earlierEmpty));

    // For the next clean-up they are old files like any other.
    runCleanUp();
    EXPECT_FALSE(fs::exists(*converted));
    EXPECT_FALSE(fs::exists(newEmpty));
    EXPECT_FALSE(fs::exists(reused / "3.jpg"));
}

// The record of the folders made does not grow without end: a folder the
// clean-up removes, or one gone by other means, is dropped from it.
TEST_F(FilesCleanUpTaskTest, RemovedFoldersLeaveTheRecord) {
    const auto before = JobFolders::currentGeneration();
    const fs::path emptied = PrintableContent::getPathForJob();
    const fs::path removedByHand = PrintableContent::getPathForJob();
    const fs::path referenced = storeFile("kept.pdf");
    storeJob({referenced.string()});
    for (const auto& folder : {emptied, removedByHand, referenced.parent_path()})
        EXPECT_TRUE(JobFolders::madeAfter(folder, before)) << folder;
    EXPECT_GE(JobFolders::currentGeneration(), before + 3);

    fs::remove(removedByHand);
    runCleanUp();
    EXPECT_FALSE(fs::exists(emptied));
    EXPECT_FALSE(JobFolders::madeAfter(emptied, before));
    EXPECT_FALSE(JobFolders::madeAfter(removedByHand, before));
    EXPECT_TRUE(JobFolders::madeAfter(referenced.parent_path(), before)) << "still there, still known";
}

TEST_F(FilesCleanUpTaskTest, AFolderInsideAJobFolderCountsAsAnEntry) {
    const fs::path folder = PrintableContent::getPathForJob();
    writeFile(folder / "pages" / "1.jpg", 4);
    writeFile(folder / "named" / "1.jpg", 4);
    storeJob({(folder / "named").string()});

    runCleanUp();
    EXPECT_FALSE(fs::exists(folder / "pages"));
    EXPECT_TRUE(fs::exists(folder / "named" / "1.jpg"));
}

TEST_F(FilesCleanUpTaskTest, NeverReachesOutsidePrintThroughLinks) {
    const fs::path outside = root_.path() / "outside";
    writeFile(outside / "precious.txt", 4);

    // A link in Print that looks like a job folder, and a link to a file
    // inside a job folder: the links may go, their targets stay.
    fs::create_directory_symlink(outside, print() / "0F8E5C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5B");
    const fs::path folder = PrintableContent::getPathForJob();
    fs::create_symlink(outside / "precious.txt", folder / "link.txt");
    fs::create_directory_symlink(outside, folder / "linkedFolder");

    runCleanUp();
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "linkedFolder")));
    EXPECT_TRUE(fs::is_symlink(print() / "0F8E5C2A-1B3D-4E6F-8A9B-0C1D2E3F4A5B"));
}

TEST_F(FilesCleanUpTaskTest, APrintFolderThatIsALinkIsLeftAlone) {
    const fs::path outside = root_.path() / "elsewhere";
    writeFile(outside / "job" / "file.pdf", 4);
    fs::create_directories(outside / "empty");
    fs::remove(print());
    fs::create_directory_symlink(outside, print());

    runCleanUp();
    EXPECT_TRUE(fs::exists(outside / "job" / "file.pdf"));
    EXPECT_TRUE(fs::exists(outside / "empty"));
}

TEST_F(FilesCleanUpTaskTest, AMissingPrintFolderRemovesNothing) {
    fs::remove(print());
    writeFile(library() / "secureStorage", 4);
    runCleanUp();
    EXPECT_TRUE(fs::exists(library() / "secureStorage"));
    EXPECT_FALSE(fs::exists(print()));
}

}  // namespace
}  // namespace lumora
