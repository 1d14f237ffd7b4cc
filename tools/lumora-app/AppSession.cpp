#include "tools/lumora-app/AppSession.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <regex>
#include <sstream>
#include <utility>

#include "App/Kit/Widgets/SmartPopup.h"
#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Runtime/ParkingLot.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Runtime.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScreenOrder.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/Web/WebBrowser.h"
#include "Platform/UI/Web/WebPage.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Window.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/FacadeWatch.h"
#include "tools/lumora-app/PointerInput.h"
#include "tools/lumora-app/RunnerCommands.h"
#include "tools/lumora-app/SourceCommands.h"

namespace lumora::app {

namespace {

using platform::Application;

}  // namespace

AppSession::AppSession(Output out)
    : out_(std::move(out)), commands_(runnerCommandTable()), facade_(std::make_shared<FacadeWatch>()) {}

AppSession::~AppSession() {
    facade_->stop();
    if (shell_) shell_->applicationWillTerminate(Application::sharedApplication());
}

void AppSession::setShotsFolder(std::optional<std::filesystem::path> folder) {
    shots_ = std::move(folder);
    shotCount_ = 0;
    if (!shots_) return;
    // The pictures of an earlier run stay: this one goes on after them.
    static const std::regex kShot(R"((\d+)-.*\.png)");
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(*shots_, ignored)) {
        std::smatch number;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, number, kShot) && number[1].length() < 10)
            shotCount_ = std::max(shotCount_, std::stoi(number[1].str()));
    }
}

void AppSession::launch(const std::string& profile, bool landscape) {
    auto& app = Application::sharedApplication();
    app.reset();
    if (auto p = platform::DeviceState::profileNamed(profile)) app.setDeviceProfile(*p);
    app.setOpenUrlHandler([](const std::string&) { return true; });
    shell_ = std::make_shared<KV_LumoraAppDelegate>();
    app.setDelegate(shell_);
    app.launch();
    // The shell set up its facade while launching.
    facade_->start();
    if (landscape) platform::ScreenInput::rotate(platform::DeviceOrientation::LandscapeLeft);
    settle();
    checkChanges();
}

namespace {

bool webPageLoading(const platform::View& view) {
    // A web view counts while hidden too: a screen may keep its page out of
    // sight until the load has begun (the web source does), and the step is
    // not over while that load goes on. A page whose sign-in the screen asks
    // of the person waits for the person, not for the browser: the step is
    // over once the prompt shows. Any other alert, a wait box among them,
    // leaves the page holding the step. A page inside a view that is not
    // drawn (hidden, or wholly transparent) is on no screen.
    if (const auto* web = dynamic_cast<const platform::WebView*>(&view);
        web && !web->isSettled() && !web->waitsForSignIn())
        return true;
    if (!view.isVisible()) return false;
    for (const auto& sub : view.subviews()) {
        if (webPageLoading(*sub)) return true;
    }
    return false;
}

// What is on screen: what the screen layer paints (ScreenOrder::painted:
// each layer's views, a popover's content among them, and the window's
// overlays), as its drawing paints it.
std::vector<std::shared_ptr<platform::View>> viewsOnScreen() {
    std::vector<std::shared_ptr<platform::View>> out;
    for (auto& painted : platform::ScreenOrder::painted(platform::ScreenOrder::layers()))
        out.push_back(std::move(painted.view));
    return out;
}

// A page still loading holds the step.
bool pageHoldsTheStep() {
    const auto views = viewsOnScreen();
    return std::any_of(views.begin(), views.end(), [](const auto& view) { return webPageLoading(*view); });
}

bool pictureBehind(const platform::View& view) {
    // A page hidden or wholly transparent, or in a view that is, is drawn
    // nowhere.
    if (!view.isVisible()) return false;
    if (const auto* web = dynamic_cast<const platform::WebView*>(&view); web && !web->hasCurrentPicture())
        return true;
    for (const auto& sub : view.subviews()) {
        if (pictureBehind(*sub)) return true;
    }
    return false;
}

// A page on screen whose picture does not yet show it as it is now.
bool picturesBehind() {
    const auto views = viewsOnScreen();
    return std::any_of(views.begin(), views.end(), [](const auto& view) { return pictureBehind(*view); });
}

}  // namespace

