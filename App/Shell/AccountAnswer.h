#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Services/Helpers/LumoraTypes.h"

namespace platform {
class ViewController;
}

namespace lumora {

class CustomActivityView;

// The account work out at the service behind the shell's wait box (a user
// tag, the activation mail, an activation, and the synchronisation that
// follows an activation), each request by the facade's number with the
// screen that sent it: the authentication status that ends a request
// answers that screen, and no other. A screen's later request takes the
// place of its earlier one (the sign-up asked again for an account after a
// job notification took it home): the earlier answer then ends nothing the
// screen waits for. The shell acts on an answer while its screen still
// stands in its flow, shown or covered there; a screen that has gone (its
// sheet dismissed by a job notification's home, popped, freed) has left
// the question behind, and nothing of the answer is shown for it. Work the
// shell starts on its own (an activation link) answers no screen. Main
// thread.
class AccountAnswer {
public:
    // `screen`'s work went out as `request`; no screen: the shell's own.
    void await(const std::shared_ptr<platform::ViewController>& screen, AccountRequest request);

    // Whom an answer is for.
    struct Taken {
        // The shell acts on it: it ends the shell's own work, or the work
        // of a screen that still stands, or no request at all (a status the
        // service posts of its own).
        bool actOn = false;
        // The screen whose work it ends, while it lives; nothing for the
        // shell's own work.
        std::shared_ptr<platform::ViewController> screen;
    };
    // The status that ends `request` came. Not acted on: the answer of a
    // screen that has gone (its wait box closes if it is still up for it),
    // of a request a later one of its screen took the place of, or of one
    // already answered; the log says that the answer (`what`) was dropped.
    // A synchronisation after an activation that nobody awaits is the
    // shell's own.
    Taken take(AccountRequest request, const std::shared_ptr<CustomActivityView>& box, std::string_view what);

private:
    struct Out {
        AccountRequest request = kNoAccountRequest;
        std::weak_ptr<platform::ViewController> screen;
        // The screen's identity, never followed; null for the shell's own.
        const platform::ViewController* asker = nullptr;
        std::string name;
    };
    std::vector<Out> out_;
};

}  // namespace lumora
