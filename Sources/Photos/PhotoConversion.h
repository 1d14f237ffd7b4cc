#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Photos/AssetsLibrary.h"

namespace lumora {

class PrintableContent;

// The photos of a print as JPEG files, each alone in a job folder of its
// own, named "FilenamePicture" with its place in the list (from 1) and
// ".jpg". Runs on the caller's thread (a conversion's own queue): one
// full-size photo is held at a time.
class PhotoConversion {
public:
    PhotoConversion() = delete;

    struct Outcome {
        // In the order of the photos; empty after a failure.
        std::vector<std::shared_ptr<PrintableContent>> items;
        // A photo could not be read, decoded or written. The run's job
        // folders are gone then.
        bool failed = false;
    };

    // Converts the photos in order at `quality` (0 to 1). Before each photo
    // `running` is read: once it is clear the rest are skipped (what was
    // written stays, for the clean-up of unused job files). `progress`
    // hears the fraction done after each photo.
    static Outcome convert(const std::vector<std::shared_ptr<platform::Asset>>& photos, float quality,
                           const std::atomic<bool>& running, const std::function<void(double)>& progress);

    // The file name of the photo at `number` (from 1).
    static std::string fileNameFor(std::size_t number);

    // Called on the conversion's thread after each photo it wrote, with
    // the count so far: tests hold a run there.
    static void setPhotoDoneHookForTesting(std::function<void(std::size_t done)> hook);
};

}  // namespace lumora
