/*
 * Remembers the source's screens in order of appearance through weak references, so the list
 * itself keeps no screen alive.
 */
#include "Sources/Photos/PhotoRun.h"

#include <algorithm>

namespace lumora {

PhotoRun::PhotoRun() : banner_(std::make_shared<NotificationView>(NotificationView::kProgressInterface)) {}

void PhotoRun::noteAppeared(const std::shared_ptr<PhotoSourceScreen>& screen) {
    // The old entry goes before the new one is added: A, B, then A again leaves B, A.
    std::erase_if(screens_, [&](const std::weak_ptr<PhotoSourceScreen>& held) {
        auto live = held.lock();
        return !live || live == screen;
    });
    screens_.push_back(screen);
}

std::vector<std::shared_ptr<PhotoSourceScreen>> PhotoRun::screens() const {
    std::vector<std::shared_ptr<PhotoSourceScreen>> live;
    for (const auto& held : screens_) {
        if (auto screen = held.lock()) live.push_back(std::move(screen));
    }
    return live;
}

}  // namespace lumora
