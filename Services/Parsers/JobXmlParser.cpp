/*
 * Stores the job elements of a reply, one start or end event at a time, in rows of the parser's
 * data context. The start of a job element finds or inserts its row and puts it at the back of
 * jobs_; later events write to that back row until the next job element starts. Start events read
 * attributes and open child records, which members such as tData_, file_ and serviceInfo_ hold
 * until the end event brings the text. Both handlers offer a path to the summary methods first,
 * then to their own branches, the tables and the shared release functions. Without a context both
 * do nothing.
 */
#include "Services/Parsers/JobXmlParser.h"

#include <algorithm>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Parsers/ReleaseFields.h"
#include "Services/Parsers/ReplyText.h"

namespace lumora {

namespace {

// A full path, while the constants after it begin below the job element and are compared with what
// pathBelow leaves over.
constexpr std::string_view kJob = "/response/body/jobs/job";
constexpr std::string_view kRelease = "/release";
constexpr std::string_view kSummary = "/services/service";
constexpr std::string_view kSuggestions = "/services/suggestions";
constexpr std::string_view kSuggestion = "/services/suggestions/service";

using TextTarget = void (*)(JobInfo&, const std::string&);
using AttributeTarget = void (*)(JobInfo&, const XmlAttributes&);

// Element texts copied into the job at the element's end, by the path below
// the job element.
const std::unordered_map<std::string_view, TextTarget>& textTargets() {
    // Built on the first call and then shared by all parsers. The keys are views of string
    // literals, so they stay valid, and the lambdas capture nothing, which lets them convert to
    // plain function pointers.
    static const std::unordered_map<std::string_view, TextTarget> table = {
        {"/source/application", [](JobInfo& j, const std::string& t) { j.setSourceApplication(t); }},
        {"/source/device", [](JobInfo& j, const std::string& t) { j.setSourceDevice(t); }},
        {"/status/code", [](JobInfo& j, const std::string& t) { j.setStatusCode(ReplyText::integer(t)); }},
        {"/status/message", [](JobInfo& j, const std::string& t) { j.setStatusMessage(t); }},
        {"/status/detailedmessage", [](JobInfo& j, const std::string& t) { j.setStatusDetailedMessage(t); }},
        {"/status/link",
         [](JobInfo& j, const std::string& t) { j.setStatusLinkText(ReplyText::urlDecoded(t)); }},
        {"/sessionid", [](JobInfo& j, const std::string& t) { j.setSessionId(t); }},
        {"/release/code", [](JobInfo& j, const std::string& t) { j.setReleaseCode(t); }},
        {"/release/user", [](JobInfo& j, const std::string& t) { j.setReleaseUser(t); }},
        {"/content/message", [](JobInfo& j, const std::string& t) { j.setFileMessage(t); }},
    };
    return table;
}

// Attributes copied into the job at an element's start.
const std::unordered_map<std::string_view, AttributeTarget>& attributeTargets() {
    // Each path here is also in the text table: the attributes are stored when the element starts
    // and its text when it ends.
    static const std::unordered_map<std::string_view, AttributeTarget> table = {
        // The link's address stays as the server encoded it; only its text
        // is decoded.
        {"/status/link", [](JobInfo& j, const XmlAttributes& a) { j.setStatusLinkUrl(a.text("data")); }},
        {"/sessionid",
         [](JobInfo& j, const XmlAttributes& a) {
             j.setSessionPlacement(ReplyText::integerAttribute(a.get("placement")));
             j.setSessionMarker(a.text("marker"));
         }},
        {"/release/code",
         [](JobInfo& j, const XmlAttributes& a) {
             j.setReleaseCodeExpiration(ReplyText::millisecondTime(a.get("expiration")));
             j.setReleaseCodeLabel(a.text("label"));
         }},
        {"/release/user",
         [](JobInfo& j, const XmlAttributes& a) {
             j.setReleaseUserExpiration(ReplyText::millisecondTime(a.get("expiration")));
             j.setReleaseUserLabel(a.text("label"));
         }},
    };
    return table;
}

// The path below a service summary or a suggested location, or nothing.
std::optional<std::string_view> belowSummary(std::string_view relative) {
    for (std::string_view prefix : {kSummary, kSuggestion}) {
        // The character after the prefix must be a slash, so a longer element name that merely
        // begins the same way does not match. "/services/suggestions/service/links/link" gives
        // "/links/link", "/services/service" gives "", and "/services/services" gives nothing.
        if (relative.substr(0, prefix.size()) == prefix &&
            (relative.size() == prefix.size() || relative[prefix.size()] == '/')) {
            return relative.substr(prefix.size());
        }
    }
    return std::nullopt;
}

}  // namespace

// Decides how jobs find their directory: in a public reply each job names its own, otherwise they
// belong to the parser's directory.
bool JobXmlParser::isPublicDirectoryReply() const {
    return directory() && directory()->isPPL();
}

void JobXmlParser::startElementAttributes(std::string_view path, const XmlAttributes& attributes) {
    // "/response/body/jobs/job/status/code" becomes "/status/code"; the job element itself becomes
    // "".
    auto relative = pathBelow(path, kJob);
    if (!relative || !context()) {
        return;
    }
    // Has to come before job() is asked for, because this is the step that makes the row current.
    if (relative->empty()) {
        startJob(attributes);
        return;
    }
    auto row = job();
    // At the start only a link inside a summary or suggestion is claimed here. The summary and
    // suggestion elements themselves fall through to the branches below, which open their records.
    if (!row || startSummaryElement(*relative, attributes)) {
        return;
    }
    if (*relative == "/transport/data") {
        // Inserted now to take the attributes, but joined to the job only when the element ends.
        tData_ = context()->insertNew<TransportData>();
        tData_->setType(attributes.text("type"));
        tData_->setField(attributes.text("field"));
    } else if (*relative == "/release/transaction/entry") {
        tEntry_ = context()->insertNew<TransactionEntry>();
        tEntry_->setType(attributes.text("type"));
        tEntry_->setUrl(attributes.text("url"));
        tEntry_->setIcon(attributes.text("icon"));
        tEntry_->setCookies(attributes.text("cookies"));
        tEntry_->setDisclaimer(attributes.text("disclaimer"));
    } else if (*relative == "/content/files/file") {
        // Collected outside the data context because the file's name is the element's text: which
        // stored file these values belong to is not known until endFile().
        TempFileDescriptor descriptor;
        descriptor.setRelease(attributes.text("release"));
        descriptor.setStatus(attributes.text("status"));
        descriptor.setReceivedAt(ReplyText::millisecondTime(attributes.get("receivedat")));
        descriptor.setFileSize(attributes.text("size"));
        descriptor.setRanges(attributes.text("ranges"));
        file_ = std::move(descriptor);
    } else if (*relative == kSummary) {
        startSummary(*row);
    } else if (*relative == kSuggestions) {
        row->setSuggestionsSource(attributes.text("source"));
        // The numbering restarts with each suggestions element, so its first suggestion gets 1.
        xmlOrder_ = 0;
    } else if (*relative == kSuggestion) {
        startSuggestion(*row);
    } else if (auto it = attributeTargets().find(*relative); it != attributeTargets().end()) {
        it->second(*row, attributes);
    } else if (auto release = pathBelow(*relative, kRelease)) {
        // Reached only by release paths that neither the branches nor the table took, such as
        // "/release/type", passed on as "/type". Other elements are ignored, so the result is not
        // needed.
        readReleaseAttributes(*row, *release, attributes);
    }
}

void JobXmlParser::endElementText(std::string_view path, const std::string& text) {
    auto relative = pathBelow(path, kJob);
    auto row = job();
    // The end of the job element itself stores nothing, and the row stays current.
    // endSummaryElement() claims every path inside a summary or suggestion, so none of those reach
    // the branches below.
    if (!relative || relative->empty() || !row || !context() || endSummaryElement(*relative, text)) {
        return;
    }
    if (*relative == "/transport/data") {
        if (tData_) {
            // The element's text is not used; type and field were read from its attributes at the
            // start.
            row->addTransportsObject(tData_);
        }
    } else if (*relative == "/release/transaction/entry") {
        if (tEntry_) {
            tEntry_->setLabel(text);
            row->addTransactionsObject(tEntry_);
        }
    } else if (*relative == "/content/files/file") {
        endFile(*row, text);
    } else if (*relative == "/messages/message") {
        // A message takes nothing from attributes, so it needs no record at the start and is made
        // here in one go.
        auto message = context()->insertNew<InfoMessage>();
        message->setText(text);
        row->addMessagesObject(message);
    } else if (auto it = textTargets().find(*relative); it != textTargets().end()) {
        it->second(*row, text);
    } else if (auto release = pathBelow(*relative, kRelease)) {
        readReleaseText(*row, *release, text);
    }
}

std::shared_ptr<LMDirectory> JobXmlParser::jobDirectory(const std::string& directoryId) {
    if (!directory()) {
        // Tells the caller to search by ids alone, with no owning directory.
        return nullptr;
    }
    // The job's directory id counts only in a public reply; otherwise it is ignored and the
    // parser's own directory is used.
    return isPublicDirectoryReply() ? getDirectoryType(directoryId, "PARTNER") : getDirectoryOnContext();
}

std::shared_ptr<JobInfo> JobXmlParser::getJobFromCacheDirectoryIdDirectoryType(const std::string& jobId,
                                                                               const std::string& directoryId,
                                                                               const std::string&) {
    // With an owner, the search goes through jobsById_: the first function gives the directory's
    // jobs, the second the id to compare. Without one, the context is asked for both ids directly.
    if (auto owner = jobDirectory(directoryId)) {
        return jobsById_.find(
            *owner, jobId, [](const LMDirectory& d) { return d.JobInformation(); },
            [](const JobInfo& j) { return j.JobId(); });
    }
    return DataAccessHelper::getJobWithIdDirectoryIdOnContext(jobId, directoryId, context());
}

void JobXmlParser::startJob(const XmlAttributes& attributes) {
    const std::string jobId = attributes.value("id");
    const std::string directoryId = attributes.value("directory");
    auto row = getJobFromCacheDirectoryIdDirectoryType(jobId, directoryId, "");
    if (row) {
        // Pushed even if the same job came earlier in the reply, so jobs() can hold a row twice.
        // The push must happen here, since job() takes the back of the list as the current row.
        jobs_.push_back(row);
        // The elements that follow add to these lists. Without clearing, a job with three stored
        // messages and the same three in the reply would end up with six.
        clearListsCarriedInFull(*row);
    } else {
        row = context()->insertNew<JobInfo>();
        jobs_.push_back(row);
        row->setJobId(jobId);
        if (directory()) {
            auto owner = jobDirectory(directoryId);
            row->setDirectory(owner);
            // The owner can be missing even when the parser has a directory, if the lookup by the
            // job's directory id finds none. The new job then gets no directory and is not
            // indexed.
            if (owner) {
                jobsById_.add(owner->objectId(), jobId, row);
            }
        }
        if (service_) {
            // Done for new rows only; a stored job keeps the service it has.
            row->setService(context()->sameObject(service_));
        }
    }
    // A job element without these attributes says nothing about them: the
    // stored values stay.
    if (auto serviceId = attributes.text("serviceid")) {
        row->setServiceId(std::move(serviceId));
    }
    if (auto timestamp = ReplyText::millisecondTime(attributes.get("timestamp"))) {
        row->setTimestamp(timestamp);
    }
    // Counting starts again for each job element, so the first file of a name is matched with the
    // oldest stored one again.
    fileNameUses_.clear();
}

void JobXmlParser::clearListsCarriedInFull(JobInfo& row) {
    const auto& context = this->context();
    // Each list is copied before it is unlinked, because the cleanup afterwards still needs the
    // removed rows. Files are left out on purpose: endFile() matches them against the stored ones.
    auto transactions = row.transactions();
    row.removeTransactions(transactions);
    DataAccessHelper::cleanUpCollectionInContext(transactions, context);
    auto transports = row.transports();
    row.removeTransports(transports);
    DataAccessHelper::cleanUpCollectionInContext(transports, context);
    auto messages = row.Messages();
    row.removeMessages(messages);
    DataAccessHelper::cleanUpCollectionInContext(messages, context);
    // A suggested location's links go with it: nothing else refers to them.
    auto suggestions = row.SuggestedServices();
    row.removeSuggestedServices(suggestions);
    // Runs before the suggestions are cleaned up, while their links can still be reached through
    // them.
    for (const auto& suggestion : suggestions) {
        DataAccessHelper::cleanUpCollectionInContext(suggestion->Links(), context);
    }
    DataAccessHelper::cleanUpCollectionInContext(suggestions, context);
    if (auto summary = row.ServiceInfo()) {
        // Only the links go. The summary row stays, and startSummary() fills it again.
        auto links = summary->Links();
        summary->removeLinks(links);
        DataAccessHelper::cleanUpCollectionInContext(links, context);
    }
}

void JobXmlParser::startSummary(JobInfo& row) {
    // The stored summary is reused, so a field the reply leaves out keeps its value. serviceInfo_
    // also serves suggestions: texts and links go to whichever of the two started last.
    serviceInfo_ = row.ServiceInfo();
    if (serviceInfo_) {
        serviceInfo_->removeLinks(serviceInfo_->Links());
    } else {
        serviceInfo_ = context()->insertNew<ServiceInfo>();
        row.setServiceInfo(serviceInfo_);
    }
}

void JobXmlParser::startSuggestion(JobInfo& row) {
    serviceInfo_ = context()->insertNew<ServiceInfo>();
    row.addSuggestedServicesObject(serviceInfo_);
    // Incremented before use, so suggestions are numbered 1, 2, 3 in document order.
    serviceInfo_->setXmlOrder(++xmlOrder_);
}

bool JobXmlParser::startSummaryElement(std::string_view relative, const XmlAttributes& attributes) {
    auto element = belowSummary(relative);
    if (!element || *element != "/links/link") {
        return false;
    }
    if (serviceInfo_) {
        link_ = context()->insertNew<Link>();
        serviceInfo_->addLinksObject(link_);
        link_->setType(attributes.text("type"));
        // Decoded here, unlike the address of the status link, which is stored as received.
        link_->setData(ReplyText::urlDecodedAttribute(attributes.get("data")));
    }
    return true;
}

bool JobXmlParser::endSummaryElement(std::string_view relative, const std::string& text) {
    // Unlike the start method, this one answers true for elements it does not know as well, as
    // long as they lie inside a summary or suggestion.
    auto element = belowSummary(relative);
    if (!element) {
        return false;
    }
    if (!serviceInfo_) {
        return true;
    }
    if (*element == "/name") {
        serviceInfo_->setName(text);
    } else if (*element == "/display") {
        serviceInfo_->setDisplay(text);
    } else if (*element == "/geolocation/latitude") {
        serviceInfo_->setGeoLatitude(ReplyText::number(text));
    } else if (*element == "/geolocation/longitude") {
        serviceInfo_->setGeoLongitude(ReplyText::number(text));
    } else if (*element == "/geolocation/distancerank") {
        serviceInfo_->setGeoDistanceRank(ReplyText::integer(text));
    } else if (*element == "/geolocation/distance") {
        serviceInfo_->setGeoDistance(text);
    } else if (*element == "/links/link") {
        if (link_) {
            link_->setText(text);
        }
    }
    return true;
}

void JobXmlParser::endFile(JobInfo& row, const std::string& name) {
    // The n-th file of a name in this job element is the n-th stored file of
    // that name (oldest first), so a reply never duplicates a stored file,
    // and only a file beyond those stored is new.
    std::vector<std::shared_ptr<FileInfo>> sameName;
    for (const auto& stored : row.Files()) {
        if (stored->Name() == name) {
            sameName.push_back(stored);
        }
    }
    std::sort(sameName.begin(), sameName.end(),
              [](const auto& a, const auto& b) { return a->objectId().key < b->objectId().key; });
    // Gives the count before this file, so the first of a name gets 0. With two stored files
    // "a.pdf" under keys 4 and 9, the first in the job element updates 4, the second 9, and the
    // third finds use 2 equal to the size and is inserted.
    const std::size_t use = fileNameUses_[name]++;
    std::shared_ptr<FileInfo> target;
    if (use < sameName.size()) {
        target = sameName[use];
    } else {
        target = context()->insertNew<FileInfo>();
        row.addFilesObject(target);
    }
    const TempFileDescriptor descriptor = file_.value_or(TempFileDescriptor{});
    // A file without a status counts as partial.
    target->setStatus(descriptor.Status().value_or("PARTIAL"));
    target->setRelease(descriptor.Release());
    target->setReceivedAt(descriptor.ReceivedAt());
    // A missing size leaves the stored one alone, whereas release, time of receipt and ranges are
    // overwritten even when absent.
    if (descriptor.FileSize()) {
        target->setFileSize(descriptor.FileSize());
    }
    target->setRanges(descriptor.Ranges());
    // Needed for an inserted file: the next file of this name in the job element counts it among
    // the stored ones.
    target->setName(name);
}

}  // namespace lumora
