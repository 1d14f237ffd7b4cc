#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Tasks/Executor/TaskExecutor.h"
#include "Services/Tasks/Jobs/FilesCleanUpTask.h"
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

    static void runCleanUp() {
        auto executor = Task::taskExecutorForThisTask<FilesCleanUpTask>();
        executor->start();
        EXPECT_TRUE(executor->isFinished());
    }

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
