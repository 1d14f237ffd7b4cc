// The inbox's list without a server: which positions each page asks for,
// how pages merge newest first with the load-more row, what a search
// keeps, how parts count as badges, and what each failure text shows.
#include <gtest/gtest.h>

#include "Email/Inbox/EmailListCell.h"
#include "Email/Inbox/EmailPluginInboxViewController.h"
#include "Email/Inbox/InboxMessageList.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {
namespace {

// Exercises the inbox's list logic on messages built in memory, so no connection or mailbox is
// involved. The helper dates a message by whole minutes from the clock's epoch, which makes a
// larger number a newer message. The list tests hand pages to mergePage oldest first and read
// entries back newest first, each entry being either a message or the text of the load-more row.
// Badge kinds and failure texts are checked as plain functions of their input. The row test at the
// end runs on the shell fixture instead, because its cell is loaded from an interface file.
std::shared_ptr<EmailMessage> message(int minute, std::string subject, std::string from = "x@example.org") {
    auto m = std::make_shared<EmailMessage>();
    m->subject = std::move(subject);
    m->from = std::move(from);
    m->date = std::chrono::system_clock::time_point{} + std::chrono::minutes(minute);
    return m;
}

// Positions count from 1 for the oldest message and both ends are included. A page ends at count
// minus loaded and reaches back 25 positions, stopping at 1: with 60 messages and 25 loaded it
// ends at 35 and starts at 11. Once loaded equals or exceeds count there is no page, which also
// covers a count smaller than what is already loaded (10 after 25).
TEST(InboxListTest, PagesAskForTheNewest25NotYetLoaded) {
    struct Case {
        int count;
        int loaded;
        std::optional<std::pair<int, int>> page;
    };
    for (const Case& c : {Case{60, 0, {{36, 60}}}, Case{60, 25, {{11, 35}}}, Case{60, 50, {{1, 10}}},
                          Case{60, 60, std::nullopt}, Case{25, 0, {{1, 25}}}, Case{26, 0, {{2, 26}}},
                          Case{0, 0, std::nullopt}, Case{10, 25, std::nullopt}}) {
        SCOPED_TRACE(std::to_string(c.count) + " after " + std::to_string(c.loaded));
        const auto page = InboxMessageList::nextPage(c.count, c.loaded);
        ASSERT_EQ(page.has_value(), c.page.has_value());
        // The assertion before this has matched presence on both sides, so the expected pair holds
        // a value whenever the page does.
        if (page) {
            EXPECT_EQ(std::make_pair(page->from, page->to), *c.page);
        }
    }
}

TEST(InboxListTest, PagesMergeNewestFirstWithTheLoadMoreRowWhileMoreRemain) {
    InboxMessageList list;
    // The client reports a page oldest first.
    std::vector<std::shared_ptr<EmailMessage>> first;
    for (int n = 36; n <= 60; ++n) first.push_back(message(n, "m" + std::to_string(n)));
    // The first argument is how many messages were loaded before this page, and numbering
    // continues from it: the page's newest gets 0 and its oldest 24. 25 of 60 are loaded, so the
    // row follows them as entry 26.
    list.mergePage(0, first, 60, "more");
    ASSERT_EQ(list.entries().size(), 26u);
    EXPECT_EQ(std::get<std::shared_ptr<EmailMessage>>(list.entries().front())->subject, "m60");
    EXPECT_EQ(first.back()->setPosition, 0);
    EXPECT_EQ(first.front()->setPosition, 24);
    EXPECT_EQ(std::get<std::string>(list.entries().back()), "more");

    // A search's text on the row stays with it across the next page.
    list.changeLoadMoreText("search on server");
    std::vector<std::shared_ptr<EmailMessage>> second;
    for (int n = 11; n <= 35; ++n) second.push_back(message(n, "m" + std::to_string(n)));
    // The plain text is passed again here, yet the row keeps its changed one. Position numbering
    // goes on at 25 with m35, the newest of this page.
    list.mergePage(25, second, 60, "more");
    ASSERT_EQ(list.messageCount(), 50u);
    EXPECT_EQ(second.back()->setPosition, 25);
    EXPECT_EQ(std::get<std::string>(list.entries().back()), "search on server");

    std::vector<std::shared_ptr<EmailMessage>> last;
    for (int n = 1; n <= 10; ++n) last.push_back(message(n, "m" + std::to_string(n)));
    // 50 loaded plus these 10 reach the total of 60, so the row goes and the entries are messages
    // alone.
    list.mergePage(50, last, 60, "more");
    EXPECT_EQ(list.entries().size(), 60u);
    EXPECT_FALSE(list.hasLoadMoreRow());
    EXPECT_EQ(std::get<std::shared_ptr<EmailMessage>>(list.entries().back())->subject, "m1");

    // A refresh starts again; exactly 25 leave no row.
    list.mergePage(0, first, 25, "more");
    // A page merged at 0 replaces the 60 messages held before instead of joining them.
    EXPECT_EQ(list.entries().size(), 25u);
    EXPECT_FALSE(list.hasLoadMoreRow());
}

TEST(InboxListTest, PagesWhoseDatesInterleaveEndInTheOrderOfOneSortOfAll) {
    // Dates need not follow the server's order: a later page can hold newer
    // mail, equal dates and undated messages; ties keep the order they
    // joined in, as one stable sort of everything would.
    const std::vector<std::vector<std::optional<int>>> pages = {
        {5, 9, 9, std::nullopt, 2},
        {9, 1, std::nullopt, 7, 5},
        {10, 0, 9, 3},
    };
    InboxMessageList list;
    std::vector<std::shared_ptr<EmailMessage>> joined;
    int loaded = 0;
    int label = 0;
    for (const auto& dates : pages) {
        std::vector<std::shared_ptr<EmailMessage>> page;
        for (const auto& minute : dates) {
            // Labels run on across the pages, so messages with equal dates can still be told apart
            // in the final comparison.
            page.push_back(message(minute.value_or(0), "m" + std::to_string(label++)));
            // The 0 passed above only fills the argument; clearing the date makes the message
            // undated, distinct from the third page's real minute 0.
            if (!minute) page.back()->date.reset();
        }
        list.mergePage(loaded, page, 100, "more");
        // Reversed because a page arrives oldest first while the list takes it in from the newest
        // end. The first page therefore joins as m4, m3, m2, m1, m0, which puts m2 ahead of m1
        // though both are dated minute 9.
        joined.insert(joined.end(), page.rbegin(), page.rend());
        loaded += static_cast<int>(page.size());
    }
    // Stability matters for the four messages at minute 9: they must stay in joining order, m2,
    // m1, m5, m12, right after m10. An unstable sort could swap them and make the expected order
    // arbitrary.
    std::stable_sort(joined.begin(), joined.end(),
                     [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    std::vector<std::string> expected;
    for (const auto& m : joined) expected.push_back(*m->subject);
    std::vector<std::string> shown;
    for (const auto& entry : list.entries())
        if (const auto* m = std::get_if<std::shared_ptr<EmailMessage>>(&entry))
            shown.push_back(*(*m)->subject);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(std::get<std::string>(list.entries().back()), "more");
}

TEST(InboxListTest, SearchKeepsSubjectOrSenderMatchesInAnyCaseAndTheLoadMoreRow) {
    InboxMessageList list;
    // Four of 30 messages are loaded, so the load-more row is present for the searches below.
    list.mergePage(0,
                   {message(1, "Your INVOICE"), message(2, "hello", "Inv Desk <d@example.org>"),
                    message(3, "nothing", "n@example.org"), message(4, "iNvItation")},
                   30, "more");
    // "hello" is kept through its sender alone, and "nothing" is dropped because neither field
    // holds the text.
    const auto shown = list.filtered(std::string("inv"));
    std::vector<std::string> subjects;
    for (const auto& entry : shown) {
        if (const auto* m = std::get_if<std::shared_ptr<EmailMessage>>(&entry)) {
            subjects.push_back((*m)->subject.value_or(""));
        } else {
            subjects.push_back("+" + std::get<std::string>(entry));
        }
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"iNvItation", "hello", "Your INVOICE", "+more"}));
    // No search text means no filtering: four messages and the row. A text that matches nothing
    // still leaves the row, hence the single entry below.
    EXPECT_EQ(list.filtered(std::nullopt).size(), 5u);
    EXPECT_EQ(list.filtered(std::string("zzz")).size(), 1u);
}

// The groups are tried in order and the name is searched as a whole, not just its ending:
// "report.pdf.jpg" counts as a PDF because that group comes before images. Letter case is ignored,
// and a name that fits no group counts as other.
TEST(InboxListTest, PartsCountAsBadgesByTheFirstGroupTheirNameHolds) {
    struct Case {
        const char* name;
        int kind;
    };
    for (const Case& c :
         {Case{"a.PDF", InboxBadgeCounts::kPdf}, Case{"b.docx", InboxBadgeCounts::kOffice},
          Case{"c.txt", InboxBadgeCounts::kOther}, Case{"photo.jpeg", InboxBadgeCounts::kImage},
          Case{"scan.tiff", InboxBadgeCounts::kImage}, Case{"report.pdf.jpg", InboxBadgeCounts::kPdf},
          Case{"Sheet.XLSX", InboxBadgeCounts::kOffice}, Case{"noextension", InboxBadgeCounts::kOther}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(badgeKindForFileName(c.name), c.kind);
    }
    EmailMessage m;
    for (const char* name : {"a.PDF", "b.docx", "c.txt"}) {
        auto part = std::make_shared<EmailAttachment>();
        part->partID = name;
        part->fileName = name;
        part->originalFileName = name;
        part->multipartMode = "mixed";
        m.addAttachment(part);
    }
    // The body (no file name) is no badge.
    auto body = std::make_shared<EmailAttachment>();
    body->partID = "1";
    body->multipartMode = "alternative";
    m.addAttachment(body);
    const auto badges = badgeCounts(m, "Message Body");
    // The zero is the image slot, since no picture was added. The three named parts give one each
    // elsewhere; a counted body would have raised the sum to four.
    EXPECT_EQ(std::vector<int>(badges.counts, badges.counts + 4), (std::vector<int>{1, 1, 0, 1}));
}

TEST(InboxListTest, FailureTextsShowTheirAlertBannerOrNothing) {
    using Kind = InboxFailureDisplay::Kind;
    struct Case {
        std::string text;
        Kind kind;
        std::string title;
        std::string message;
    };
    // Matching is sensitive to case and punctuation: "Interrupted." raises an alert while the same
    // word without its full stop is a banner, and so is "login failed" in lower case. Two texts
    // holding "LOGIN failed" still differ, as the one about IMAP being off gets hint122 rather
    // than hint120. Only alerts carry keys; the other kinds leave both empty.
    const Case cases[] = {
        {"Interrupted.", Kind::Alert, "hint123", "hint119"},
        {"Interrupted", Kind::Banner, "", ""},
        {"LOGIN failed: [AUTHENTICATIONFAILED] Authentication failed.", Kind::Alert, "Connection Error",
         "hint120"},
        {"a NO LOGIN failed because IMAP is off", Kind::Alert, "Connection Error", "hint122"},
        {"Invalid credentials (Failure)", Kind::Alert, "Connection Error", "hint120"},
        {"-ERR Logon failure: unknown user", Kind::Alert, "Connection Error", "hint120"},
        {"The specified host is unknown.", Kind::Alert, "Connection Error", "hint121"},
        {"The specified host is unknown", Kind::Banner, "", ""},
        {"RemoteHost address is invalid.", Kind::Nothing, "", ""},
        {"Timeout.", Kind::Banner, "", ""},
        {"login failed", Kind::Banner, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto shown = EmailPluginInboxViewController::failureDisplayFor(c.text);
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.titleKey, c.title);
        EXPECT_EQ(shown.messageKey, c.message);
    }
}

// The project's interface files, read as the shell reads them.
using InboxCellTest = ShellTest;

// A row taken again shows nothing of the message before: no badge, no
// sender or date, and the subject back in the file's own font after the
// load-more row's.
TEST_F(InboxCellTest, AReusedRowShowsNothingOfItsEarlierEntry) {
    auto cell = EmailListCell::cellFromNib();
    ASSERT_TRUE(cell);
    // Read before anything alters the cell, as the reference for the checks after reset.
    const double fontSize = cell->emailSubject()->fontSize();
    const auto colour = cell->emailSubject()->textColor();
    cell->emailFrom()->setText("Ann");
    cell->emailDate()->setText("12:00");
    // A badge adds two views, the icon and its number, the latter starting 25 to the right of the
    // icon's left edge (10 and 35). A count of zero adds none and returns false, so the cell still
    // has two.
    EXPECT_TRUE(cell->addBadge("icon_Email_pdf_", 2, EmailListCell::kFirstBadgeLeft));
    EXPECT_FALSE(cell->addBadge("icon_Email_image_", 0, 50));
    ASSERT_EQ(cell->badgeViews().size(), 2u);
    EXPECT_EQ(cell->badgeViews()[0]->frame(), platform::Rect::make(10, 58, 20, 20));
    EXPECT_EQ(cell->badgeViews()[1]->frame(), platform::Rect::make(35, 58, 12, 19));
    // Keeps the icon alive after the cell drops its list, so the check below can show that it also
    // left the view tree.
    const auto badge = cell->badgeViews()[0];
    cell->prepareForReuse();
    EXPECT_TRUE(cell->badgeViews().empty());
    EXPECT_FALSE(badge->superview());
    EXPECT_EQ(cell->emailFrom()->text(), "");
    EXPECT_EQ(cell->emailDate()->text(), "");

    // The load-more row borrows the subject label and changes its font to bold 16, which would
    // carry over to the next message if reset did not restore the size and colour.
    cell->showLoadMoreText("more");
    EXPECT_TRUE(cell->emailSubject()->isBold());
    EXPECT_EQ(cell->emailSubject()->fontSize(), 16);
    cell->reset();
    EXPECT_EQ(cell->emailSubject()->fontSize(), fontSize);
    EXPECT_EQ(cell->emailSubject()->textColor(), colour);
    EXPECT_EQ(cell->emailSubject()->text(), "");
}

}  // namespace
}  // namespace lumora::test
