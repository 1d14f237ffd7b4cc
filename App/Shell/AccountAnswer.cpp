/*
 * Pairs each authentication status with the request it ends and decides whether the shell may
 * still show its outcome. await first drops the entries a new request replaces, then records it;
 * take removes the matching entry and says whether to act and for which screen. Entries hold their
 * screen weakly, so waiting doesn't keep a closed one alive. await has to come before the status,
 * or take drops a numbered answer other than a synchronisation.
 */
#include "App/Shell/AccountAnswer.h"

#include <algorithm>

#include "App/Kit/Screens/ShellServices.h"
#include "App/Kit/Widgets/CustomActivityView.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

void AccountAnswer::await(const std::shared_ptr<platform::ViewController>& screen, AccountRequest request) {
    const platform::ViewController* asker = screen.get();
    // One question at a time from each asker: its new request is the one
    // it waits for. One activation's synchronisation is awaited at a time,
    // as one activation is the shell's current one.
    const bool sync = request == ShellServices::kSyncAfterActivation;
    std::erase_if(out_, [&](const Out& out) {
        // Keeps an entry unless it has the same asker or both are synchronisations. If A waits for
        // 5 and B for 6, a new request 7 from A drops 5 and leaves 6. The shell's own asker is
        // null, so its requests replace each other too.
        if (out.asker != asker && !(sync && out.request == request)) return false;
        const std::string what = out.request == ShellServices::kSyncAfterActivation
                                     ? std::string("the synchronisation after an activation")
                                     : "request " + std::to_string(out.request);
        platform::Log::info(platform::LogCategory::App,
                            what + " of " + (out.asker ? out.name : std::string("the shell")) +
                                " is no longer awaited: a later one took its place");
        return true;
    });
    // Checked after the erase, so awaiting no request still clears what this asker was waiting
    // for.
    if (request == kNoAccountRequest) return;
    out_.push_back({request, screen, asker, screen ? screen->className() : std::string()});
}

AccountAnswer::Taken AccountAnswer::take(AccountRequest request,
                                         const std::shared_ptr<CustomActivityView>& box,
                                         std::string_view what) {
    if (request == kNoAccountRequest) return {true, nullptr};
    const auto found =
        std::find_if(out_.begin(), out_.end(), [request](const Out& out) { return out.request == request; });
    if (found == out_.end()) {
        if (request == ShellServices::kSyncAfterActivation) return {true, nullptr};
        platform::Log::info(platform::LogCategory::App,
                            std::string(what) + " answered request " + std::to_string(request) +
                                ", which nobody waits for: what it did to the account is kept, nothing of it "
                                "is shown");
        return {};
    }
    // Copied, because the erase invalidates the iterator and the entry is still needed below. Once
    // erased, the same request can't be answered twice.
    const Out out = *found;
    out_.erase(found);
    // The raw pointer tells the shell's own work from that of a freed screen; the weak pointer is
    // empty in both cases.
    if (!out.asker) return {true, nullptr};
    auto screen = out.screen.lock();
    if (screen && screen->isInWindowHierarchy()) return {true, std::move(screen)};
    // A screen that is alive but out of the window can be named to the box; a freed one can't, so
    // the box itself checks whether its screen was let go.
    const bool closed = box && (screen ? box->closeFor(*screen) : box->closeIfItsScreenWasLetGo());
    platform::Log::info(platform::LogCategory::App,
                        std::string(what) + " answered " + out.name + ", which has gone" +
                            (closed ? " (its wait box closed)" : "") +
                            ": what it did to the account is kept, nothing of it is shown");
    return {};
}

}  // namespace lumora
