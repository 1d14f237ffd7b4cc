// The preview opened from the shared-files list: a PDF drawn page by page
// (the browser shows none), a copy of its own at every opening, its Next,
// and on tablets the detail pane whose Next prints the list's choice.
#include <gtest/gtest.h>

#include <set>

#include "Platform/Foundation/LocalizationTable.h"
#include "tests/filesource/SharedFilesFixture.h"

namespace {

using namespace platform;
using lumora::test::SharedFilesTest;

// Follows one PDF from the list through the preview to the print entry, then opens it a second
// time to compare the two copies.
TEST_F(SharedFilesTest, APdfShowsItsPagesDrawnAndNextPrintsTheCopy) {
    const auto source = sharePdf("Report.pdf", 3);
    openSource("phone568");
    ASSERT_EQ(ScreenInput::tap("Preview Report.pdf"), InputResult::Done);
    step(1);
    auto shown = preview();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title(), "Preview");
    // The copy's folder differs from Documents while its bytes and shown name match the source, so
    // printing does not depend on the shared file staying in place.
    EXPECT_NE(shown->urlForPrinting().parent_path(), documents()) << "a copy in a job folder";
    EXPECT_EQ(contentsOf(shown->urlForPrinting()), contentsOf(source));
    EXPECT_EQ(shown->fileNameForPrinting(), "Report.pdf");
    auto pages = shown->pdfPagesView();
    ASSERT_TRUE(pages);
    EXPECT_TRUE(shown->webView()->isHidden()) << "the browser is not asked";
    EXPECT_TRUE(shown->emptyView()->isHidden());
    EXPECT_FALSE(pages->isHidden());
    ASSERT_EQ(pages->subviews().size(), 3U);
    const double width = pages->bounds().width();
    // At 320 points wide, a 200-point page is scaled by 320 / 200 = 1.6, so its 300 points of
    // height become 480. Three such pages need at least 1440 points, which is why the content must
    // be taller than the view.
    EXPECT_EQ(width, 320);
    for (const auto& page : pages->subviews()) {
        auto picture = std::dynamic_pointer_cast<ImageView>(page);
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->image().isEmpty());
        EXPECT_EQ(picture->frame().width(), width);
        EXPECT_EQ(picture->frame().height(), 480) << "300 points at the width's scale";
    }
    EXPECT_GT(pages->contentSize().height, pages->bounds().height()) << "the pages scroll";
    EXPECT_EQ(pages->frame().minY(), shown->topLayoutGuideLength());

    auto next = shown->navigationItem().rightBarButtonItem;
    ASSERT_TRUE(next && next->isEnabled());
    ASSERT_TRUE(next->tap());
    step(1);
    ASSERT_EQ(handOffs.size(), 1U);
    EXPECT_EQ(handOffs[0].source, "ITUNESSHARED");
    ASSERT_EQ(handOffs[0].items.size(), 1U);
    // Next hands on the copy the preview already made instead of making another. That is also why
    // two openings and one Next leave two job folders at the end.
    EXPECT_EQ(handOffs[0].items[0]->url(), shown->urlForPrinting());
    EXPECT_EQ(handOffs[0].items[0]->type(), lumora::PrintableContentType::PDF);

    // Opened again, the same file gets a new copy.
    shell->navControl()->popToViewController(list(), false);
    step(1);
    ASSERT_EQ(ScreenInput::tap("Preview Report.pdf"), InputResult::Done);
    step(1);
    ASSERT_TRUE(preview());
    // `shown` still holds the first preview although it was popped, so its folder can be compared
    // with the new one.
    EXPECT_NE(preview()->urlForPrinting().parent_path(), shown->urlForPrinting().parent_path());
    EXPECT_EQ(jobFolders().size(), 2U);
}

