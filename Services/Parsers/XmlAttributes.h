#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// The attribute table of one element start: a read-only view over the
// name/value pairs the event parser hands us. It is only valid for the
// duration of the start callback it was passed to; a section parser that
// needs a value later copies it.
class XmlAttributes {
public:
    XmlAttributes() = default;
    // `pairs` is a null-terminated array of alternating names and values,
    // as expat reports them.
    explicit XmlAttributes(const char* const* pairs) : pairs_(pairs) {}

    // The value of the attribute, or nothing when the element lacks it.
    std::optional<std::string_view> get(std::string_view name) const {
        if (pairs_ == nullptr) {
            return std::nullopt;
        }
        for (const char* const* p = pairs_; *p != nullptr; p += 2) {
            if (name == *p) {
                return std::string_view(p[1]);
            }
        }
        return std::nullopt;
    }

    bool contains(std::string_view name) const { return get(name).has_value(); }

    // The value as an owned text, or nothing when absent: the form the
    // entity setters take, where a missing attribute clears the field.
    std::optional<std::string> text(std::string_view name) const {
        auto v = get(name);
        return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
    }

    // The value, or "" when absent.
    std::string value(std::string_view name) const {
        auto v = get(name);
        return v ? std::string(*v) : std::string();
    }

    std::size_t size() const {
        std::size_t n = 0;
        if (pairs_ != nullptr) {
            for (const char* const* p = pairs_; *p != nullptr; p += 2) {
                ++n;
            }
        }
        return n;
    }
    std::string_view nameAt(std::size_t i) const { return pairs_[2 * i]; }
    std::string_view valueAt(std::size_t i) const { return pairs_[2 * i + 1]; }

private:
    const char* const* pairs_ = nullptr;
};

}  // namespace lumora
