/*
 * Sends one print request as a form and completes the job the service answers. onStartingTask
 * moves the request's objects into this task's context, which has to happen before the address and
 * the body are made from them. Before saving, the reply's file rows are matched with the request's
 * contents by name: missing rows are added, and local paths and sizes filled in. A separate hook
 * then makes the parsed job available as job_.
 */
#include "Services/Tasks/Jobs/PPLCreateJobTask.h"

#include "Platform/Runtime/Runtime.h"
#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/Disclaimer.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/Helpers/ProgrammingError.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Parsers/JobXmlParser.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"
#include "Services/Tasks/Jobs/PrintArguments.h"

namespace lumora {
namespace {

constexpr std::int64_t kTermsAgreed = 2;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only ASCII letters are folded; other bytes pass unchanged, so accented capitals and small
// letters stay different.
char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equality as file names are ordered for people: case folded, and a run of
// digits compared by value ("Scan007" names the same file as "scan7").
bool sameNameForPeople(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            // The leading zeros are gone by now, so the runs can be compared as text and no long
            // number can overflow. "007" and "7" both leave "7", and "0" and "00" both leave an
            // empty run and match.
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            if (a.substr(i, ei - i) != b.substr(j, ej - j)) return false;
            i = ei;
            j = ej;
            continue;
        }
        if (folded(a[i]) != folded(b[j])) return false;
        ++i;
        ++j;
    }
    // Both names must be used up, or "scan" would equal "scan7".
    return i == a.size() && j == b.size();
}

}  // namespace

PPLCreateJobTask::PPLCreateJobTask() {
    registerStoredMember(&job_);
}

// Puts this context's object in place of the task's directory and points the request at the same
// one. When the context has no such object, the directory already set is kept and still handed to
// the request.
void PPLCreateJobTask::refreshDirectory() {
    const auto context = this->context();
    if (!context || !directory()) return;
    if (auto same = context->sameObject(directory())) setDirectory(std::move(same));
    if (args_) args_->setDirectory(directory());
}

HookResult PPLCreateJobTask::onStartingTask() {
    Task::onStartingTask();
    if (!args_) args_ = argumentsAs<PrintArguments>();
    if (!args_) {
        executor()->cancelTaskWithError(true);
        return HookResult::Done;
    }
    // Any timestamp the request already carried is replaced by the start of this run.
    args_->setTimestamp(platform::Runtime::wallNow());
    refreshDirectory();
    if (const auto context = this->context(); context && directory()) {
        // The disclaimers may have been agreed on another context meanwhile.
        context->refreshObjectMergeChanges(directory(), true);
    }
    // The service is moved into this context as well, because getUrl later reads its directory and
    // id.
    if (args_->service() && context()) {
        if (auto same = context()->sameObject(args_->service())) args_->setService(std::move(same));
    }
    // Comes after the refresh, so that it judges the merged disclaimers and not older copies.
    CheckDisclaimersStatus();
    return HookResult::Done;
}

void PPLCreateJobTask::CheckDisclaimersStatus() {
    if (!args_ || !directory()) return;
    for (const auto& disclaimer : directory()->Disclaimers()) {
        // A disclaimer without a stored answer counts as not agreed. The acceptance is then left
        // as it was, not reset.
        if (!disclaimer->UserAgrees().value_or(false)) return;
    }
    args_->setAccepted(kTermsAgreed);
}

std::string PPLCreateJobTask::getPartialUrlFromService(const std::shared_ptr<Service>& service) {
    // A service that has no directory is passed over: the path then names the task's directory and
    // carries no service id.
    const auto serviceDirectory = service ? service->Directory() : nullptr;
    if (serviceDirectory) {
        return "/job/" + directoryPathSegment(serviceDirectory) + "/" +
               cloudPathSegment(service->ServiceId().value_or("")) + "/";
    }
    return "/job/" + directoryPathSegment(directory()) + "/";
}

