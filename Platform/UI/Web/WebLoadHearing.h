#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Runtime/Clock.h"
#include "Platform/UI/Web/DevToolsConnection.h"

namespace platform {

// What is heard of a page's requests, for the watch on a network load's
// quiet (WebPage::checkNetwork): when its main document was last heard of
// and whether it has arrived whole, and when each other request that the
// page's load waits for (its frames' documents, pictures, scripts, styles,
// fonts) was, until it ends. Media (a video, a sound) hold the load only
// until their first data, as the platform's do: a live stream never ends,
// and keeps coming while it plays. What a page's scripts send or keep open
// (fetches, sockets, event streams, beacons) never holds its load, so it is
// not heard here. The document's parsing is heard in the same order
// (the browser's DOMContentLoaded for it): by then everything its parser
// and its scripts found has been asked for. A frame's document likewise
// holds the load until it has arrived and was parsed, or its frame stopped
// loading, went, or was sent elsewhere: what the frame's parser finds is
// asked for only after its document arrived. A frame from another site,
// which the browser shows in a page process of its own, is heard through
// a session of its own, into the same hearing. The reader thread hears,
// the main thread watches.
class WebLoadHearing {
public:
    // Main thread: `documentId` (the network id of the main frame's
    // document) is the one watched from now; it is heard of now, and no
    // other request is open.
    void watch(const std::string& documentId);
    // Reader thread: an event of the page's Network or Fetch domain (a new
    // request, a response, a piece of a body, an end), a document's parsing
    // or a frame's stop or end, of the page's own session or a frame's;
    // others are ignored. True when it ended something
    // the load waited for (the document's arrival or parsing, a request's
    // end, a medium's first data): the load may be over now, whatever the
    // time-out's next check.
    bool heard(const std::string& method, const DevToolsConnection::Json& params);
    // Main thread: the page waits for something other than the network (a
    // person's sign-in, a newer navigation's document): as heard of now.
    void heardNow();

    // Whether `requestId` is the document watched. Any thread.
    bool watches(const std::string& requestId) const;

    MonoTime documentLastHeard() const { return MonoTime(MonoTime::duration(document_.load())); }
    bool documentArrived() const { return arrived_.load(); }
    // Since when the rest of the page has been silent: the latest word of
    // any request the load still waits for, each being silent since its
    // own last word; with none open, the last word of one that ended (or
    // the document's arrival).
    MonoTime restLastHeard() const;
    // Once the document has arrived and was parsed, and no request the load
    // waits for is open: since when (the later of the last end and the
    // parsing). Nothing before then, or while one is open.
    std::optional<MonoTime> restEndedSince() const;

private:
    // The browser's lifecycle event of a frame's document.
    bool heardParsed(const DevToolsConnection::Json& params);
    // A frame stopped loading or went (not moved to another process): its
    // document holds the load no longer.
    bool heardFrameDone(const std::string& method, const DevToolsConnection::Json& params);

    mutable std::mutex mutex_;
    // Under the mutex.
    std::string documentId_;
    struct Open {
        MonoTime::rep lastHeard = 0;
        // A medium: held only until its first data.
        bool untilData = false;
        // A frame's document (its frame): held until it has arrived and was
        // parsed, or its frame is done.
        std::string frame;
        bool arrived = false;
        bool parsed = false;
    };
    // Under the mutex: request `it` ended.
    void endLocked(std::map<std::string, Open>::iterator it, MonoTime::rep now);
    std::map<std::string, Open> open_;  // by request
    MonoTime::rep restEnded_ = 0;
    MonoTime::rep heardNow_ = 0;
    bool parsed_ = false;
    std::atomic<MonoTime::rep> document_{0};
    std::atomic<bool> arrived_{false};
};

}  // namespace platform
