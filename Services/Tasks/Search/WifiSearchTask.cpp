#include "Services/Tasks/Search/WifiSearchTask.h"

#include <algorithm>

#include "Platform/Foundation/UnicodeText.h"
#include "Services/DataModel/Service.h"
#include "Services/Listener/KVLumoraServiceProtocol.h"
#include "Services/Listener/ServiceSearchDelegateArguments.h"
#include "Services/Parsers/ServiceWifiParser.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Services/Tasks/Search/SearchStatusRecorder.h"

namespace lumora {
namespace {

constexpr const char* kPrinterType = "_ipp._tcp.";

}  // namespace

HookResult WifiSearchTask::onMain() {
    foundServices_.clear();
    isFinished_ = false;
    servicesBrowser_ = browserMaker_ ? std::make_unique<FindServices>(kPrinterType, "", browserMaker_())
                                     : std::make_unique<FindServices>(kPrinterType, "");
    servicesBrowser_->setDelegate(this);
    servicesBrowser_->start();
    servicesBrowser_->runSlices(kSlices, kSlice, [this] { return isFinished_ || executor()->isCancelled(); });
    isFinished_ = true;
    // Nothing may call back into this run once it is over.
    servicesBrowser_->setDelegate(nullptr);
    servicesBrowser_->stop();
    return HookResult::Done;
}

void WifiSearchTask::findServicesDidFindServiceMoreComing(
    FindServices&, const std::shared_ptr<platform::NetService>& service, bool moreComing) {
    if (executor()->isCancelled()) return;
    if (service) {
        ServiceWifiParser parser;
        parser.setContext(context());
        parser.setDirectory(directory());
        // Printers on one host share its row (matched by host name): the
        // row is listed once, with what the latest resolution said.
        auto row = parser.parseService(*service);
        if (row && std::find(foundServices_.begin(), foundServices_.end(), row) == foundServices_.end()) {
            foundServices_.push_back(std::move(row));
        }
    }
    if (!moreComing) report();
}

void WifiSearchTask::report() {
    // The printers found are reported even when they cannot be kept: the
    // failed save is only logged.
    if (auto rows = context()) rows->saveOrLog("the Wi-Fi printers found");
    if (aggregationTask_) aggregationTask_->setStatus(ServiceSearchStatus::DirectoryResults);

    auto payload = std::make_shared<ServiceSearchDelegateArguments>();
    payload->setStatus(ServiceSearchStatus::DirectoryResults);
    payload->setDirectory(directory());
    auto request = argumentsAs<SearchArguments>();
    const std::string keywords = request ? request->keywords() : std::string();
    for (const auto& row : foundServices_) {
        auto name = row->Name();
        if (keywords.empty() || !name || platform::UnicodeText::containsIgnoringCase(*name, keywords)) {
            payload->mutableResults().push_back(row);
        }
    }
    if (searchDelegate_) searchDelegate_->serviceSearchStatusChange(payload);
    isFinished_ = true;
}

}  // namespace lumora
