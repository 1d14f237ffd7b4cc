/*
 * Feeds job replies to JobXmlParser and checks the rows that a newly requested context then reads
 * back. Object ids link the steps: a test notes an id, parses again and compares, which tells an
 * updated row from one deleted and inserted anew. The enterprise directory is stored first,
 * because the stored jobs and most of the parses refer to it. The tests cover a reply that creates
 * a job, replies that update it, and one that breaks off and must change nothing.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Services/DataModel/FileInfo.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/TransactionEntry.h"
#include "Services/DataModel/TransportData.h"
#include "Services/Parsers/JobXmlParser.h"
#include "tests/xml/ReplyFixture.h"

namespace lumora::test {
namespace {

using std::chrono::milliseconds;

// Expected dates are given in milliseconds; 1500 and 1700000000123 are not whole seconds, so the
// comparisons can catch a parser that drops the fraction.
platform::StoreDate epochPlus(milliseconds ms) {
    return platform::StoreDate(ms);
}

class JobXmlParserTest : public ReplyFixture {
protected:
    void SetUp() override { directory_ = makeDirectory("lumora", "ENTERPRISE"); }

    // The context is a temporary of the parse call, so callers take just the count and the object
    // ids from the returned parser and load the rows again in a context of their own.
    std::shared_ptr<JobXmlParser> parseJobs(const std::string& xml,
                                            const std::shared_ptr<LMDirectory>& directory,
                                            bool expectOk = true) {
        auto parser = std::make_shared<JobXmlParser>();
        EXPECT_EQ(parse(xml, newContext(), directory, {parser}), expectOk);
        return parser;
    }

    // A wrong count fails the test but does not stop it: with several jobs the first is returned,
    // with none null, so a caller that goes on must allow for both.
    std::shared_ptr<JobInfo> onlyJob(const ContextPtr& context) {
        auto jobs = all<JobInfo>(context);
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? nullptr : jobs[0];
    }

    // With repeated names the first match wins, so this suits replies whose file names differ;
    // null means that no file has the name.
    static std::shared_ptr<FileInfo> fileNamed(const JobInfo& job, const std::string& name) {
        for (const auto& f : job.Files()) {
            if (f->Name() == name) return f;
        }
        return nullptr;
    }

    // A stored job of the enterprise directory with files of the given names.
    platform::ObjectId storeJob(const std::vector<std::string>& fileNames) {
        auto context = newContext();
        auto job = context->insertNew<JobInfo>();
        job->setJobId("job-1");
        // The directory was loaded through another context, so its counterpart in this one is
        // looked up before the two rows are related.
        job->setDirectory(context->sameObject(directory_));
        for (const auto& name : fileNames) {
            auto file = context->insertNew<FileInfo>();
            file->setName(name);
            // The replies built for these files say ACCEPTED, so a row still PARTIAL afterwards is
            // one the reply did not reach.
            file->setStatus("PARTIAL");
            file->setFileSize("10");
            job->addFilesObject(file);
        }
        save(context);
        return job->objectId();
    }

    std::shared_ptr<LMDirectory> directory_;
};

TEST_F(JobXmlParserTest, NewJobTakesEveryFieldOfTheReply) {
    auto parser = parseJobs(readFixture("jobs_full.xml"), directory_);
    ASSERT_EQ(parser->jobs().size(), 1u);

    auto check = newContext();
    auto job = onlyJob(check);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->JobId(), "job-1");
    EXPECT_EQ(job->ServiceId(), "PRN1");
    EXPECT_EQ(job->Timestamp(), epochPlus(milliseconds(1500)));
    ASSERT_TRUE(job->Directory());
    EXPECT_EQ(job->Directory()->objectId(), directory_->objectId());
    EXPECT_EQ(job->SourceApplication(), "Mail");
    EXPECT_EQ(job->SourceDevice(), "Phone");
    EXPECT_EQ(job->StatusCode(), 3);
    EXPECT_EQ(job->StatusMessage(), "Processing");
    EXPECT_EQ(job->StatusDetailedMessage(), "Rendering page 1");
    // The link's address stays encoded; its text is decoded.
    EXPECT_EQ(job->StatusLinkUrl(), "http%3A%2F%2Fpay.example.com%2F%3Fa%3D1");
    EXPECT_EQ(job->StatusLinkText(), "Pay now");
    EXPECT_EQ(job->SessionPlacement(), 2);
    EXPECT_EQ(job->SessionMarker(), "M1");
    EXPECT_EQ(job->SessionId(), "SESSION-9");
    EXPECT_EQ(job->ReleaseTypeId(), 2);
    EXPECT_EQ(job->ReleaseTypeIcon(), "badge.png");
    EXPECT_EQ(job->ReleaseTypeText(), "Badge");
    EXPECT_EQ(job->ReleaseTerminalId(), 4);
    EXPECT_EQ(job->ReleaseTerminalText(), "Terminal 4");
    EXPECT_EQ(job->ReleasePaymentId(), 6);
    // The payment has an id but no icon here: the missing value must stay unset and not become an
    // empty string.
    EXPECT_FALSE(job->ReleasePaymentIcon());
    EXPECT_EQ(job->ReleaseCode(), "1234");
    EXPECT_EQ(job->ReleaseCodeLabel(), "Code");
    // 86400000 ms is one day after the epoch and the user's 172800000 is two, so exchanging the
    // two expirations would fail.
    EXPECT_EQ(job->ReleaseCodeExpiration(), epochPlus(milliseconds(86400000)));
    EXPECT_EQ(job->ReleaseUser(), "jdoe");
    EXPECT_EQ(job->ReleaseUserExpiration(), epochPlus(milliseconds(172800000)));
    EXPECT_EQ(job->FileMessage(), "2 files");

    // The lists are sorted by a field before they are indexed, so the checks do not depend on the
    // order in which the store returns them.
    auto transports = sortedBy(job->transports(), [](const TransportData& t) { return t.field(); });
    ASSERT_EQ(transports.size(), 2u);
    EXPECT_EQ(transports[0]->field(), "floor");
    EXPECT_EQ(transports[0]->type(), "number");
    auto entries = sortedBy(job->transactions(), [](const TransactionEntry& e) { return e.type(); });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->type(), "FIN");
    EXPECT_EQ(entries[0]->label(), "Checkout");
    EXPECT_FALSE(entries[0]->cookies());
    EXPECT_EQ(entries[1]->url(), "https%3A%2F%2Fpay");  // not decoded
    EXPECT_EQ(entries[1]->cookies(), "c=1");
    EXPECT_EQ(entries[1]->disclaimer(), "d");
    EXPECT_EQ(entries[1]->icon(), "pay.png");
    auto messages = sortedBy(job->Messages(), [](const InfoMessage& m) { return m.Text(); });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->Text(), "First note");

    auto report = fileNamed(*job, "report.pdf");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Status(), "PARTIAL");  // no "status"
    EXPECT_EQ(report->Release(), "r1");
    EXPECT_EQ(report->ReceivedAt(), epochPlus(milliseconds(2000)));
    EXPECT_EQ(report->FileSize(), "1024");
    EXPECT_EQ(report->Ranges(), "1-2");
    auto photo = fileNamed(*job, "photo.jpg");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->Status(), "ACCEPTED");
    EXPECT_FALSE(photo->FileSize());

    auto summary = job->ServiceInfo();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->Name(), "Print Shop");
    EXPECT_EQ(summary->Display(), "Print Shop - Main Street");
    EXPECT_EQ(summary->GeoLatitude(), 48.8566142);
    EXPECT_EQ(summary->GeoLongitude(), 2.3522219);
    EXPECT_EQ(summary->GeoDistanceRank(), 2);
    EXPECT_EQ(summary->GeoDistance(), "1.2 km");
    ASSERT_EQ(summary->Links().size(), 1u);
    EXPECT_EQ(summary->Links()[0]->Data(), "geo:48.85");
    EXPECT_EQ(summary->Links()[0]->Text(), "Map");

    // Suggestions are numbered from 1 within each suggestions element.
    EXPECT_EQ(job->SuggestionsSource(), "popular");
    auto suggestions = sortedBy(job->SuggestedServices(), [](const ServiceInfo& s) { return s.Name(); });
    // Sorted by name, the three carry the numbers 1, 2, 1: "Popular 1" starts a new count instead
    // of becoming 3.
    ASSERT_EQ(suggestions.size(), 3u);
    EXPECT_EQ(suggestions[0]->Name(), "Near 1");
    EXPECT_EQ(suggestions[0]->xmlOrder(), 1);
    EXPECT_EQ(suggestions[0]->Links().size(), 1u);
    EXPECT_EQ(suggestions[1]->xmlOrder(), 2);
    EXPECT_EQ(suggestions[2]->Name(), "Popular 1");
    EXPECT_EQ(suggestions[2]->xmlOrder(), 1);
}

// A second reply for a stored job treats its parts differently: messages, transports, transactions
// and suggestions are replaced, while the job, its service summary and its files keep their rows.
// The ids noted before the second parse prove the latter.
TEST_F(JobXmlParserTest, StatusReplyRebuildsListsAndKeepsFilesMatchedByName) {
    parseJobs(readFixture("jobs_full.xml"), directory_);
    auto before = newContext();
    auto stored = onlyJob(before);
    const auto jobId = stored->objectId();
    const auto reportId = fileNamed(*stored, "report.pdf")->objectId();
    const auto summaryId = stored->ServiceInfo()->objectId();

    // The id differs in case only: the stored job is updated.
    auto parser = parseJobs(readFixture("jobs_status.xml"), directory_);
    ASSERT_EQ(parser->job()->objectId(), jobId);

    auto check = newContext();
    auto job = onlyJob(check);
    EXPECT_EQ(job->JobId(), "job-1");
    EXPECT_EQ(job->StatusCode(), 4);
    EXPECT_EQ(job->StatusMessage(), "Ready");
    // Without "timestamp" and "serviceid" the stored values stay.
    EXPECT_EQ(job->Timestamp(), epochPlus(milliseconds(1500)));
    EXPECT_EQ(job->ServiceId(), "PRN1");

    ASSERT_EQ(job->Messages().size(), 1u);
    EXPECT_EQ(job->Messages()[0]->Text(), "Ready for release");
    ASSERT_EQ(job->transports().size(), 1u);
    EXPECT_EQ(job->transports()[0]->field(), "desk");
    EXPECT_TRUE(job->transactions().empty());
    ASSERT_EQ(job->SuggestedServices().size(), 1u);
    EXPECT_EQ(job->SuggestedServices()[0]->xmlOrder(), 1);
    // The old rows are deleted, not only detached.
    EXPECT_EQ(all<InfoMessage>(check).size(), 1u);
    EXPECT_EQ(all<TransportData>(check).size(), 1u);
    EXPECT_EQ(all<TransactionEntry>(check).size(), 0u);
    // The job's own summary and one suggestion remain; the first reply had left four rows, the
    // summary and three suggestions.
    EXPECT_EQ(all<ServiceInfo>(check).size(), 2u);
    // The summary keeps its row but loses its link, and the link of the suggestion "Near 1" must
    // go along with that suggestion.
    EXPECT_EQ(all<Link>(check).size(), 0u);

    ASSERT_TRUE(job->ServiceInfo());
    EXPECT_EQ(job->ServiceInfo()->objectId(), summaryId);
    EXPECT_TRUE(job->ServiceInfo()->Links().empty());

    ASSERT_EQ(job->Files().size(), 2u);
    auto report = fileNamed(*job, "report.pdf");
    EXPECT_EQ(report->objectId(), reportId);
    EXPECT_EQ(report->Status(), "ACCEPTED");
    EXPECT_EQ(report->FileSize(), "1024");  // no "size": kept
    // Unlike the size, the release is not carried over: it was "r1" after the first reply and is
    // unset now. The status of photo.jpg likewise goes from ACCEPTED back to PARTIAL.
    EXPECT_FALSE(report->Release());
    EXPECT_EQ(fileNamed(*job, "photo.jpg")->Status(), "PARTIAL");
}

TEST_F(JobXmlParserTest, RepeatedFileNamesNeverDuplicateStoredFiles) {
    // Each stored file may be matched by one reply entry at most, and entries left over become new
    // rows. Two stored "a.pdf" and one in the reply give 2 rows, 1 accepted; three in the reply
    // use up both stored rows and add one, giving 3 and 3. Two against two must accept both:
    // matching the first row twice would leave 1 accepted. "rows" counts the job's files
    // afterwards, "accepted" those with the reply's status.
    struct Case {
        std::vector<std::string> stored;
        std::vector<std::string> reply;
        std::size_t rows;
        std::size_t accepted;
    };
    for (const Case& c :
         {Case{{"a.pdf", "a.pdf"}, {"a.pdf"}, 2, 1}, Case{{"a.pdf", "a.pdf"}, {"a.pdf", "a.pdf"}, 2, 2},
          Case{{"a.pdf", "a.pdf"}, {"a.pdf", "a.pdf", "a.pdf"}, 3, 3},
          Case{{"a.pdf"}, {"b.pdf", "a.pdf"}, 2, 2}, Case{{}, {"a.pdf", "a.pdf"}, 2, 2}}) {
        SCOPED_TRACE(c.reply.size());
        auto context = newContext();
        // storeJob uses the id "job-1" for every case, so the previous case's job must be gone
        // before the next is stored, or the reply could match the wrong one.
        for (const auto& j : all<JobInfo>(context)) context->deleteObject(j);
        save(context);
        const auto jobId = storeJob(c.stored);
        std::string xml = "<response><body><jobs><job id=\"job-1\" directory=\"lumora\"><content><files>";
        for (const auto& name : c.reply) xml += "<file status=\"ACCEPTED\">" + name + "</file>";
        xml += "</files></content></job></jobs></body></response>";
        parseJobs(xml, directory_);

        auto check = newContext();
        // Loading by the id from storeJob shows that the reply updated the stored job and did not
        // replace it.
        auto job = check->objectWithId<JobInfo>(jobId);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Files().size(), c.rows);
        std::size_t accepted = 0;
        for (const auto& f : job->Files()) accepted += f->Status() == "ACCEPTED" ? 1 : 0;
        EXPECT_EQ(accepted, c.accepted);
    }
}

// A later reply leaves the stored service id and timestamp alone when it lacks them; a new job has
// nothing to keep, so both must be unset, with no default date filled in.
TEST_F(JobXmlParserTest, MissingAttributesOfANewJobLeaveItsFieldsUnset) {
    auto parser = parseJobs(
        "<response><body><jobs><job id=\"n1\" directory=\"lumora\"/></jobs></body></response>", directory_);
    auto job = onlyJob(newContext());
    EXPECT_EQ(job->JobId(), "n1");
    EXPECT_FALSE(job->ServiceId());
    EXPECT_FALSE(job->Timestamp());
}

// The parse is given the public directory, yet the first job must end up in the partner's.
TEST_F(JobXmlParserTest, PublicReplyAttachesNewJobsToThePartnerDirectoryNamed) {
    auto publicDirectory = makeDirectory("lumoraPPL", "PPL");
    auto partner = makeDirectory("partnerA", "PARTNER");
    auto parser = parseJobs(readFixture("jobs_public.xml"), publicDirectory);
    ASSERT_EQ(parser->jobs().size(), 2u);
    auto check = newContext();
    auto p1 = check->objectWithId<JobInfo>(parser->jobs()[0]->objectId());
    ASSERT_TRUE(p1->Directory());
    EXPECT_EQ(p1->Directory()->objectId(), partner->objectId());
    EXPECT_EQ(p1->Timestamp(), epochPlus(milliseconds(1700000000123)));
    // The second job gets no directory at all; it must not fall back to the public one.
    EXPECT_FALSE(check->objectWithId<JobInfo>(parser->jobs()[1]->objectId())->Directory());

    // The same reply again updates the partner's job in place.
    auto again = parseJobs(readFixture("jobs_public.xml"), publicDirectory);
    EXPECT_EQ(again->jobs()[0]->objectId(), p1->objectId());
}

// The service is saved in one context, loaded in a second and handed to a parser that works in a
// third, so the parser has to relate the job to its own context's copy of the row. It must be set
// before the parse, and the comparison goes by id.
TEST_F(JobXmlParserTest, NewJobIsAttachedToTheServiceHandedIn) {
    platform::ObjectId serviceId;
    {
        auto context = newContext();
        auto service = context->insertNew<Service>();
        service->setServiceId("PRN1");
        save(context);
        serviceId = service->objectId();
    }
    auto other = newContext();
    auto parser = std::make_shared<JobXmlParser>();
    parser->setService(other->objectWithId<Service>(serviceId));
    ASSERT_TRUE(parse(readFixture("jobs_public.xml"), newContext(), directory_, {parser}));
    auto check = newContext();
    auto job = check->objectWithId<JobInfo>(parser->jobs()[0]->objectId());
    ASSERT_TRUE(job->Service());
    EXPECT_EQ(job->Service()->objectId(), serviceId);
}

// The update replaces whole lists, so saving a reply that breaks off midway could leave a job with
// its old rows gone and the new ones incomplete. The parse must report failure, and status 3, two
// messages and two transactions from the first reply must remain.
TEST_F(JobXmlParserTest, TruncatedReplyFailsAndTheStoredJobKeepsItsState) {
    parseJobs(readFixture("jobs_full.xml"), directory_);
    parseJobs(readFixture("jobs_truncated.xml"), directory_, false);
    // The context must outlive the row: its lists are read from the store lazily.
    auto check = newContext();
    auto job = onlyJob(check);
    EXPECT_EQ(job->StatusCode(), 3);
    EXPECT_EQ(job->Messages().size(), 2u);
    EXPECT_EQ(job->transactions().size(), 2u);
}

}  // namespace
}  // namespace lumora::test
