#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Retail/RetailOrderComponent.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"

namespace lumora {

// The retail photo order's share of one print run: the retailer's component
// of that run, the component's answer to the last question asked of it
// (`isSDKFinished`), and the retail steps of the run (wait for the start,
// every file "PARTIAL", the uploads through WalgreensContentUploadTask, the
// cart post whose checkout address and cookies go to the close request).
//
// It is the component's delegate between uploads. The component answers on
// a thread of its own; those callbacks only set `isSDKFinished` and the
// print task's transports (both safe from any thread) and never touch a
// data context. The print task's thread polls the answer.
class WalgreensPrintOrder : public RetailOrderHandoff,
                            public platform::RetailOrderDelegate,
                            public std::enable_shared_from_this<WalgreensPrintOrder> {
public:
    // One-second waits for an answer before it counts as no.
    static constexpr int kAnswerWaitTurns = 41;
    static constexpr int kCartPostAttempts = 2;
    static constexpr const char* kCheckoutTransport = "FIN_URL";
    static constexpr const char* kSessionTransport = "SESSION";

    explicit WalgreensPrintOrder(std::shared_ptr<platform::RetailOrderComponent> sdk);

    // The retail set-up of one print: the retailer's cookies of an earlier
    // order are purged (nobody else's), a new component is made with the
    // new order as its delegate and started with the settings' values, and
    // the account's e-mail becomes the order's customer. The start's answer
    // reaches `isSDKFinished`. Main thread.
    static std::shared_ptr<WalgreensPrintOrder> startOrderForPrint(const std::string& appVersion,
                                                                   const std::string& email);

    const std::shared_ptr<platform::RetailOrderComponent>& sdk() const { return sdk_; }
    // Nothing while waiting, yes on success, no on failure or silence.
    std::optional<bool> isSDKFinished() const;
    void setIsSDKFinished(std::optional<bool> answer);

    // RetailOrderHandoff, on the print task's thread.
    bool waitUntilReady(PPLPrintTask& task) override;
    void prepareCreatedJob(PPLPrintTask& task, JobInfo& job) override;
    void uploadFiles(PPLPrintTask& task, PrintArguments& args) override;
    void afterUploadPhase(PPLPrintTask& task) override;

    // The cart was posted: the checkout address and the retailer's cookies
    // become the close request's "FIN_URL" and "SESSION", then the answer
    // is yes. Any thread.
    void cartPostSucceeded(PPLPrintTask& task, const std::string& checkoutAddress);

    // Component callbacks (any thread).
    void retailOrderDidInitialize() override { setIsSDKFinished(true); }
    void retailOrderDidFailInitWithErrorResponse(const platform::Error&) override { setIsSDKFinished(false); }
    void retailOrderDidFailInitWithError(const platform::Error&) override { setIsSDKFinished(false); }
    void retailOrderCartPostFailedWithErrorResponse(const platform::Error&) override {
        setIsSDKFinished(false);
    }

private:
    // Waits in one-second sleeps until an answer is there; silence for
    // kAnswerWaitTurns sleeps counts as no. Answers the answer.
    bool waitForAnswer();
    bool postCart(PPLPrintTask& task);
    void becomeDelegate();

    std::shared_ptr<platform::RetailOrderComponent> sdk_;
    mutable std::mutex mutex_;
    std::optional<bool> isSDKFinished_;
};

}  // namespace lumora
