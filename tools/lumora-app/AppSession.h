#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"
#include "Platform/UI/Geometry.h"
#include "tools/lumora-app/CommandTable.h"
#include "tools/lumora-app/ScreenChanges.h"
#include "tools/lumora-app/ScreenTargets.h"

namespace lumora {
class KV_LumoraAppDelegate;
}
namespace lumora::sim {
struct CloudState;
class BoxSimulator;
class DropboxSimulator;
}  // namespace lumora::sim
namespace lumora::peers {
class DovecotPeer;
}

namespace lumora::app {

class FacadeWatch;

// The application on the screen layer, driven by commands: the runner's
// three faces (terminal, pictures, browser) share it. Main thread only.
class AppSession {
public:
    using Output = std::function<void(const std::string&)>;

    // The commands are the runner's (runnerCommandTable()).
    explicit AppSession(Output out);
    ~AppSession();

    // Starts the shell as the application's delegate and launches it.
    void launch(const std::string& profile, bool landscape);
    // Where pictures go after each command and change (nothing: none). A
    // folder that holds pictures already ("007-tap.png") goes on after the
    // highest number instead of writing over them.
    void setShotsFolder(std::optional<std::filesystem::path> folder);

    // Runs one command line; false once the user asked to quit.
    bool execute(const std::string& line);
    // Runs one command line as execute does and answers what it printed,
    // one line each (the browser face shows it on the page).
    std::string executeCollecting(const std::string& line);
    // The screen's description with the numbered targets.
    std::string describe();
    // Prints the description.
    void show();
    // Prints the description, and writes a picture named after `reason`,
    // unless it is the description printed last: the screen a wait ended on.
    void showIfChanged(const std::string& reason);
    // Looks for changes that happened by themselves; prints one line each.
    void checkChanges();
    // A tap at a point of the screen (browser face); false when nothing there takes it.
    bool tapAt(platform::Point point);
    // The mouse wheel at a point: the scroll view under it moves by (dx, dy)
    // points; false when none there scrolls.
    bool scrollAt(platform::Point point, double dx, double dy);
    // The targets with their frames on the screen, one per line: label, x,
    // y, width, height (tab-separated).
    std::string targetFrames();
    // Text into the field being edited.
    std::string typeIntoFocused(const std::string& text);
    // The screen picture as PNG bytes, and a number that grows whenever it changes.
    std::string screenPng();
    std::uint64_t screenVersion();
    bool failed() const { return failures_ > 0; }
    // The commands refused so far.
    int failures() const { return failures_; }
    // The mails the built-in simulator sent so far, one line each; new ones
    // are told as changes.
    void setMailWatcher(std::function<std::vector<std::string>()> watcher) {
        mailWatcher_ = std::move(watcher);
    }
    // The built-in simulator's state, which the `sim` command sets; none
    // when the application talks to another service. Outlives the session.
    void setSimulatorState(sim::CloudState* state) { simulatorState_ = state; }
    sim::CloudState* simulatorState() const { return simulatorState_; }
    // The access-control server's state (--access-control), which `sim held`
    // and `sim refuse` set; none without one.
    void setAccessControlState(sim::CloudState* state) { accessControlState_ = state; }
    sim::CloudState* accessControlState() const { return accessControlState_; }
    void setDropboxSimulator(sim::DropboxSimulator* sim) { dropboxSimulator_ = sim; }
    sim::DropboxSimulator* dropboxSimulator() const { return dropboxSimulator_; }
    void setBoxSimulator(sim::BoxSimulator* sim) { boxSimulator_ = sim; }
    sim::BoxSimulator* boxSimulator() const { return boxSimulator_; }
    // The test mail server (--mail), which `mail add` delivers to; none
    // without one.
    void setMailServer(peers::DovecotPeer* server) { mailServer_ = server; }
    peers::DovecotPeer* mailServer() const { return mailServer_; }
    // The spool folder of the runner's Wi-Fi printer (--wifi-printer), which
    // the `spool` command reads; none without one.
    void setWifiPrinterSpool(std::optional<std::filesystem::path> spool) {
        wifiPrinterSpool_ = std::move(spool);
    }
    const std::optional<std::filesystem::path>& wifiPrinterSpool() const { return wifiPrinterSpool_; }
    // The mails told so far, oldest first.
    const std::vector<std::string>& mailsSeen() const { return mailsSeen_; }
    // The change lines ("* ...") told since the last command that acted on
    // the application (Command::startsStep), what `expect` reads besides
    // the description.
    const std::vector<std::string>& changesOfThisStep() const { return stepChanges_; }

    // For the commands.
    CommandTable& commands() { return commands_; }
    const CommandTable& commands() const { return commands_; }
    // Prints one line of output.
    void say(const std::string& line);
    // A target word: a number of the last description's list (nothing when
    // out of range), else an empty target for ScreenInput to look up.
    std::optional<Target> resolve(const std::string& word);
    // Lets the main loop run until animations and the pages on screen are
    // done: no page on screen loading or about to (a navigation the step's
    // tap or key started, WebView::isSettled; 15 s at most), then each page's
    // picture showing it as it is now laid out: kPictureWait at most while
    // the browser has said anything since the step began (by default, this
    // call), else WebPage::answerLimit().
    void settle(std::optional<std::chrono::steady_clock::time_point> stepBegan = std::nullopt);
    static constexpr platform::Duration kPictureWait = platform::seconds(10);
    // Turns the main loop for at most `limit`, ending early once the
    // application is idle: no request in flight, nothing posted and no
    // one-shot timer due before the limit.
    static void runUntilIdle(platform::Duration limit);
    static bool applicationIdle(platform::Duration horizon);
    // The session ends after the running command.
    void requestQuit() { quitRequested_ = true; }

private:
    void takeShot(const std::string& reason);

    Output out_;
    CommandTable commands_;
    std::shared_ptr<KV_LumoraAppDelegate> shell_;
    std::shared_ptr<FacadeWatch> facade_;
    ScreenChanges changes_;
    std::vector<std::string> stepChanges_;
    std::vector<Target> targets_;
    // The description printed last.
    std::string shown_;
    std::optional<std::filesystem::path> shots_;
    int shotCount_ = 0;
    std::string lastPng_;
    std::uint64_t version_ = 0;
    int failures_ = 0;
    bool quitRequested_ = false;
    // What the running command printed, while the page waits for it.
    std::optional<std::string> collected_;
    std::function<std::vector<std::string>()> mailWatcher_;
    sim::CloudState* simulatorState_ = nullptr;
    sim::CloudState* accessControlState_ = nullptr;
    sim::DropboxSimulator* dropboxSimulator_ = nullptr;
    sim::BoxSimulator* boxSimulator_ = nullptr;
    peers::DovecotPeer* mailServer_ = nullptr;
    std::optional<std::filesystem::path> wifiPrinterSpool_;
    std::vector<std::string> mailsSeen_;
};

}  // namespace lumora::app
