/*
 * Runs the retail side of a print: starts the component, uploads the files one after another, then
 * posts the cart. The component's asynchronous answers all land in one optional flag under a
 * mutex, which the print thread polls. That flag serves both the start and the cart post, so it
 * has to be cleared between questions. The component's delegate also changes hands, because each
 * upload task makes itself the delegate and the order must take the role back afterwards.
 */
#include "Services/Tasks/Retail/WalgreensPrintOrder.h"

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/Tasks/Jobs/PrintArguments.h"
#include "Services/Tasks/Retail/RetailCookies.h"
#include "Services/Tasks/Retail/RetailOrderSettings.h"
#include "Services/Tasks/Retail/WalgreensContentUploadTask.h"

namespace lumora {

WalgreensPrintOrder::WalgreensPrintOrder(std::shared_ptr<platform::RetailOrderComponent> sdk)
    : sdk_(std::move(sdk)) {}

std::shared_ptr<WalgreensPrintOrder> WalgreensPrintOrder::startOrderForPrint(const std::string& appVersion,
                                                                             const std::string& email) {
    // Only the retailer's cookies go: sessions with the cloud service, the
    // cloud-storage services and enterprise servers are not the retailer's
    // to end.
    RetailCookies::purgeCookiesOfHost(RetailOrderSettings::serviceHost());
    auto order = std::make_shared<WalgreensPrintOrder>(std::make_shared<platform::RetailOrderComponent>());
    // This cannot move into the constructor: shared_from_this works only once a shared_ptr owns
    // the order.
    order->becomeDelegate();
    // The handlers hold the order weakly, so a late answer neither keeps it alive nor reaches a
    // destroyed object.
    std::weak_ptr<WalgreensPrintOrder> weak = order;
    // The order exists before the start is asked, so no answer is lost.
    order->sdk_->startWithParameters(
        RetailOrderSettings::startParameters(appVersion),
        [weak] {
            if (auto o = weak.lock()) o->setIsSDKFinished(true);
        },
        [weak](const platform::Error&) {
            if (auto o = weak.lock()) o->setIsSDKFinished(false);
        });
    order->sdk_->setUserData("", "", email, "");
    return order;
}

std::optional<bool> WalgreensPrintOrder::isSDKFinished() const {
    std::lock_guard lock(mutex_);
    return isSDKFinished_;
}

void WalgreensPrintOrder::setIsSDKFinished(std::optional<bool> answer) {
    std::lock_guard lock(mutex_);
    isSDKFinished_ = answer;
}

void WalgreensPrintOrder::becomeDelegate() {
    if (sdk_) sdk_->setDelegate(std::weak_ptr<platform::RetailOrderDelegate>(shared_from_this()));
}

// The flag is checked before each sleep, so an answer already present returns at once. With 41
// turns the wait lasts about 41 seconds, after which a no is stored and returned.
bool WalgreensPrintOrder::waitForAnswer() {
    for (int turn = 0; !isSDKFinished(); ++turn) {
        if (turn == kAnswerWaitTurns) {
            setIsSDKFinished(false);
            break;
        }
        platform::Runtime::sleepFor(platform::seconds(1.0));
    }
    return isSDKFinished().value_or(false);
}

bool WalgreensPrintOrder::waitUntilReady(PPLPrintTask&) {
    const bool ready = sdk_ && waitForAnswer();
    // The yes is used up here, so that it cannot be taken for the answer to a later question.
    if (ready) setIsSDKFinished(std::nullopt);
    return ready;
}

void WalgreensPrintOrder::prepareCreatedJob(PPLPrintTask&, JobInfo& job) {
    // Every file goes to the retailer, whatever the cloud service said of it.
    for (const auto& file : job.Files()) {
        if (file) file->setStatus(std::string("PARTIAL"));
    }
}

void WalgreensPrintOrder::uploadFiles(PPLPrintTask& task, PrintArguments&) {
    const auto job = task.job();
    if (!job) return;
    std::vector<std::shared_ptr<FileInfo>> pending;
    for (const auto& file : job->Files()) {
        if (file && file->Url() && file->Name()) pending.push_back(file);
    }
    if (pending.empty()) {
        // A job without a status code counts as 0 and is therefore cancelled too; above 3 the job
        // is left as it is.
        if (job->StatusCode().value_or(0) <= 3) task.cancelPrintJob();
        return;
    }
    task.markUploadStarted();
    if (task.executor()->isCancelled()) return;
    task.setNumberOfFilesToUpload(static_cast<std::int32_t>(pending.size()));

    const auto args = task.argumentsAs<PrintArguments>();
    // The maker captures its own shared pointer to the component, not the order, and gives every
    // upload task that same component.
    auto sdk = sdk_;
    const PPLPrintTask::UploadTaskMaker makeUpload = [sdk] {
        auto executor = Task::taskExecutorForThisTask<WalgreensContentUploadTask>();
        executor->taskAs<WalgreensContentUploadTask>()->setSdk(sdk);
        return executor;
    };
    for (const auto& file : pending) {
        task.runUploadTaskFile(args, file, makeUpload);
        // Cancellation is checked after each file, so a cancelled run sends no further files and
        // never posts the cart.
        if (task.executor()->isCancelled()) return;
    }

    if (!postCart(task)) {
        task.executor()->cancelTaskWithError(true);
        return;
    }
    for (const auto& file : job->Files()) {
        if (file) file->setStatus(std::string("ACCEPTED"));
    }
    // The order stands either way: a failed save is only logged.
    if (auto context = task.context()) context->saveOrLog("the accepted files of a retail order");
}

bool WalgreensPrintOrder::postCart(PPLPrintTask& task) {
    // The last upload task is still the delegate at this point. Cart failures arrive only through
    // the delegate, so without this step a failure would go unnoticed until the wait ran out.
    becomeDelegate();
    // The success handler may come after this run has given up: it then
    // reaches the task only while the task still exists.
    std::weak_ptr<Task> weakTask = task.executor()->task();
    std::weak_ptr<WalgreensPrintOrder> weakSelf = weak_from_this();
    for (int attempt = 0; attempt < kCartPostAttempts; ++attempt) {
        // Clearing comes before the post: a no left from the previous attempt would end the wait
        // immediately, and clearing afterwards could wipe out a quick answer.
        setIsSDKFinished(std::nullopt);
        sdk_->postCart(
            [weakTask, weakSelf](const std::string& checkoutAddress) {
                auto self = weakSelf.lock();
                auto printTask = std::dynamic_pointer_cast<PPLPrintTask>(weakTask.lock());
                if (self && printTask) self->cartPostSucceeded(*printTask, checkoutAddress);
            },
            // Failures arrive through the delegate.
            [](const platform::Error&) {});
        if (waitForAnswer()) return true;
    }
    return false;
}

// The transports are set before the yes, because the yes releases the waiting print thread, which
// may then go on to use them. Without matching cookies the session transport is not set.
void WalgreensPrintOrder::cartPostSucceeded(PPLPrintTask& task, const std::string& checkoutAddress) {
    task.setTransport(kCheckoutTransport, checkoutAddress);
    if (auto session = RetailCookies::takeSessionCookiesForCheckoutAddress(checkoutAddress)) {
        task.setTransport(kSessionTransport, *session);
    }
    setIsSDKFinished(true);
}

// Uploading can end before the cart post, through cancellation for example, which leaves an upload
// task as delegate; this gives the role back to the order in those cases as well.
void WalgreensPrintOrder::afterUploadPhase(PPLPrintTask&) {
    becomeDelegate();
}

}  // namespace lumora
