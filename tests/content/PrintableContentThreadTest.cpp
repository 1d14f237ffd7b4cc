/*
 * Makes job folders and items from eight threads at once and checks afterwards that no two items
 * share a folder. Each thread fills its own list, and the lists are read only after all threads
 * have ended.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sources/Model/PrintableContent.h"
#include "tests/content/ContentTestSupport.h"

namespace lumora {
namespace {

class JobFolderThreads : public test::ContentFixture {};

// The renderer's thread, the photo conversion queue and the main thread make
// job folders and items at the same time; none may share a folder.
TEST_F(JobFolderThreads, ConcurrentCallersNeverShareAFolder) {
    std::filesystem::create_directories(print());
    constexpr int kThreads = 8;
    constexpr int kPerThread = 25;
    // Sized before the threads start, so the outer vector never reallocates and each thread
    // touches only made[t]; no lock is needed.
    std::vector<std::vector<std::shared_ptr<PrintableContent>>> made(kThreads);
    {
        // A jthread joins when destroyed, so the end of this block waits for all of them.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&made, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    const auto folder = PrintableContent::getPathForJob();
                    made[t].push_back(PrintableContent::contentWithDataFileNameUrlShouldRender(
                        std::nullopt, "\xEF\xAC\x81le.pdf", folder / "file.pdf", false));
                }
            });
        }
    }
    std::set<std::filesystem::path> folders;
    for (const auto& list : made) {
        for (const auto& content : list) {
            EXPECT_EQ(content->fileName(), "file.pdf");
            EXPECT_EQ(content->type(), PrintableContentType::PDF);
            EXPECT_TRUE(std::filesystem::is_directory(content->url().parent_path()));
            folders.insert(content->url().parent_path());
        }
    }
    // The set drops duplicates, so one shared folder would give fewer than 8 * 25 = 200.
    EXPECT_EQ(folders.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
}  // namespace lumora
