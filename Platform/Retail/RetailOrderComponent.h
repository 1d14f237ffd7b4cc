#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Retail/RetailOrderDelegate.h"

namespace platform {
class OperationQueue;
}

namespace platform {

// The photo-print retailer's order component: a session with the retailer's
// order service (start, user data, image uploads, the cart post that yields
// the checkout address). Each call returns at once; the work runs in call
// order on the component's own worker thread, whose exchanges keep their
// cookies in the process's shared cookie store, and the answers come back
// through handlers and the current delegate on that worker thread.
//
// The wire protocol (JSON under "<serviceAddress>/retail/v1/"):
//   POST session  {affiliateId, apiKey, environment, appVersion, productGroup, publisherId}
//                 -> 200, session cookie
//   POST images   the image bytes (application/octet-stream) -> 201 {"imageId"}
//   POST cart     {images: [...], customer: {firstName, lastName, email, phone}}
//                 -> 200 {"checkoutUrl"}, cart cookies
//
// The API key travels only over TLS: a service address that is not https
// is refused at start unless its host is the loopback (test peers).
//
// Threads: every member may be called from any thread. Do not release the
// last reference from inside one of its own callbacks.
class RetailOrderComponent {
public:
    static constexpr const char* kErrorDomain = "RetailOrder";
    static constexpr int kErrorNotStarted = -1;
    static constexpr int kErrorInsecureAddress = -2;
    static constexpr int kErrorBadReply = -3;
    static constexpr int kErrorMissingValue = -4;
    // Seconds an exchange may go without traffic.
    static constexpr double kIdleTimeout = 120.0;

    struct StartParameters {
        std::string serviceAddress;
        std::string affiliateId;
        std::string apiKey;
        int environment = 1;
        std::string appVersion;
        std::optional<std::string> productGroup;
        std::string publisherId;
    };

    enum class AuthenticationStatus { NotStarted, Starting, Authenticated, Failed };

    RetailOrderComponent();
    ~RetailOrderComponent();
    RetailOrderComponent(const RetailOrderComponent&) = delete;
    RetailOrderComponent& operator=(const RetailOrderComponent&) = delete;

    // Opens the session. Exactly one of the handlers runs (and the
    // delegate's matching start callback).
    void startWithParameters(StartParameters parameters, std::function<void()> success,
                             std::function<void(const Error&)> failure);
    // The customer the order is for; kept for the cart post.
    void setUserData(std::string firstName, std::string lastName, std::string email, std::string phone);
    // The delegate is not owned; callbacks go to the delegate current when
    // each callback is made.
    void setDelegate(std::weak_ptr<RetailOrderDelegate> delegate);
    AuthenticationStatus authenticationStatus() const;
    // Sends one image; answered by progress, then succeeded or failed.
    void uploadImageData(Data bytes);
    // Posts the cart of every image uploaded so far. Success hands over the
    // checkout address; a failure reaches the delegate (and the failure
    // handler).
    void postCart(std::function<void(const std::string& checkoutAddress)> success,
                  std::function<void(const Error&)> failure);
    // The host of the service address given at start ("" before).
    std::string serviceHost() const;

    struct State;

private:
    void enqueue(std::function<void()> work);

    std::shared_ptr<State> state_;
    std::unique_ptr<OperationQueue> queue_;
};

}  // namespace platform
