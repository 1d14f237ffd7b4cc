/*
 * Turns a list of photo assets into stored JPEG files, each wrapped in a printable item, one after
 * another on the calling thread. A photo is decoded, encoded and written before the next is
 * touched, then the progress callback and a hook kept behind a mutex hear the count. The first
 * failure ends the run, discards the files already stored and empties the result, while a cleared
 * running flag keeps what was finished.
 */
#include "Sources/Photos/PhotoConversion.h"

#include <filesystem>
#include <mutex>

#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Sources/Model/LMFileManager.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {

namespace {

std::mutex gHookLock;
std::function<void(std::size_t)> gPhotoDoneHook;

// The hook is copied under the lock and called after its release, so a hook that blocks does not
// keep the mutex from a caller that sets another.
void photoDone(std::size_t done) {
    std::function<void(std::size_t)> hook;
    {
        std::lock_guard lock(gHookLock);
        hook = gPhotoDoneHook;
    }
    if (hook) hook(done);
}

}  // namespace

void PhotoConversion::setPhotoDoneHookForTesting(std::function<void(std::size_t done)> hook) {
    std::lock_guard lock(gHookLock);
    gPhotoDoneHook = std::move(hook);
}

std::string PhotoConversion::fileNameFor(std::size_t number) {
    return platform::formatString(platform::localizedString("FilenamePicture"), std::to_string(number)) +
           ".jpg";
}

PhotoConversion::Outcome PhotoConversion::convert(const std::vector<std::shared_ptr<platform::Asset>>& photos,
                                                  float quality, const std::atomic<bool>& running,
                                                  const std::function<void(double)>& progress) {
    Outcome outcome;
    std::size_t done = 0;
    for (const auto& photo : photos) {
        // The flag is read between photos, so a photo already under way is still finished and
        // listed.
        if (!running.load()) continue;
        // Each photo's pixels and bytes go before the next is decoded.
        std::optional<std::filesystem::path> written;
        // Numbers follow the items stored so far: with two in the list, the next photo is number
        // 3.
        const auto name = fileNameFor(outcome.items.size() + 1);
        {
            // A null entry ends in the same failure as a photo that does not decode.
            auto image = photo ? photo->defaultRepresentation().fullResolutionImage() : nullptr;
            if (!image) {
                outcome.failed = true;
                break;
            }
            auto jpeg = platform::jpegRepresentation(*image, quality);
            // The pixels are released before the write, when just the JPEG bytes are still needed.
            image.reset();
            if (!jpeg) {
                outcome.failed = true;
                break;
            }
            written = LMFileManager::writeDataToFilename(*jpeg, name);
        }
        if (!written) {
            outcome.failed = true;
            break;
        }
        auto item = PrintableContent::contentWithDataAndTypeOfTypeFileNameUrlShouldRender(
            std::nullopt, PrintableContentType::Image, name, *written, false);
        // A null photo has left the loop by now, so it can be used without a check.
        item->setThumbnailImage(photo->thumbnail());
        outcome.items.push_back(std::move(item));
        ++done;
        // The first of four photos reports 0.25.
        if (progress)
            progress(static_cast<double>(static_cast<float>(done) / static_cast<float>(photos.size())));
        photoDone(done);
    }
    // Discarding needs the addresses held by the items, so it comes before the list is cleared.
    if (outcome.failed) {
        // What a failed run wrote goes, with its job folders.
        for (const auto& item : outcome.items) LMFileManager::discardStoredFile(item->url());
        outcome.items.clear();
    }
    return outcome;
}

}  // namespace lumora
