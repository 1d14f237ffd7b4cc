// The format-string formatter with any format string and any arguments.
//
// What must hold: the output stays within the bound the width limit gives; a
// format string with every '%' doubled writes itself; and one integer
// placeholder with a 64-bit length modifier writes what the C library's
// printf writes for it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Foundation/FormatString.h"
#include "fuzz/FuzzSupport.h"

namespace lumora::fuzz {
namespace {

constexpr std::size_t kMaxWidth = 4096;  // the formatter's bound on padding and digits

std::vector<platform::FormatArg> takeArguments(FuzzedDataProvider& in) {
    std::vector<platform::FormatArg> args;
    const auto count = in.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < count; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                args.emplace_back(in.ConsumeRandomLengthString(64));
                break;
            case 1:
                args.emplace_back(in.ConsumeIntegral<std::int64_t>());
                break;
            case 2:
                args.emplace_back(in.ConsumeIntegral<std::uint64_t>());
                break;
            default:
                args.emplace_back(in.ConsumeFloatingPoint<double>());
                break;
        }
    }
    return args;
}

void checkAnyFormat(const std::string& format, const std::vector<platform::FormatArg>& args) {
    const std::string out = platform::formatStringWithArguments(format, args);
    // Each placeholder writes at most its padding or digits, an argument's
    // text, and a real number's own digits (at most 309 plus 100 decimals).
    std::size_t longestArgument = 0;
    for (const auto& arg : args) {
        if (const auto* text = std::get_if<std::string>(&arg.value()))
            longestArgument = std::max(longestArgument, text->size());
    }
    const std::size_t placeholders = format.size() / 2 + 1;
    require(out.size() <= format.size() + placeholders * (kMaxWidth + longestArgument + 512),
            "the output stays within the width bound", format);

    std::string literal;
    for (const char c : format) literal += c == '%' ? std::string("%%") : std::string(1, c);
    require(platform::formatStringWithArguments(literal, args) == format,
            "doubled percent signs write the text", format);
}

void checkIntegerAgainstPrintf(FuzzedDataProvider& in) {
    std::string directive = "%";
    static constexpr char kFlags[] = {'-', '+', ' ', '#', '0'};
    for (const char flag : kFlags) {
        if (in.ConsumeBool()) directive += flag;
    }
    if (in.ConsumeBool()) directive += std::to_string(in.ConsumeIntegralInRange<int>(0, 300));
    if (in.ConsumeBool()) directive += "." + std::to_string(in.ConsumeIntegralInRange<int>(0, 300));
    static constexpr char kConversions[] = {'d', 'i', 'u', 'x', 'X', 'o'};
    directive += "ll";
    directive += kConversions[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kConversions) - 1)];
    // The edges the digits and masks turn on, else any number.
    static constexpr std::int64_t kEdges[] = {0,
                                              1,
                                              -1,
                                              7,
                                              8,
                                              255,
                                              256,
                                              65535,
                                              65536,
                                              4294967295LL,
                                              4294967296LL,
                                              std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max()};
    const auto value = in.ConsumeBool()
                           ? kEdges[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)]
                           : in.ConsumeIntegral<std::int64_t>();

    char expected[1024];
    const int length =
        std::snprintf(expected, sizeof expected, directive.c_str(), static_cast<long long>(value));
    require(length >= 0 && static_cast<std::size_t>(length) < sizeof expected, "printf's reference fits",
            directive);
    const std::string got = platform::formatStringWithArguments(directive, {platform::FormatArg(value)});
    require(got == expected, "an integer placeholder writes what printf writes",
            directive + " " + std::to_string(value) + " -> [" + got + "] printf [" + expected + "]");
}

}  // namespace
}  // namespace lumora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora::fuzz;
    FuzzedDataProvider in(data, size);
    checkIntegerAgainstPrintf(in);
    const auto args = takeArguments(in);
    checkAnyFormat(in.ConsumeRemainingBytesAsString(), args);
    return 0;
}
