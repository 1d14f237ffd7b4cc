// The activation road through the screens against the simulated cloud
// service: terms, service selection, sign-up, the mailed code typed or its
// link opened, and the synchronisation that closes the flow.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "App/Activation/KVTermsOfUseViewController.h"
#include "App/Kit/Screens/ActivationLink.h"
#include "App/Kit/Screens/ScreenCatalogue.h"
#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "App/Shell/ScreenRegistration.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/RenderParts.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextMeasure.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "tests/shell/ShellFlowFixture.h"

namespace lumora::test {
namespace {

using platform::InputResult;
using platform::ScreenInput;

// The banner texts on the main navigation's view, front-most last.
std::vector<std::string> bannerTexts(const std::shared_ptr<platform::View>& root) {
    std::vector<std::string> texts;
    std::vector<std::shared_ptr<platform::View>> stack{root};
    while (!stack.empty()) {
        auto v = stack.back();
        stack.pop_back();
        if (auto label = std::dynamic_pointer_cast<platform::Label>(v);
            label && v->superview() && v->superview()->superview() == root.get()) {
            texts.push_back(label->text());
        }
        for (const auto& sub : v->subviews()) stack.push_back(sub);
    }
    return texts;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The sign-up's address check reads the text in one pass; it must accept
// exactly what the stated pattern matches. Texts short enough for
// std::regex's recursion are compared with it: random ones, and ones built
// from the pattern's own pieces so that many of them match.
TEST(SignUpAddressTest, CheckAgreesWithThePatternAndEndsAtTheLongestAddress) {
    const std::regex pattern("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,5}");
    std::mt19937 random(20240611);
    const std::string anything = "aZ09._%+-@ \txy\xc3";
    const std::string local = "aZ09._%+-";
    const std::string domain = "aZ09.-";
    const auto pick = [&](const std::string& from, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += from[random() % from.size()];
        return out;
    };
    std::size_t accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = i % 2 ? pick(anything, random() % 16)
                                 : pick(local, random() % 4) + (random() % 8 ? "@" : "") +
                                       pick(domain, random() % 6) + (random() % 4 ? "." : "") +
                                       pick("abcXYZ", random() % 7);
        const bool expected = std::regex_match(text, pattern);
        ASSERT_EQ(RequestActivationViewController::validateEmail(text), expected) << '"' << text << '"';
        accepted += expected;
    }
    EXPECT_GT(accepted, 1000u);  // the built texts reached the accepting side often

    // 254 characters at most, however plausible the rest.
    const std::string domainPart = "@example.org";
    const std::size_t limit = RequestActivationViewController::kMaxEmailLength;
    EXPECT_EQ(limit, 254u);
    EXPECT_TRUE(RequestActivationViewController::validateEmail(std::string(limit - 12, 'a') + domainPart));
    EXPECT_FALSE(
        RequestActivationViewController::validateEmail(std::string(limit + 1 - 12, 'a') + domainPart));
}

TEST_F(ShellFlowTest, AFreshInstallSignsUpWithTheMailedCodeAndLandsOnTheDashboard) {
    launch();
    signUpTo("ann.print@example.org");

    // One mail, with the application's link holding the code and the directory.
    const auto sent = mails();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, "ann.print@example.org");
    EXPECT_EQ(sent[0].link, std::string(kActivationLinkTemplate)
                                    .replace(std::string(kActivationLinkTemplate).find("%activationCode%"),
                                             std::string("%activationCode%").size(), sent[0].code) +
                                "&dir=PPL");
    // The main data context sees what the tasks saved: the merge, no reset.
    auto account = mainAccount("PPL");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->SentEmail(), true);
    EXPECT_EQ(account->IsActivated().value_or(false), false);

    // A wrong code: the shell's alert, and the screen stays for another try.
    ASSERT_EQ(ScreenInput::tap("Activation code"), InputResult::Done);
    ASSERT_EQ(ScreenInput::typeText("wrong"), InputResult::Done);
    ASSERT_EQ(ScreenInput::tap("Activate"), InputResult::Done);
    ASSERT_TRUE(until([&] { return app().topAlert() && app().topAlert()->title() == "Activation Error"; }));
    EXPECT_EQ(app().topAlert()->message(), platform::localizedString("notification11"));
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    EXPECT_EQ(topClass(), "ActivateAppViewController");

