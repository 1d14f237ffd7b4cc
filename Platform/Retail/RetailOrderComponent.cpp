/*
 * Runs a session with a retail order service as queued operations: start, image uploads and the
 * cart post. Each makes its HTTP call through runRetailExchange and answers through the delegate,
 * the handlers or both. A State shared by the component and its operations carries status,
 * address, customer data and image ids from one operation to the next. A start must have succeeded
 * before an upload or cart post gets past its status check.
 */
#include "Platform/Retail/RetailOrderComponent.h"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "Platform/Net/Url.h"
#include "Platform/Retail/RetailExchange.h"
#include "Platform/Runtime/OperationQueue.h"

namespace platform {

// The mutex guards the plain fields; the pending counter is atomic and stands outside it. Locks
// are held only to read or write fields, not during callbacks or exchanges, so a callback can use
// the component's getters and setters without deadlock.
struct RetailOrderComponent::State {
    mutable std::mutex mutex;
    std::weak_ptr<RetailOrderDelegate> delegate;
    AuthenticationStatus status = AuthenticationStatus::NotStarted;
    std::string serviceAddress;  // without a trailing "/"
    std::string serviceHost;
    std::string firstName, lastName, email, phone;
    std::vector<std::string> imageIds;
    std::atomic<int> pending{0};

