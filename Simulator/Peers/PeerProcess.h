#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace lumora::peers {

// A helper program a test or the runner starts: its own process group, its
// output (stdout and stderr together) on a pipe, killed with the starting
// process if that dies first. The destructor stops the whole group and reaps
// it, also when a test failed, so nothing started here outlives its owner.
class PeerProcess {
public:
    // Starts argv[0] (searched in PATH) with the caller's environment plus
    // `env`. Throws std::runtime_error when it cannot be started.
    explicit PeerProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& commandLine() const { return commandLine_; }

    // Reads output until `text` has appeared, the program closed its output,
    // or `limit` of real time passed (a peer lives in real time). True when
    // the text was seen.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit);
    // Everything read so far, with whatever is ready now.
    const std::string& output();

    bool isRunning();
    // SIGTERM to the group, SIGKILL if it has not ended within a grace
    // period, then reaped. Safe to call twice.
    void stop();
    // SIGKILL to the group at once, then reaped: for programs that ignore
    // SIGTERM by design (the first process of a pid namespace).
    void kill();

private:
    bool readSome(int timeoutMs);
    // True once the program has ended (not yet reaped); -1 waits for ever.
    bool hasEnded(int timeoutMs);
    void reap();
    void end(bool graceful);

    std::string commandLine_;
    pid_t pid_ = -1;
    int pidFd_ = -1;
    int outFd_ = -1;
    bool exited_ = false;
    std::string output_;
};

}  // namespace lumora::peers