    auto field = std::dynamic_pointer_cast<ActivateAppViewController>(shell->activateAppViewController());
    ASSERT_TRUE(field);
    field->codeTextField()->setText(sent[0].code);
    ASSERT_EQ(ScreenInput::tap("Activate"), InputResult::Done);
    ASSERT_TRUE(until([&] { return !authFlowShown(); }));
    ASSERT_TRUE(settleQueues());
    EXPECT_EQ(topClass(), "DashBoardViewController");
    EXPECT_EQ(mainAccount("PPL")->IsActivated(), true);
    EXPECT_FALSE(shell->currentAuthentication());
    EXPECT_TRUE(
        contains(bannerTexts(shell->navControl()->view()), platform::localizedString("notification15")));
    EXPECT_FALSE(shell->activityIndicator()->isShowing());
    // Synchronised once, and the public directory is now a service of the search.
    EXPECT_FALSE(sim.requestsTo("/ppl/sync/").empty());
    EXPECT_TRUE(shell->isAtLeastOneServiceEnabled());
}

// Activation requests carry the code; the registration is a GET on the same path.
std::size_t codesSent(CloudSimulator& sim) {
    std::size_t sent = 0;
    for (const auto& request : sim.requestsTo("/ppl/auth/activate/")) sent += request.method == "POST";
    return sent;
}

TEST_F(ShellFlowTest, TheCodeScreenWantsACodeAndSendsNoneForAnAccountActivatedMeanwhile) {
    launch();
    signUpTo("cy@example.org");
    auto screen = shell->activateAppViewController();
    ASSERT_TRUE(screen);

    // No code typed: the hint, nothing sent, no wait box.
    ASSERT_EQ(ScreenInput::tap("Activate"), InputResult::Done);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->title(), platform::localizedString("Information"));
    EXPECT_EQ(app().topAlert()->message(), platform::localizedString("hint33"));
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    EXPECT_FALSE(shell->activityIndicator()->isShowing());
    ASSERT_TRUE(settleQueues());
    EXPECT_EQ(codesSent(sim), 0u);
    EXPECT_EQ(topClass(), "ActivateAppViewController");

    // The mailed link activated the account elsewhere: the typed code is not
    // sent again, the directories are synchronised and the flow ends.
    auto account = mainAccount("PPL");
    account->setIsActivated(true);
    ASSERT_TRUE(mainContext()->save());
    const auto syncs = sim.requestsTo("/ppl/sync/").size();
    screen->codeTextField()->setText("123456");
    ASSERT_EQ(ScreenInput::tap("Activate"), InputResult::Done);
    EXPECT_EQ(shell->activityIndicator()->message(), platform::localizedString("notification36"));
    EXPECT_TRUE(shell->activityIndicator()->isShowing());
    ASSERT_TRUE(shell->currentAuthentication());
    EXPECT_EQ(shell->currentAuthentication()->Type(), "PPL");
    ASSERT_TRUE(until([&] { return !authFlowShown(); }));
    ASSERT_TRUE(settleQueues());
    EXPECT_EQ(codesSent(sim), 0u);
    EXPECT_GT(sim.requestsTo("/ppl/sync/").size(), syncs);
    EXPECT_EQ(topClass(), "DashBoardViewController");
}

TEST_F(ShellFlowTest, DoItLaterIsOfferedOnlyWithAServiceAndClosesTheFlow) {
    launch();
    signUpTo("di@example.org");
    auto screen = shell->activateAppViewController();
    ASSERT_TRUE(screen);
    // The local printers are a service to use meanwhile.
    ASSERT_FALSE(screen->doItLaterButton()->isHidden());
    ASSERT_EQ(ScreenInput::tap("Do it later"), InputResult::Done);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->message(), platform::localizedString("hint34"));
    ASSERT_TRUE(until([&] { return !authFlowShown(); }));
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    EXPECT_EQ(topClass(), "DashBoardViewController");
    // Registered, not activated: the next choice of the service comes back here.
    EXPECT_EQ(mainAccount("PPL")->SentEmail(), true);
    EXPECT_EQ(mainAccount("PPL")->IsActivated().value_or(false), false);
    EXPECT_EQ(codesSent(sim), 0u);

    // Without any service there is no putting it off.
    setLocalPrintersActive(false);
    ASSERT_FALSE(shell->activateDirectoryType("PPL", false));
    step(0.6);
    ASSERT_EQ(topClass(), "ActivateAppViewController");
    auto alone = shell->activateAppViewController();
    ASSERT_NE(alone, screen);
    EXPECT_TRUE(alone->doItLaterButton()->isHidden());
    EXPECT_FALSE(alone->sendEmailAgainButton()->isHidden());
    setLocalPrintersActive(true);
}

