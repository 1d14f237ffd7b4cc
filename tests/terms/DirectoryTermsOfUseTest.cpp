// A directory's terms of use: one disclaimer at a time in the order they were
// stored, each acceptance stored at once through the main data context, one
// answer to the delegate, links that open only web addresses, and a layout
// that fits a phone's screen and a tablet's form sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TextMeasure.h"
#include "tests/terms/TermsFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

// Walks through three terms and checks the screen, the store and the delegate after every tap, so
// a step that runs too early or too late shows up at the tap where it happens.
TEST_F(TermsTest, EachAcceptStoresItsAgreementAndTheLastOneAnswers) {
    auto directory = directoryWithTerms(numberedTerms(3));
    auto delegate = std::make_shared<RecordingTermsDelegate>();
    auto terms = presentTerms(directory->Disclaimers(), delegate);
    EXPECT_EQ(app().topViewController(), terms);
    EXPECT_EQ(terms->acceptButton()->currentTitle(), platform::localizedString("Accept"));
    EXPECT_EQ(terms->denyButton()->currentTitle(), platform::localizedString("Deny"));

    // Both arrays are read by the index of the tap. After the first accept (i = 0) the screen
    // still has 2 and 3 while the store holds 1. After the third nothing is left and all three are
    // stored.
    const std::vector<std::string> shownAfter[] = {{"2", "3"}, {"3"}, {}};
    const std::vector<std::string> agreedAfter[] = {{"1"}, {"1", "2"}, {"1", "2", "3"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("accept " + std::to_string(i + 1));
        EXPECT_EQ(terms->titleLabel()->text(), std::to_string(i + 1));
        EXPECT_EQ(terms->textView()->text(), "Text of term " + std::to_string(i + 1));
        ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
        EXPECT_EQ(titlesLeft(*terms), shownAfter[i]);
        // Stored the moment it is accepted, not when the last one is.
        EXPECT_EQ(storedAgreements(directory), agreedAfter[i]);
        // The delegate hears nothing for the first two accepts and "accepts" once at the third.
        // The comparison is with the whole log, so a doubled answer would fail too.
        EXPECT_EQ(delegate->log, (i < 2 ? CallLog{} : CallLog{"accepts"}));
    }
    // Each acceptance was saved, so the shared main context has nothing pending that some later
    // save would carry along.
    EXPECT_FALSE(mainContext()->hasChanges());

    // A second tap while the details screen takes the terms away answers
    // nothing more: the job must not go twice.
    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    // Deny is tried after the final accept as well, because the opposite answer must not follow
    // the first one.
    ASSERT_EQ(ScreenInput::tap("Deny"), InputResult::Done);
    EXPECT_EQ(delegate->log, CallLog{"accepts"});
}

TEST_F(TermsTest, TheAgreementGoesThroughTheMainContext) {
    // The disclaimers may come from another context (a task's): the screen
    // stores the agreement on the main context's object, and leaves the
    // other context untouched.
    auto directory = directoryWithTerms(numberedTerms(2));
    auto other = DataModelService::sharedDataModelService().newPrivateContext();
    // The same stored directory, but as an object of the other context, so the screen has to find
    // the main context's disclaimers by itself.
    auto elsewhere = other->objectWithId<LMDirectory>(directory->objectId());
    ASSERT_TRUE(elsewhere);
    auto terms = presentTerms(elsewhere->Disclaimers(), std::make_shared<RecordingTermsDelegate>());

    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    EXPECT_EQ(storedAgreements(directory), std::vector<std::string>{"1"});
    // Had the screen marked the object it was given, the other context would now report a change.
    EXPECT_FALSE(other->hasChanges());
    const auto mainDisclaimers = directory->Disclaimers();
    // Searched by title, so the check does not rest on the order in which the directory returns
    // its disclaimers.
    const auto first = std::find_if(mainDisclaimers.begin(), mainDisclaimers.end(),
                                    [](const auto& d) { return d->Title() == "1"; });
    ASSERT_NE(first, mainDisclaimers.end());
    EXPECT_EQ((*first)->UserAgrees(), true);
}

TEST_F(TermsTest, DenyKeepsEarlierAgreementsAndAnswersOnce) {
    auto directory = directoryWithTerms(numberedTerms(3));
    auto delegate = std::make_shared<RecordingTermsDelegate>();
    auto terms = presentTerms(directory->Disclaimers(), delegate);

    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    ASSERT_EQ(ScreenInput::tap("Deny"), InputResult::Done);
    // Denying ends the whole list at once: terms 2 and 3 are not asked about, and term 1 stays
    // agreed.
    EXPECT_EQ(delegate->log, CallLog{"denies"});
    EXPECT_EQ(storedAgreements(directory), std::vector<std::string>{"1"});

    // Taps after the answer change nothing and tell nothing.
    ASSERT_EQ(ScreenInput::tap("Deny"), InputResult::Done);
    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    EXPECT_EQ(delegate->log, CallLog{"denies"});
    // The disclaimer that was denied stays at the front, so a late Accept does not store an
    // agreement after the user has refused.
    EXPECT_EQ(titlesLeft(*terms), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(storedAgreements(directory), std::vector<std::string>{"1"});
}

TEST_F(TermsTest, TheLinkButtonShowsOnlyWithBothAnAddressAndATitle) {
    struct LinkStep {
        Term term;
        bool linkShown;
    };
    // One screen goes through all six terms, so the button has to hide and also come back. The
    // last term follows four without a link and shows that hiding is not final. An address that is
    // present but empty counts as none.
    const std::vector<LinkStep> steps = {
        {{"with link", "a", "https://example.com/a", "Read the terms"}, true},
        {{"no link", "b", {}, {}}, false},
        {{"address only", "c", "https://example.com/c", {}}, false},
        {{"title only", "d", {}, "Read more"}, false},
        {{"empty address", "e", "", "Read more"}, false},
        {{"link again", "f", "https://example.com/f", "Read more"}, true},
    };
    std::vector<Term> list;
    for (const auto& step : steps) list.push_back(step.term);
    auto directory = directoryWithTerms(list);
    auto terms = presentTerms(directory->Disclaimers(), std::make_shared<RecordingTermsDelegate>());

    for (const auto& step : steps) {
        SCOPED_TRACE(*step.term.title);
        // Frames are only right after a layout pass. Each accept changes the link's visibility,
        // and with it the height of the text.
        terms->layoutViewIfNeeded();
        ASSERT_EQ(terms->titleLabel()->text(), *step.term.title);
        const auto link = terms->linkButton();
        EXPECT_EQ(!link->isHidden(), step.linkShown);
        const auto text = terms->textView()->frame();
        const auto accept = terms->acceptButton()->frame();
        if (step.linkShown) {
            EXPECT_EQ(link->currentTitle(), *step.term.linkText);
            // With a link, the order from top to bottom is text, link, accept button, and none of
            // them overlap.
            EXPECT_LE(text.maxY(), link->frame().minY()) << "the text ends above the link";
            EXPECT_LE(link->frame().maxY(), accept.minY());
        } else {
            // A hidden button cannot be reached by a tap either, so its title is not found on the
            // screen.
            EXPECT_EQ(ScreenInput::tap("Read more"), InputResult::NotFound);
            // Without a link the text must end less than 30 points above the accept button, which
            // leaves too little for an empty row where the link would be.
            EXPECT_GT(text.maxY(), accept.minY() - 30) << "the text takes the link's room";
        }
        // The tap moves on to the next term, so each pass checks the term its step describes.
        ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    }
}

TEST_F(TermsTest, TheLinkOpensOnlyWebAddresses) {
    struct SchemeCase {
        const char* url;
        bool opens;
    };
    // Only http and https with a host may open, whatever the case of the scheme. Another scheme, a
    // missing scheme, an empty host or a space inside the host is refused.
    const SchemeCase cases[] = {
        {"https://example.com/terms?lang=en", true},
        {"http://example.com/terms", true},
        {"HTTPS://Example.com/Terms", true},
        {"javascript:alert(document.cookie)", false},
        {"file:///etc/passwd", false},
        {"tel:+15551234567", false},
        {"mailto:legal@example.com", false},
        {"ftp://example.com/terms.txt", false},
        {"example.com/terms", false},
        {"https://", false},
        {"https://exa mple.com/", false},
    };
    // The app would allow telephone links and the handler says yes to everything, so a refused
    // address can only have been stopped by the terms screen.
    app().setAllowsTelephoneUrls(true);
    app().setOpenUrlHandler([](const std::string&) { return true; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case starts with an active app, whatever opening the link before it did to that
        // state.
        app().setApplicationState(platform::ApplicationState::Active);
        // The list of opened addresses grows over the loop, so only the entries added after this
        // point belong to the case.
        const auto before = app().openedUrls().size();
        auto directory = directoryWithTerms({{"Terms", "text", c.url, "Read more"}});
        auto terms = presentTerms(directory->Disclaimers(), std::make_shared<RecordingTermsDelegate>());
        // The tap itself succeeds for every address, since the button shows whenever address and
        // title are there. What differs is whether the app is asked to open anything.
        ASSERT_EQ(ScreenInput::tap("Read more"), InputResult::Done);
        const std::vector<std::string> asked(app().openedUrls().begin() + static_cast<long>(before),
                                             app().openedUrls().end());
        EXPECT_EQ(asked, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        // Closed without animation, so the next case's link button is the only one a tap can find.
        terms->dismissViewController(false);
    }
}

TEST_F(TermsTest, DisclaimersShowInTheOrderTheyWereStored) {
    auto directory = directoryWithTerms(numberedTerms(4));
    auto handedOver = directory->Disclaimers();
    // Reversing gives 4, 3, 2, 1 and the swap makes it 4, 2, 3, 1. That is neither the stored
    // order nor its mirror image, so the screen has to sort and cannot get by with turning the
    // list round.
    std::reverse(handedOver.begin(), handedOver.end());
    std::swap(handedOver[1], handedOver[2]);
    auto terms = presentTerms(handedOver, std::make_shared<RecordingTermsDelegate>());
    EXPECT_EQ(titlesLeft(*terms), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(terms->titleLabel()->text(), "1");
}

// With nothing to agree to, the screen still waits for the user: it shows the general heading and
// no link, and does not answer by itself. One accept is then enough.
TEST_F(TermsTest, AnEmptyListAnswersTheFirstAccept) {
    auto delegate = std::make_shared<RecordingTermsDelegate>();
    auto terms = presentTerms({}, delegate);
    EXPECT_EQ(terms->titleLabel()->text(), platform::localizedString("Terms of use"));
    EXPECT_TRUE(terms->linkButton()->isHidden());
    EXPECT_EQ(delegate->log, CallLog{});
    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    EXPECT_EQ(delegate->log, CallLog{"accepts"});
}

TEST_F(TermsTest, ADisclaimerWithoutATitleKeepsTheHeading) {
    // The second term has a text but no title. After the first accept the text changes while the
    // heading stays "Privacy", so the heading is not cleared and does not fall back to the general
    // one.
    auto directory = directoryWithTerms({{"Privacy", "first", {}, {}}, {{}, "second", {}, {}}});
    auto terms = presentTerms(directory->Disclaimers(), std::make_shared<RecordingTermsDelegate>());
    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    EXPECT_EQ(terms->textView()->text(), "second");
    EXPECT_EQ(terms->titleLabel()->text(), "Privacy");
}

TEST_F(TermsTest, WithoutADelegateAnswersGoNowhereAndAgreementsStay) {
    // One delegate is gone before the answer, the other hears neither.
    struct DelegateCase {
        // The name shows up in the trace of a failure, and the flag decides whether the delegate
        // outlives the presentation.
        const char* what;
        bool keepDelegate;
    };
    for (const DelegateCase c : {DelegateCase{"gone", false}, DelegateCase{"silent", true}}) {
        SCOPED_TRACE(c.what);
        auto directory = directoryWithTerms(numberedTerms(2));
        // The base class is used directly, so its own default answers are what the silent case
        // runs through.
        auto delegate = std::make_shared<DirectoryTermsOfUseDelegate>();
        auto terms = presentTerms(directory->Disclaimers(), delegate);
        // Dropped after the screen was presented and before the first tap, so the answer finds no
        // delegate.
        if (!c.keepDelegate) delegate.reset();
        ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
        ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
        EXPECT_EQ(storedAgreements(directory), (std::vector<std::string>{"1", "2"}));
        // The screen does not close itself after the last accept. That is left to whoever hears
        // the answer, so here it stays on top until the test dismisses it.
        EXPECT_EQ(app().topViewController(), terms) << "nothing took the terms away";
        terms->dismissViewController(false);
    }
}

TEST_F(TermsTest, TheScreenFitsEachDevice) {
    // The top value is the space the screen must leave free above its content: 20 points on the
    // phones and none in the tablet's form sheet, which is smaller than the full display.
    struct DeviceCase {
        const char* profile;
        platform::Size size;
        double top;
    };
    const DeviceCase cases[] = {
        {"phone480", {320, 480}, 20},
        {"phone568", {320, 568}, 20},
        {"tablet", {540, 620}, 0},
    };
    const std::string longTitle =
        "Terms and conditions of the print location for every job sent from this device";
    std::string longText;
    // One sentence is 54 characters, so sixty of them make 3240, far more than any of the three
    // sizes can show at once. The text has to give way and must not push the buttons off the
    // screen.
    for (int i = 0; i < 60; ++i) longText += "The location keeps your files until they are printed. ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        // The profile is set before the terms are presented, because the size of the view depends
        // on it.
        app().setDeviceProfile(*platform::DeviceState::profileNamed(c.profile));
        auto directory = directoryWithTerms({{longTitle, longText, "https://example.com", "Read more"}});
        auto terms = presentTerms(directory->Disclaimers(), std::make_shared<RecordingTermsDelegate>());
        const auto bounds = terms->view()->bounds();
        ASSERT_EQ(bounds.size, c.size);
        EXPECT_EQ(terms->topLayoutGuideLength(), c.top);

        // Top to bottom, each below the one before, all inside the screen.
        const platform::Rect column[] = {terms->titleLabel()->frame(), terms->textView()->frame(),
                                         terms->linkButton()->frame(), terms->acceptButton()->frame()};
        EXPECT_GE(column[0].minY(), c.top);
        // At least two lines high, so the long title is wrapped and not cut off after the first
        // line.
        EXPECT_GE(column[0].height(), 2 * platform::TextMeasure::lineHeight(17, true)) << "the title wraps";
        // The loop starts at 1 since each element is compared with the one before it: text with
        // title, link with text, accept button with link.
        for (int i = 1; i < 4; ++i) EXPECT_GE(column[i].minY(), column[i - 1].maxY()) << i;
        // The long title and the buttons must leave a usable part of the screen to the text, even
        // at a height of 480.
        EXPECT_GT(column[1].height(), 100) << "room for the text";
        const auto deny = terms->denyButton()->frame();
        // Deny shares a row with Accept and stands to its left, which is why it is not part of the
        // column and is checked on its own.
        EXPECT_EQ(deny.minY(), column[3].minY());
        EXPECT_LE(deny.maxX(), column[3].minX());
        // The upper edge needs no check here, because the title already starts below the top guide
        // and everything else lies beneath it.
        for (const auto& r : {column[0], column[1], column[2], column[3], deny}) {
            EXPECT_GE(r.minX(), 0);
            EXPECT_LE(r.maxX(), bounds.width());
            EXPECT_LE(r.maxY(), bounds.height());
        }
        terms->dismissViewController(false);
    }
}

}  // namespace
}  // namespace lumora::test
