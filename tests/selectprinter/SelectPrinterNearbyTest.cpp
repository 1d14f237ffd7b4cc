// The nearby search of the printer selection end to end: the facade's
// worker threads search the simulated service, the screen hears the answer
// on the main thread and groups the main context's copies by support.
#include <gtest/gtest.h>

#include "Platform/UI/ImageView.h"
#include "tests/selectprinter/SelectPrinterFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

TEST_F(SelectPrinterScreenTest, GroupsNearbyPrintersBySupportWithHeadsOnlyForFilledGroups) {
    activateAndSync();
    open("phone480", {item("photo.jpg"), item("form.pdf")});
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_TRUE(searchesSettled());
    EXPECT_EQ(names(screen_->resultListArray()), std::vector<std::string>{"Front desk printer"});
    EXPECT_EQ(names(screen_->resultListArrayPartial()), std::vector<std::string>{"Copy Corner counter"});
    EXPECT_EQ(names(screen_->resultListArrayExcluded()), std::vector<std::string>{"Plain Text desk"});
    auto& table = *screen_->resultTableView();
    EXPECT_EQ(screen_->numberOfSectionsInTableView(table), 3u);
    EXPECT_EQ(screen_->tableViewHeightForHeaderInSection(table, 0), 0.0);
    EXPECT_EQ(screen_->tableViewHeightForHeaderInSection(table, 1), SelectPrinterViewController::kHeadHeight);
    EXPECT_EQ(screen_->tableViewHeightForHeaderInSection(table, 2), SelectPrinterViewController::kHeadHeight);
    EXPECT_EQ(screen_->tableViewTitleForHeaderInSection(table, 1),
              platform::localizedString("notification44"));
    // Each head shows its group's picture over the band, every time the
    // list asks.
    for (int ask = 0; ask < 2; ++ask) {
        for (const auto& [section, picture] :
             {std::pair{1u, "status_alert_"}, std::pair{2u, "status_error_"}}) {
            SCOPED_TRACE(picture);
            auto head = screen_->tableViewViewForHeaderInSection(table, section);
            ASSERT_TRUE(head);
            std::vector<std::string> pictures;
            for (const auto& view : head->subviews())
                if (auto image = std::dynamic_pointer_cast<platform::ImageView>(view))
                    pictures.push_back(image->image().name());
            EXPECT_EQ(pictures, (std::vector<std::string>{"LIST_label_", picture}));
        }
    }
    EXPECT_FALSE(screen_->emptyNearView()->isHidden() && screen_->resultTableView()->isHidden());
    EXPECT_TRUE(screen_->emptyNearView()->isHidden());
    // The kept services are the main context's, not the worker's.
    for (const auto& service : screen_->resultListArray())
        EXPECT_EQ(service->managedObjectContext(), mainContext().get());

    // With only the photo pending, the PDF counter takes nothing of it.
    screen_.reset();
    shell->applicationWillTerminate(app());
    app().reset();
    open("phone480", {item("photo2.jpg")});
    ASSERT_EQ(ScreenInput::tap("Nearby"), InputResult::Done);
    ASSERT_TRUE(searchesSettled());
    EXPECT_TRUE(screen_->resultListArrayPartial().empty());
    EXPECT_EQ(screen_->resultListArrayExcluded().size(), 2u);
    EXPECT_EQ(screen_->tableViewHeightForHeaderInSection(*screen_->resultTableView(), 1), 0.0);
}

}  // namespace
}  // namespace lumora::test
