/*
 * Drives libcurl's multi interface from a run loop, without a thread of its own. libcurl says
 * through two callbacks which sockets and what timeout it wants; these become loop sources and a
 * timerfd. When one fires, action() passes the event back to libcurl and collectFinished() then
 * hands completed transfers to their handlers. A handler may destroy the driver, so alive_ is
 * checked through a weak pointer wherever code could run on after that.
 */
#include "Platform/Net/CurlRunLoopDriver.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace platform {

CurlRunLoopDriver::CurlRunLoopDriver(std::shared_ptr<RunLoop> loop) : loop_(std::move(loop)) {
    multi_ = curl_multi_init();
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // If setup failed the driver stays without callbacks or sources, and add() refuses transfers.
    if (!valid()) return;
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlRunLoopDriver::socketCallback);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlRunLoopDriver::timerCallback);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timerSource_ = loop_->addFdSource(timerFd_, POLLIN, [this](short) { onTimerReady(); });
}

CurlRunLoopDriver::~CurlRunLoopDriver() {
    *alive_ = false;
    // Handles leave the multi handle before it is cleaned up, and before the sources and the timer
    // go, because removing them can still run the callbacks. Their done handlers are dropped
    // uncalled, and the easy handles are not freed here.
    for (auto& [easy, done] : transfers_) {
        if (multi_) curl_multi_remove_handle(multi_, easy);
    }
    transfers_.clear();
    unwatchAll();
    if (multi_) curl_multi_cleanup(multi_);
    if (timerFd_ >= 0) ::close(timerFd_);
}

void CurlRunLoopDriver::unwatchAll() {
    for (auto& [s, id] : sockets_) loop_->removeSource(id);
    sockets_.clear();
    if (timerSource_ != 0) loop_->removeSource(timerSource_);
    timerSource_ = 0;
}

bool CurlRunLoopDriver::add(CURL* easy, DoneHandler done) {
    if (!valid()) return false;
    // Registered before libcurl learns of the handle, and taken back if it refuses. The transfer
    // begins later, when the timeout libcurl asks for fires in the loop.
    transfers_[easy] = std::move(done);
    // depth_ is raised while a libcurl call made here that can run the callbacks is on the stack.
    ++depth_;
    CURLMcode rc = curl_multi_add_handle(multi_, easy);
    --depth_;
    if (rc != CURLM_OK) {
        transfers_.erase(easy);
        return false;
    }
    return true;
}

void CurlRunLoopDriver::remove(CURL* easy) {
    // An unknown or already finished handle is ignored. A removed transfer's handler is dropped
    // without a call.
    if (transfers_.erase(easy) == 0) return;
    ++depth_;
    curl_multi_remove_handle(multi_, easy);
    --depth_;
    if (transfers_.empty()) armTimer(-1);
}

int CurlRunLoopDriver::socketCallback(CURL*, curl_socket_t s, int what, void* self, void*) {
    static_cast<CurlRunLoopDriver*>(self)->watchSocket(s, what);
    return 0;
}

int CurlRunLoopDriver::timerCallback(CURLM*, long timeoutMs, void* self) {
    static_cast<CurlRunLoopDriver*>(self)->armTimer(timeoutMs);
    return 0;
}

void CurlRunLoopDriver::watchSocket(curl_socket_t s, int what) {
    auto it = sockets_.find(s);
    // A change of interest replaces the source: the old one goes first, so a socket has at most
    // one.
    if (it != sockets_.end()) {
        loop_->removeSource(it->second);
        sockets_.erase(it);
    }
    if (what == CURL_POLL_REMOVE) return;
    short events = 0;
    if (what & CURL_POLL_IN) events |= POLLIN;
    if (what & CURL_POLL_OUT) events |= POLLOUT;
    // The loop may still hold this callback when the driver is gone; the weak pointer lets it find
    // that out without touching `this`.
    std::weak_ptr<bool> alive = alive_;
    sockets_[s] = loop_->addFdSource(s, events, [this, s, alive](short revents) {
        auto a = alive.lock();
        if (a && *a) onSocketReady(s, revents);
    });
}

void CurlRunLoopDriver::armTimer(long timeoutMs) {
    // One shot, as the interval stays zero. 1500 ms becomes 1 s and 500000000 ns; a negative
    // timeout leaves all fields zero, which disarms the timer.
    itimerspec due{};
    if (timeoutMs == 0) {
        due.it_value.tv_nsec = 1;  // due at once; zero would disarm
    } else if (timeoutMs > 0) {
        due.it_value.tv_sec = timeoutMs / 1000;
        due.it_value.tv_nsec = (timeoutMs % 1000) * 1000000L;
    }
    ::timerfd_settime(timerFd_, 0, &due, nullptr);
}

void CurlRunLoopDriver::onSocketReady(curl_socket_t s, short revents) {
    // A source removed in this turn may still report once; libcurl no
    // longer wants that socket, so the event is dropped.
    if (sockets_.find(s) == sockets_.end()) return;
    int flags = 0;
    // A hang-up is reported as readable, so that libcurl reads the remaining data and then sees
    // the end.
    if (revents & (POLLIN | POLLHUP)) flags |= CURL_CSELECT_IN;
    if (revents & POLLOUT) flags |= CURL_CSELECT_OUT;
    if (revents & (POLLERR | POLLNVAL)) flags |= CURL_CSELECT_ERR;
    action(s, flags);
}

void CurlRunLoopDriver::onTimerReady() {
    std::uint64_t expirations = 0;
    // The read clears the expiry, else poll would report the timer again at once. It fails without
    // blocking if the timer was set anew in the meantime, and that stale event is dropped.
    if (::read(timerFd_, &expirations, sizeof expirations) != sizeof expirations) return;
    action(CURL_SOCKET_TIMEOUT, 0);
}

void CurlRunLoopDriver::action(curl_socket_t s, int flags) {
    int running = 0;
    ++depth_;
    curl_multi_socket_action(multi_, s, flags, &running);
    --depth_;
    collectFinished();
}

void CurlRunLoopDriver::collectFinished() {
    // Results are copied out first: removing a handle invalidates its message, and handlers may
    // add or remove transfers.
    std::vector<std::pair<CURL*, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg == CURLMSG_DONE) finished.emplace_back(msg->easy_handle, msg->data.result);
    }
    std::weak_ptr<bool> alive = alive_;
    for (auto [easy, result] : finished) {
        auto it = transfers_.find(easy);
        // An earlier handler in this batch may have removed this transfer.
        if (it == transfers_.end()) continue;
        // Moved out because remove() erases the entry; the handle is detached before the call, so
        // the handler is free to reuse or free it.
        DoneHandler done = std::move(it->second);
        remove(easy);
        // The handler may destroy this driver; nothing of it is touched after.
        done(easy, result);
        auto a = alive.lock();
        if (!a || !*a) return;
    }
}

}  // namespace platform
