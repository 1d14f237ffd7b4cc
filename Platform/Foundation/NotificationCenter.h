#pragma once

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// A named notification with an optional payload of any type.
struct Notification {
    std::string name;
    std::any object;

    // The payload as a T, or null when it holds something else (or nothing).
    template <typename T>
    const T* payload() const {
        return std::any_cast<T>(&object);
    }
};

class NotificationCenter;

// The registration of one observer. Destroying the token (or calling
// reset()) removes the observer; once that returns, its callback is not
// running on any other thread and will not be called again. Removing an
// observer from inside its own callback is allowed and does not wait for the
// callback in progress.
class NotificationObserver {
public:
    NotificationObserver() = default;
    ~NotificationObserver() { reset(); }
    NotificationObserver(NotificationObserver&& other) noexcept;
    NotificationObserver& operator=(NotificationObserver&& other) noexcept;
    NotificationObserver(const NotificationObserver&) = delete;
    NotificationObserver& operator=(const NotificationObserver&) = delete;

    void reset();
    bool isRegistered() const { return static_cast<bool>(entry_); }

private:
    friend class NotificationCenter;
    struct Entry;
    struct Registry;
    NotificationObserver(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
        : registry_(std::move(registry)), entry_(std::move(entry)) {}

    std::weak_ptr<Registry> registry_;
    std::shared_ptr<Entry> entry_;
};

// Delivers named notifications to the observers registered for the name,
// synchronously on the posting thread, in the order the observers were
// added. Observers may be added and removed on any thread at any time, from
// inside callbacks too; an observer added while a notification is being
// delivered does not receive that notification.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name observes every notification.
    [[nodiscard]] NotificationObserver addObserver(std::string name, Callback callback);
    void removeObserver(NotificationObserver& observer) { observer.reset(); }

    void postNotification(const Notification& notification);
    void postNotificationName(std::string name, std::any object = {}) {
        postNotification(Notification{std::move(name), std::move(object)});
    }

private:
    std::shared_ptr<NotificationObserver::Registry> registry_;
};

}  // namespace platform
