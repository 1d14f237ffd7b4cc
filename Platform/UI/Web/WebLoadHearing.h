#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "Platform/Runtime/Clock.h"
#include "Platform/UI/Web/DevToolsConnection.h"

namespace platform {

// What is heard of a page's requests, for the watch on a network load's
// quiet (WebPage::checkNetwork): when any of the page's requests was last
// heard of, when its main document was, and whether that document has
// arrived whole. The reader thread hears, the main thread watches.
class WebLoadHearing {
public:
    // Main thread: `documentId` (the network id of the main frame's
    // document) is the one watched from now; it is heard of now.
    void watch(const std::string& documentId);
    // Reader thread: an event of the page's Network or Fetch domain (a new
    // request, a response, a piece of a body, an end); others are ignored.
    void heard(const std::string& method, const DevToolsConnection::Json& params);
    // Main thread: the page waits for something other than the network (a
    // person's sign-in, a newer navigation's document): as heard of now.
    void heardNow();

    // Whether `requestId` is the document watched. Any thread.
    bool watches(const std::string& requestId) const;

    MonoTime lastHeard() const { return MonoTime(MonoTime::duration(any_.load())); }
    MonoTime documentLastHeard() const { return MonoTime(MonoTime::duration(document_.load())); }
    bool documentArrived() const { return arrived_.load(); }

private:
    mutable std::mutex mutex_;
    std::string documentId_;  // under the mutex
    std::atomic<MonoTime::rep> any_{0};
    std::atomic<MonoTime::rep> document_{0};
    std::atomic<bool> arrived_{false};
};

}  // namespace platform