std::optional<std::string> PPLCreateJobTask::getUrl() {
    refreshDirectory();
    const auto service = args_ ? args_->service() : nullptr;
    // One of the two must supply the directory in the path. The print task catches this error and
    // goes on without a job.
    if (!directory() && !(service && service->Directory())) {
        throw ProgrammingError("KVLumoraService",
                               "A valid print job should have a service or a directory associated to it.");
    }
    return HttpConnectionBase::getNetworkAddressFromServiceAndDirectory(service, directory()) +
           getPartialUrlFromService(service);
}

const std::string& PPLCreateJobTask::body() {
    // Rendered once: the Content-Length and the body come from one text.
    if (!body_) {
        const bool enterprise = directory() && equalsIgnoringCase(directory()->Type(), "ENTERPRISE");
        // The directory and the request must be final before the first call, since later changes
        // to them no longer reach the text.
        body_ = args_ ? args_->getFullQueryString(enterprise) : std::string();
    }
    return *body_;
}

std::optional<HttpHeaderFields> PPLCreateJobTask::getHttpHeaders() {
    // size() counts bytes and not characters, which is what Content-Length needs for UTF-8 text.
    return HttpHeaderFields{{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"},
                            {"Content-Length", std::to_string(body().size())}};
}

std::optional<platform::Data> PPLCreateJobTask::getHttpBody() {
    return platform::dataFromString(body());
}

std::optional<SectionParsers> PPLCreateJobTask::getParsers() {
    jobParser_ = std::make_shared<JobXmlParser>();
    jobParser_->setContext(context());
    jobParser_->setDirectory(directory());
    if (args_) jobParser_->setService(args_->service());
    return SectionParsers{jobParser_};
}

HookResult PPLCreateJobTask::onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage&) {
    const auto job = jobParser_ ? jobParser_->job() : nullptr;
    // Without an id no later request could name the job, so the run ends as an error before any
    // file row is added.
    if (!job || !job->JobId() || job->JobId()->empty()) {
        executor()->cancelTaskWithError(true);
        return HookResult::Done;
    }
    job->setIsLocalJob(true);
    const auto context = this->context();
    const auto& files = args_->files();
    for (const auto& content : files) {
        if (!content) continue;
        // The name is sanitised just as for new rows and for the lookup further down, so all of
        // them work with the same form.
        const std::string name = PrintArguments::sanitisedFileName(content->fileName());
        bool listed = false;
        for (const auto& row : job->Files()) {
            if (row->Name() == name) {
                listed = true;
                break;
            }
        }
        if (listed) continue;
        auto row = context->insertNew<FileInfo>();
        row->setName(name);
        row->setUrl(content->url().string());
        row->setFileSize(std::to_string(getFileSize(content->url())));
        // The print task takes a row that still says this after the upload phase as a failed
        // upload.
        row->setStatus("PARTIAL");
        job->addFilesObject(row);
    }
    // Goes over the reply's own rows and the ones just added; the latter have their path already
    // and only get their size again.
    for (const auto& row : job->Files()) {
        if (!row->Url() || row->Url()->empty()) {
            // The first match wins, so contents with equal names would all lead to one file. The
            // print task renames duplicates before it creates the job.
            if (auto content = getPrintableContentWithNameFiles(row->Name().value_or(""), files)) {
                row->setUrl(content->url().string());
            }
        }
        // The size measured on the local file replaces whatever the service reported; a row
        // without a local path keeps its value.
        if (row->Url() && !row->Url()->empty()) row->setFileSize(std::to_string(getFileSize(*row->Url())));
    }
    return HookResult::Done;
}

HookResult PPLCreateJobTask::onAfterDataParsingMessageHeaders(XmlParserHelper&, PPLResponseMessage&) {
    // A job without an id is taken over too, so that the print task can report it with the
    // failure.
    job_ = jobParser_ ? jobParser_->job() : nullptr;
    return HookResult::Done;
}

std::shared_ptr<PrintableContentBase> PPLCreateJobTask::getPrintableContentWithNameFiles(
    const std::string& name, const std::vector<std::shared_ptr<PrintableContentBase>>& files) {
    for (const auto& content : files) {
        if (content && sameNameForPeople(PrintArguments::sanitisedFileName(content->fileName()), name))
            return content;
    }
    return nullptr;
}

}  // namespace lumora
