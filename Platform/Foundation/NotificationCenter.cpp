#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

// One observer. `calls` lists the threads now inside its callback (a thread
// appears more than once when notifications nest).
struct NotificationObserver::Entry {
    std::string name;
    NotificationCenter::Callback callback;

    std::mutex mutex;
    std::condition_variable idle;
    bool removed = false;
    std::vector<std::thread::id> calls;
};

struct NotificationObserver::Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
};

NotificationObserver::NotificationObserver(NotificationObserver&& other) noexcept
    : registry_(std::move(other.registry_)), entry_(std::move(other.entry_)) {}

NotificationObserver& NotificationObserver::operator=(NotificationObserver&& other) noexcept {
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void NotificationObserver::reset() {
    if (!entry_) return;
    std::shared_ptr<Entry> entry = std::move(entry_);
    entry_.reset();
    if (auto registry = registry_.lock()) {
        std::lock_guard lock(registry->mutex);
        auto& list = registry->entries;
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    }
    registry_.reset();

    // A post that took its snapshot before the erase may still reach the
    // entry: the flag stops calls that have not begun, and the wait lets the
    // ones already running on other threads end. The calling thread's own
    // calls (removal from inside the callback) are not waited for.
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(entry->mutex);
    entry->removed = true;
    entry->idle.wait(lock, [&] {
        return std::all_of(entry->calls.begin(), entry->calls.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers held by static objects may outlive any
    // destruction order we could pick.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<NotificationObserver::Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationObserver NotificationCenter::addObserver(std::string name, Callback callback) {
    auto entry = std::make_shared<NotificationObserver::Entry>();
    entry->name = std::move(name);
    entry->callback = std::move(callback);
    {
        std::lock_guard lock(registry_->mutex);
        registry_->entries.push_back(entry);
    }
    return NotificationObserver(registry_, std::move(entry));
}

void NotificationCenter::postNotification(const Notification& notification) {
    std::vector<std::shared_ptr<NotificationObserver::Entry>> targets;
    {
        std::lock_guard lock(registry_->mutex);
        for (const auto& entry : registry_->entries) {
            if (entry->name.empty() || entry->name == notification.name) targets.push_back(entry);
        }
    }
    const auto self = std::this_thread::get_id();
    for (const auto& entry : targets) {
        {
            std::lock_guard lock(entry->mutex);
            if (entry->removed) continue;
            entry->calls.push_back(self);
        }
        // Clears this thread's mark even when the callback throws.
        struct CallMark {
            NotificationObserver::Entry& entry;
            std::thread::id self;
            ~CallMark() {
                std::lock_guard lock(entry.mutex);
                entry.calls.erase(std::find(entry.calls.begin(), entry.calls.end(), self));
                entry.idle.notify_all();
            }
        } mark{*entry, self};
        entry->callback(notification);
    }
}

}  // namespace platform
