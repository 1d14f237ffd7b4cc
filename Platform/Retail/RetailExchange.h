#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Net/UrlRequest.h"
#include "Platform/Net/UrlResponse.h"

namespace platform {

// One synchronous exchange of the retail component on the calling thread
// (the component's worker): cookies of the shared store go out, cookies of
// the reply come in, and the loop turns in 1 s slices until the exchange
// ends or stays idle for `idleSeconds`.
struct RetailExchangeResult {
    std::optional<Error> error;  // transport failure; nothing when a reply came
    int statusCode = 0;
    Data body;
};

RetailExchangeResult runRetailExchange(UrlRequest request, double idleSeconds,
                                       const std::function<void(double fraction)>& onProgress = {});

}  // namespace platform
