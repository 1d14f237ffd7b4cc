#include "Sources/Model/LMFileManager.h"

#include <string>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SafeFileName.h"
#include "Sources/Model/PrintableContent.h"

namespace lumora {
namespace {

std::filesystem::path inNewJobFolder(std::string_view fileName) {
    return PrintableContent::getPathForJob() / platform::safeFileName(fileName);
}

}  // namespace

std::filesystem::path LMFileManager::writeDataToFilename(const platform::Data& data,
                                                         std::string_view fileName) {
    return writeDataToFilepath(data, inNewJobFolder(fileName));
}

std::filesystem::path LMFileManager::writeDataToFilepath(const platform::Data& data,
                                                         const std::filesystem::path& filePath) {
    // The caller learns of a failure when it reads the file; the log keeps why.
    if (const auto error = platform::AtomicFile::write(filePath, platform::viewOfData(data))) {
        platform::Log::warning(platform::LogCategory::App,
                               "cannot write a job file: " + platform::describeError(*error));
    }
    return filePath;
}

std::filesystem::path LMFileManager::copyFileToSecureStorageWithFileName(
    const std::filesystem::path& sourcePath, std::string_view fileName) {
    const auto target = inNewJobFolder(fileName);
    std::error_code ignored;
    std::filesystem::copy_file(sourcePath, target, std::filesystem::copy_options::none, ignored);
    return target;
}

std::optional<platform::Data> LMFileManager::readDataFromSecureStorage(const std::filesystem::path& path) {
    // A folder opens like a file on Linux; it is nothing to read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto text = platform::AtomicFile::read(path);
    if (!text) return std::nullopt;
    return platform::dataFromString(*text);
}

bool LMFileManager::fileExistsInSecureStorage(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

float LMFileManager::getSizeOfFileInSecureStorage(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0.0F : static_cast<float>(size);
}

}  // namespace lumora
