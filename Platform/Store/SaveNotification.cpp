#include "Platform/Store/SaveNotification.h"

#include <algorithm>

namespace platform {

SaveNotificationCenter& SaveNotificationCenter::shared() {
    static SaveNotificationCenter center;
    return center;
}

SaveNotificationCenter::Token SaveNotificationCenter::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    Token token = next_++;
    observers_.emplace_back(token, std::make_shared<Observer>(std::move(observer)));
    return token;
}

void SaveNotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const auto& o) { return o.first == token; });
}

void SaveNotificationCenter::post(const SaveNotification& notification) {
    // Observers run without the lock, so that one may add or remove observers
    // (or save again) from inside its call.
    std::vector<std::shared_ptr<Observer>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_) observers.push_back(o.second);
    }
    for (const auto& o : observers) (*o)(notification);
}

}  // namespace platform
