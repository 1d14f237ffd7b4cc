#pragma once

namespace lumora {

// The connection's delegate: told how much of the request body has gone out.
class HttpConnectionProtocol {
public:
    virtual ~HttpConnectionProtocol() = default;
    // 0 to 100, whole percent; 100 once more when the exchange has finished.
    virtual void percentUploaded(int /*percent*/) {}
};

}  // namespace lumora
