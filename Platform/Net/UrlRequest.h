#pragma once

#include <memory>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Platform/Net/HeaderFields.h"
#include "Platform/Net/InputStream.h"
#include "Platform/Runtime/Clock.h"

namespace platform {

// One HTTP request as the URL connection sends it. Plain value; the body
// stream is shared and read once by the connection that sends it.
struct UrlRequest {
    // The platform's default request time-out.
    static constexpr double kDefaultTimeoutInterval = 60.0;

    std::string url;
    std::string method = "GET";
    HeaderFields headers;
    // Either a body in memory or a stream; the stream wins when both are set.
    Data body;
    std::shared_ptr<InputStream> bodyStream;
    // Seconds of real time the transfer may go without progress (and the
    // limit for setting up the connection) before it fails with the
    // platform's time-out error (-1001).
    double timeoutInterval = kDefaultTimeoutInterval;
    // Responses are never cached by this platform; the policy is kept for
    // callers that state it.
    enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData };
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    // The address of the top-level document the request belongs to: the
    // request's own address for a page's main document, the page's for a
    // frame inside it; empty when not known (requests the URL connection
    // sends). A web view's delegate tells frames from the page by it.
    std::string mainDocumentUrl = {};
};

}  // namespace platform
