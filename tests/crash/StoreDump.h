#pragma once

#include <filesystem>
#include <string>

struct sqlite3;

namespace lumora::test {

// Every row of every table of a store, as text: "table <name>" and then one
// line per row (values joined by "|", NULL as "\N"), rows sorted, tables by
// name. Two dumps are equal exactly when the stores hold the same rows, so a
// crash test compares the store after a restart with the states before and
// after the save it interrupted.
std::string dumpStore(sqlite3* connection);
// The same of a store file, read through a connection of its own (which
// also recovers a save left half-done); "" when the file cannot be opened.
std::string dumpStoreFile(const std::filesystem::path& file);
// What "PRAGMA integrity_check" answers ("ok" for a sound file), lines
// joined by "\n".
std::string integrityOf(const std::filesystem::path& file);

}  // namespace lumora::test
