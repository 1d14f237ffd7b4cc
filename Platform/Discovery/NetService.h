#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform {

class NetService;

// Why a browse or a resolution failed. Codes are the backend's own (avahi
// error numbers), except kTimedOut, which is ours: the backend has no resolve
// time-out of its own.
struct NetServiceError {
    static constexpr int kTimedOut = -1000;
    static constexpr int kNotStarted = -1001;
    int code = 0;
    std::string description;
};

// Told about one resolution. Called on the thread that asked for it, from its
// run loop. The delegate may release the service from inside a callback.
class NetServiceDelegate {
public:
    virtual ~NetServiceDelegate() = default;
    virtual void netServiceWillResolve(NetService& service) {}
    virtual void netServiceDidResolveAddress(NetService& service) = 0;
    virtual void netServiceDidNotResolve(NetService& service, const NetServiceError& error) = 0;
};

// A service announced on the local network. Name, type and domain come from
// the browse; host name, addresses, port and TXT record from a resolution.
// Names follow the Bonjour convention: type "_ipp._tcp.", domain "local.",
// host "printer.local.".
//
// Threading: a service belongs to the thread that resolves it; every call
// and callback happens there.
class NetService : public std::enable_shared_from_this<NetService> {
public:
    using TxtRecord = std::map<std::string, std::string>;

    NetService(std::string name, std::string type, std::string domain);
    virtual ~NetService();
    NetService(const NetService&) = delete;
    NetService& operator=(const NetService&) = delete;

    const std::string& name() const { return name_; }
    const std::string& type() const { return type_; }
    const std::string& domain() const { return domain_; }
    const std::string& hostName() const { return hostName_; }
    const std::vector<std::string>& addresses() const { return addresses_; }
    int port() const { return port_; }
    // Keys as announced; a key without "=" has an empty value.
    const TxtRecord& txtRecord() const { return txtRecord_; }

    // Not owned; must outlive the resolution or be reset before it goes.
    void setDelegate(NetServiceDelegate* delegate) { delegate_ = delegate; }
    NetServiceDelegate* delegate() const { return delegate_; }

    // Starts a resolution on the calling thread's run loop. It ends with
    // exactly one callback: resolved, failed, or failed with kTimedOut once
    // `timeout` has passed on the Runtime clock. A resolution already running
    // is left alone.
    void resolveWithTimeout(Duration timeout);
    // Ends a running resolution without a callback.
    void stop();
    bool isResolving() const { return state_ == State::Resolving; }

protected:
    // Backend: begin resolving; report through resolved() or failed(), at
    // the earliest from the run loop's next turn, never from inside.
    virtual bool startResolving(NetServiceError& error) = 0;
    // Backend: drop a running resolution; no report may follow.
    virtual void cancelResolving() = 0;

    // Backend reports. Both are ignored unless a resolution is running, so a
    // late or repeated answer of the backend never reaches the delegate twice.
    void resolved(std::string hostName, std::vector<std::string> addresses, int port, TxtRecord txtRecord);
    void failed(const NetServiceError& error);

private:
    enum class State { Idle, Resolving };

    void finish();
    void onTimeout();

    std::string name_;
    std::string type_;
    std::string domain_;
    std::string hostName_;
    std::vector<std::string> addresses_;
    int port_ = -1;
    TxtRecord txtRecord_;
    NetServiceDelegate* delegate_ = nullptr;
    State state_ = State::Idle;
    std::shared_ptr<RunLoop> loop_;
    TimerId timeoutTimer_ = 0;
};

}  // namespace platform