    // The strong reference keeps the delegate alive during a callback. It is null when none was
    // set or the delegate is gone, so callers test it.
    std::shared_ptr<RetailOrderDelegate> currentDelegate() const {
        std::lock_guard lock(mutex);
        return delegate.lock();
    }
    std::string address(const char* path) const {
        std::lock_guard lock(mutex);
        return serviceAddress + "/retail/v1/" + path;
    }
    AuthenticationStatus authentication() const {
        std::lock_guard lock(mutex);
        return status;
    }
    void setAuthentication(AuthenticationStatus value) {
        std::lock_guard lock(mutex);
        status = value;
    }
};

namespace {

Error retailError(int code, std::string description) {
    return Error{RetailOrderComponent::kErrorDomain, code, std::move(description)};
}

// The refusal of a reply: its status as the code, the service's own message
// when it gave one. Never the address or the cookies of the exchange.
Error refusal(const RetailExchangeResult& result) {
    std::string message = "The retail service refused the request.";
    // With exceptions turned off, an unreadable body gives a discarded value, which is not an
    // object, so the general message stays.
    auto json = nlohmann::json::parse(stringFromData(result.body), nullptr, false);
    if (json.is_object() && json.contains("error") && json["error"].is_string()) {
        message = json["error"].get<std::string>();
    }
    return Error{RetailOrderComponent::kErrorDomain, result.statusCode, message};
}

bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

UrlRequest jsonPost(std::string url, const nlohmann::json& body) {
    UrlRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.headers.set("Content-Type", "application/json; charset=utf-8");
    request.headers.set("Accept", "application/json");
    request.body = dataFromString(body.dump());
    return request;
}

// An unreadable body, a missing field, a field that is not a string and an empty string all give
// nullopt, so callers have one case to handle.
std::optional<std::string> stringField(const Data& body, const char* name) {
    auto json = nlohmann::json::parse(stringFromData(body), nullptr, false);
    if (!json.is_object() || !json.contains(name) || !json[name].is_string()) return std::nullopt;
    auto value = json[name].get<std::string>();
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

// Operations hold the state only, never the component: destroying the
// component cancels what has not started and waits for the running one.
RetailOrderComponent::RetailOrderComponent()
    : state_(std::make_shared<State>()), queue_(std::make_unique<OperationQueue>("retail-order", 1)) {}

RetailOrderComponent::~RetailOrderComponent() {
    queue_.reset();
}

void RetailOrderComponent::enqueue(std::function<void()> work) {
    // Counted before the operation is handed over; otherwise the worker could finish it first and
    // take the count below zero.
    state_->pending.fetch_add(1);
    auto state = state_;
    queue_->addOperation([state, work = std::move(work)] {
        work();
        // Every operation handed over so far has ended.
        if (state->pending.fetch_sub(1) == 1) {
            // fetch_sub returns the value before the subtraction, so 1 marks the last operation.
            // Three queued together see 3, 2 and 1, and only the third reports; operations spaced
            // far enough apart each report a batch of their own.
            if (auto d = state->currentDelegate()) d->retailOrderBatchFinished();
        }
    });
}

void RetailOrderComponent::startWithParameters(StartParameters parameters, std::function<void()> success,
                                               std::function<void(const Error&)> failure) {
    auto state = state_;
    // Set on the caller's thread, so the status already reads Starting while the operation waits
    // its turn.
    state->setAuthentication(AuthenticationStatus::Starting);
    enqueue([state, parameters = std::move(parameters), success = std::move(success),
             failure = std::move(failure)]() {
        // The status changes before anyone is told, so a callback that asks for it sees Failed.
        // isResponse picks the delegate's callback; the failure handler runs after it in both
        // cases.
        auto fail = [&](const Error& error, bool isResponse) {
            state->setAuthentication(AuthenticationStatus::Failed);
            if (auto d = state->currentDelegate()) {
                if (isResponse) {
                    d->retailOrderDidFailInitWithErrorResponse(error);
                } else {
                    d->retailOrderDidFailInitWithError(error);
                }
            }
            if (failure) failure(error);
        };
        std::string address = parameters.serviceAddress;
        while (!address.empty() && address.back() == '/') address.pop_back();
        const auto url = Url::parse(address);
        if (!url) {
            fail(retailError(kErrorMissingValue, "The retail service address is not set."), false);
            return;
        }
        if (!url->isSecure() && !isLoopbackHost(url->host())) {
            fail(retailError(kErrorInsecureAddress, "The retail service must be reached over TLS."), false);
            return;
        }
        if (parameters.apiKey.empty() || parameters.affiliateId.empty() || parameters.publisherId.empty()) {
            fail(retailError(kErrorMissingValue, "The retail service identifiers are not set."), false);
            return;
        }
        {
            // The address is replaced and earlier image ids are dropped only once the checks above
            // have passed; a start refused by them leaves both as they were. A start that fails
            // later, in the exchange, has already replaced them.
            std::lock_guard lock(state->mutex);
            state->serviceAddress = address;
            state->serviceHost = url->host();
            state->imageIds.clear();
        }
        // An absent productGroup goes out as JSON null, so the key is present either way.
        nlohmann::json body = {
            {"affiliateId", parameters.affiliateId},
            {"apiKey", parameters.apiKey},
            {"environment", parameters.environment},
            {"appVersion", parameters.appVersion},
            {"productGroup",
             parameters.productGroup ? nlohmann::json(*parameters.productGroup) : nlohmann::json(nullptr)},
            {"publisherId", parameters.publisherId}};
        auto result = runRetailExchange(jsonPost(state->address("session"), body), kIdleTimeout);
        if (result.error) {
            // Tested before the status: with no response the status is 0, which would otherwise be
            // reported as a refusal by the service.
            fail(*result.error, false);
        } else if (result.statusCode != 200) {
            fail(refusal(result), true);
        } else {
            state->setAuthentication(AuthenticationStatus::Authenticated);
            if (auto d = state->currentDelegate()) d->retailOrderDidInitialize();
            if (success) success();
        }
    });
}

// Stored at once rather than queued. A cart post reads these values when it runs, so one still
// waiting in the queue carries the latest data.
void RetailOrderComponent::setUserData(std::string firstName, std::string lastName, std::string email,
                                       std::string phone) {
    std::lock_guard lock(state_->mutex);
    state_->firstName = std::move(firstName);
    state_->lastName = std::move(lastName);
    state_->email = std::move(email);
    state_->phone = std::move(phone);
}

void RetailOrderComponent::setDelegate(std::weak_ptr<RetailOrderDelegate> delegate) {
    std::lock_guard lock(state_->mutex);
    state_->delegate = std::move(delegate);
}

RetailOrderComponent::AuthenticationStatus RetailOrderComponent::authenticationStatus() const {
    return state_->authentication();
}

// Filled in by the queued start after its checks, so just after startWithParameters returns it may
// still be empty or name the earlier host.
std::string RetailOrderComponent::serviceHost() const {
    std::lock_guard lock(state_->mutex);
    return state_->serviceHost;
}

void RetailOrderComponent::uploadImageData(Data bytes) {
    auto state = state_;
    // The lambda is mutable so that the image bytes can be moved into the request instead of
    // copied.
    enqueue([state, bytes = std::move(bytes)]() mutable {
        if (state->authentication() != AuthenticationStatus::Authenticated) {
            const auto error = retailError(kErrorNotStarted, "The retail session has not been started.");
            if (auto d = state->currentDelegate()) {
                // Both callbacks are made, so a delegate that waits for each upload's succeeded or
                // failed still gets its answer.
                d->retailOrderServiceFailed(error);
                d->retailOrderImageUploadFailed(error);
            }
            return;
        }
        UrlRequest request;
        request.url = state->address("images");
        request.method = "POST";
        request.headers.set("Content-Type", "application/octet-stream");
        request.headers.set("Accept", "application/json");
        request.body = std::move(bytes);
        // The delegate is looked up anew for each fraction, so one replaced during a long upload
        // stops getting progress.
        auto result = runRetailExchange(std::move(request), kIdleTimeout, [&](double fraction) {
            if (auto d = state->currentDelegate()) d->retailOrderUploadProgress(fraction);
        });
        std::optional<std::string> imageId;
        if (!result.error && result.statusCode == 201) imageId = stringField(result.body, "imageId");
        auto d = state->currentDelegate();
        if (imageId) {
            {
                std::lock_guard lock(state->mutex);
                // Recorded before success is reported and even without a delegate, because the
                // cart post depends on it. Ids keep upload order and are not checked for
                // duplicates.
                state->imageIds.push_back(*imageId);
            }
            if (d) d->retailOrderImageUploadSucceeded();
        } else if (d) {
            // A transport error comes first, then a 201 whose imageId could not be read. Any other
            // status becomes a refusal with that status as its code, so a 413 gives code 413.
            d->retailOrderImageUploadFailed(
                result.error ? *result.error
                : result.statusCode == 201
                    ? retailError(kErrorBadReply, "The retail service's reply could not be read.")
                    : refusal(result));
        }
    });
}

void RetailOrderComponent::postCart(std::function<void(const std::string&)> success,
                                    std::function<void(const Error&)> failure) {
    auto state = state_;
    enqueue([state, success = std::move(success), failure = std::move(failure)]() {
        auto fail = [&](const Error& error, bool isResponse) {
            if (auto d = state->currentDelegate()) {
                if (isResponse) {
                    d->retailOrderCartPostFailedWithErrorResponse(error);
                } else {
                    d->retailOrderCartPostFailedWithError(error);
                }
            }
            if (failure) failure(error);
        };
        if (state->authentication() != AuthenticationStatus::Authenticated) {
            fail(retailError(kErrorNotStarted, "The retail session has not been started."), false);
            return;
        }
        nlohmann::json body;
        {
            // The body is built under the lock, which is released before the exchange, since that
            // may last minutes and would block the setters. The ids stay in place after the post,
            // so a second post sends them again; a new start clears them. With no uploads the list
            // goes out empty.
            std::lock_guard lock(state->mutex);
            body = {{"images", state->imageIds},
                    {"customer",
                     {{"firstName", state->firstName},
                      {"lastName", state->lastName},
                      {"email", state->email},
                      {"phone", state->phone}}}};
        }
        auto result = runRetailExchange(jsonPost(state->address("cart"), body), kIdleTimeout);
        if (result.error) {
            fail(*result.error, false);
        } else if (result.statusCode != 200) {
            fail(refusal(result), true);
        } else if (auto checkout = stringField(result.body, "checkoutUrl");
                   checkout && Url::parse(*checkout)) {
            // Only the handler hears of success; the delegate learns of cart failures alone.
            if (success) success(*checkout);
        } else {
            // Reported as an error response because the service did answer, but the code is
            // kErrorBadReply and not the HTTP status.
            fail(retailError(kErrorBadReply, "The retail service's reply could not be read."), true);
        }
    });
}

}  // namespace platform
