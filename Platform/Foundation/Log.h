#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// One category per area of the system, so that a line says where it comes from.
enum class LogCategory : int {
    Runtime,
    Foundation,
    Store,
    Network,
    Security,
    Accounts,
    Directories,
    Print,
    Retail,
    AccessControl,
    App,
};

const char* logLevelName(LogLevel level);
const char* logCategoryName(LogCategory category);

// The system's one log: failures that are handled by going on without the
// thing that failed are written here instead of being dropped. Each line goes
// to standard error and to "<Library>/Logs/Lumora.log" (0600, in a 0700
// folder); once the file is past its size cap it is moved to "Lumora.log.1"
// (replacing the older one) and a new file begins. Any thread.
//
// Callers never pass a secret: no user tag, activation code, password,
// cookie or Authorization value, nor an address that carries one. Name the
// thing that failed and the error, never the values it held.
class Log {
public:
    static void write(LogLevel level, LogCategory category, std::string_view message);
    static void debug(LogCategory category, std::string_view message) {
        write(LogLevel::Debug, category, message);
    }
    static void info(LogCategory category, std::string_view message) {
        write(LogLevel::Info, category, message);
    }
    static void warning(LogCategory category, std::string_view message) {
        write(LogLevel::Warning, category, message);
    }
    static void error(LogCategory category, std::string_view message) {
        write(LogLevel::Error, category, message);
    }

    // Lines below this level are dropped (default Info).
    static void setMinimumLevel(LogLevel level);
    static void setStandardErrorEnabled(bool enabled);
    // Bytes the file may grow to before it is moved aside (default 1 MiB).
    static void setFileSizeLimit(std::uintmax_t bytes);
    // "<Library>/Logs/Lumora.log" under the current data root.
    static std::filesystem::path filePath();

    // Every line written from now on, formatted as in the file, until the
    // returned token is passed to removeObserver (tests).
    using Observer = std::function<void(const std::string& line)>;
    static int addObserver(Observer observer);
    static void removeObserver(int token);
};

}  // namespace platform
