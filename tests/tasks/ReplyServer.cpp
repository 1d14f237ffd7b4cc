#include "tests/tasks/ReplyServer.h"

#include <httplib.h>

#include <chrono>

namespace lumora::test {

ReplyServer::ReplyServer() : server_(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
            std::unique_lock lock(mutex_);
            ++requests_;
            lastRequest_.method = request.method;
            lastRequest_.target = request.target;
            lastRequest_.body = request.body;
            lastRequest_.headers.clear();
            for (const auto& [name, value] : request.headers) {
                lastRequest_.headers.emplace(name, value);
            }
            if (!script_.empty()) {
                last_ = script_.front();
                script_.pop_front();
            }
            reply = last_;
            if (reply.stall) {
                stalled_ = true;
                released_ = false;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
            }
        }
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    port_ = server_->bind_to_any_port("127.0.0.1");
    // The socket listens from bind on, so a request made before the accept
    // loop runs waits in the backlog.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop that comes before the accept loop runs would be lost, and the
    // destructor would then wait for ever.
    while (!server_->is_running()) std::this_thread::yield();
}

ReplyServer::~ReplyServer() {
    release();
    server_->stop();
    thread_.join();
}

std::string ReplyServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void ReplyServer::script(Reply reply) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
}

int ReplyServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

ReplyServer::Request ReplyServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return lastRequest_;
}

bool ReplyServer::waitForStalledRequest() {
    std::unique_lock lock(mutex_);
    // Each stalled request is seen once, so a test can stall several in turn.
    const bool seen = changed_.wait_for(lock, std::chrono::seconds(20), [this] { return stalled_; });
    stalled_ = false;
    return seen;
}

void ReplyServer::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

std::string ReplyServer::cloudReply(int status, int severity, const std::string& items) {
    return "<response><header querytime=\"1\" version=\"2\"><status><code>" + std::to_string(status) +
           "</code><severity>" + std::to_string(severity) +
           "</severity><message>m</message></status></header><body>" + items + "</body></response>";
}

}  // namespace lumora::test