TEST_F(ShellFlowTest, SendEmailAgainKeepsTheAddressTypedLastOnEveryRoad) {
    launch();
    signUpTo("ed@example.org");
    const auto typed = [&] {
        auto signUp = std::dynamic_pointer_cast<RequestActivationViewController>(app().topViewController());
        return signUp ? signUp->emailTextField()->text() : std::string("(no sign-up screen)");
    };

    // Straight back to the screen the address was typed on.
    ASSERT_EQ(ScreenInput::tap("Send email again"), InputResult::Done);
    EXPECT_EQ(typed(), "ed@example.org");
    ASSERT_TRUE(settled());
    ASSERT_EQ(ScreenInput::tap("Go"), InputResult::Done);
    ASSERT_TRUE(until([&] { return topClass() == "ActivateAppViewController"; })) << topClass();
    ASSERT_TRUE(settleQueues());

    // Put off, the application started again and the flow resumed from the
    // settings: every screen of the flow is new.
    ASSERT_EQ(ScreenInput::tap("Do it later"), InputResult::Done);
    ASSERT_TRUE(until([&] { return !authFlowShown(); }));
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    shell->applicationWillTerminate(app());
    app().reset();
    launch();
    EXPECT_FALSE(shell->activateDirectoryType("PPL", false));
    step(0.6);
    ASSERT_EQ(topClass(), "ActivateAppViewController");
    ASSERT_EQ(ScreenInput::tap("Send email again"), InputResult::Done);
    EXPECT_EQ(typed(), "ed@example.org");
    ASSERT_TRUE(settled());

    // The enterprise sign-up keeps its own address, not the public one: the
    // shell shows it once the server gave a new user tag.
    shell->hideAuthenticationFlow();
    step(0.6);
    ASSERT_TRUE(KVLumoraService::sharedKVLumoraService().createEnterpriseDirectory(sim.baseUrl()));
    shell->getUserTag("ENTERPRISE", nullptr);
    RequestActivationViewController* work = nullptr;
    ASSERT_TRUE(until([&] {
        work = dynamic_cast<RequestActivationViewController*>(app().topViewController().get());
        return work && work->isEnterprise();
    })) << topClass();
    EXPECT_EQ(work->emailTextField()->text(), "");
    work->emailTextField()->setText("ed@work.example.org");
    work->goClickEnterprise();
    ASSERT_TRUE(until([&] { return topClass() == "ActivateAppViewController"; })) << topClass();
    ASSERT_TRUE(settleQueues());
    ASSERT_EQ(ScreenInput::tap("Send email again"), InputResult::Done);
    EXPECT_EQ(typed(), "ed@work.example.org");
    ASSERT_TRUE(settled());
    auto again = ScreenCatalogue::shared().makeAs<RequestActivationViewController>(
        "RequestActivationViewController", {RequestActivationViewController::kEnterpriseInterface});
    shell->authNavControl()->pushViewController(again, false);
    step(0.1);
    EXPECT_EQ(again->emailTextField()->text(), "ed@work.example.org");
}

TEST_F(ShellFlowTest, TheMailedLinkActivatesAndItsDirectoryIsReadWithoutRegardToCase) {
    launch();
    signUpTo("bo@example.org");
    const auto link = mails().at(0).link;
    // The same link with the directory in lower case.
    const auto lower = link.substr(0, link.find("dir=")) + "dir=ppl";
    EXPECT_TRUE(app().handleOpenURL(lower, "mail"));
    EXPECT_EQ(shell->activityIndicator()->message(), platform::localizedString("notification37"));
    ASSERT_TRUE(until([&] { return !authFlowShown(); }));
    ASSERT_TRUE(settleQueues());
    EXPECT_EQ(mainAccount("PPL")->IsActivated(), true);
    EXPECT_EQ(topClass(), "DashBoardViewController");
    // Opened again once activated: taken, nothing sent.
    const auto activations = sim.requestsTo("/ppl/auth/").size();
    EXPECT_TRUE(app().handleOpenURL(link, "mail"));
    ASSERT_TRUE(settleQueues());
    EXPECT_EQ(sim.requestsTo("/ppl/auth/").size(), activations);
}

