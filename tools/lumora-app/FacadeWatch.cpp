/*
 * Turns account, synchronisation and connection events into short lines of text. They gather in
 * arrival order until the caller takes them, which empties the list, so each line is handed out
 * once.
 */
#include "tools/lumora-app/FacadeWatch.h"

#include <utility>

namespace lumora::app {

namespace {

std::string ofDirectory(const DirectoryEvent& event) {
    // The leading space is part of the result, so an empty id leaves no gap before the colon.
    return event.directoryId.empty() ? std::string() : " of " + event.directoryId;
}

}  // namespace

void FacadeWatch::start() {
    // Needs a shared_ptr to own this object already; otherwise the weak pointer is empty.
    listening_.start(weak_from_this());
}

std::vector<std::string> FacadeWatch::take() {
    return std::exchange(heard_, {});
}

void FacadeWatch::directorySyncChanged(const DirectorySyncEvent& event) {
    // Its start is no news: the end says how it went.
    if (event.status == DirectorySyncStatus::Started) return;
    heard_.push_back("synchronisation" + ofDirectory(event) + ": " + std::string(statusName(event.status)));
}

void FacadeWatch::authorizationChanged(const AuthorizationEvent& event) {
    heard_.push_back("account" + ofDirectory(event) + ": " + std::string(statusName(event.status)));
}

void FacadeWatch::connectionFailed(const platform::Error& error) {
    heard_.push_back("connection failed: " + error.description);
}

void FacadeWatch::connectionTimedOut(const platform::Error& error) {
    heard_.push_back("connection timed out: " + error.description);
}

}  // namespace lumora::app
