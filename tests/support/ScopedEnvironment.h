#pragma once

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumora::test {

// Sets environment variables for a test and puts the old values back. A
// change of TZ is read at once (the C library reads it only in tzset).
class ScopedEnvironment {
public:
    void set(const char* name, std::optional<std::string> value) {
        if (saved_.end() ==
            std::find_if(saved_.begin(), saved_.end(), [&](const auto& s) { return s.first == name; })) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        }
        apply(name, value);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) apply(name.c_str(), value);
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
        if (std::string(name) == "TZ") ::tzset();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace lumora::test
