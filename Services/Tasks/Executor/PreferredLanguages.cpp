/*
 * Works out the language list from the user default or, failing that, from the process
 * environment, whose locale names are rewritten as tags. The executor compares the first entry
 * with "es-MX", so the rewriting decides whether that language is sent.
 */
#include "Services/Tasks/Executor/PreferredLanguages.h"

#include <cstdlib>
#include <sstream>

#include "Platform/Foundation/UserDefaults.h"

namespace lumora {

namespace {

// "es_MX.UTF-8@euro" -> "es-MX"; "C" and "POSIX" name no language.
std::string tagFromLocaleName(std::string name) {
    // Cutting comes before the comparison, so "C.UTF-8" is recognised as "C" and dropped.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return {};
    }
    for (char& c : name) {
        if (c == '_') {
            c = '-';
        }
    }
    return name;
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    if (auto stored = platform::UserDefaults::standardUserDefaults().stringArrayForKey("AppleLanguages")) {
        return *stored;
    }
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list != '\0') {
        std::istringstream in(list);
        for (std::string item; std::getline(in, item, ':');) {
            if (auto tag = tagFromLocaleName(item); !tag.empty()) {
                languages.push_back(std::move(tag));
            }
        }
        // A list with no usable name, such as "C", falls through to the single variables.
        if (!languages.empty()) {
            return languages;
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            // A variable that names no language does not end the search: LC_ALL "C" with LANG
            // "de_DE.UTF-8" gives "de-DE".
            if (auto tag = tagFromLocaleName(value); !tag.empty()) {
                languages.push_back(std::move(tag));
                break;
            }
        }
    }
    return languages;
}

}  // namespace lumora
