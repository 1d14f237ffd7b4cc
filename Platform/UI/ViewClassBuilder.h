#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/ViewClassRegistry.h"

namespace platform {

// "#RRGGBB" or "#RRGGBBAA"; nothing for any other value.
std::optional<Color> interfaceColor(const nlohmann::json& value);

// Describes a view class V for the registry in terms of its own setters:
// each property names the JSON kind it takes, and the setter (a member
// function of V or a callable taking V&) gets the value already converted.
//
//   ViewClassBuilder<Label>("Label", "View")
//       .string("text", &Label::setText)
//       .count<std::size_t>("numberOfLines", &Label::setNumberOfLines)
//       .registerIn(registry);
//
// A setter refuses a view that is not a V, so a subclass registered with a
// parent it does not derive from fails its loads instead of misbehaving.
template <class V>
class ViewClassBuilder {
public:
    using json = nlohmann::json;

    ViewClassBuilder(std::string name, std::string parent) {
        entry_.name = std::move(name);
        entry_.parent = std::move(parent);
        entry_.factory = [] { return std::make_shared<V>(); };
    }

    // Another way to make the class's views; empty for a class files cannot
    // name.
    ViewClassBuilder& factory(ViewClassRegistry::Factory factory) {
        entry_.factory = std::move(factory);
        return *this;
    }

    // set(V&, const json&) answers whether the value was of the right kind.
    template <class F>
    ViewClassBuilder& custom(const std::string& name, F set) {
        entry_.properties[name] = [set](const json& value, View& view) {
            auto* typed = dynamic_cast<V*>(&view);
            return typed != nullptr && static_cast<bool>(set(*typed, value));
        };
        return *this;
    }

    template <class F>
    ViewClassBuilder& boolean(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            return value.is_boolean() && (std::invoke(set, view, value.get<bool>()), true);
        });
    }
    template <class F>
    ViewClassBuilder& number(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            return value.is_number() && (std::invoke(set, view, value.get<double>()), true);
        });
    }
    // A number above 0 (font sizes).
    template <class F>
    ViewClassBuilder& positiveNumber(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            return value.is_number() && value.get<double>() > 0 &&
                   (std::invoke(set, view, value.get<double>()), true);
        });
    }
    // A whole number that fits Int.
    template <class Int = int, class F>
    ViewClassBuilder& integer(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            if (!value.is_number_integer()) return false;
            if (value.is_number_unsigned()) {
                const auto n = value.get<std::uint64_t>();
                if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return false;
                std::invoke(set, view, static_cast<Int>(n));
                return true;
            }
            const auto n = value.get<std::int64_t>();
            if (n < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
                n > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
                return false;
            std::invoke(set, view, static_cast<Int>(n));
            return true;
        });
    }
    // A whole number from 0 that fits Int (counts, indexes).
    template <class Int = int, class F>
    ViewClassBuilder& count(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            if (!value.is_number_unsigned()) return false;
            const auto n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return false;
            std::invoke(set, view, static_cast<Int>(n));
            return true;
        });
    }
    template <class F>
    ViewClassBuilder& string(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            return value.is_string() && (std::invoke(set, view, value.get_ref<const std::string&>()), true);
        });
    }
    template <class F>
    ViewClassBuilder& strings(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            if (!value.is_array()) return false;
            std::vector<std::string> items;
            for (const auto& item : value) {
                if (!item.is_string()) return false;
                items.push_back(item.get<std::string>());
            }
            std::invoke(set, view, std::move(items));
            return true;
        });
    }
    template <class F>
    ViewClassBuilder& color(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            auto c = interfaceColor(value);
            return c && (std::invoke(set, view, *c), true);
        });
    }
    // [width, height]
    template <class F>
    ViewClassBuilder& size(const std::string& name, F set) {
        return custom(name, [set](V& view, const json& value) {
            if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
                return false;
            std::invoke(set, view, Size{value[0].get<double>(), value[1].get<double>()});
            return true;
        });
    }
    // One of the given names, each standing for a value of E.
    template <class E, class F>
    ViewClassBuilder& choice(const std::string& name, std::map<std::string, E, std::less<>> names, F set) {
        return custom(name, [names = std::move(names), set](V& view, const json& value) {
            if (!value.is_string()) return false;
            auto it = names.find(value.get_ref<const std::string&>());
            return it != names.end() && (std::invoke(set, view, it->second), true);
        });
    }

    // False when the registry refuses the class (see registerClass).
    bool registerIn(ViewClassRegistry& registry) { return registry.registerClass(std::move(entry_)); }

private:
    ViewClassRegistry::ViewClass entry_;
};

}  // namespace platform
