/*
 * Turns a SQLite store into text that can be compared. The table names are read from sqlite_master
 * first, then each table is read whole and its rows are sorted, so the order in which SQLite
 * returns them has no effect. The functions that take a path open a connection, run their queries
 * and close it; dumpStore uses the caller's connection and leaves it open.
 */
#include "tests/crash/StoreDump.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace lumora::test {
namespace {

// Answers every row of the query, each row its values joined by "|".
std::vector<std::string> rowsOf(sqlite3* connection, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        // A statement that cannot be prepared becomes one row of text, so the failure appears in
        // the result instead of passing for an empty table. SQLite leaves the statement null here,
        // so nothing needs finalizing.
        rows.push_back("error: " + std::string(sqlite3_errmsg(connection)));
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column > 0) row += '|';
            // The pointer is null for an SQL NULL, so the values 1, NULL and a give "1|\N|a".
            const auto* text = sqlite3_column_text(statement, column);
            row += text ? reinterpret_cast<const char*>(text) : "\\N";
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

// Table names come from the file's own schema; doubled quotes keep any
// name one identifier.
std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

sqlite3* openReading(const std::filesystem::path& file) {
    sqlite3* connection = nullptr;
    // Without the create flag a missing file is an error, not a new empty store.
    if (sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close_v2(connection);
        return nullptr;
    }
    return connection;
}

}  // namespace

std::string dumpStore(sqlite3* connection) {
    std::string dump;
    for (const auto& table :
         rowsOf(connection, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
        auto rows = rowsOf(connection, "SELECT * FROM " + quotedName(table));
        std::sort(rows.begin(), rows.end());
        dump += "table " + table + "\n";
        for (const auto& row : rows) dump += row + "\n";
    }
    return dump;
}

std::string dumpStoreFile(const std::filesystem::path& file) {
    sqlite3* connection = openReading(file);
    if (!connection) return {};
    auto dump = dumpStore(connection);
    sqlite3_close_v2(connection);
    return dump;
}

std::string integrityOf(const std::filesystem::path& file) {
    sqlite3* connection = openReading(file);
    if (!connection) return "cannot open " + file.string();
    std::string answer;
    for (const auto& line : rowsOf(connection, "PRAGMA integrity_check")) {
        answer += (answer.empty() ? "" : "\n") + line;
    }
    sqlite3_close_v2(connection);
    return answer;
}

}  // namespace lumora::test
