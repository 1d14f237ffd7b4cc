#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::mail {

// Name and value pairs of a MIME header's parameters, names as received.
using MimeParameterList = std::vector<std::pair<std::string, std::string>>;

// The parameters of a header value such as a Content-Type or a
// Content-Disposition ("text/plain; charset="UTF-8"; format=flowed"): the
// value before the first ";" is skipped; each parameter is a token, "=" and
// a token or a quoted string (backslash escapes undone); comments in
// parentheses and white space around the parts are skipped. A parameter
// that cannot be read ends the list.
MimeParameterList parseMimeParameters(std::string_view headerValue);

// The value of the parameter `name` (compared without regard to case), as
// RFC 2231 allows it to be given: plain ("name"), extended ("name*" with
// charset'language'percent-encoded bytes) or continued ("name*0", "name*1*",
// ... in order, the first extended segment naming the charset). An extended
// or continued form wins over the plain one. The bytes are read in the
// named charset, else as UTF-8, else as Windows-1252, so the result is
// always UTF-8. Nothing when the parameter is absent.
std::optional<std::string> mimeParameter(const MimeParameterList& parameters, std::string_view name);
std::optional<std::string> mimeParameter(std::string_view headerValue, std::string_view name);

}  // namespace platform::mail
