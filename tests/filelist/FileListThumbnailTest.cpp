// Thumbnails of the file list are read and decoded on a queue and land on
// the main thread: a row reused for another item before its thumbnail lands
// keeps the other item's picture, and a list gone meanwhile is not touched.
#include <gtest/gtest.h>

#include <array>

#include "tests/filelist/FileListFixture.h"

namespace lumora::test {
namespace {

using FileListThumbnailTest = FileListTest;

// The colour of item i: distinct for every row.
std::array<std::uint8_t, 3> rowColour(std::size_t i) {
    return {static_cast<std::uint8_t>(40 + i * 7), static_cast<std::uint8_t>(250 - i * 5), 90};
}

std::array<std::uint8_t, 3> shownColour(const FileCell& cell) {
    const auto& picture = cell.thumbnail()->image().image();
    if (!picture || picture->rgba().size() < 3) return {0, 0, 0};
    return {picture->rgba()[0], picture->rgba()[1], picture->rgba()[2]};
}

TEST_F(FileListThumbnailTest, ALateThumbnailLandsOnlyOnTheRowStillShowingItsItem) {
    // The first rows' pictures come from files (read on the queue), the rest
    // are the photo source's own pictures (shown at once).
    constexpr std::size_t kFromFiles = 8;
    constexpr std::size_t kItems = 30;
    std::vector<std::shared_ptr<PrintableContent>> items;
    for (std::size_t i = 0; i < kItems; ++i) {
        auto photo = item("photo" + std::to_string(i) + ".jpg");
        const auto c = rowColour(i);
        if (i < kFromFiles) {
            photo->setThumbnailPath(
                pictureFile("t" + std::to_string(i) + ".png", 2, 2, c[0], c[1], c[2]).string());
        } else {
            std::vector<std::uint8_t> rgba;
            for (int p = 0; p < 4; ++p) rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
            photo->setThumbnailImage(std::make_shared<const platform::Image>(2, 2, 1.0, std::move(rgba)));
        }
        items.push_back(photo);
    }
    openList(printerWith({}), items);
    ASSERT_TRUE(until([&] { return list_->thumbnailsPending() == 0; }));
    const auto visible = table()->indexPathsForVisibleRows();
    ASSERT_GE(visible.size(), 4u);
    ASSERT_LT(visible.back().row, kFromFiles) << "the first screenful reads its pictures";
    for (const auto& ip : visible) EXPECT_EQ(shownColour(*row(0, ip.row)), rowColour(ip.row)) << ip.row;

    // The rows ask again, and before any answer can land (the main loop
    // does not turn) the list moves on: every row now shows a later item.
    table()->reloadData();
    table()->layoutVisibleRowsIfNeeded();
    ASSERT_GT(list_->thumbnailsPending(), 0);
    table()->scrollToRowAtIndexPath({0, kItems - 1}, platform::TableViewScrollPosition::Bottom);
    table()->layoutVisibleRowsIfNeeded();
    ASSERT_TRUE(until([&] { return list_->thumbnailsPending() == 0; }));
    step(0.1);
    for (const auto& ip : table()->indexPathsForVisibleRows()) {
        ASSERT_GE(ip.row, kFromFiles);
        EXPECT_EQ(shownColour(*row(0, ip.row)), rowColour(ip.row)) << ip.row;
    }

    // Back at the top the rows read their own pictures again.
    table()->scrollToRowAtIndexPath({0, 0}, platform::TableViewScrollPosition::Top);
    table()->layoutVisibleRowsIfNeeded();
    ASSERT_TRUE(until([&] { return list_->thumbnailsPending() == 0; }));
    for (const auto& ip : table()->indexPathsForVisibleRows())
        EXPECT_EQ(shownColour(*row(0, ip.row)), rowColour(ip.row)) << ip.row;

    // Asked, then the list is gone before the answers: nothing is touched.
    table()->reloadData();
    table()->layoutVisibleRowsIfNeeded();
    std::weak_ptr<ViewFilesListViewController> gone = list_;
    list_->navigationController()->popViewControllerAnimated(false);
    list_.reset();
    step(1);
    EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace lumora::test
