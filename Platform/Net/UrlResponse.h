#pragma once

#include <string>

#include "Platform/Net/HeaderFields.h"

namespace platform {

// The head of an HTTP response: the last one when redirects were followed.
struct UrlResponse {
    std::string url;  // the address that answered
    int statusCode = 0;
    HeaderFields headers;
};

}  // namespace platform
