#include "tools/lumora-app/PhotoCommands.h"

#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Photos/AssetsLibrary.h"
#include "Platform/Runtime/Condition.h"
#include "Sources/Photos/PhotoConversion.h"
#include "tools/lumora-app/CommandText.h"

namespace lumora::app {

namespace {

// A photo print run stopped after a number of photos: a script acts while
// "Preparing to print..." shows, however fast the machine converts. The
// stopped run waits on the runtime's parker, so the runner sees the
// application idle meanwhile.
struct RunHold {
    std::mutex mutex;
    platform::Condition condition;
    bool released = false;
};

// A script that never releases its hold still ends.
constexpr double kLongestHoldSeconds = 60;

std::shared_ptr<RunHold>& currentHold() {
    static std::shared_ptr<RunHold> hold;
    return hold;
}

void releaseHold() {
    PhotoConversion::setPhotoDoneHookForTesting({});
    auto hold = std::exchange(currentHold(), nullptr);
    if (!hold) return;
    {
        std::lock_guard lock(hold->mutex);
        hold->released = true;
    }
    hold->condition.notifyAll();
}

void holdNextRunAfter(std::size_t photos) {
    releaseHold();
    auto hold = std::make_shared<RunHold>();
    currentHold() = hold;
    PhotoConversion::setPhotoDoneHookForTesting([hold, photos](std::size_t done) {
        if (done != photos) return;
        std::unique_lock lock(hold->mutex);
        hold->condition.waitFor(lock, platform::seconds(kLongestHoldSeconds), [&] { return hold->released; });
        // Only the next run stops.
        hold->released = true;
    });
}

}  // namespace

Command photoCommand() {
    return {.name = "photo",
            .usage = "photo add FILE [ALBUM] | hold N | release",
            .description =
                "copy a picture file into an album of the photo library (the camera roll without one); "
                "hold N: the next photo print run stops after its Nth photo until release (at most 60 s)",
            .minArguments = 1,
            .handler = [](AppSession&, const CommandWords& w) -> CommandAnswer {
                if (w[1] == "release" && w.size() == 2) {
                    releaseHold();
                    return std::nullopt;
                }
                if (w[1] == "hold" && w.size() > 2) {
                    constexpr long long kMostPhotos = 10000;
                    const auto after = w.size() == 3 ? wholeNumberWithin(w[2], 1, kMostPhotos) : std::nullopt;
                    if (!after)
                        return "photo hold takes a number of photos from 1 to " +
                               std::to_string(kMostPhotos) + ": " + joinUnquoted(w, 2);
                    holdNextRunAfter(static_cast<std::size_t>(*after));
                    return std::nullopt;
                }
                if (w[1] != "add" || w.size() < 3) return "photo add FILE [ALBUM] | hold N | release";
                const std::string album = w.size() > 3 ? joinUnquoted(w, 3) : std::string();
                // A link is refused as a folder is, as `file add` refuses it:
                // a script copies the files it names, not what they point at.
                auto [url, refusal] = platform::AssetsLibrary::addPhotoFile(unquote(w[2]), album, false);
                if (!url) return "photo not added: " + refusal;
                return std::nullopt;
            }};
}

}  // namespace lumora::app