TEST_F(SharedFilesTest, APdfThatCannotBeReadGivesTheEmptyStateAndNextStillPrints) {
    // The name and the first bytes look like a PDF, so the file is listed and can be previewed;
    // only drawing its pages fails.
    share("broken.pdf", "%PDF-1.4 not really");
    openSource("phone480");
    ASSERT_EQ(ScreenInput::tap("Preview broken.pdf"), InputResult::Done);
    step(1);
    auto shown = preview();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->emptyView()->isHidden());
    EXPECT_TRUE(shown->webView()->isHidden());
    EXPECT_EQ(shown->emptyTitle()->text(), platform::localizedString("hint113"));
    EXPECT_EQ(shown->emptyDescription()->text(), platform::localizedString("hint112"));
    EXPECT_GT(shown->emptyDescription()->frame().height(), 0) << "fitted to its text";
    auto next = shown->navigationItem().rightBarButtonItem;
    ASSERT_TRUE(next && next->isEnabled()) << "the screen's own Next is on from the start";
    ASSERT_TRUE(next->tap());
    step(1);
    ASSERT_EQ(handOffs.size(), 1U);
    // The unreadable file is still handed on under its own name: failing to draw a file does not
    // stop it from being printed.
    EXPECT_EQ(handOffs[0].items[0]->fileName(), "broken.pdf");
}

// Next is fetched before Back is tapped and kept, so it can still be tapped once the preview has
// begun to leave.
TEST_F(SharedFilesTest, NextAfterBackDoesNothing) {
    sharePdf("a.pdf", 1);
    openSource("phone568");
    ASSERT_EQ(ScreenInput::tap("Preview a.pdf"), InputResult::Done);
    step(1);
    auto shown = preview();
    ASSERT_TRUE(shown);
    auto next = shown->navigationItem().rightBarButtonItem;
    // No step follows this tap on purpose. Time must not advance here, or the slide could end and
    // the leaving state under test would be over.
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
    EXPECT_TRUE(shown->isLeaving());
    // A tap that lands while the preview slides away.
    next->tap();
    // Lets the slide finish and gives a hand-off time to appear, so the empty list below means
    // that none was made.
    step(1);
    EXPECT_TRUE(handOffs.empty());
    EXPECT_EQ(shell->navControl()->topViewController(), list());
}

TEST_F(SharedFilesTest, OnTabletsThePreviewGoesIntoTheDetailPaneWithTheListsNext) {
    sharePdf("a.pdf", 2);
    share("b.txt", "text");
    openSource("tablet");
    // On tablets the detail pane holds a preview before any file is opened. Opening a file puts a
    // new preview object there, which the comparison with `first` shows.
    auto first = preview();
    ASSERT_TRUE(first);
    ASSERT_EQ(ScreenInput::tap("Preview a.pdf"), InputResult::Done);
    step(1);
    auto shown = preview();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, first);
    EXPECT_EQ(shown->fileNameForPrinting(), "a.pdf");
    ASSERT_TRUE(shown->pdfPagesView());
    EXPECT_EQ(shown->pdfPagesView()->subviews().size(), 2U);
    auto next = shown->navigationItem().rightBarButtonItem;
    ASSERT_TRUE(next);
    // Previewing a file does not choose it, so Next stays off although a.pdf is on show.
    EXPECT_FALSE(next->isEnabled()) << "the list enables it once a file is chosen";

    choose("b.txt");
    // The button is read from the screen again rather than through `next`, so the check covers the
    // item that is shown now.
    EXPECT_TRUE(shown->navigationItem().rightBarButtonItem->isEnabled());
    ASSERT_TRUE(shown->navigationItem().rightBarButtonItem->tap());
    step(1);
    ASSERT_EQ(handOffs.size(), 1U);
    ASSERT_EQ(handOffs[0].items.size(), 1U);
    // The pane still previews a.pdf, so the two names differ and the test can tell which of the
    // two files was handed on.
    EXPECT_EQ(handOffs[0].items[0]->fileName(), "b.txt") << "the list's choice, not the previewed file";
}

}  // namespace