bool AppSession::applicationIdle(platform::Duration horizon) {
    // Every Runtime thread but this one parked (a request in flight keeps its
    // thread watching the socket, which counts as running), nothing posted to
    // the main loop and no one-shot timer, such as the end of an animation,
    // due within the horizon.
    const auto census = platform::ParkingLot::census();
    if (census.parked < census.counted - 1 || platform::RunLoop::main().hasWorkWithin(horizon)) return false;
    // The browser is a process of its own: a page counts until it is shown.
    return !pageHoldsTheStep();
}

void AppSession::runUntilIdle(platform::Duration limit) {
    auto& loop = platform::RunLoop::main();
    const auto until = platform::deadlineAfter(platform::Runtime::now(), limit);
    // A worker hands its answer to the main loop before it parks, so idle is
    // real once it holds for a few turns in a row.
    int idleTurns = 0;
    while (platform::Runtime::now() < until && idleTurns < 3) {
        loop.runFor(
            std::min<platform::Duration>(platform::milliseconds(10), until - platform::Runtime::now()));
        const auto left = until - platform::Runtime::now();
        idleTurns = applicationIdle(left) ? idleTurns + 1 : 0;
    }
}

namespace {

// Whether the application's browser has sent anything since `since`.
bool browserHeardSince(std::chrono::steady_clock::time_point since) {
    const auto browser = platform::WebBrowser::shared().runningConnection();
    return browser && browser->lastHeard() >= since;
}

}  // namespace

void AppSession::settle(std::optional<std::chrono::steady_clock::time_point> stepBegan) {
    auto& loop = platform::RunLoop::main();
    const auto began = stepBegan.value_or(std::chrono::steady_clock::now());
    // Long enough for a transition or a loopback answer; most steps are idle
    // far sooner and go on at once.
    runUntilIdle(platform::seconds(0.6));
    // Pages on screen finish loading before the screen is shown, so that a
    // picture shows them (the browser works in real time, as the runner does);
    // so does a page the step's tap or key is taking the view to, which the
    // view counts as coming until the browser has told whether it is.
    loop.runUntil([] { return !pageHoldsTheStep(); }, platform::seconds(15));
    // And the pictures show each page as it now is, laid out as it now is:
    // a busy browser takes its time to draw, and it is waited for while it
    // talks. One that has said nothing since the step began (stopped, hung)
    // is given what any question to it is given, the answer limit, and the
    // step goes on with the view showing its background until it draws.
    const auto firstLook = std::chrono::duration_cast<platform::Duration>(platform::WebPage::answerLimit());
    if (loop.runUntil([] { return !picturesBehind(); }, firstLook) || !browserHeardSince(began)) return;
    loop.runUntil([] { return !picturesBehind(); },
                  std::max(kPictureWait - firstLook, platform::Duration::zero()));
}

std::string AppSession::describe() {
    auto& app = Application::sharedApplication();
    std::ostringstream s;
    auto top = app.topViewController();
    s << "== " << (top ? top->className() : "(no screen)") << " ==\n";
    if (auto split = std::dynamic_pointer_cast<platform::SplitViewController>(top)) {
        // The screens at the top of the two panes.
        s << "panes:";
        for (const auto& nav : split->paneNavigationControllers()) {
            if (auto pane = nav->topViewController()) s << " " << pane->className();
        }
        s << "\n";
    }
    // What a person sees: nothing of no size (an empty group's head) or off
    // the screen (a bar below its edge).
    s << app.describeScreen(drawnOnScreen);
    targets_ = targetsOnScreen();
    // While an alert, an action sheet or a popup is up its buttons are the
    // only targets, and `alert N` (`sheet N`) counts them as `tap N` does.
    switch (inputLayer()) {
        case InputLayer::Alert:
            s << "-- alert " << quoted(app.topAlert()->title()) << ": alert N or tap N --\n";
            break;
        case InputLayer::Sheet: {
            const auto sheet = platform::ActionSheet::frontSheet();
            s << "-- sheet " << quoted(sheet->title())
              << (sheet->isInPopover() ? ": sheet N, sheet outside or tap N --\n"
                                       : ": sheet N or tap N --\n");
            break;
        }
        case InputLayer::Popup: {
            const auto& popups = SmartPopup::instance().activePopups();
            const std::string title =
                popups.empty() ? std::string() : " " + app::quoted(popups.front()->title);
            s << "-- popup" << title << ": alert N or tap N --\n";
            break;
        }
        case InputLayer::Screen:
            if (!targets_.empty()) s << "-- targets --\n";
            break;
    }
    for (std::size_t i = 0; i < targets_.size(); ++i) s << "[" << i + 1 << "] " << targets_[i].line << "\n";
    return s.str();
}

