#include "tools/lumora-app/AppSession.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <utility>

#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Window.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/RunnerCommands.h"

namespace lumora::app {

namespace {

using platform::Application;
using platform::InputResult;

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

AppSession::AppSession(Output out) : out_(std::move(out)), commands_(runnerCommandTable()) {}

AppSession::~AppSession() {
    if (shell_) shell_->applicationWillTerminate(Application::sharedApplication());
}

void AppSession::launch(const std::string& profile, bool landscape) {
    auto& app = Application::sharedApplication();
    app.reset();
    if (auto p = platform::DeviceState::profileNamed(profile)) app.setDeviceProfile(*p);
    app.setOpenUrlHandler([](const std::string&) { return true; });
    shell_ = std::make_shared<KV_LumoraAppDelegate>();
    app.setDelegate(shell_);
    app.launch();
    if (landscape) platform::ScreenInput::rotate(platform::DeviceOrientation::LandscapeLeft);
    settle();
    checkChanges();
}

namespace {

bool webPageLoading(const platform::View& view) {
    if (view.isHidden()) return false;
    if (const auto* web = dynamic_cast<const platform::WebView*>(&view); web && web->isLoading()) return true;
    for (const auto& sub : view.subviews()) {
        if (webPageLoading(*sub)) return true;
    }
    return false;
}

}  // namespace

void AppSession::settle() {
    auto& loop = platform::RunLoop::main();
    loop.runFor(platform::seconds(0.6));
    // Pages on screen finish loading before the screen is shown, so that a
    // picture shows them (the browser works in real time, as the runner does).
    loop.runUntil(
        [] {
            auto window = Application::sharedApplication().keyWindow();
            return !window || !webPageLoading(*window);
        },
        platform::seconds(15));
}

void AppSession::collectTargets() {
    targets_.clear();
    std::vector<std::shared_ptr<platform::View>> views;
    collectViews(inputRoot(), views);
    for (const auto& nav : barsOnScreen()) {
        for (const auto& item : {nav->leftBarItem(), nav->rightBarItem()}) {
            if (item && item->isEnabled())
                targets_.push_back({nullptr, item, "bar " + quoted(item->title())});
        }
    }
    for (const auto& v : views) {
        std::string line = v->className();
        const auto label = v->accessibilityLabel();
        if (!label.empty()) line += " " + quoted(label);
        if (auto* field = dynamic_cast<platform::TextField*>(v.get())) {
            if (!field->isSecureTextEntry() && !field->text().empty())
                line += " text=" + quoted(field->text());
        }
        if (v->tag() != 0) line += " #" + std::to_string(v->tag());
        targets_.push_back({v, nullptr, line});
    }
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
    s << app.describeScreen();
    collectTargets();
    if (!targets_.empty()) s << "-- targets --\n";
    for (std::size_t i = 0; i < targets_.size(); ++i) s << "[" << i + 1 << "] " << targets_[i].line << "\n";
    if (auto alert = app.topAlert()) {
        s << "-- alert " << quoted(alert->title()) << " --\n";
        for (int i = 0; i < alert->numberOfButtons(); ++i) {
            s << "  alert " << i << ": " << alert->buttonTitleAtIndex(i) << "\n";
        }
    }
    return s.str();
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
}

bool AppSession::execute(const std::string& line) {
    const auto words = splitCommand(line);
    if (words.empty()) return true;
    quitRequested_ = false;
    const Command* command = commands_.find(words[0]);
    if (const auto error = commands_.run(*this, words)) {
        failed_ = true;
        say("! " + *error);
    }
    if (quitRequested_) return false;
    settle();
    if (!command || command->describesAfter) say(describe());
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
    auto& app = Application::sharedApplication();
    bool changed = false;
    auto top = app.topViewController();
    const std::string topName = top ? top->className() : "";
    if (topName != lastTop_) {
        lastTop_ = topName;
        say("* screen: " + topName);
        changed = true;
    }
    const std::string alert = app.topAlert() ? app.topAlert()->title() : "";
    if (alert != lastAlert_) {
        lastAlert_ = alert;
        if (!alert.empty()) say("* alert: " + alert);
        changed = true;
    }
    const auto& urls = app.openedUrls();
    for (; urlsSeen_ < urls.size(); ++urlsSeen_) {
        say("* url opened: " + urls[urlsSeen_]);
        changed = true;
    }
    std::size_t banners = 0;
    std::vector<std::shared_ptr<platform::View>> stack{app.keyWindow()};
    while (!stack.empty()) {
        auto v = stack.back();
        stack.pop_back();
        if (!v || v->isHidden()) continue;
        if (v->className() == "NotificationView") ++banners;
        for (const auto& sub : v->subviews()) stack.push_back(sub);
    }
    if (banners > bannersSeen_) say("* banner shown");
    if (banners != bannersSeen_) changed = true;
    bannersSeen_ = banners;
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
    auto& app = Application::sharedApplication();
    if (app.topAlert()) return false;
    // The navigation bar: its left and right thirds hold the buttons.
    auto root = inputRoot();
    if (!root) return false;
    const auto rootFrame = windowFrame(*root);
    for (const auto& nav : barsOnScreen()) {
        const auto navFrame = windowFrame(*nav->view());
        if (nav->isNavigationBarHidden()) continue;
        const double barBottom = navFrame.minY() + 64;
        if (point.y >= navFrame.minY() + 20 && point.y < barBottom && point.x >= navFrame.minX() &&
            point.x < navFrame.maxX()) {
            const double third = navFrame.width() / 3;
            std::shared_ptr<platform::BarButtonItem> item;
            if (point.x < navFrame.minX() + third) item = nav->leftBarItem();
            if (point.x >= navFrame.maxX() - third) item = nav->rightBarItem();
            if (!item) return false;
            return platform::ScreenInput::tap(item->title()) == InputResult::Done;
        }
    }
    (void)rootFrame;
    std::vector<std::shared_ptr<platform::View>> views;
    collectViews(root, views);
    // Front-most first: later in the walk is drawn later.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        const auto f = windowFrame(**it);
        if (point.x >= f.minX() && point.x < f.maxX() && point.y >= f.minY() && point.y < f.maxY()) {
            // A web page takes the tap where it landed.
            for (auto* v = it->get(); v; v = v->superview()) {
                if (auto* web = dynamic_cast<platform::WebView*>(v)) {
                    const auto origin = windowFrame(*web).origin;
                    return web->tapAtPoint(platform::Point{point.x - origin.x, point.y - origin.y});
                }
            }
            // A segmented control takes the segment under the pointer.
            if (auto* segments = dynamic_cast<platform::SegmentedControl*>(it->get())) {
                const int index =
                    segments->segmentAtPoint(platform::Point{point.x - f.minX(), point.y - f.minY()});
                return segments->userSelectSegment(index);
            }
            return tapTarget(Target{*it, nullptr, {}}, {}) == InputResult::Done;
        }
    }
    return false;
}

std::string AppSession::targetFrames() {
    collectTargets();
    std::ostringstream s;
    for (const auto& t : targets_) {
        if (!t.view) continue;
        const auto f = windowFrame(*t.view);
        s << t.view->accessibilityLabel() << '\t' << f.minX() << '\t' << f.minY() << '\t' << f.width() << '\t'
          << f.height() << '\n';
    }
    return s.str();
}

std::string AppSession::typeIntoFocused(const std::string& text) {
    return inputAnswer(platform::ScreenInput::typeText(text)).value_or("");
}

std::string AppSession::screenPng() {
    auto image = platform::renderScreenImage(Application::sharedApplication(), 1.0);
    auto png = image ? platform::pngRepresentation(*image) : std::nullopt;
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
