/*
 * Probes a server, stores what the connection learned about its security and posts the result
 * unless the task was cancelled. onMain runs probeOnce at most twice; each turn picks the address,
 * sends the request and then either asks for another turn or ends in a report. The retry count and
 * the scheme switch carry over between turns, so onMain resets them before the loop.
 */
#include "Services/Tasks/Security/CheckSSLTask.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Net/UrlRequest.h"
#include "Services/Connectivity/HostTrustRecords.h"
#include "Services/Connectivity/HttpConnection.h"
#include "Services/DataModel/HostSecurity.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {
namespace {

std::optional<std::string> schemeOf(const std::string& address) {
    const auto key = HostTrustRecords::keyOf(address);
    // Any scheme other than these two yields nothing, which also rules out the retry in probeOnce.
    if (!key || (key->scheme != "http" && key->scheme != "https")) return std::nullopt;
    return key->scheme;
}

}  // namespace

CheckSSLTask::CheckSSLTask() {
    registerStoredMember(&service_);
}

HookResult CheckSSLTask::onMain() {
    retryCount_ = 0;
    switchProtocol_ = false;
    do {
        retryOnError_ = false;
        if (probeOnce() == ProbeEnd::Done) break;
    } while (retryOnError_ && retryCount_ < 2);
    return HookResult::Done;
}

std::string CheckSSLTask::probeAddress() {
    // A service wins over serverUrl_, and serverUrl_ over the directory's own address.
    if (service_) {
        return HttpConnectionBase::getNetworkAddressFromServiceAndDirectory(service_, directory()) +
               kVersionPath;
    }
    if (serverUrl_) return *serverUrl_;
    return getDirectoryNetworkAddress() + kVersionPath;
}

CheckSSLTask::ProbeEnd CheckSSLTask::probeOnce() {
    const auto& dir = directory();
    http_ = HttpConnectionBase::createConnectionWithDirectoryType(dir ? dir->Type() : std::nullopt);
    if (auto* connection = dynamic_cast<HttpConnection*>(http_.get())) {
        connection->setServerTrustPurpose(ServerTrustPurpose::Probe);
    }
    url_ = probeAddress();
    // url_ was just rebuilt from the stored address, so the scheme is flipped once and not back
    // again.
    if (switchProtocol_) url_ = TaskExecutor::SwitchProtocol(url_);
    http_->configWithURL(url_);
    // After the address, so it is the request's own time-out as well.
    http_->configTimeoutInterval(kProbeTimeout);
    // An answer from the cache would involve no connection, and so show nothing about the host's
    // certificate.
    http_->configCachePolicy(platform::UrlRequest::CachePolicy::ReloadIgnoringLocalCacheData);
    executor()->setHttp(http_);
    if (executor()->CheckIsCancelled()) return ProbeEnd::Done;

    std::optional<platform::Error> error;
    http_->executeRequestIsFirstTry(error, true);
    // Checked before the error, so that a cancelled request neither starts a retry nor posts a
    // failure.
    if (executor()->CheckIsCancelled()) return ProbeEnd::Done;

    // A rejected certificate is a result to record, not a failure: it goes on to recordAndReport
    // without trying the other scheme.
    if (error && error->code != HttpConnection::kCertificateCode) {
        // The first failure makes this 1 and may ask for a retry; a second makes it 2 and falls
        // through to the error report.
        ++retryCount_;
        if (retryCount_ == 1 && shouldSwitchScheme_ && schemeOf(url_)) {
            retryOnError_ = true;
            switchProtocol_ = true;
            return ProbeEnd::TryAgain;
        }
        platform::Log::warning(platform::LogCategory::Network,
                               "the certificate probe of " + url_ + " failed: " + error->description);
        executor()->cancelTaskWithError(false);
        environment()->executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
        return ProbeEnd::Done;
    }
    recordAndReport();
    return ProbeEnd::Done;
}

void CheckSSLTask::recordAndReport() {
    auto own = context();
    auto& dir = directory();
    // Only a directory of this task's context may be changed on this thread,
    // and only towards https: a server reached in the clear is used that way
    // once the user agreed, which is for the caller to ask.
    if (switchProtocol_ && schemeOf(url_) == "https" && dir && !serverUrl_ && own &&
        dir->managedObjectContext() == own.get() && dir->DirectoryUrl()) {
        // The save below stores this change along with the row; when there is no row, nothing is
        // saved here.
        dir->setDirectoryUrl(TaskExecutor::SwitchProtocol(*dir->DirectoryUrl()));
    }
    std::shared_ptr<HostSecurity> row;
    if (own) row = TaskExecutor::saveConnectionSecurityUsingContext(*http_, *own);
    // The row is posted only once saved, because listeners fetch it again by its id; a missing row
    // or failed save reports an error instead.
    if (row && own->save()) {
        environment()->executeDelegate(&KVLumoraServiceProtocol::onCheckSSLComplete, row);
    } else {
        environment()->executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
    }
}

}  // namespace lumora
