#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Services/DataModel/DataModelService.h"

namespace lumora::test {

// Refuses one kind of write (INSERT, UPDATE or DELETE) to a table of the
// shared store through a second connection, as a full disk or a damaged
// file would, while it lives. Saves that touch the table (only rows whose
// new values meet `condition`, an SQL expression over NEW, when one is
// given) fail; the others go through.
class RefusedWrites {
public:
    RefusedWrites(const std::string& table, const std::string& operation, const std::string& condition = {}) {
        exec("CREATE TRIGGER refuse_writes BEFORE " + operation + " ON \"" + table + "\"" +
             (condition.empty() ? std::string() : " WHEN " + condition) +
             " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    ~RefusedWrites() { exec("DROP TRIGGER refuse_writes;"); }
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

private:
    static void exec(const std::string& sql) {
        const auto file = DataModelService::coreDataStoreDirectory() / DataModelService::kStoreFileName;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

// The lines the application's log receives, from any thread, while it lives.
class LoggedLines {
public:
    LoggedLines() : token_(platform::Log::addObserver([this](const std::string& line) { add(line); })) {}
    ~LoggedLines() { platform::Log::removeObserver(token_); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    // The lines holding `part`.
    std::vector<std::string> with(const std::string& part) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& line : lines_) {
            if (line.find(part) != std::string::npos) found.push_back(line);
        }
        return found;
    }

private:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
    int token_;
};

}  // namespace lumora::test
