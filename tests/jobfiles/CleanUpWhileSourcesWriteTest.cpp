// The clean-up of job files queued on the facade while a content source goes
// on converting: the clean-up waits in its queue, the conversion writes, and
// what was written after the queueing survives the clean-up's run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Runtime/OperationQueue.h"
#include "Services/Facade/KVLumoraService.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/content/ContentTestSupport.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;

class CleanUpWhileSourcesWrite : public ContentFixture {
protected:
    void SetUp() override {
        clock_ = std::make_unique<ScopedManualClock>(true);
        ContentFixture::SetUp();
        fs::create_directories(print());
    }
    void TearDown() override {
        cleanUpQueue().setSuspended(false);
        cleanUpQueue().waitUntilAllOperationsAreFinished();
        ContentFixture::TearDown();
        clock_.reset();
    }

    static platform::OperationQueue& cleanUpQueue() {
        return KVLumoraService::sharedKVLumoraService().informationSyncQueue();
    }

    // The clean-up as a source queues it when it opens, held in its queue
    // until release().
    static void queueHeldCleanUp() {
        cleanUpQueue().setSuspended(true);
        KVLumoraService::sharedKVLumoraService().cleanupTempFiles();
        ASSERT_TRUE(KVLumoraService::sharedKVLumoraService().isCleanUpRunning());
    }
    static void release() {
        cleanUpQueue().setSuspended(false);
        cleanUpQueue().waitUntilAllOperationsAreFinished();
    }

    // Photos converted on a queue of their own, each into a new job folder,
    // as the photo source does for a selection that is not a job yet.
    static std::vector<fs::path> convertPhotos(int count) {
        platform::OperationQueue conversion("photo conversion", 1);
        std::vector<std::optional<fs::path>> written(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            conversion.addOperation([&written, i] {
                written[static_cast<std::size_t>(i)] = LMFileManager::writeDataToFilename(
                    platform::dataFromString("photo " + std::to_string(i)), std::to_string(i) + ".jpg");
            });
        }
        conversion.waitUntilAllOperationsAreFinished();
        std::vector<fs::path> paths;
        for (const auto& path : written) {
            EXPECT_TRUE(path) << "a conversion failed";
            if (path) paths.push_back(*path);
        }
        return paths;
    }

    std::unique_ptr<ScopedManualClock> clock_;
};

TEST_F(CleanUpWhileSourcesWrite, PhotosConvertedWhileTheCleanUpWaitsSurviveIt) {
    const auto earlier = LMFileManager::writeDataToFilename(platform::dataFromString("old"), "old.jpg");
    ASSERT_TRUE(earlier);

    queueHeldCleanUp();
    const auto photos = convertPhotos(2);
    ASSERT_EQ(photos.size(), 2u);
    release();

    for (std::size_t i = 0; i < photos.size(); ++i) {
        EXPECT_EQ(test::readFile(photos[i]), "photo " + std::to_string(i)) << photos[i];
    }
    EXPECT_FALSE(fs::exists(*earlier)) << "made before the queueing and referred to by no job";
}

// The rule only spares what is new: a clean-up queued later takes the photos
// no job came to refer to, and folders left empty go at its next run.
TEST_F(CleanUpWhileSourcesWrite, WhatWasThereWhenTheCleanUpWasQueuedIsStillCleaned) {
    const fs::path earlierEmpty = PrintableContent::getPathForJob();
    const auto earlier = LMFileManager::writeDataToFilename(platform::dataFromString("old"), "old.jpg");
    ASSERT_TRUE(earlier);

    queueHeldCleanUp();
    const auto photos = convertPhotos(1);
    ASSERT_EQ(photos.size(), 1u);
    release();
    EXPECT_FALSE(fs::exists(earlierEmpty));
    EXPECT_FALSE(fs::exists(*earlier));
    EXPECT_TRUE(fs::exists(photos[0]));

    queueHeldCleanUp();
    release();
    EXPECT_FALSE(fs::exists(photos[0]));
    EXPECT_FALSE(fs::exists(earlier->parent_path()));
    queueHeldCleanUp();
    release();
    EXPECT_FALSE(fs::exists(photos[0].parent_path()));
}

}  // namespace
}  // namespace lumora::test
