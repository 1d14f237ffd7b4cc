#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Data.h"

namespace platform {

// The pieces between a printer's Bonjour name and its IPP address. Pure
// functions: the backend and its tests share them.
namespace printer_address {

// The service type every printer identifier ends with.
inline constexpr std::string_view kIppServiceSuffix = "._ipp._tcp.local";

// The instance name of "<instance>._ipp._tcp.local" (a trailing dot is
// allowed; the instance may hold dots itself); nothing for any other
// identifier or an empty instance.
std::optional<std::string> instanceName(std::string_view printerID);

// A resolved address as a URI host: an IPv6 address in brackets.
std::string uriHost(std::string_view address);

// The TXT "rp" value reduced to the characters of a path (letters, digits,
// "-", ".", "_", "~", "/"), without leading slashes: nothing of it can
// change the host, the port, the query or the fragment of the address.
std::string resourcePath(std::string_view rp);

// "ipp://<host>:<port>/<resource>".
std::string printerUri(std::string_view address, int port, std::string_view rp);

// The document format by the data's first bytes: PDF, JPEG, PNG, else
// "application/octet-stream".
std::string documentFormat(const Data& data);

}  // namespace printer_address
}  // namespace platform
