/*
 * Formats log messages as single lines and passes them to standard error, a size-limited file and
 * registered observers. Settings and observers live in one LogState behind one mutex. Log::write()
 * holds that mutex from the level check to the last observer, so lines reach all outputs in the
 * same order, and file rotation within the process is not interrupted by another line.
 */
#include "Platform/Foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>

#include "Platform/Foundation/FileManagerPaths.h"

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    LogLevel minimum = LogLevel::Info;
    bool standardError = true;
    std::uintmax_t sizeLimit = 1024 * 1024;
    int nextToken = 1;
    std::map<int, Log::Observer> observers;
};

LogState& logState() {
    static auto* s = new LogState;  // never destroyed: lines may come from exit paths
    return *s;
}

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    // The UTC form is 20 characters long, so it fits with its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// One line: no line breaks or control characters of the message reach the
// file, so a line cannot pretend to be another.
std::string lineFor(LogLevel level, LogCategory category, std::string_view message) {
    std::string line = timestamp() + " " + logLevelName(level) + " [" + logCategoryName(category) + "] ";
    for (const char c : message) {
        // Without the cast, a platform with signed char would see the bytes of non-ASCII UTF-8 as
        // negative and blank them out. They pass unchanged, while "a\nb" becomes "a b".
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
    return line + "\n";
}

void appendToFile(const std::string& line, std::uintmax_t limit) {
    const auto path = Log::filePath();
    if (FileManagerPaths::createPrivateDirectory(path.parent_path())) return;
    std::error_code ec;
    // On failure, such as when the file does not exist yet, file_size() returns the largest value,
    // which looks over the limit; the test of ec after it prevents a pointless rename.
    if (std::filesystem::file_size(path, ec) > limit && !ec) {
        // Keeps one older file, since the rename replaces an earlier ".1". The size is checked
        // before appending, so the file can pass the limit by its last line.
        std::filesystem::rename(path, path.string() + ".1", ec);
    }
    // Opened after the rename, so a rotated log starts a new file. The mode limits a newly created
    // file to its owner, and O_NOFOLLOW makes the open fail if the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < line.size()) {
        // write() may accept only part of the line: if 60 of 100 bytes go out, the next round
        // sends the remaining 40.
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value that is none of the enumerators. Without a default case, compilers
    // can warn when a new one is not handled.
    return "unknown";
}

const char* logCategoryName(LogCategory category) {
    switch (category) {
        case LogCategory::Runtime:
            return "runtime";
        case LogCategory::Foundation:
            return "foundation";
        case LogCategory::Store:
            return "store";
        case LogCategory::Network:
            return "network";
        case LogCategory::Security:
            return "security";
        case LogCategory::Accounts:
            return "accounts";
        case LogCategory::Directories:
            return "directories";
        case LogCategory::Print:
            return "print";
        case LogCategory::Retail:
            return "retail";
        case LogCategory::AccessControl:
            return "access-control";
        case LogCategory::App:
            return "app";
    }
    return "unknown";
}

void Log::write(LogLevel level, LogCategory category, std::string_view message) {
    auto& s = logState();
    std::lock_guard lock(s.mutex);
    // Compares the numeric values, so the enumerators must stay in order of severity.
    if (static_cast<int>(level) < static_cast<int>(s.minimum)) return;
    const std::string line = lineFor(level, category, message);
    if (s.standardError) std::fputs(line.c_str(), stderr);
    appendToFile(line, s.sizeLimit);
    // Observers run with the mutex held, and it is not recursive, so an observer must not log or
    // call the setters, addObserver() or removeObserver().
    for (const auto& [token, observer] : s.observers) observer(line);
}

void Log::setMinimumLevel(LogLevel level) {
    std::lock_guard lock(logState().mutex);
    logState().minimum = level;
}

void Log::setStandardErrorEnabled(bool enabled) {
    std::lock_guard lock(logState().mutex);
    logState().standardError = enabled;
}

void Log::setFileSizeLimit(std::uintmax_t bytes) {
    std::lock_guard lock(logState().mutex);
    // Applies from the next line written. With 0, a file that holds anything is moved aside before
    // each line.
    logState().sizeLimit = bytes;
}

std::filesystem::path Log::filePath() {
    return FileManagerPaths::libraryDirectory() / "Logs" / "Lumora.log";
}

int Log::addObserver(Observer observer) {
    std::lock_guard lock(logState().mutex);
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer observer.
    const int token = logState().nextToken++;
    logState().observers.emplace(token, std::move(observer));
    return token;
}

void Log::removeObserver(int token) {
    std::lock_guard lock(logState().mutex);
    // An unknown token does nothing. Since write() calls observers under the same mutex, the
    // removed one is no longer running when this returns.
    logState().observers.erase(token);
}

}  // namespace platform