TEST_F(ShellFlowTest, LinksThatAreNoActivationLinks) {
    launch();
    const struct {
        const char* link;
        bool handled;
    } cases[] = {
        {"lumora://com.kv.lumora/?activationtag=abc&dir=WIFI", false},  // no directory of the flows
        {"lumora://com.kv.lumora/?activationtag=abc", false},           // no directory at all
        {"lumora://com.kv.lumora/", false},                             // no query
        {"lumora://com.kv.lumora/?other=1", false},                     // handed on, nobody takes it
        {"https://example.org/?activationtag=abc&dir=PPL", false},      // not the application's scheme
        {"file:///dev/null", false},                                    // a device is no file to print
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(app().handleOpenURL(c.link), c.handled);
    }
    EXPECT_TRUE(sim.requestsTo("/ppl/auth/").empty());
}

TEST_F(ShellFlowTest, AFileLinkPrintsOnlyARegularFile) {
    platform::UserDefaults::standardUserDefaults().setBool("privacyTermsAccept", true);
    launch();
    const auto folder = platform::FileManagerPaths::libraryDirectory() / "incoming";
    std::filesystem::create_directories(folder);
    // A pipe would block the main thread that copies it: refused.
    const auto pipe = folder / "pipe.pdf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(app().handleOpenURL("file://" + pipe.string()));
    EXPECT_EQ(topClass(), "DashBoardViewController");
    // A regular file goes to the print entry, by a percent-encoded name too.
    const auto file = folder / "a b.pdf";
    { std::ofstream(file) << "%PDF-1.4"; }
    EXPECT_TRUE(app().handleOpenURL("file://" + folder.string() + "/a%20b.pdf"));
    EXPECT_EQ(topClass(), "SelectPrinterViewController");
    EXPECT_EQ(shell->sourceToPrint(), "OPENIN");
}

TEST_F(ShellFlowTest, TermsAreAcceptedOnceAndDenyingKeepsThem) {
    launch();
    auto terms = std::dynamic_pointer_cast<KVTermsOfUseViewController>(app().topViewController());
    ASSERT_TRUE(terms);
    EXPECT_FALSE(terms->navigationItem().leftBarButtonItem);  // no way back before accepting
    ASSERT_EQ(ScreenInput::tap("Deny"), InputResult::Done);
    ASSERT_TRUE(app().topAlert());
    EXPECT_EQ(app().topAlert()->message(), platform::localizedString("hint36"));
    ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    EXPECT_EQ(topClass(), "KVTermsOfUseViewController");
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("privacyTermsAccept"));

    // The privacy statement opens over https, in the browser: the
    // application goes to the background, and the terms wait for its return.
    ASSERT_EQ(ScreenInput::tap(platform::localizedString("KV Online Privacy Statement")), InputResult::Done);
    ASSERT_FALSE(app().openedUrls().empty());
    EXPECT_EQ(app().openedUrls().back().rfind("https://", 0), 0u);
    EXPECT_NE(app().openedUrls().back().find("/us/en/privacy/ww-privacy.html"), std::string::npos);
    step(0.1);
    EXPECT_EQ(app().applicationState(), platform::ApplicationState::Background);
    ASSERT_EQ(ScreenInput::reopenApplication(), InputResult::Done);
    EXPECT_EQ(topClass(), "KVTermsOfUseViewController");

    // With only the local printers there is nothing to choose: the flow ends.
    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("privacyTermsAccept"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(topClass(), "DashBoardViewController");
    EXPECT_FALSE(authFlowShown());
    shell->applicationWillTerminate(app());
    app().reset();

    // The next start: no terms, and with the local printers enabled no
    // service selection either.
    launch();
    EXPECT_EQ(topClass(), "DashBoardViewController");
    EXPECT_FALSE(authFlowShown());

    // Shown again once accepted (from the about screen): a way back; the
    // legal-information page has only its title of the terms' texts.
    auto again = std::make_shared<KVTermsOfUseViewController>();
    shell->navControl()->pushViewController(again, false);
    ASSERT_TRUE(again->navigationItem().leftBarButtonItem);
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
    EXPECT_EQ(topClass(), "DashBoardViewController");
    auto legal = std::make_shared<KVTermsOfUseViewController>(KVTermsOfUseViewController::kLicenseInterface);
    shell->navControl()->pushViewController(legal, false);
    EXPECT_FALSE(legal->interfaceError());
    EXPECT_EQ(legal->title(), platform::localizedString("Legal information"));
    EXPECT_FALSE(legal->buttonAccept());
}

