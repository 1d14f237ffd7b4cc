#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lumora::test {

// The browser's processes that start its pages' processes (chromium's
// zygotes), stopped while this lives or until resume(): no new page process
// comes up, while the browser and the pages it shows go on. Any thread.
class HeldPageProcesses {
public:
    explicit HeldPageProcesses(pid_t browser) : since_(std::chrono::steady_clock::now()) {
        std::lock_guard lk(mutex_);
        for (const pid_t pid : startersOf(browser)) {
            if (::kill(pid, SIGSTOP) == 0) held_.push_back(pid);
        }
    }
    ~HeldPageProcesses() { resume(); }
    HeldPageProcesses(const HeldPageProcesses&) = delete;
    HeldPageProcesses& operator=(const HeldPageProcesses&) = delete;

    bool holdsAny() {
        std::lock_guard lk(mutex_);
        return !held_.empty();
    }
    std::chrono::steady_clock::time_point since() const { return since_; }
    void resume() {
        std::lock_guard lk(mutex_);
        for (const pid_t pid : std::exchange(held_, {})) ::kill(pid, SIGCONT);
    }

private:
    static std::vector<pid_t> startersOf(pid_t browser) {
        std::vector<pid_t> found;
        // Processes come and go meanwhile: a listing cut short is no error.
        std::error_code cut;
        for (auto it = std::filesystem::directory_iterator("/proc", cut);
             !cut && it != std::filesystem::directory_iterator(); it.increment(cut)) {
            const auto& entry = *it;
            const auto name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream statFile(entry.path() / "stat");
            const std::string stat((std::istreambuf_iterator<char>(statFile)),
                                   std::istreambuf_iterator<char>());
            std::ifstream commandFile(entry.path() / "cmdline");
            const std::string command((std::istreambuf_iterator<char>(commandFile)),
                                      std::istreambuf_iterator<char>());
            // "pid (name) state ppid ...": the name may hold anything but
            // the last parenthesis.
            const auto afterName = stat.rfind(')');
            if (afterName == std::string::npos || command.find("--type=zygote") == std::string::npos)
                continue;
            std::istringstream rest(stat.substr(afterName + 1));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == browser) found.push_back(std::stoi(name));
        }
        return found;
    }

    const std::chrono::steady_clock::time_point since_;
    std::mutex mutex_;
    std::vector<pid_t> held_;
};

}  // namespace lumora::test
