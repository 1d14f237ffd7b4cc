#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class ViewController;
}

namespace lumora {

class CustomActivityView;

// The screen whose account work is out at the service behind the shell's
// wait box (a user tag, the activation mail, an activation, and the
// synchronisation that follows an activation): the authentication status
// the shell hears next answers it. The shell acts on that answer while the
// screen still stands in its flow, shown or covered there; a screen that
// has gone (its sheet dismissed by a job notification's home, popped,
// freed) has left the question behind, and nothing of the answer is shown
// for it. Work the shell starts on its own (an activation link) answers no
// screen. Main thread.
class AccountAnswer {
public:
    // `screen`'s work goes out; nothing: the shell's own.
    void await(const std::shared_ptr<platform::ViewController>& screen);
    // The screen whose work is out, while it lives; nothing for the shell's
    // own work or when no work is out.
    std::shared_ptr<platform::ViewController> screen() const;
    // The answer came: true when the shell acts on it (it answers no
    // screen's work, or a screen that still stands). False for a screen that
    // has gone: its wait box closes if it is still up for that screen, and
    // the log says that the answer (`what`) was dropped.
    bool take(const std::shared_ptr<CustomActivityView>& box, std::string_view what);

private:
    std::weak_ptr<platform::ViewController> screen_;
    std::string name_;
    bool out_ = false;
};

}  // namespace lumora