// On the narrowest phone each service's label is shown whole: a label that
// does not fit its line takes a second one, its description below it.
TEST_F(ShellFlowTest, ServiceSelectionShowsEachLabelWholeOnTheNarrowestPhone) {
    useProfile("phone480");
    launch();
    acceptTermsOntoServiceSelection();
    auto selection = app().topViewController();
    ASSERT_EQ(selection->className(), "ServiceSelectionTableViewController");
    std::vector<const platform::Label*> labels;
    std::function<void(const platform::View&)> walk = [&](const platform::View& v) {
        if (const auto* label = dynamic_cast<const platform::Label*>(&v);
            label && label->text().rfind("Enable", 0) == 0)
            labels.push_back(label);
        for (const auto& sub : v.subviews()) walk(*sub);
    };
    walk(*selection->view());
    ASSERT_EQ(labels.size(), 3u);
    for (const auto* label : labels) {
        SCOPED_TRACE(label->text());
        const auto needed = platform::TextMeasure::sizeOfText(label->text(), label->fontSize(),
                                                              label->frame().width(), 0, label->isBold());
        EXPECT_LE(needed.height, label->frame().height());
        EXPECT_EQ(label->numberOfLines(), 0u);
        for (const auto& sibling : label->superview()->subviews()) {
            if (dynamic_cast<const platform::TextView*>(sibling.get())) {
                EXPECT_GE(sibling->frame().minY(), label->frame().maxY())
                    << "the description under the label";
            }
        }
    }
}

TEST_F(ShellTest, TermsShownWithoutAShellStoreTheAcceptance) {
    registerApplicationScreens();
    auto loaded = platform::Storyboard::loadNamed("StoryboardKVAC");
    ASSERT_TRUE(loaded.ok());
    auto flow = std::dynamic_pointer_cast<platform::NavigationController>(
        loaded.storyboard->instantiateInitialViewController());
    ASSERT_TRUE(flow);
    app().keyWindow()->setRootViewController(flow);
    ASSERT_EQ(topClass(), "KVTermsOfUseViewController");
    ASSERT_FALSE(shellServices());

    ASSERT_EQ(ScreenInput::tap("Accept"), InputResult::Done);
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("privacyTermsAccept"));
    // The local printers are a service: nothing to choose, and no flow to end.
    EXPECT_EQ(topClass(), "KVTermsOfUseViewController");
}

TEST_F(ShellFlowTest, ServiceSelectionHandsEachChoiceOn) {
    launch();
    acceptTermsOntoServiceSelection();
    auto selection = app().topViewController();
    ASSERT_EQ(selection->className(), "ServiceSelectionTableViewController");
    EXPECT_TRUE(selection->navigationItem().hidesBackButton);
    // A declined public service is taken up again from here.
    platform::UserDefaults::standardUserDefaults().setBool("declinedPPL", true);
    ASSERT_EQ(ScreenInput::selectRow(platform::IndexPath{1, 0}), InputResult::Done);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("declinedPPL"));
    auto signUp = std::dynamic_pointer_cast<RequestActivationViewController>(app().topViewController());
    ASSERT_TRUE(signUp);
    EXPECT_TRUE(signUp->showBackButton());
    EXPECT_EQ(signUp->verLink(), kActivationLinkTemplate);
    ASSERT_TRUE(settled());
    ASSERT_EQ(ScreenInput::tap("Back"), InputResult::Done);
    EXPECT_EQ(topClass(), "ServiceSelectionTableViewController");

    ASSERT_EQ(ScreenInput::selectRow(platform::IndexPath{0, 0}), InputResult::Done);
    EXPECT_EQ(topClass(), "VerifyHostnameEnterpriseViewController");
    shell->authNavControl()->popViewControllerAnimated(false);
    ASSERT_EQ(ScreenInput::selectRow(platform::IndexPath{2, 0}), InputResult::Done);
    EXPECT_EQ(topClass(), "KVACAuthorizationViewController");
}

