// Cost of the photo source's pictures: a 12-megapixel photo turned into its
// JPEG print file and into a thumbnail, each against TurboJPEG doing the
// same work bare, and the memory that a run of conversions keeps.
//
// The photo is made here once (smooth gradients under per-pixel noise, so
// that it compresses like a camera's photo: a few megabytes at quality 90,
// with an EXIF block saying "upright") and written to a temporary folder.
// Times are the process's CPU time, so that the file system's waits (the
// print file is written through fsync) count for neither side.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Sources/Model/LMFileManager.h"
#include "bench/Steady.h"

namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr double kPrintQuality = 0.6;
constexpr int kThumbnailSide = 240;
constexpr int kThumbnailPhotos = 200;
constexpr int kConvertedPhotos = 20;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// TurboJPEG's handles, released with the object.
struct TurboHandle {
    explicit TurboHandle(tjhandle h) : handle(h) {}
    ~TurboHandle() { tjDestroy(handle); }
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;
    tjhandle handle;
};

// An EXIF block (APP1 payload) whose one entry is the orientation, 1.
platform::Data uprightExifBlock() {
    return {'E', 'x', 'i',  'f',  0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  // header, first directory at 8
            1,   0,   0x12, 0x01, 3, 0, 1,   0,   0,  0, 1, 0, 0, 0,  // one entry: orientation, SHORT, 1
            0,   0,   0,    0};                                       // no next directory
}

platform::Data makePhoto() {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 3);
    std::uint32_t noise = 0x9E3779B9U;
    std::size_t at = 0;
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            const double base[3] = {128 + 90 * std::sin(x / 610.0 + y / 970.0),
                                    120 + 80 * std::sin(x / 830.0 - y / 520.0 + 1.3),
                                    110 + 70 * std::cos((x + y) / 1150.0)};
            for (const double b : base) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                const double v = b + static_cast<double>(noise % 41) - 20.0;
                rgb[at++] = static_cast<unsigned char>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
            }
        }
    }
    TurboHandle compressor(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor.handle, rgb.data(), kPhotoWidth, 0, kPhotoHeight, TJPF_RGB, &jpeg, &size,
                    TJSAMP_420, 90, 0) != 0) {
        return {};
    }
    // The EXIF block goes right after the start-of-image marker, where a
    // camera writes it.
    const auto exif = uprightExifBlock();
    const std::size_t length = exif.size() + 2;
    const std::uint8_t marker[] = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length)};
    platform::Data photo;
    photo.reserve(size + sizeof marker + exif.size());
    photo.insert(photo.end(), jpeg, jpeg + 2);
    photo.insert(photo.end(), std::begin(marker), std::end(marker));
    photo.insert(photo.end(), exif.begin(), exif.end());
    photo.insert(photo.end(), jpeg + 2, jpeg + size);
    tjFree(jpeg);
    return photo;
}

platform::Data readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return platform::Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A temporary folder with the photo and a data root whose Library/Print
// takes the print files; removed at exit.
struct PhotoFolder {
    std::filesystem::path root;
    std::filesystem::path photo;
    std::size_t photoBytes = 0;
};

const PhotoFolder& photoFolder() {
    static const PhotoFolder folder = [] {
        PhotoFolder f;
        f.root =
            std::filesystem::temp_directory_path() / ("lumora-bench-photos-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f.root / "data");
        platform::FileManagerPaths::setDataRoot(f.root / "data");
        std::filesystem::create_directories(platform::FileManagerPaths::libraryDirectory() / "Print");
        f.photo = f.root / "IMG_0001.JPG";
        const auto bytes = makePhoto();
        std::ofstream(f.photo, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.photoBytes = bytes.size();
        static const std::filesystem::path removeAtExit = f.root;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return f;
    }();
    return folder;
}

// Each print file lies in a job folder of its own; removed between the
// timed parts.
void removeJobFolder(const std::filesystem::path& printFile) {
    std::error_code ignored;
    std::filesystem::remove_all(printFile.parent_path(), ignored);
}

// Ours: the file's bytes decoded upright at full size, written as JPEG at
// the print quality, stored through the file manager. Answers the file.
std::filesystem::path convertToPrintFile(const std::filesystem::path& photo) {
    const auto bytes = readFile(photo);
    const auto image = platform::decodeImage(bytes);
    if (!image) return {};
    const auto jpeg = platform::jpegRepresentation(*image, kPrintQuality);
    if (!jpeg) return {};
    return lumora::LMFileManager::writeDataToFilename(*jpeg, "IMG_0001.jpg")
        .value_or(std::filesystem::path());
}

// The reference: TurboJPEG decoding to RGBA and encoding at quality 60,
// 4:2:0, stored the same way.
std::filesystem::path convertWithTurboJpeg(const std::filesystem::path& photo, tjhandle decompressor,
                                           tjhandle compressor) {
    const auto bytes = readFile(photo);
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decompressor, bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colourspace) != 0) {
        return {};
    }
    const std::unique_ptr<unsigned char[]> rgba(
        new unsigned char[static_cast<std::size_t>(width) * height * 4]);
    if (tjDecompress2(decompressor, bytes.data(), bytes.size(), rgba.get(), width, 0, height, TJPF_RGBA, 0) !=
        0) {
        return {};
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor, rgba.get(), width, 0, height, TJPF_RGBA, &jpeg, &size, TJSAMP_420, 60, 0) !=
        0) {
        tjFree(jpeg);
        return {};
    }
    const platform::Data out(jpeg, jpeg + size);
    tjFree(jpeg);
    return lumora::LMFileManager::writeDataToFilename(out, "IMG_0001.jpg").value_or(std::filesystem::path());
}