void AppSession::show() {
    say(shown_ = describe());
}

void AppSession::showIfChanged(const std::string& reason) {
    auto now = describe();
    if (now == shown_) return;
    say(shown_ = std::move(now));
    takeShot(reason);
}

std::optional<Target> AppSession::resolve(const std::string& word) {
    if (isNumber(word)) {
        const auto n = std::strtoul(word.c_str(), nullptr, 10);
        if (n >= 1 && n <= targets_.size()) return targets_[n - 1];
        return std::nullopt;
    }
    return Target{};  // a label or a tag: ScreenInput looks it up
}

void AppSession::say(const std::string& line) {
    out_(line);
    if (collected_) *collected_ += line + "\n";
    if (line.rfind("* ", 0) == 0) stepChanges_.push_back(line);
}

bool AppSession::execute(const std::string& line) {
    const auto words = splitCommand(line);
    if (words.empty()) return true;
    quitRequested_ = false;
    const auto stepBegan = std::chrono::steady_clock::now();
    const Command* command = commands_.find(words[0]);
    if (!command || command->startsStep) stepChanges_.clear();
    if (const auto error = commands_.run(*this, words)) {
        ++failures_;
        say("! " + *error);
    }
    if (quitRequested_) return false;
    settle(stepBegan);
    if (!command || command->describesAfter) show();
    checkChanges();
    if (!command || command->picturedAfter) takeShot(words[0]);
    return true;
}

std::string AppSession::executeCollecting(const std::string& line) {
    // A page's request can run while an earlier one lets the loop turn: the
    // inner command collects its own lines, and they count for the outer
    // one too since they were printed while it ran.
    struct Nesting {
        std::optional<std::string>& collected;
        std::optional<std::string> outer;
        ~Nesting() {
            std::string inner = std::move(collected).value_or("");
            collected = std::move(outer);
            if (collected) *collected += inner;
        }
    };
    std::string printed;
    {
        Nesting nesting{collected_, std::exchange(collected_, std::string{})};
        execute(line);
        printed = *collected_;
    }
    return printed;
}

void AppSession::checkChanges() {
    const auto seen = changes_.look();
    for (const auto& line : seen.lines) say("* " + line);
    for (const auto& line : facade_->take()) say("* " + line);
    for (const auto& line : takeHandOffLines()) say("* " + line);
    bool changed = seen.pictureChanged;
    if (mailWatcher_) {
        for (const auto& mail : mailWatcher_()) {
            if (std::find(mailsSeen_.begin(), mailsSeen_.end(), mail) != mailsSeen_.end()) continue;
            mailsSeen_.push_back(mail);
            say("* mail sent: " + mail);
        }
    }
    if (changed) takeShot("change");
}

void AppSession::takeShot(const std::string& reason) {
    if (!shots_) return;
    std::ostringstream name;
    name << std::setw(3) << std::setfill('0') << ++shotCount_ << "-" << reason << ".png";
    std::error_code ignored;
    std::filesystem::create_directories(*shots_, ignored);
    if (auto error = platform::writeScreenPng(Application::sharedApplication(), *shots_ / name.str())) {
        say("! cannot write " + (*shots_ / name.str()).string());
    }
}

bool AppSession::tapAt(platform::Point point) {
    return tapAtPoint(point);
}

bool AppSession::scrollAt(platform::Point point, double dx, double dy) {
    return scrollAtPoint(point, dx, dy);
}

std::string AppSession::targetFrames() {
    return targetFramesOnScreen();
}

std::string AppSession::typeIntoFocused(const std::string& text) {
    return inputAnswer(platform::ScreenInput::typeText(text)).value_or("");
}

std::string AppSession::screenPng() {
    auto image = platform::renderScreenImage(Application::sharedApplication(), 1.0);
    auto png = image ? platform::pngRepresentation(*image, platform::PngCompression::Fastest) : std::nullopt;
    if (!png) return {};
    return std::string(reinterpret_cast<const char*>(png->data()), png->size());
}

std::uint64_t AppSession::screenVersion() {
    auto png = screenPng();
    if (png != lastPng_) {
        lastPng_ = std::move(png);
        ++version_;
    }
    return version_;
}

}  // namespace lumora::app
