#include "tools/lumora-app/AppSession.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "App/About/AboutViewController.h"
#include "App/Shell/KV_LumoraAppDelegate.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationServices.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/PopoverController.h"
#include "Platform/UI/Render/Renderer.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SplitViewController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Web/WebView.h"
#include "Platform/UI/Window.h"

namespace lumora::app {

namespace {

using platform::Application;
using platform::InputResult;

constexpr const char* kHelp =
    "commands:\n"
    "  show                     the screen again\n"
    "  tap T                    tap a target\n"
    "  type T TEXT              tap a field and type into it\n"
    "  clear T                  tap a field and empty it\n"
    "  return                   the return key\n"
    "  alert N|\"title\"          a button of the alert on screen\n"
    "  back                     the back button (or close the sheet on top)\n"
    "  row [T] S.R              a row of the table on screen\n"
    "  scroll T X Y             drag a scroll view by X,Y points\n"
    "  wait S                   let S seconds pass\n"
    "  push SCREEN              push a screen made on its own (AboutViewController)\n"
    "  open URL|mail            hand a link to the application (mail: the latest mail's)\n"
    "  app bg|fg|terminate|memory\n"
    "  rotate portrait|landscape\n"
    "  net none|wifi|cell\n"
    "  loc LAT LON|deny|off\n"
    "  expect TEXT              fail unless the description holds TEXT (scripts)\n"
    "  help, quit\n"
    "a target T is a number from the last description, #identifier (a tag) or \"text\"";

std::string unquote(const std::string& word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') return word.substr(1, word.size() - 2);
    return word;
}

bool isNumber(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// The navigation stacks whose bars are on screen.
std::vector<std::shared_ptr<platform::NavigationController>> barsOnScreen() {
    std::vector<std::shared_ptr<platform::NavigationController>> bars;
    auto top = Application::sharedApplication().topViewController();
    if (!top) return bars;
    if (auto split = std::dynamic_pointer_cast<platform::SplitViewController>(top)) {
        for (const auto& nav : split->paneNavigationControllers()) bars.push_back(nav);
    } else if (auto nav = top->navigationController()) {
        bars.push_back(nav);
    }
    return bars;
}

std::shared_ptr<platform::View> inputRoot() {
    auto& app = Application::sharedApplication();
    if (!app.visiblePopovers().empty()) {
        auto content = app.visiblePopovers().back()->topContentViewController();
        return content ? content->view() : nullptr;
    }
    auto top = app.topViewController();
    return top ? top->view() : nullptr;
}

bool shownChain(const platform::View& v) {
    for (const platform::View* p = &v; p; p = p->superview()) {
        if (p->isHidden() || !p->isUserInteractionEnabled()) return false;
    }
    return true;
}

void collectViews(const std::shared_ptr<platform::View>& view,
                  std::vector<std::shared_ptr<platform::View>>& out) {
    if (!view || view->isHidden()) return;
    if (view->acceptsTap() && shownChain(*view)) out.push_back(view);
    for (const auto& sub : view->subviews()) collectViews(sub, out);
}

// A view's frame in the window's coordinates.
platform::Rect windowFrame(const platform::View& view) {
    platform::Rect frame = view.frame();
    for (const platform::View* p = view.superview(); p; p = p->superview()) {
        frame.origin.x += p->frame().minX();
        frame.origin.y += p->frame().minY();
        if (const auto* scroll = dynamic_cast<const platform::ScrollView*>(p)) {
            frame.origin.x -= scroll->contentOffset().x;
            frame.origin.y -= scroll->contentOffset().y;
        }
    }
    return frame;
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

std::vector<std::string> splitCommand(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inQuotes = false;
    bool have = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            word += c;
            have = true;
        } else if (!inQuotes && (c == ' ' || c == '\t')) {
            if (have) words.push_back(word);
            word.clear();
            have = false;
        } else {
            word += c;
            have = true;
        }
    }
    if (have) words.push_back(word);
    return words;
}

AppSession::AppSession(Output out) : out_(std::move(out)) {}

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

namespace {

InputResult tapTarget(const Target& t, const std::string& word) {
    if (t.item) return platform::ScreenInput::tap(t.item->title());
    if (t.view) {
        const auto label = t.view->accessibilityLabel();
        if (!label.empty()) return platform::ScreenInput::tap(label);
        if (t.view->tag() != 0) return platform::ScreenInput::tapTag(t.view->tag());
        return t.view->handleTap() ? InputResult::Done : InputResult::NoEffect;
    }
    if (!word.empty() && word[0] == '#') return platform::ScreenInput::tapTag(std::atoi(word.c_str() + 1));
    return platform::ScreenInput::tap(unquote(word));
}

std::string resultText(InputResult r) {
    return platform::ScreenInput::describeResult(r);
}

}  // namespace

bool AppSession::execute(const std::string& line) {
    const auto words = splitCommand(line);
    if (words.empty()) return true;
    bool quit = false;
    const std::string error = run(words, quit);
    if (!error.empty()) {
        failed_ = true;
        out_("! " + error);
    }
    if (quit) return false;
    settle();
    if (words[0] != "help" && words[0] != "expect") out_(describe());
    checkChanges();
    if (words[0] != "expect") takeShot(words[0]);
    return true;
}

std::string AppSession::run(const std::vector<std::string>& w, bool& quit) {
    auto& app = Application::sharedApplication();
    const std::string& cmd = w[0];
    auto need = [&](std::size_t n) { return w.size() >= n; };
    auto check = [](InputResult r) { return r == InputResult::Done ? std::string() : resultText(r); };
    if (cmd == "quit") {
        quit = true;
        return {};
    }
    if (cmd == "show") return {};
    if (cmd == "expect" && need(2)) {
        std::string text;
        for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + unquote(w[i]);
        settle();
        if (describe().find(text) == std::string::npos) return "expected on screen: " + text;
        return {};
    }
    if (cmd == "help") {
        out_(kHelp);
        return {};
    }
    if (cmd == "tap" && need(2)) {
        auto t = resolve(w[1]);
        if (!t) return "no target " + w[1];
        return check(tapTarget(*t, w[1]));
    }
    if (cmd == "type" && need(3)) {
        auto t = resolve(w[1]);
        if (!t) return "no target " + w[1];
        if (auto r = tapTarget(*t, w[1]); r != InputResult::Done) return resultText(r);
        std::string text;
        for (std::size_t i = 2; i < w.size(); ++i) text += (i > 2 ? " " : "") + unquote(w[i]);
        return check(platform::ScreenInput::typeText(text));
    }
    if (cmd == "clear" && need(2)) {
        auto t = resolve(w[1]);
        if (!t) return "no target " + w[1];
        if (auto r = tapTarget(*t, w[1]); r != InputResult::Done) return resultText(r);
        // Back over every character of the field being edited.
        for (auto field = app.firstResponder(); field && !field->text().empty();) {
            const auto before = field->text().size();
            if (auto r = platform::ScreenInput::deleteBackward(); r != InputResult::Done)
                return resultText(r);
            if (field->text().size() >= before) return "the field keeps its text";
        }
        return {};
    }
    if (cmd == "return") return check(platform::ScreenInput::pressReturn());
    if (cmd == "alert" && need(2)) {
        if (isNumber(w[1])) return check(platform::ScreenInput::chooseAlertButton(std::atoi(w[1].c_str())));
        return check(platform::ScreenInput::chooseAlertButton(unquote(w[1])));
    }
    if (cmd == "back") {
        auto bars = barsOnScreen();
        for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
            auto left = (*it)->leftBarItem();
            if (left && ((*it)->viewControllers().size() > 1 || left->title() == "Back")) {
                // By its label: an image button has no title.
                return check(platform::ScreenInput::tap((*it)->leftBarItem()->accessibilityLabel()));
            }
        }
        auto top = app.topViewController();
        if (top && top->presentingViewController()) {
            top->dismissViewController(true);
            return {};
        }
        return "nothing to go back from";
    }
    if (cmd == "row" && need(2)) {
        const std::string& path = w.back();
        const auto dot = path.find('.');
        if (dot == std::string::npos) return "a row is SECTION.ROW";
        int tag = 0;
        if (w.size() >= 3) {
            auto t = resolve(w[1]);
            if (t && t->view)
                tag = t->view->tag();
            else if (w[1][0] == '#')
                tag = std::atoi(w[1].c_str() + 1);
        }
        return check(platform::ScreenInput::selectRow(
            platform::IndexPath{static_cast<std::size_t>(std::atoi(path.substr(0, dot).c_str())),
                                static_cast<std::size_t>(std::atoi(path.substr(dot + 1).c_str()))},
            tag));
    }
    if (cmd == "scroll" && need(4)) {
        auto t = resolve(w[1]);
        int tag = t && t->view ? t->view->tag() : (w[1][0] == '#' ? std::atoi(w[1].c_str() + 1) : 0);
        return check(platform::ScreenInput::scroll(tag, std::atof(w[2].c_str()), std::atof(w[3].c_str())));
    }
    if (cmd == "wait" && need(2)) {
        platform::RunLoop::main().runFor(platform::seconds(std::atof(w[1].c_str())));
        return {};
    }
    if (cmd == "push" && need(2)) {
        // Screens that stand on their own, for looking at them before the
        // screen that leads to them exists.
        std::shared_ptr<platform::ViewController> screen;
        if (w[1] == "AboutViewController") screen = lumora::AboutViewController::make();
        if (!screen) return "no screen " + w[1];
        auto bars = barsOnScreen();
        if (bars.empty()) return "no navigation on screen";
        bars.back()->pushViewController(screen, true);
        return {};
    }
    if (cmd == "open" && need(2)) {
        std::string url = unquote(w[1]);
        if (url == "mail") {
            // The link of the latest mail the simulator sent.
            checkChanges();
            const std::string marker = ", link ";
            const auto latest = mailsSeen_.empty() ? std::string::npos : mailsSeen_.back().rfind(marker);
            if (latest == std::string::npos) return "no mail with a link yet";
            url = mailsSeen_.back().substr(latest + marker.size());
        }
        if (!app.handleOpenURL(url)) out_("* link not handled: " + url);
        return {};
    }
    if (cmd == "app" && need(2)) {
        if (w[1] == "bg") return check(platform::ScreenInput::pressHomeButton());
        if (w[1] == "fg") return check(platform::ScreenInput::reopenApplication());
        if (w[1] == "memory") return check(platform::ScreenInput::memoryWarning());
        if (w[1] == "terminate") {
            app.terminate();
            quit = true;
            return {};
        }
        return "app bg|fg|terminate|memory";
    }
    if (cmd == "rotate" && need(2)) {
        if (w[1] != "portrait" && w[1] != "landscape") return "rotate portrait|landscape";
        const auto r =
            platform::ScreenInput::rotate(w[1] == "portrait" ? platform::DeviceOrientation::Portrait
                                                             : platform::DeviceOrientation::LandscapeLeft);
        if (r == InputResult::NoEffect) out_("* the screen stays as it is");
        return {};
    }
    if (cmd == "net" && need(2)) {
        using Status = platform::Reachability::NetworkStatus;
        if (w[1] == "none")
            platform::Reachability::setSimulatedStatus(Status::NotReachable);
        else if (w[1] == "wifi")
            platform::Reachability::setSimulatedStatus(Status::ReachableViaWiFi);
        else if (w[1] == "cell")
            platform::Reachability::setSimulatedStatus(Status::ReachableViaWWAN);
        else
            return "net none|wifi|cell";
        return {};
    }
    if (cmd == "loc" && need(2)) {
        if (w[1] == "deny") {
            platform::LocationManager::setAuthorizationStatus(platform::LocationAuthorizationStatus::Denied);
        } else if (w[1] == "off") {
            platform::LocationServices::setLocationServicesEnabled(false);
        } else if (need(3)) {
            platform::LocationServices::setLocationServicesEnabled(true);
            platform::LocationServices::setCurrentLocation(
                platform::Location{std::atof(w[1].c_str()), std::atof(w[2].c_str()), 10.0});
        } else {
            return "loc LAT LON|deny|off";
        }
        return {};
    }
    return "unknown command (help lists them): " + cmd;
}

void AppSession::checkChanges() {
    auto& app = Application::sharedApplication();
    bool changed = false;
    auto top = app.topViewController();
    const std::string topName = top ? top->className() : "";
    if (topName != lastTop_) {
        lastTop_ = topName;
        out_("* screen: " + topName);
        changed = true;
    }
    const std::string alert = app.topAlert() ? app.topAlert()->title() : "";
    if (alert != lastAlert_) {
        lastAlert_ = alert;
        if (!alert.empty()) out_("* alert: " + alert);
        changed = true;
    }
    const auto& urls = app.openedUrls();
    for (; urlsSeen_ < urls.size(); ++urlsSeen_) {
        out_("* url opened: " + urls[urlsSeen_]);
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
    if (banners > bannersSeen_) out_("* banner shown");
    if (banners != bannersSeen_) changed = true;
    bannersSeen_ = banners;
    if (mailWatcher_) {
        for (const auto& mail : mailWatcher_()) {
            if (std::find(mailsSeen_.begin(), mailsSeen_.end(), mail) != mailsSeen_.end()) continue;
            mailsSeen_.push_back(mail);
            out_("* mail sent: " + mail);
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
        out_("! cannot write " + (*shots_ / name.str()).string());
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
    const auto r = platform::ScreenInput::typeText(text);
    return r == InputResult::Done ? std::string() : resultText(r);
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
