/*
 * Drives the screens that choose a mail provider, edit an account and list the stored accounts,
 * mostly through taps and typed keys, and checks both the screens and the secure store. The
 * fixture clears the store around a test; accounts a test needs must be stored before openMail(),
 * because the source opens on the chooser when there are none and on the list otherwise. From
 * there control runs from chooser to form to store to list, and the helpers find the current
 * screen by the type of the controller on top of the stack. step(0.5) stands between an action and
 * the look at the screen it leads to. Two tests without screens cover the presets and the
 * seven-bit rule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Dashboard/PluginFactory.h"
#include "App/Kit/AppAdditions.h"
#include "App/Kit/Screens/PluginViewController.h"
#include "App/SecureStore/KeychainAppService.h"
#include "Email/Accounts/EmailPluginChooseProviderViewController.h"
#include "Email/Accounts/EmailPluginConfigProviderViewController.h"
#include "Email/Accounts/EmailPluginListProviderViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "tests/shell/ShellFixture.h"

namespace lumora::test {
namespace {

using platform::IndexPath;
using platform::InputResult;
using platform::ScreenInput;
using Chooser = EmailPluginChooseProviderViewController;
using Form = EmailPluginConfigProviderViewController;
using List = EmailPluginListProviderViewController;
using FormRow = Form::Row;

// Builds an account in memory; the caller stores it, which is also when it gets its unique ID.
// With ssl and tls both false it is an account the list removes. Protocol 1 is IMAP, so the TLS
// flag has a switch in its form.
std::shared_ptr<EmailAccount> account(const std::string& address, bool ssl, bool tls,
                                      const std::string& description = {}) {
    auto a = std::make_shared<EmailAccount>();
    a->setEmailAccount(address);
    a->setEmailPassword("pw");
    a->setEmailHostname("mail.test");
    a->setEmailDescription(description);
    a->setEmailUseSSL(ssl);
    a->setEmailUseTLS(tls);
    a->setEmailProtocol(1);
    a->setEmailProvider(4);
    return a;
}

// A store with no list reads as an empty list, so callers can loop over it and compare sizes
// without a check.
EmailAccountList stored() {
    return KeychainAppService::emails().value_or(EmailAccountList{});
}

// The mail source opened from the dashboard on a device profile, with the
// secure store emptied of accounts first.
class MailAccountScreensTest : public ShellTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The loop runs over the list stored() returned, not over the store itself, so removing
        // while looping skips nothing.
        for (const auto& a : stored()) KeychainAppService::removeEmail(a);
        // A fatal failure in SetUp keeps the test body from running, so no test starts with
        // accounts left over from elsewhere.
        ASSERT_TRUE(stored().empty());
    }
    void TearDown() override {
        // Accounts go before the shell is torn down, so that the next test does not open on the
        // list instead of the chooser.
        for (const auto& a : stored()) KeychainAppService::removeEmail(a);
        ShellTest::TearDown();
    }

    // GetParam() is a const char*; without the std::string the comparison would be between two
    // addresses, not two texts.
    bool isTablet() const { return std::string(GetParam()) == "tablet"; }

    // Preferences and profile are set before launch() so that the app starts with them. An ASSERT
    // that fails in here returns from this helper alone and the test goes on, which is why the
    // tests check top<...>() for null right after calling it.
    void openMail() {
        platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
        useProfile(GetParam());
        launch();
        dismissTerms();
        ASSERT_EQ(ScreenInput::tap(PluginFactory::text(0)), InputResult::Done);
        step(0.5);
    }
    // The stack the mail screens are pushed on: the split view's master
    // pane on a tablet, the main stack on a phone.
    std::shared_ptr<platform::NavigationController> sourceNav() const {
        auto top = shell->navControl()->topViewController();
        // On a phone the top controller is no split view, the cast gives null and the main stack
        // is returned. On a tablet the result is null if the master pane holds something other
        // than a navigation controller.
        if (auto split = std::dynamic_pointer_cast<PluginSplitViewController>(top))
            return std::dynamic_pointer_cast<platform::NavigationController>(split->masterViewController());
        return shell->navControl();
    }
    template <class T>
    std::shared_ptr<T> top() const {
        // Null means either no stack or a top controller of another type, so a call doubles as a
        // check of which screen is showing.
        auto nav = sourceNav();
        return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
    }
    // Needs the chooser on top. ASSERT macros return nothing and cannot be used in a function with
    // a result, hence the EXPECT with a null return, which the caller has to check.
    std::shared_ptr<Form> openForm(std::size_t presetRow) {
        auto chooser = top<Chooser>();
        EXPECT_TRUE(chooser);
        if (!chooser) return nullptr;
        EXPECT_TRUE(chooser->providerTableView()->userSelectRowAtIndexPath(IndexPath::forRow(presetRow, 0)));
        step(0.5);
        return top<Form>();
    }
    // Types into a row's field as a person does: a tap, the keys, Return.
    static void typeInto(Form& form, FormRow row, const std::string& text) {
        // The field is still being edited when this returns; Return belongs to endEditing(). A
        // test can thus look at the form in mid-edit or move straight on to another field.
        auto field = std::dynamic_pointer_cast<platform::TextField>(form.controlForRow(row));
        ASSERT_TRUE(field);
        ASSERT_EQ(ScreenInput::tapOnView(*field), InputResult::Done);
        ASSERT_TRUE(field->isFirstResponder());
        // Empty text still taps the field and starts its editing.
        if (!text.empty()) {
            ASSERT_EQ(ScreenInput::typeText(text), InputResult::Done);
        }
    }
    static void endEditing() { ASSERT_EQ(ScreenInput::pressReturn(), InputResult::Done); }
    static bool doneEnabled(Form& form) { return form.navigationItem().rightBarButtonItem->isEnabled(); }
    // Joining title and message lets a test compare with a list of one entry, which checks the
    // wording and also that no second alert is up.
    static std::vector<std::string> alertTexts() {
        std::vector<std::string> out;
        for (const auto& alert : platform::Application::sharedApplication().visibleAlerts())
            out.push_back(alert->title() + " / " + alert->message());
        return out;
    }
    static std::string alertText(const std::string& titleKey, const std::string& messageKey) {
        return platform::localizedString(titleKey) + " / " + platform::localizedString(messageKey);
    }
    void dismissAlert() {
        // The wait after the button matters where another screen follows the alert, as when the
        // list gives way to the chooser.
        ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
        step(0.5);
    }
    // Leaves the description and the switches as they are, so the stored account keeps the form's
    // security flags and gets an empty description if nobody typed one.
    void fillAndSave(Form& form, const std::string& address) {
        typeInto(form, FormRow::Address, address);
        typeInto(form, FormRow::Password, "s3cret-pass");
        typeInto(form, FormRow::Hostname, "mail.test");
        endEditing();
        // Done's action is called directly, not through the bar button, after Return has ended the
        // last field's editing.
        form.doneConfiguring();
        step(0.5);
    }
};

TEST(MailProviderPresets, EachRowStartsItsAccountAsItsProviderNeeds) {
    struct Case {
        std::size_t row;
        std::int32_t protocol;
        bool ssl;
        bool tls;
        std::int32_t provider;
        bool hasHost;
    };
    // Rows 4 and 6, with protocol 0, are the POP3 presets and come without TLS, for which their
    // form has no switch. Rows 5 and 6 share provider 4 and have no host, since the person types
    // it. The provider number is not the row: row 1 has provider 5 and row 3 has provider 1.
    const Case cases[] = {{0, 1, true, true, 0, true},  {1, 1, false, true, 5, true},
                          {2, 1, true, true, 3, true},  {3, 1, true, true, 1, true},
                          {4, 0, true, false, 2, true}, {5, 1, false, true, 4, false},
                          {6, 0, true, false, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto a = Chooser::presetAccount(c.row);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->emailProtocol(), c.protocol);
        EXPECT_EQ(a->emailUseSSL(), c.ssl);
        EXPECT_EQ(a->emailUseTLS(), c.tls);
        EXPECT_EQ(a->emailProvider(), c.provider);
        // Just the presence of a host is compared, and below that it is not empty, so a provider's
        // server name can change without a change here.
        EXPECT_EQ(a->emailHostname().has_value(), c.hasHost);
        if (a->emailHostname()) {
            EXPECT_FALSE(a->emailHostname()->empty());
        }
        // What the person fills in must be unset, not merely empty: an optional holding an empty
        // string counts as true in this chain and would fail it.
        EXPECT_FALSE(a->emailAccount() || a->emailPassword() || a->emailDescription() || a->uniqueID());
        // Every preset passes the security rule as it comes.
        EXPECT_TRUE(a->emailUseSSL() || a->emailUseTLS());
    }
    // The count is one past the last row, and an index out of range gives null, not an account.
    EXPECT_FALSE(Chooser::presetAccount(Chooser::kProviderCount));
    EXPECT_EQ(Chooser::rowLabel(4), "Windows Live - Hotmail");
}

TEST(MailAccountText, OnlySevenBitTextPasses) {
    EXPECT_TRUE(Form::isSevenBitText(""));
    EXPECT_TRUE(Form::isSevenBitText("a.b+c@example.org ~!"));
    // 0x7f is the highest seven-bit value and 0x80 the first one refused. A control character such
    // as this passes, because the high bit alone decides.
    EXPECT_TRUE(Form::isSevenBitText(std::string("\x7f")));
    EXPECT_FALSE(Form::isSevenBitText("caf\xc3\xa9"));
    // Where char is signed this byte is -128, so a check written as greater than 127 on a plain
    // char would let it through.
    EXPECT_FALSE(Form::isSevenBitText(std::string("\x80")));
    EXPECT_FALSE(Form::isSevenBitText("\xe2\x82\xac"));
}

TEST_P(MailAccountScreensTest, WithNoAccountTheSourceOpensTheChooserOfSevenProviders) {
    openMail();
    auto chooser = top<Chooser>();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->providerTableView()->numberOfRowsInSection(0), Chooser::kProviderCount);
    // The dashboard must be the delegate of whichever mail screen is open; the same is checked on
    // the form and on the list.
    EXPECT_EQ(asPluginScreen(chooser.get())->delegate(), dashboard());
    const auto screen = app().describeScreen();
    for (std::size_t row = 0; row < Chooser::kProviderCount; ++row)
        EXPECT_NE(screen.find(Chooser::rowLabel(row)), std::string::npos) << Chooser::rowLabel(row);
}

TEST_P(MailAccountScreensTest, TwoQuickTapsOpenOneFormOnTheRowsPreset) {
    openMail();
    auto chooser = top<Chooser>();
    ASSERT_TRUE(chooser);
    const auto depth = sourceNav()->viewControllers().size();
    auto& table = *chooser->providerTableView();
    EXPECT_TRUE(table.userSelectRowAtIndexPath(IndexPath::forRow(5, 0)));
    // No step() separates the two taps, so the second comes while the first is still opening its
    // form. Its result is not checked; what counts is the depth of the stack afterwards.
    table.userSelectRowAtIndexPath(IndexPath::forRow(6, 0));
    step(0.5);
    EXPECT_EQ(sourceNav()->viewControllers().size(), depth + 1);
    auto form = top<Form>();
    ASSERT_TRUE(form);
    // Protocol 1 shows that the first tap won: row 5 is IMAP, while row 6 would have given 0.
    EXPECT_EQ(form->emailAccount()->emailProtocol(), 1);
    EXPECT_EQ(asPluginScreen(form.get())->delegate(), dashboard());
    // Back on the chooser, a tap opens a form again.
    form->back();
    step(0.5);
    // Passes only if whatever held back the second tap was released on the return to the chooser.
    EXPECT_TRUE(openForm(6));
}

TEST_P(MailAccountScreensTest, APop3FormHasNoTlsSwitchAndRefusesAnAccountWithoutSsl) {
    openMail();
    // Both POP3 presets are tried: row 4 brings its own host and row 6 has none.
    for (std::size_t presetRow : {4u, 6u}) {
        SCOPED_TRACE(presetRow);
        auto form = openForm(presetRow);
        ASSERT_TRUE(form);
        // The first section holds address, password and description; the second holds the server
        // and the SSL switch, with TLS as a third row on an IMAP form.
        EXPECT_EQ(form->configTableView()->numberOfRowsInSection(0), 3u);
        EXPECT_EQ(form->configTableView()->numberOfRowsInSection(1), 2u);
        EXPECT_FALSE(form->controlForRow(FormRow::UseTLS));
        auto ssl = std::dynamic_pointer_cast<platform::Switch>(form->controlForRow(FormRow::UseSSL));
        ASSERT_TRUE(ssl);
        EXPECT_TRUE(ssl->isOn());
        // The preset starts with SSL on and TLS off. Turning SSL off therefore leaves no security
        // at all, and this form offers no TLS to make up for it.
        ASSERT_EQ(ScreenInput::tapOnView(*ssl), InputResult::Done);
        EXPECT_FALSE(ssl->isOn());
        typeInto(*form, FormRow::Address, "person@mail.test");
        typeInto(*form, FormRow::Password, "pw");
        typeInto(*form, FormRow::Hostname, "mail.test");
        endEditing();
        form->doneConfiguring();
        // Address, password and server are filled in, so the missing security is the one reason
        // left to refuse. Its message, hint116, differs from the hint3 of an empty field.
        EXPECT_EQ(alertTexts(), std::vector<std::string>{alertText("Missing information", "hint116")});
        dismissAlert();
        EXPECT_TRUE(stored().empty());
        EXPECT_EQ(top<Form>(), form);
        // The next round's openForm() needs the chooser on top again.
        form->back();
        step(0.5);
    }
}

TEST_P(MailAccountScreensTest, AnImapFormShowsServerSslAndTls) {
    openMail();
    auto form = openForm(5);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->configTableView()->numberOfRowsInSection(1), 3u);
    auto ssl = std::dynamic_pointer_cast<platform::Switch>(form->controlForRow(FormRow::UseSSL));
    auto tls = std::dynamic_pointer_cast<platform::Switch>(form->controlForRow(FormRow::UseTLS));
    ASSERT_TRUE(ssl && tls);
    EXPECT_FALSE(ssl->isOn());
    EXPECT_TRUE(tls->isOn());
    EXPECT_EQ(ssl->tag(), Form::kUseSSLTag);
    EXPECT_EQ(tls->tag(), Form::kUseTLSTag);
    // Three rows for the account and three for the server: address, password, description, then
    // server, SSL and TLS.
    EXPECT_EQ(form->confArray().size(), 6u);
    // Every field starts right of its title and writes in the form's blue.
    for (FormRow row : {FormRow::Address, FormRow::Password, FormRow::Description, FormRow::Hostname}) {
        auto field = std::dynamic_pointer_cast<platform::TextField>(form->controlForRow(row));
        ASSERT_TRUE(field);
        EXPECT_GE(field->frame().origin.x, form->rcellsPositionX());
        const platform::Color colour = field->textColor();
        // All four channels are compared in one check, so a mismatch prints the whole colour.
        EXPECT_EQ(std::vector<int>({colour.red, colour.green, colour.blue, colour.alpha}),
                  std::vector<int>({66, 95, 143, 255}));
    }
}

// The switches of an IMAP form carry the titles drawn beside them as their
// names, as every switch does: each title names one switch on screen, the
// row's own, and a tap on the switch of that name sets the account.
TEST_P(MailAccountScreensTest, EachSwitchIsNamedByTheTitleDrawnBesideIt) {
    openMail();
    auto form = openForm(5);
    ASSERT_TRUE(form);
    struct Named {
        FormRow row;
        const char* titleKey;
    };
    for (const Named& named : {Named{FormRow::UseSSL, "Use SSL"}, Named{FormRow::UseTLS, "Use TLS"}}) {
        const std::string title = platform::localizedString(named.titleKey);
        SCOPED_TRACE(title);
        std::vector<platform::Switch*> switches;
        // A std::function, because the lambda has to call itself by name to go down through the
        // subviews.
        const std::function<void(platform::View&)> look = [&](platform::View& view) {
            if (auto* s = dynamic_cast<platform::Switch*>(&view); s && s->accessibilityLabel() == title)
                switches.push_back(s);
            for (const auto& sub : view.subviews()) look(*sub);
        };
        look(*form->view());
        // Asserted before front() is used, which must not be called on an empty vector. Two
        // matches are just as wrong, as the name would then not say which switch is meant.
        ASSERT_EQ(switches.size(), 1u) << "no one switch is named by its title";
        EXPECT_EQ(switches.front(), form->controlForRow(named.row).get());
        // Relies on the switch being a direct child of its cell; a view put between the two would
        // make this cast null.
        auto* cell = dynamic_cast<platform::TableViewCell*>(switches.front()->superview());
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel().text(), title) << "the name is not the title drawn beside it";
        // One tap flips the switch. Preset 5 starts with SSL off and TLS on, so the account saved
        // below must have the reverse.
        ASSERT_EQ(ScreenInput::tapOnView(*switches.front()), InputResult::Done);
    }
    fillAndSave(*form, "named@mail.test");
    const auto accounts = stored();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_TRUE(accounts.front()->emailUseSSL());
    EXPECT_FALSE(accounts.front()->emailUseTLS());
}

TEST_P(MailAccountScreensTest, TextThatIsNotSevenBitEmptiesTheFieldAndHoldsDone) {
    openMail();
    auto form = openForm(5);
    ASSERT_TRUE(form);
    for (FormRow row : {FormRow::Address, FormRow::Password, FormRow::Description, FormRow::Hostname}) {
        SCOPED_TRACE(static_cast<int>(row));
        // The escape \xa9 stops at the s, which is no hex digit. A letter from a to f in that
        // place would be read as part of the escape, and the literal would have to be split.
        typeInto(*form, row, "r\xc3\xa9sum\xc3\xa9");
        // Typing turns Done off before the text is judged. From the second round on this is a real
        // change, since the round before left Done enabled.
        EXPECT_FALSE(doneEnabled(*form));
        // The seven-bit check runs when editing ends, which empties the field and raises the
        // alert.
        endEditing();
        auto field = std::dynamic_pointer_cast<platform::TextField>(form->controlForRow(row));
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(alertTexts(), std::vector<std::string>{alertText("Invalid characters", "hint32")});
        dismissAlert();
        // Closing the alert does not bring Done back; it takes a field that ends its editing with
        // acceptable text.
        EXPECT_FALSE(doneEnabled(*form));
        // A later field ending with plain text lets Done work again.
        typeInto(*form, row, "plain");
        EXPECT_FALSE(doneEnabled(*form));
        endEditing();
        EXPECT_TRUE(doneEnabled(*form));
        EXPECT_TRUE(alertTexts().empty());
    }
}

// Whether any pixel of the screen's picture within `area` (in points) is
// black: the bare window, where no view is drawn.
bool blackWithin(platform::Rect area) {
    // At scale 1.0 a point is a pixel, so the area's coordinates can index the picture directly.
    const auto image = platform::renderScreenImage(platform::Application::sharedApplication(), 1.0);
    // The area is clipped to the picture on all four sides. One that lies wholly outside leaves
    // the loops nothing to visit and gives false.
    const int right = std::min(image->pixelWidth(), static_cast<int>(area.maxX()));
    const int bottom = std::min(image->pixelHeight(), static_cast<int>(area.maxY()));
    const auto& rgba = image->rgba();
    for (int y = std::max(0, static_cast<int>(area.minY())); y < bottom; ++y) {
        for (int x = std::max(0, static_cast<int>(area.minX())); x < right; ++x) {
            // Four bytes a pixel, row after row: in a picture 320 wide, x 5 and y 2 start at byte
            // (2 * 320 + 5) * 4 = 2580. The cast makes the product a size_t before it can outgrow
            // an int.
            const auto* px = &rgba[(static_cast<std::size_t>(y) * image->pixelWidth() + x) * 4];
            // One pixel of pure black is enough, so the area must not hold anything drawn in
            // black, such as text.
            if (px[0] == 0 && px[1] == 0 && px[2] == 0) return true;
        }
    }
    return false;
}

// The rows move up while the description or the server is edited, and the
// form's background still fills the screen below them: the band the rows
// leave at the foot is drawn, never bare.
TEST_P(MailAccountScreensTest, OnlyTheDescriptionAndServerShiftTheRowsWhileEdited) {
    openMail();
    auto form = openForm(5);
    ASSERT_TRUE(form);
    // The server row, first in the second section, stands for all the rows: they move together.
    auto hostnameCell = form->configTableView()->cellForRowAtIndexPath(IndexPath::forRow(0, 1));
    ASSERT_TRUE(hostnameCell);
    // Positions are taken in the window because the shift may be applied to a view above the cell,
    // which would leave the cell's own frame unchanged.
    const auto rowAt = frameInWindow(*hostnameCell);
    const auto formAt = frameInWindow(*form->view());
    // The lowest kFieldShift points of the form, the band that empties when the rows move up by
    // that much.
    const auto foot = platform::Rect::make(formAt.minX(), formAt.maxY() - Form::kFieldShift, formAt.width(),
                                           Form::kFieldShift);
    // Checked before any typing, so that black found later can be put down to the shift.
    ASSERT_FALSE(blackWithin(foot));
    for (FormRow row : {FormRow::Address, FormRow::Password, FormRow::Description, FormRow::Hostname}) {
        SCOPED_TRACE(static_cast<int>(row));
        const bool shifts = row == FormRow::Description || row == FormRow::Hostname;
        typeInto(*form, row, "x");
        step(0.5);
        EXPECT_EQ(frameInWindow(*hostnameCell), shifts ? rowAt.offsetBy(0, -Form::kFieldShift) : rowAt);
        // The form holds a field here just while the rows are up for it, and null for the address
        // and the password, which do not shift.
        EXPECT_EQ(form->animatedTextField() != nullptr, shifts);
        EXPECT_FALSE(blackWithin(foot));
        endEditing();
        step(0.5);
        // Coming back to exactly the starting frame shows that no part of the shift is left over
        // to add up with the next one.
        EXPECT_EQ(frameInWindow(*hostnameCell), rowAt);
        EXPECT_EQ(form->animatedTextField(), nullptr);
    }
    // From one shifted field straight to the other: the rows stay up, once.
    typeInto(*form, FormRow::Description, "d");
    // No Return in between: the description loses its editing because the server field takes it. A
    // shift applied again here would put the rows 2 * kFieldShift up.
    typeInto(*form, FormRow::Hostname, "h");
    step(0.5);
    EXPECT_EQ(frameInWindow(*hostnameCell), rowAt.offsetBy(0, -Form::kFieldShift));
    endEditing();
    step(0.5);
    EXPECT_EQ(frameInWindow(*hostnameCell), rowAt);
    // Resigning active while a shifted field is edited ends its editing and
    // puts the rows back.
    typeInto(*form, FormRow::Hostname, "y");
    // The notification is posted directly; the application itself does not go inactive, so the
    // form's own reaction is what gets tested.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::Application::willResignActiveNotification);
    step(0.5);
    EXPECT_EQ(frameInWindow(*hostnameCell), rowAt);
    auto hostname = std::dynamic_pointer_cast<platform::TextField>(form->controlForRow(FormRow::Hostname));
    ASSERT_TRUE(hostname);
    EXPECT_FALSE(hostname->isFirstResponder());
    // Editing ended from outside accepts good text as Return does, so Done is not left disabled.
    EXPECT_TRUE(doneEnabled(*form));
}

TEST_P(MailAccountScreensTest, MissingAddressServerOrPasswordStoresNothing) {
    openMail();
    auto form = openForm(5);
    ASSERT_TRUE(form);
    struct Case {
        const char* address;
        const char* password;
        const char* host;
    };
    // Just one of the three values is missing in each case, so none can be refused on account of
    // another.
    for (const auto& c :
         {Case{"", "pw", "mail.test"}, Case{"a@mail.test", "", "mail.test"}, Case{"a@mail.test", "pw", ""}}) {
        for (auto [row, text] :
             {std::pair{FormRow::Address, c.address}, std::pair{FormRow::Password, c.password},
              std::pair{FormRow::Hostname, c.host}}) {
            // setText() fills the field without a tap or keys, so no editing starts. The same form
            // serves the three cases, and each case overwrites all three fields.
            std::dynamic_pointer_cast<platform::TextField>(form->controlForRow(row))->setText(text);
        }
        form->doneConfiguring();
        EXPECT_EQ(alertTexts(), std::vector<std::string>{alertText("Missing information", "hint3")});
        dismissAlert();
        EXPECT_TRUE(stored().empty());
        // The form's account takes the field's text even when saving is refused. The question mark
        // tells an address that is unset from one set to empty, which is what the first case
        // expects.
        EXPECT_EQ(form->emailAccount()->emailAccount().value_or("?"), c.address);
    }
}

TEST_P(MailAccountScreensTest, DoneStoresTheAccountAndOpensTheListAboveTheRoot) {
    openMail();
    auto form = openForm(5);
    ASSERT_TRUE(form);
    fillAndSave(*form, "person@mail.test");
    const auto accounts = stored();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]->emailAccount(), "person@mail.test");
    EXPECT_EQ(accounts[0]->emailPassword(), "s3cret-pass");
    EXPECT_EQ(accounts[0]->emailHostname(), "mail.test");
    // Empty, not unset as in the preset: saving writes the text of a field nobody touched.
    EXPECT_EQ(accounts[0]->emailDescription(), "");
    EXPECT_FALSE(accounts[0]->emailUseSSL());
    EXPECT_TRUE(accounts[0]->emailUseTLS());
    // The preset came without an ID; storing the account gives it one.
    EXPECT_TRUE(accounts[0]->uniqueID());

    auto list = top<List>();
    ASSERT_TRUE(list);
    EXPECT_EQ(asPluginScreen(list.get())->delegate(), dashboard());
    // An empty description lists the account by its address.
    EXPECT_NE(app().describeScreen().find("person@mail.test"), std::string::npos);
    if (isTablet()) {
        // On a tablet the list becomes the sole controller of the master pane; on a phone it sits
        // right above the dashboard. Either way chooser and form are gone from the stack.
        EXPECT_EQ(sourceNav()->viewControllers().size(), 1u);
        EXPECT_EQ(sourceNav()->viewControllers().front(), list);
    } else {
        ASSERT_EQ(shell->navControl()->viewControllers().size(), 2u);
        EXPECT_EQ(shell->navControl()->viewControllers().front(), dashboard());
    }
    list->back();
    step(0.5);
    // One step back is enough, as no form or chooser is left to pass. On a tablet this also takes
    // the split view off the main stack.
    EXPECT_EQ(shell->navControl()->topViewController(), dashboard());
}

TEST_P(MailAccountScreensTest, ThePasswordNeverShowsInTheScreensDescription) {
    openMail();
    auto form = openForm(5);
    ASSERT_TRUE(form);
    typeInto(*form, FormRow::Password, "hunter2-secret");
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::TextField>(form->controlForRow(FormRow::Password))
                    ->isSecureTextEntry());
    // Looked for twice, since a field being edited and one at rest could be described differently:
    // here in mid-edit, below after Return.
    EXPECT_EQ(app().describeScreen().find("hunter2-secret"), std::string::npos);
    endEditing();
    EXPECT_EQ(app().describeScreen().find("hunter2-secret"), std::string::npos);
}

TEST_P(MailAccountScreensTest, TheListRemovesInsecureAccountsAndSaysHowMany) {
    // The first and third accounts have neither SSL nor TLS. The other two have one of them each,
    // which is enough to stay.
    for (const auto& a :
         {account("one@mail.test", false, false), account("two@mail.test", true, false, "Work"),
          account("three@mail.test", false, false), account("four@mail.test", false, true)}) {
        ASSERT_TRUE(KeychainAppService::storeEmail(a));
    }
    openMail();
    auto list = top<List>();
    ASSERT_TRUE(list);
    // The number in the message counts the accounts removed, here 2, not those left.
    EXPECT_EQ(alertTexts(), std::vector<std::string>{platform::localizedString("hint117") + " / " +
                                                     platform::localizedFormat("hint118", 2)});
    const auto left = stored();
    ASSERT_EQ(left.size(), 2u);
    // The two that stay keep their order in the store.
    EXPECT_EQ(left[0]->emailAccount(), "two@mail.test");
    EXPECT_EQ(left[1]->emailAccount(), "four@mail.test");
    dismissAlert();
    EXPECT_EQ(top<List>(), list);
    // The controller's array and the table's row count must both follow the removal; if they
    // differed, a row could lead to the wrong account.
    ASSERT_EQ(list->accountsArray().size(), 2u);
    EXPECT_EQ(list->listProviderTableView()->numberOfRowsInSection(0), 2u);
    const auto screen = app().describeScreen();
    // A description takes the place of the address in the list; the fourth account has none and
    // shows its address.
    EXPECT_NE(screen.find("Work"), std::string::npos);
    EXPECT_NE(screen.find("four@mail.test"), std::string::npos);
    // No alert when it appears again with secure accounts only.
    list->listProviderTableView()->userSelectRowAtIndexPath(IndexPath::forRow(0, 1));
    step(0.5);
    ASSERT_TRUE(top<Chooser>());
    AppAdditions::backForce(*top<Chooser>());
    step(0.5);
    // It is the same list object, so the check for insecure accounts has had a second appearance
    // to run in.
    EXPECT_EQ(top<List>(), list);
    EXPECT_TRUE(alertTexts().empty());
}

TEST_P(MailAccountScreensTest, WhenEveryAccountWasInsecureTheChooserFollowsTheAlert) {
    ASSERT_TRUE(KeychainAppService::storeEmail(account("one@mail.test", false, false)));
    openMail();
    // The list is still the open screen while the alert is up; the chooser comes once the alert is
    // dismissed.
    ASSERT_TRUE(top<List>());
    EXPECT_EQ(alertTexts().size(), 1u);
    dismissAlert();
    auto chooser = top<Chooser>();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(asPluginScreen(chooser.get())->delegate(), dashboard());
    if (!isTablet()) {
        // Two controllers mean that the chooser replaced the list. Were the list still underneath,
        // going back would lead to an empty list and not to the dashboard.
        ASSERT_EQ(shell->navControl()->viewControllers().size(), 2u);
        EXPECT_EQ(shell->navControl()->viewControllers().front(), dashboard());
    }
    EXPECT_TRUE(stored().empty());
}

TEST_P(MailAccountScreensTest, InEditModeARowOpensItsFormAndTheEditIsStoredInPlace) {
    ASSERT_TRUE(KeychainAppService::storeEmail(account("one@mail.test", true, false, "Home")));
    ASSERT_TRUE(KeychainAppService::storeEmail(account("two@mail.test", true, true)));
    // The second account is the one edited, so an edit written to the first position would show.
    // Its ID is read from the store because storing assigns it.
    const auto id = stored()[1]->uniqueID();
    openMail();
    auto list = top<List>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(alertTexts().empty());
    // Edit mode changes what a tap on a row does: it opens the account's form, where otherwise it
    // opens the inbox.
    list->editProviders();
    EXPECT_TRUE(list->listProviderTableView()->isEditing());
    EXPECT_EQ(list->navigationItem().rightBarButtonItem->title(), platform::localizedString("Cancel"));
    EXPECT_TRUE(list->listProviderTableView()->userSelectRowAtIndexPath(IndexPath::forRow(1, 0)));
    step(0.5);
    // Choosing a row also ends edit mode, so the list is back to normal when the form returns to
    // it.
    EXPECT_FALSE(list->listProviderTableView()->isEditing());
    EXPECT_EQ(list->navigationItem().rightBarButtonItem->title(), platform::localizedString("Edit"));
    auto form = top<Form>();
    ASSERT_TRUE(form);
    // The form remembers the account's index, counted from 0, to store the edit in that place.
    EXPECT_EQ(form->position(), 1u);
    auto address = std::dynamic_pointer_cast<platform::TextField>(form->controlForRow(FormRow::Address));
    EXPECT_EQ(address->text(), "two@mail.test");
    // This account has no description yet, so the typed text is all the field will hold.
    typeInto(*form, FormRow::Description, "Office");
    endEditing();
    form->doneConfiguring();
    step(0.5);
    const auto accounts = stored();
    // Still two accounts, the second with its old ID: the edit replaced the account and did not
    // add a copy.
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1]->uniqueID(), id);
    EXPECT_EQ(accounts[1]->emailDescription(), "Office");
    EXPECT_EQ(accounts[0]->emailDescription(), "Home");
    EXPECT_TRUE(top<List>());
    EXPECT_NE(app().describeScreen().find("Office"), std::string::npos);
}

TEST_P(MailAccountScreensTest, ASwipeDeletesAtOnceAndTheLastDeletionLeavesTheAddRow) {
    ASSERT_TRUE(KeychainAppService::storeEmail(account("one@mail.test", true, false)));
    ASSERT_TRUE(KeychainAppService::storeEmail(account("two@mail.test", true, false)));
    openMail();
    auto list = top<List>();
    ASSERT_TRUE(list);
    auto& table = *list->listProviderTableView();
    // Reads the button afresh at each call, so it holds good even if the list puts a new button
    // item in place of the old one.
    const auto rightTitle = [&] { return list->navigationItem().rightBarButtonItem->title(); };
    // A swipe's offer puts Cancel in place of Edit; swiping back, or Cancel,
    // ends it and Edit returns.
    ASSERT_EQ(ScreenInput::swipeRow(IndexPath::forRow(0, 0), platform::SwipeDirection::Left),
              InputResult::Done);
    EXPECT_EQ(rightTitle(), platform::localizedString("Cancel"));
    ASSERT_EQ(ScreenInput::swipeRow(IndexPath::forRow(0, 0), platform::SwipeDirection::Right),
              InputResult::Done);
    EXPECT_EQ(rightTitle(), platform::localizedString("Edit"));
    ASSERT_EQ(ScreenInput::swipeRow(IndexPath::forRow(0, 0), platform::SwipeDirection::Left),
              InputResult::Done);
    list->navigationItem().rightBarButtonItem->tap();
    EXPECT_EQ(rightTitle(), platform::localizedString("Edit"));
    // Two offers were made and both withdrawn; an offer alone deletes nothing.
    EXPECT_EQ(stored().size(), 2u);
    // The expected count after each deletion: 2 accounts become 1, then 0. Row 0 is deleted both
    // times because the second account moves up into it.
    for (std::size_t left : {1u, 0u}) {
        ASSERT_EQ(ScreenInput::swipeRow(IndexPath::forRow(0, 0), platform::SwipeDirection::Left),
                  InputResult::Done);
        EXPECT_EQ(rightTitle(), platform::localizedString("Cancel"));
        // Fetched anew in each round, since the cell of the deleted row no longer stands for an
        // account.
        auto cell = table.cellForRowAtIndexPath(IndexPath::forRow(0, 0));
        ASSERT_TRUE(cell);
        // Stands for the press on the offered delete button. No alert is answered here, so the
        // account must be gone at once.
        ASSERT_TRUE(table.userConfirmedDelete(*cell));
        step(0.5);
        EXPECT_EQ(stored().size(), left);
        EXPECT_EQ(table.numberOfRowsInSection(0), left);
        // The add row has a section to itself, so the table can be used even with no account left.
        EXPECT_EQ(table.numberOfRowsInSection(1), 1u);
        EXPECT_EQ(rightTitle(), platform::localizedString("Edit"));
    }
    // Deleting the last account by hand leaves the list open, unlike the removal of insecure
    // accounts, which goes on to the chooser.
    EXPECT_EQ(top<List>(), list);
    // The add row opens the chooser, once for two quick taps.
    const auto depth = sourceNav()->viewControllers().size();
    table.userSelectRowAtIndexPath(IndexPath::forRow(0, 1));
    table.userSelectRowAtIndexPath(IndexPath::forRow(0, 1));
    step(0.5);
    EXPECT_EQ(sourceNav()->viewControllers().size(), depth + 1);
    EXPECT_TRUE(top<Chooser>());
}

TEST_P(MailAccountScreensTest, AnAccountRowOpensTheInboxOnce) {
    ASSERT_TRUE(KeychainAppService::storeEmail(account("one@mail.test", true, false)));
    openMail();
    auto list = top<List>();
    ASSERT_TRUE(list);
    const auto depth = sourceNav()->viewControllers().size();
    auto& table = *list->listProviderTableView();
    // Outside edit mode, so the tap opens the inbox and not the form. The second tap follows with
    // no step() between, as in the chooser's test.
    table.userSelectRowAtIndexPath(IndexPath::forRow(0, 0));
    table.userSelectRowAtIndexPath(IndexPath::forRow(0, 0));
    step(0.5);
    EXPECT_EQ(sourceNav()->viewControllers().size(), depth + 1);
    // Compared by class name, which spares this test the inbox's header.
    EXPECT_EQ(sourceNav()->topViewController()->className(), "EmailPluginInboxViewController");
}

// Each TEST_P runs once per profile, while the two plain TESTs above run once. isTablet() knows
// just the name "tablet", so another tablet profile added here would be checked as a phone until
// that function knows it too.
INSTANTIATE_TEST_SUITE_P(Profiles, MailAccountScreensTest,
                         ::testing::Values("phone480", "phone568", "tablet"));

}  // namespace
}  // namespace lumora::test