// A 12-megapixel photo to its print file, ours against TurboJPEG's bare
// decode and encode, both ending in the same file write.
void BM_PhotoPrintFileRatio(benchmark::State& state) {
    const auto& folder = photoFolder();
    TurboHandle decompressor(tjInitDecompress());
    TurboHandle compressor(tjInitCompress());
    double ours = 0;
    double reference = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto runOurs = [&] {
            const double start = cpuSeconds();
            const auto file = convertToPrintFile(folder.photo);
            ours += cpuSeconds() - start;
            if (file.empty()) state.SkipWithError("our conversion failed");
            removeJobFolder(file);
        };
        const auto runReference = [&] {
            const double start = cpuSeconds();
            const auto file = convertWithTurboJpeg(folder.photo, decompressor.handle, compressor.handle);
            reference += cpuSeconds() - start;
            if (file.empty()) state.SkipWithError("TurboJPEG's conversion failed");
            removeJobFolder(file);
        };
        if (oursFirst) {
            runOurs();
            runReference();
        } else {
            runReference();
            runOurs();
        }
        oursFirst = !oursFirst;
    }
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["photo_mib"] = static_cast<double>(folder.photoBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PhotoPrintFileRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steadyLong);

// Thumbnails of 200 photos (the same photo's bytes each time) against
// TurboJPEG decoding them at 1/8: the crop and the box filter should cost
// little beside the reduced decode they share.
void BM_PhotoThumbnailsRatio(benchmark::State& state) {
    const auto bytes = readFile(photoFolder().photo);
    TurboHandle decompressor(tjInitDecompress());
    int factors = 0;
    const tjscalingfactor* scaling = tjGetScalingFactors(&factors);
    tjscalingfactor eighth{0, 0};
    for (int i = 0; i < factors; ++i) {
        if (scaling[i].num == 1 && scaling[i].denom == 8) eighth = scaling[i];
    }
    if (eighth.denom == 0) {
        state.SkipWithError("TurboJPEG has no 1/8 scale");
        return;
    }
    const int width = TJSCALED(kPhotoWidth, eighth);
    const int height = TJSCALED(kPhotoHeight, eighth);
    double ours = 0;
    double reference = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int photo = 0; photo < kThumbnailPhotos; ++photo) {
            const auto runOurs = [&] {
                const double start = cpuSeconds();
                const auto thumbnail = platform::squareThumbnail(bytes, kThumbnailSide);
                ours += cpuSeconds() - start;
                if (!thumbnail) state.SkipWithError("no thumbnail");
            };
            const auto runReference = [&] {
                const double start = cpuSeconds();
                const std::unique_ptr<unsigned char[]> rgba(
                    new unsigned char[static_cast<std::size_t>(width) * height * 4]);
                const int failed = tjDecompress2(decompressor.handle, bytes.data(), bytes.size(), rgba.get(),
                                                 width, 0, height, TJPF_RGBA, 0);
                reference += cpuSeconds() - start;
                if (failed != 0) state.SkipWithError("TurboJPEG's decode failed");
            };
            if (oursFirst) {
                runOurs();
                runReference();
            } else {
                runReference();
                runOurs();
            }
            oursFirst = !oursFirst;
        }
    }
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}
BENCHMARK(BM_PhotoThumbnailsRatio)->Unit(benchmark::kMillisecond)->Apply(lumora::bench::steadyLong);

std::int64_t statusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::string(field).size());
    }
    return 0;
}

// Resident memory after giving back what the heap holds free.
std::int64_t residentKib() {
    malloc_trim(0);
    return statusKib("VmRSS:");
}

// Twenty photos converted one after the other keep less than two decoded
// photos' worth of memory: nothing of a conversion outlives it. The peak
// (the kernel's high-water mark, reset before) is reported beside it.
void BM_PhotoConversionMemory(benchmark::State& state) {
    const auto& folder = photoFolder();
    // One conversion first, so that what stays for the life of the process
    // (libjpeg's tables, the file manager's folders) is not counted.
    removeJobFolder(convertToPrintFile(folder.photo));
    double growthMib = 0;
    double peakMib = 0;
    bool first = true;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const auto before = residentKib();
        for (int i = 0; i < kConvertedPhotos; ++i) {
            const auto file = convertToPrintFile(folder.photo);
            if (file.empty()) state.SkipWithError("our conversion failed");
            state.PauseTiming();
            removeJobFolder(file);
            state.ResumeTiming();
        }
        const double peak = static_cast<double>(statusKib("VmHWM:") - before) / 1024.0;
        const double growth = static_cast<double>(residentKib() - before) / 1024.0;
        peakMib = first ? peak : std::max(peakMib, peak);
        growthMib = first ? growth : std::max(growthMib, growth);
        first = false;
    }
    state.counters["rss_growth_mib"] = growthMib;
    state.counters["peak_growth_mib"] = peakMib;
    state.counters["limit_mib"] = 2.0 * kPhotoWidth * kPhotoHeight * 4 / (1024.0 * 1024.0);
}
BENCHMARK(BM_PhotoConversionMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
