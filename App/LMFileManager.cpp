/*
 * Writes, copies and reads files, mostly under a job folder obtained from PrintableContent. The
 * two storing calls that take a file name build their target with inNewJobFolder and return that
 * path whether or not the file got there. The queries use the non-throwing filesystem calls and
 * turn an error into nothing, false or zero.
 */
#include "App/LMFileManager.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/SafeFileName.h"
#include "Sources/PrintableContent.h"

namespace lumora {
namespace {

// The view borrows the bytes, so the data must outlive it.
std::string_view asText(const platform::Data& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};  // NOLINT: bytes viewed as chars
}

// The name goes through safeFileName before it is joined to the folder, so the stored name may
// differ from the one passed in; use the returned path.
std::filesystem::path inNewJobFolder(std::string_view fileName) {
    return PrintableContent::getPathForJob() / platform::safeFileName(fileName);
}

}  // namespace

std::filesystem::path LMFileManager::writeDataToFilename(const platform::Data& data, std::string_view fileName) {
    return writeDataToFilepath(data, inNewJobFolder(fileName));
}

std::filesystem::path LMFileManager::writeDataToFilepath(const platform::Data& data,
                                                         const std::filesystem::path& filePath) {
    // The caller learns of a failure when it reads the file.
    (void)platform::AtomicFile::write(filePath, asText(data));
    return filePath;
}

std::filesystem::path LMFileManager::copyFileToSecureStorageWithFileName(const std::filesystem::path& sourcePath,
                                                                         std::string_view fileName) {
    const auto target = inNewJobFolder(fileName);
    std::error_code ignored;
    // With copy_options::none an existing target is an error and keeps its content.
    std::filesystem::copy_file(sourcePath, target, std::filesystem::copy_options::none, ignored);
    return target;
}

std::optional<platform::Data> LMFileManager::readDataFromSecureStorage(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    platform::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad(), so an empty file gives empty data, while a
    // read error gives nothing.
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool LMFileManager::fileExistsInSecureStorage(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

float LMFileManager::getSizeOfFileInSecureStorage(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The error is checked first because file_size returns the largest integer on failure. A float
    // holds whole numbers exactly only up to 16,777,216, so larger sizes may be rounded.
    return error ? 0.0F : static_cast<float>(size);
}

}  // namespace lumora
