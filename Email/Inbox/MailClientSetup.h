#pragma once

#include <memory>
#include <utility>

#include "App/Kit/Threads/BackgroundAction.h"
#include "Email/Client/EmailClient.h"
#include "Email/Model/EmailAccount.h"

namespace lumora {

// The time-out (seconds) an IMAP client of the mail screens waits for its
// server, by the network the device reports; 0 while a connection must
// first be made.
struct MailTimeouts {
    int wifi = 0;
    int cellular = 0;
    int unreachable = 0;
};

// A client for the account's incoming server as the mail screens use it:
// IMAP on 993 with SSL (else 143, TLS as the account says), POP3 on 995
// with SSL (else 110, no time-out); the account's address, password and
// host. Main thread (it reads the reachability monitor).
std::shared_ptr<EmailClient> makeAccountClient(const std::shared_ptr<EmailAccount>& account,
                                               MailTimeouts timeouts);

// What the mail screens' client relays share: they hold their screen
// weakly and bring each report to the main thread through their
// BackgroundAction; once detached (the screen left, or made a new client)
// they pass nothing on, also what they had already queued.
template <class Screen>
class MainThreadMailRelay {
public:
    explicit MainThreadMailRelay(std::weak_ptr<Screen> screen) : screen_(std::move(screen)) {}
    void detach() { reports_.cancel(); }

protected:
    template <class Call>
    void post(Call call) {
        reports_.post([screen = screen_, call = std::move(call)] {
            if (auto alive = screen.lock()) call(*alive);
        });
    }

private:
    std::weak_ptr<Screen> screen_;
    BackgroundAction reports_;
};

}  // namespace lumora
