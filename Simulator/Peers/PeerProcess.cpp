/*
 * Starts a program as the leader of its own process group and gathers its stdout and stderr
 * through one pipe. The pipe is read only during calls that wait for output, ask for it or end the
 * process, so a child that writes much in between can fill it and block. A pidfd tells of the exit
 * without reaping the child, which keeps its pid reserved until the whole group has been
 * signalled.
 */
#include "Simulator/Peers/PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace lumora::peers {

namespace {

constexpr int kGraceMs = 3000;

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        // Inherited entries that are overridden are left out, so each overridden name appears
        // once, with the new value.
        if (overrides.count(key) == 0) env.push_back(entry);
    }
    for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
    return env;
}

// The result points into the given strings, which must outlive it unchanged; exec needs the
// closing null.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

PeerProcess::PeerProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env) {
    if (argv.empty()) throw std::runtime_error("PeerProcess: empty command");
    for (const auto& a : argv) commandLine_ += (commandLine_.empty() ? "" : " ") + a;
    std::vector<std::string> envStrings = mergedEnvironment(env);
    // Everything the child needs is prepared before fork: after it, in a
    // threaded parent, the child may only make async-signal-safe calls.
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(envStrings);
    int fds[2];
    // The originals close on exec, while the dup2 copies on stdout and stderr stay open. The pipe
    // thus reports its end once no process holds those copies.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("PeerProcess: pipe failed");
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error("PeerProcess: fork failed");
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect would send no death signal; the changed
        // parent pid reveals that case.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    // Also from the parent, so a stop right after the start reaches the group.
    ::setpgid(pid, pid);
    ::close(fds[1]);
    pid_ = pid;
    outFd_ = fds[0];
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

PeerProcess::~PeerProcess() {
    stop();
    if (outFd_ >= 0) ::close(outFd_);
    if (pidFd_ >= 0) ::close(pidFd_);
}

// False means either that nothing came in time or that the output has ended; only in the second
// case is outFd_ -1 afterwards.
bool PeerProcess::readSome(int timeoutMs) {
    if (outFd_ < 0) return false;
    pollfd p{outFd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(outFd_, buf, sizeof buf);
    if (n <= 0) {
        ::close(outFd_);
        outFd_ = -1;
        return false;
    }
    output_.append(buf, static_cast<size_t>(n));
    return true;
}

bool PeerProcess::waitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Searches everything gathered since the start, so text that came earlier, or split over two
    // reads, is found too.
    while (output_.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || outFd_ < 0) return false;
        readSome(static_cast<int>(left.count()));
    }
    return true;
}

const std::string& PeerProcess::output() {
    while (readSome(0)) {
    }
    return output_;
}

bool PeerProcess::isRunning() {
    if (exited_) return false;
    return !hasEnded(0);
}

// A timeout of 0 only looks, and a negative one waits without limit. With a pidfd this does not
// reap, so exited_ stays false until reap() runs.
bool PeerProcess::hasEnded(int timeoutMs) {
    if (exited_) return true;
    if (pidFd_ < 0) {
        // No pidfd (old kernel): only a blocking wait can tell, and reaps.
        if (timeoutMs < 0) reap();
        return exited_;
    }
    pollfd p{pidFd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

void PeerProcess::reap() {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, 0);
    // ECHILD means there is no child left to wait for, which counts as ended too.
    if (r == pid_ || (r < 0 && errno == ECHILD)) exited_ = true;
}

void PeerProcess::stop() {
    end(true);
}

void PeerProcess::kill() {
    end(false);
}

void PeerProcess::end(bool graceful) {
    // Makes a second stop or kill harmless and keeps a reaped pid from being signalled again.
    if (pid_ <= 0 || exited_) return;
    if (graceful) {
        ::kill(-pid_, SIGTERM);
        // The answer is not needed: the group gets SIGKILL either way.
        hasEnded(kGraceMs);
    }
    // The leader is not reaped yet, so its pid (and the group's id) cannot
    // have been reused: whatever it left behind in its group goes too.
    ::kill(-pid_, SIGKILL);
    reap();
    // Collects what is still in the pipe, so the last words can be read after the end.
    output();
}

}  // namespace lumora::peers
