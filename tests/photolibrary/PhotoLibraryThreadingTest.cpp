/*
 * Checks that concurrent thumbnail requests for the same assets agree on one result. Reader
 * threads wait for a shared flag, ask for both assets in differing order and store the pointers in
 * slots of their own; the test then joins them and compares with a later call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/photolibrary/PhotoLibraryFixture.h"

namespace {

class PhotoLibraryThreadingTest : public lumora::test::PhotoLibraryFixture {};

// The grid asks for thumbnails from its loading threads while the screen
// reads the same asset: every caller gets the one picture kept.
TEST_F(PhotoLibraryThreadingTest, ThreadsAskingForOneThumbnailAtOnceGetTheOnePictureKept) {
    writeFile(photos() / "Trip" / "wide.png", pngBytes(320, 200));
    writeFile(photos() / "Trip" / "broken.jpg", damagedJpegBytes());
    const auto group = groupNamed("Trip");
    ASSERT_TRUE(group);
    const auto assets = assetsOf(*group);
    ASSERT_EQ(assets.size(), 2u);

    constexpr int kReaders = 6;
    std::atomic<bool> go{false};
    // Sized before the threads start, so no thread makes it reallocate. With two assets, reader 3
    // writes slots 6 and 7 only, and needs no lock.
    std::vector<std::shared_ptr<const platform::Image>> seen(kReaders * assets.size());
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        // r is captured by value because the loop changes it while the threads run.
        readers.emplace_back([&, r] {
            while (!go.load()) std::this_thread::yield();
            for (std::size_t a = 0; a < assets.size(); ++a) {
                // Even readers start with the first asset and odd ones with the second.
                seen[r * assets.size() + a] = assets[(a + r) % assets.size()]->thumbnail();
            }
        });
    }
    go = true;
    for (auto& reader : readers) reader.join();

    for (int r = 0; r < kReaders; ++r) {
        for (std::size_t a = 0; a < assets.size(); ++a) {
            const auto& asset = assets[(a + r) % assets.size()];
            // Compares pointers, so an equal picture in another object would fail. For the damaged
            // photo both sides are null.
            EXPECT_EQ(seen[r * assets.size() + a], asset->thumbnail()) << asset->filePath();
        }
    }
    const bool wideFirst = assets[0]->filePath().filename() == "wide.png";
    EXPECT_TRUE(assets[wideFirst ? 0 : 1]->thumbnail());
    EXPECT_FALSE(assets[wideFirst ? 1 : 0]->thumbnail());
}

}  // namespace
