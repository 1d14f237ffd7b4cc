// A stand-in for a printer that has stopped answering: it listens on a port
// of its own (chosen by the kernel) on every address of the calling thread's
// network, accepts each connection and then neither reads nor writes, until
// the client goes away. It counts the connections the client closed, so a
// test can see that the hand-off let go of its connection: once asked, it
// reads and drops what is left, since a client's end (TCP's FIN) queues
// behind the body it could not send.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumora::test {

class SilentPrinter {
public:
    SilentPrinter() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(stop_, O_CLOEXEC) != 0 || ::pipe2(drain_, O_CLOEXEC) != 0) {
            if (listener_ >= 0) ::close(listener_);
            throw std::runtime_error("the silent printer cannot listen");
        }
        port_ = ntohs(address.sin_port);
        watcher_ = std::thread([this] { watch(); });
    }
    ~SilentPrinter() {
        ::close(stop_[1]);
        watcher_.join();
        ::close(stop_[0]);
        ::close(drain_[0]);
        ::close(drain_[1]);
        ::close(listener_);
    }
    SilentPrinter(const SilentPrinter&) = delete;
    SilentPrinter& operator=(const SilentPrinter&) = delete;

    int port() const { return port_; }
    int accepted() {
        std::lock_guard lock(mutex_);
        return accepted_;
    }
    // Waits until clients closed `count` connections, or `limit` of real
    // time passed (a peer lives in real time); true when they had.
    bool waitForClosed(int count, std::chrono::milliseconds limit) {
        const char wake = 'd';
        if (::write(drain_[1], &wake, 1) != 1) return false;
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return closed_ >= count; });
    }

private:
    // Accepts, then only notices a client's end: data that arrives stays
    // unread in the socket, so a long body fills its buffers and blocks.
    void watch() {
        std::vector<int> clients;
        bool draining = false;
        for (;;) {
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {drain_[0], POLLIN, 0}};
            const auto watched = static_cast<short>(draining ? POLLIN | POLLRDHUP : POLLRDHUP);
            for (int client : clients) fds.push_back({client, watched, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents != 0) break;
            if (fds[2].revents & POLLIN) {
                char wake;
                draining = ::read(drain_[0], &wake, 1) == 1 || draining;
            }
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients.push_back(client);
                    std::lock_guard lock(mutex_);
                    ++accepted_;
                }
            }
            for (std::size_t i = 3; i < fds.size(); ++i) {
                bool ended = (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
                if (!ended && (fds[i].revents & POLLIN)) {
                    char dropped[64 * 1024];
                    ended = ::read(fds[i].fd, dropped, sizeof dropped) <= 0;
                }
                if (ended) {
                    ::close(fds[i].fd);
                    std::erase(clients, fds[i].fd);
                    std::lock_guard lock(mutex_);
                    ++closed_;
                    changed_.notify_all();
                }
            }
        }
        for (int client : clients) ::close(client);
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int drain_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    int accepted_ = 0;
    int closed_ = 0;
    std::thread watcher_;
};

}  // namespace lumora::test
