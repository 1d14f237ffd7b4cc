#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace lumora::test {

// Threads that spin for as long as it lives: a machine kept busy beside
// the test, as a build or another suite keeps it.
class BusyCores {
public:
    explicit BusyCores(int threads) {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] {
                std::uint64_t turns = 0;
                while (spinning_.load(std::memory_order_relaxed)) turns = turns * 31 + 7;
                spun_ += turns;
            });
        }
    }
    ~BusyCores() {
        spinning_ = false;
        for (auto& thread : threads_) thread.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> spinning_{true};
    std::atomic<std::uint64_t> spun_{0};
    std::vector<std::thread> threads_;
};

}  // namespace lumora::test
