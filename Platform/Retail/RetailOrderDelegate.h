#pragma once

#include "Platform/Foundation/Error.h"

namespace platform {

// What the retailer's order component tells its current delegate. Every
// callback may arrive on any thread (the component's own worker in
// practice): a delegate that keeps stored data must hand the news over to
// its own thread before it touches that data. Every member has a no-op
// default, so a delegate answers only what it cares about.
class RetailOrderDelegate {
public:
    virtual ~RetailOrderDelegate() = default;

    // Start.
    virtual void retailOrderDidInitialize() {}
    // The retailer answered the start with a refusal (bad key, unknown
    // affiliate): the error carries the HTTP status as its code.
    virtual void retailOrderDidFailInitWithErrorResponse(const Error&) {}
    // The start could not be exchanged at all (transport failure).
    virtual void retailOrderDidFailInitWithError(const Error&) {}

    // Image upload: fractions from 0 to 1 while the bytes go out, then
    // exactly one of succeeded / failed.
    virtual void retailOrderUploadProgress(double /*fraction*/) {}
    virtual void retailOrderImageUploadSucceeded() {}
    virtual void retailOrderImageUploadFailed(const Error&) {}

    // Cart post failures: a refusal by the retailer, or a transport failure.
    virtual void retailOrderCartPostFailedWithErrorResponse(const Error&) {}
    virtual void retailOrderCartPostFailedWithError(const Error&) {}

    // A call made in a state that cannot serve it (upload before start).
    virtual void retailOrderServiceFailed(const Error&) {}
    // Every operation handed over so far has ended.
    virtual void retailOrderBatchFinished() {}
};

}  // namespace platform
