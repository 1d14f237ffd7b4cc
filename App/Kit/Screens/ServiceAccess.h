#pragma once

#include <memory>
#include <mutex>
#include <string_view>

namespace platform {
class ViewController;
}

namespace lumora {

class KVLumoraService;
class MainThreadListener;
class ScreenListener;

// The facade the shell configures, or the process's one without a shell.
KVLumoraService& appService();

// The lock under which saved data is merged into the main data context:
// the shell's, or the process's own without a shell.
std::recursive_mutex& appMergeLock();
// Merges the saves of other threads into the main data context (nothing
// without a shell).
void mergePendingSaves();

// Whether the facade's Internet monitor reports a connection (a facade
// without a monitor counts as connected).
bool isInternetReachable();

// Whether a directory is searchable or the access-control server is set up.
bool isAtLeastOneServiceEnabled();

// A screen's registration with the facade, for two spans that may overlap.
// One its owner opens and closes (start, stop) for as long as it wants the
// facade's news: most screens from their appearance to their disappearance,
// some while they stand on their stack, the runner's watch for its whole
// life. The other, whether the screen is shown or not, while it waits for
// the answer to work of its own that the facade will tell (a job's
// creation, a sign-out, a probe): a wait box ends with its work, so the
// answer must reach its screen even under a job's details that a
// notification pushed over it, or after its sheet went. A second start or
// stop, or a second wait, changes nothing. The facade holds a main-thread
// listener adapter (MainThreadListener) for the screen, which holds the
// screen weakly: the screen hears the facade on the main thread, in plain
// values, and nothing more once neither span is open. Main thread only.
class FacadeListening {
public:
    FacadeListening() = default;
    FacadeListening(const FacadeListening&) = delete;
    FacadeListening& operator=(const FacadeListening&) = delete;
    ~FacadeListening();

    // The owner's span: the screen still hears the facade after stop while
    // it waits for an answer.
    void start(std::weak_ptr<ScreenListener> screen);
    void stop();
    // Work of the screen's own went to the facade: the screen hears it
    // until its answer came, shown or not.
    void waitForAnswer(std::weak_ptr<ScreenListener> screen);
    void answered();
    bool isListening() const { return static_cast<bool>(adapter_); }
    bool isWaitingForAnswer() const { return waiting_; }

private:
    // The screen hears the facade while either span (started, waiting) is
    // open.
    void hold(bool& span, std::weak_ptr<ScreenListener> screen);
    void release(bool& span);

    std::shared_ptr<MainThreadListener> adapter_;
    bool started_ = false;
    bool waiting_ = false;
};

// A screen's own work (a probe behind the shell's wait box) answered: true
// when the screen acts on the answer, which it does only while the work is
// still `out` (cleared here) and the screen is shown. The wait `listening`
// held for it ends. An answer to no work of the screen's is none of its
// business; one that comes for a screen no longer shown, or after the screen
// gave its work up, is dropped and logged under `what`, and the shell's wait
// box closes if the work was still out and the box is still up for it.
bool takeOwnAnswer(FacadeListening& listening, bool& out, const platform::ViewController& screen,
                   std::string_view what);

}  // namespace lumora
