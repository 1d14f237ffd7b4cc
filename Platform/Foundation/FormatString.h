#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// One argument of a format string: text, a whole number or a real number.
class FormatArg {
public:
    using Value = std::variant<std::string, std::int64_t, std::uint64_t, double>;

    FormatArg(std::string text) : value_(std::move(text)) {}
    FormatArg(std::string_view text) : value_(std::string(text)) {}
    FormatArg(const char* text) : value_(std::string(text != nullptr ? text : "(null)")) {}
    template <std::signed_integral T>
    FormatArg(T n) : value_(static_cast<std::int64_t>(n)) {}
    template <std::unsigned_integral T>
    FormatArg(T n) : value_(static_cast<std::uint64_t>(n)) {}
    template <std::floating_point T>
    FormatArg(T x) : value_(static_cast<double>(x)) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

// printf-style formatting of the localisation table's format strings, with
// the object placeholder of the platform: "%@" (and "%s") takes any argument
// in its text form. Understood: flags "-+ #0", width and precision (digits or
// "*"), positional arguments ("%2$@"), the length modifiers hh h l ll q L z j t
// (every integer is 64 bits here; they only narrow the unsigned view of a
// negative number, as in C), and the conversions @ s d i u x X o c f F e E g G
// and "%%".
//
// The format strings come from resources, not from peers, but a wrong one
// must never crash: a placeholder without an argument writes nothing, extra
// arguments are ignored, a text given to a numeric placeholder is written as
// text, a real number given to an integer placeholder is truncated, and an
// unknown or unfinished placeholder ("%n", "%k", a trailing "%") is written as
// it stands.
std::string formatStringWithArguments(std::string_view format, const std::vector<FormatArg>& args);

template <typename... Args>
std::string formatString(std::string_view format, const Args&... args) {
    return formatStringWithArguments(format, std::vector<FormatArg>{FormatArg(args)...});
}

}  // namespace platform
