#pragma once

#include <curl/curl.h>

#include <functional>
#include <map>
#include <memory>

#include "Platform/Runtime/RunLoop.h"

namespace platform {

// Drives one libcurl multi handle from a thread's run loop: every socket
// libcurl wants watched becomes an fd source of the loop, and libcurl's
// timer becomes a timerfd source, so the transfer advances only while the
// loop turns, on the loop's thread. The timer runs in real time (libcurl's
// own time-outs are real time); the idle time-outs of the service layer are
// counted by the caller on the Runtime clock.
//
// Loop's thread only, except where stated.
class CurlRunLoopDriver {
public:
    using DoneHandler = std::function<void(CURL* easy, CURLcode result)>;

    explicit CurlRunLoopDriver(std::shared_ptr<RunLoop> loop);
    ~CurlRunLoopDriver();
    CurlRunLoopDriver(const CurlRunLoopDriver&) = delete;
    CurlRunLoopDriver& operator=(const CurlRunLoopDriver&) = delete;

    // Nothing when the multi handle or the timer could not be made.
    bool valid() const { return multi_ != nullptr && timerFd_ >= 0; }

    // Starts the transfer; `done` runs once when it ends (never from inside
    // a libcurl call). Answers false when libcurl refuses the handle.
    bool add(CURL* easy, DoneHandler done);
    // Stops watching and detaches the transfer; no done call follows.
    void remove(CURL* easy);
    // True while a libcurl call of this driver is on the stack (a delegate
    // reached from a libcurl callback must not call back into libcurl).
    bool insideLibcurl() const { return depth_ > 0; }

    RunLoop& loop() const { return *loop_; }
    const std::shared_ptr<RunLoop>& loopPtr() const { return loop_; }

private:
    static int socketCallback(CURL* easy, curl_socket_t s, int what, void* self, void* socketData);
    static int timerCallback(CURLM* multi, long timeoutMs, void* self);

    void watchSocket(curl_socket_t s, int what);
    void onSocketReady(curl_socket_t s, short revents);
    void onTimerReady();
    void armTimer(long timeoutMs);
    void action(curl_socket_t s, int flags);
    void collectFinished();
    void unwatchAll();

    std::shared_ptr<RunLoop> loop_;
    CURLM* multi_ = nullptr;
    int timerFd_ = -1;
    SourceId timerSource_ = 0;
    std::map<curl_socket_t, SourceId> sockets_;
    std::map<CURL*, DoneHandler> transfers_;
    int depth_ = 0;
    // Set in the destructor; posted calls check it through the weak pointer.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