// On the narrowest phone the public sign-up's title, beside its back
// button, is too long to stand centred on the bar: it takes the room
// between the bar's items and is drawn whole, not cut.
TEST_F(ShellFlowTest, TheSignUpsTitleStandsWholeBesideItsBackButton) {
    useProfile("phone480");
    launch();
    acceptTermsOntoServiceSelection();
    ASSERT_EQ(ScreenInput::selectRow(platform::IndexPath{1, 0}), InputResult::Done);
    auto signUp = std::dynamic_pointer_cast<RequestActivationViewController>(app().topViewController());
    ASSERT_TRUE(signUp);
    ASSERT_TRUE(settleQueues());
    ASSERT_TRUE(signUp->showBackButton());
    auto nav = signUp->navigationController();
    ASSERT_TRUE(nav && nav->leftBarItem());
    const auto& title = signUp->navigationItem().title;
    EXPECT_EQ(title, platform::localizedString("KV Public Print Locations"));
    platform::Rect bar = nav->navigationBarFrame();
    bar.size.width = nav->view()->frame().width();
    const auto room = platform::render::navigationTitleRoom(*nav, bar);
    EXPECT_LE(platform::TextMeasure::sizeOfText(title, 17, 0, 0, true).width, room.width());
    // Clear of the back button.
    EXPECT_GT(room.minX(), bar.minX() + 8);
}

TEST_F(ShellFlowTest, TheSignUpChecksTheAddressBeforeSending) {
    launch();
    acceptTermsOntoServiceSelection();
    ASSERT_EQ(ScreenInput::selectRow(platform::IndexPath{1, 0}), InputResult::Done);
    auto signUp = std::dynamic_pointer_cast<RequestActivationViewController>(app().topViewController());
    ASSERT_TRUE(signUp);
    ASSERT_TRUE(settleQueues());
    // Cancel is offered: the local printers stay usable without an account.
    EXPECT_FALSE(signUp->iDontWantButton()->isHidden());
    EXPECT_TRUE(signUp->remindMeLaterButton()->isHidden());
    // Pasted text of any length is refused, not matched character by character.
    const std::string long40k = std::string(40000 - 12, 'a') + "@example.org";
    const struct {
        std::string address;
        const char* refusal;  // nothing: sent
    } cases[] = {
        {"", "hint30"},
        {long40k, "hint30"},
        {"ann@example.c", "hint30"},          // one letter after the last dot
        {"ann@example.museum", "hint30"},     // six
        {"ann smith@example.org", "hint30"},  // a space
        {"ann@example.org.", "hint30"},
        {"ann.example.org", "hint30"},
        {"ann@kv-lumora.com", "hint31"},  // the product's own domain
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.substr(0, 40));
        signUp->emailTextField()->setText(c.address);
        signUp->goClick();
        ASSERT_TRUE(app().topAlert());
        EXPECT_EQ(app().topAlert()->message(), platform::localizedString(c.refusal));
        ASSERT_EQ(ScreenInput::chooseAlertButton(0), InputResult::Done);
    }
    EXPECT_TRUE(sim.requestsTo("/ppl/auth/activate/").empty());
    for (const char* accepted : {"a.b+print@mail.example.co.uk", "ann@KV-Lumora.com"}) {
        EXPECT_TRUE(RequestActivationViewController::validateEmail(accepted)) << accepted;
    }
    // The own domain in other letters is an address like any other.
    signUp->emailTextField()->setText("ann@KV-Lumora.com");
    signUp->goClick();
    ASSERT_TRUE(until([&] { return topClass() == "ActivateAppViewController"; }));
    ASSERT_EQ(sim.requestsTo("/ppl/auth/activate/").size(), 1u);

    // "Send email again" asks for a new tag and goes back to the address.
    ASSERT_TRUE(settleQueues());
    ASSERT_EQ(ScreenInput::tap("Send email again"), InputResult::Done);
    EXPECT_EQ(topClass(), "RequestActivationViewController");
    ASSERT_TRUE(settleQueues());
}

}  // namespace
}  // namespace lumora::test
