// The simulator's sample partner and sample enterprise printers, as the
// application stores them: every field the details screen reads is served
// on the roads that bring it (directory list, search, one service's details,
// synchronisation, job options) and lands in the store.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "Platform/Runtime/Runtime.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/Disclaimer.h"
#include "Services/DataModel/Favorite.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/DataModel/SettingType.h"
#include "Services/Tasks/Directories/GetJobSettingsTask.h"
#include "Services/Tasks/Directories/PPLDirectoryFetchTask.h"
#include "Services/Tasks/Directories/PPLDirectoryFullSyncTask.h"
#include "Services/Tasks/Directories/PPLServiceFetchTask.h"
#include "Services/Tasks/Search/PPLSearchTask.h"
#include "Services/Tasks/Search/SearchArguments.h"
#include "Simulator/SampleEnterprise.h"
#include "Simulator/SamplePartner.h"
#include "tests/accounts/AccountsFixture.h"

namespace lumora::test {

using namespace lumora::sim;
namespace {

// Runs the application's own tasks against a simulator holding the samples, then checks what
// reached the store. SetUp seeds the simulator and saves one account for each directory type; a
// test then runs the tasks that bring the data and looks the directory up again in a new context,
// so it sees saved state and not a task's own objects. Two expectation helpers describe the
// complete printers, which holds search, details and synchronisation to the same result. The
// partner tests fetch the public list first, because the later steps need the partner directory in
// the store.
class SampleDataTest : public AccountsTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since the lines below already use its simulator and its
        // store.
        AccountsTest::SetUp();
        addSamplePartner(sim);
        addSampleEnterprisePrinters(sim);
        // Both accounts are made in one context and saved together. The helpers read through
        // contexts of their own, so without the save they would not find them.
        auto context = newContext();
        giveAccount(ppl(context), "tag-public", true, context);
        giveAccount(makeEnterprise(context), "tag-office", true, context);
        ASSERT_TRUE(context->save());
    }

    // Opens a new context on each call, so changes that a task left unsaved do not show. The
    // result belongs to that context; a test that wants to edit it must first bring it into its
    // own.
    static std::shared_ptr<LMDirectory> stored(const std::string& id, const std::string& type) {
        return DataAccessHelper::getDirectoryWithIdAndTypeOnContext(id, type, newContext());
    }
    // Passes a null directory on as a null service, so a fetch that stored nothing ends as a
    // failed ASSERT_TRUE in the expectation helpers and not as a crash. The first match wins, so a
    // duplicate row has to be caught by counting.
    static std::shared_ptr<Service> serviceOf(const std::shared_ptr<LMDirectory>& directory,
                                              const std::string& serviceId) {
        if (!directory) return nullptr;
        for (const auto& service : directory->Services()) {
            if (service->ServiceId() == serviceId) return service;
        }
        return nullptr;
    }

    // The public directory's list, which brings the partner.
    std::shared_ptr<LMDirectory> fetchPartner() {
        // The store is read on the next line, so the task must have finished by the time run
        // returns.
        run<PPLDirectoryFetchTask>(ofType("PPL"));
        return stored(kSamplePartnerId, "PARTNER");
    }
    // A search of the directory with no keywords, as the nearby list and the
    // enterprise printers list start theirs.
    void search(const std::shared_ptr<LMDirectory>& directory) {
        // The directory is handed over twice: in the arguments as the list to search, and on the
        // task itself before it starts.
        auto arguments = std::make_shared<SearchArguments>();
        arguments->setDirectories({directory});
        arguments->setTag("T");
        auto executor = Task::taskExecutorForThisTaskWithArguments<PPLSearchTask>(arguments);
        executor->taskAs<PPLSearchTask>()->setDirectory(directory);
        executor->start();
    }
    // Callers look at the simulator's last request or at the store right afterwards. The fetch is
    // forced because the partner list has already stored a location, and these tests are about
    // what the details reply brings.
    void fetchService(const std::shared_ptr<LMDirectory>& directory, const std::string& serviceId) {
        run<PPLServiceFetchTask>(directory, [&](PPLServiceFetchTask& task) {
            task.setServiceId(serviceId);
            task.setForceFetch(true);
        });
    }

    // The partner's printer: its description, its place, its contact
    // section with both lines in order, and its telephone number.
    void expectFrontDeskPrinter(const std::shared_ptr<Service>& printer) {
        // A failed ASSERT leaves only this helper, not the test that called it. The callers
        // therefore make it their last statement, so nothing goes on with a missing printer.
        ASSERT_TRUE(printer);
        EXPECT_EQ(printer->Name(), "Front desk printer");
        EXPECT_EQ(printer->Display(), "Front desk, ground floor");
        EXPECT_EQ(printer->Status(), "ONLINE");
        EXPECT_EQ(printer->GeoDistance(), 850);
        // Where its desk stands, so a map pins it.
        EXPECT_EQ(printer->GeoLatitude(), 41.8781);
        // Compared exactly, unlike the list test's EXPECT_DOUBLE_EQ, which tolerates a few units
        // in the last place. A missing coordinate fails here too.
        EXPECT_EQ(printer->GeoLongitude(), -87.6298);
        // A partner's printer keeps its service path in the stored host, while the enterprise
        // printers below store the bare host.
        EXPECT_EQ(printer->NetworkHost(), sim.hostAndPort() + kSampleServicePath);
        // A section of every kind a location's pages show, and its address.
        const auto sections = printer->Sections();
        // A set ignores order and repeats, so this checks which kinds are present and not how many
        // sections there are. A section without a type enters as an empty string and makes the
        // comparison fail.
        std::set<std::string> kinds;
        std::shared_ptr<Section> contact;
        for (const auto& section : sections) {
            kinds.insert(section->Type().value_or(""));
            if (section->Type() == "CONTACT") contact = section;
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"OPERATION", "CONTACT", "MESSAGE", "IMPORTANT", "PRICING",
                                                "TRAVEL", "ORGANIZATION", "CAPABILITIES", "ADDRESS"}));
        ASSERT_TRUE(contact);
        EXPECT_EQ(contact->Title(), "Contact");
        // Keyed by the stored order, so the sequence in which the tags are read does not matter. A
        // tag without an order lands at -1, and two tags both at 0 would leave one entry where two
        // are expected; either way the comparison fails.
        std::map<std::int64_t, std::pair<std::string, std::string>> lines;
        for (const auto& tag : contact->SectionTags()) {
            lines[tag->XmlOrder().value_or(-1)] = {tag->Label().value_or(""), tag->Text().value_or("")};
        }
        EXPECT_EQ(lines, (std::map<std::int64_t, std::pair<std::string, std::string>>{
                             {0, {"Phone", kSamplePartnerPhone}},
                             {1, {"Opening hours", "Monday to Friday, 8:00 to 18:00"}}}));
        // Comparing the whole map catches a missing link, a wrong value and a link of an
        // unexpected type together.
        std::map<std::string, std::string> links;
        for (const auto& link : printer->Links())
            links[link->Type().value_or("")] = link->Data().value_or("");
        EXPECT_EQ(links, (std::map<std::string, std::string>{{"PHONE", kSamplePartnerPhone},
                                                             {"EMAIL", kSamplePartnerEmail},
                                                             {"MAP", kSamplePartnerMap}}));
        EXPECT_EQ(printer->CompanyName(), "Front Desk Printing");
        EXPECT_EQ(printer->CompanyDepartment(), "Counter services");
        EXPECT_EQ(printer->CompanyOrganization(), "Front Desk Group");
    }

    // Both enterprise printers, each once, with what its device states and,
    // for the queue, its secure record.
    void expectEnterprisePrinters() {
        struct Printer {
            const char* serviceId;
            const char* name;
            // Optional, so that "stated as false" differs from "not stated": the secure queue's
            // colour must be stored as false, and an unset value would fail.
            std::optional<bool> color, duplex;
            const char* mediaSize;
            bool secure;
        };
        const Printer printers[] = {
            {kSampleOfficePrinterId, "Office printer", true, true, "Letter,A4", false},
            {kSampleSecureQueueId, "Secure queue", false, true, "A4", true},
        };
        const auto directory = stored(kSampleEnterpriseDirectoryId, "ENTERPRISE");
        ASSERT_TRUE(directory);
        // The header's secure item and the listed service are one row.
        EXPECT_EQ(directory->Services().size(), 2u);
        // With the count fixed at two, finding both ids means each is there once and no other
        // service is.
        for (const auto& expected : printers) {
            SCOPED_TRACE(expected.serviceId);
            const auto printer = serviceOf(directory, expected.serviceId);
            ASSERT_TRUE(printer);
            EXPECT_EQ(printer->Name(), expected.name);
            // Any text will do here; a missing one is turned into an empty one and fails alike.
            EXPECT_FALSE(printer->Display().value_or("").empty());
            EXPECT_EQ(printer->DeviceColor(), expected.color);
            EXPECT_EQ(printer->deviceDuplex(), expected.duplex);
            EXPECT_EQ(printer->deviceMediaSize(), expected.mediaSize);
            // Checked in both directions: the queue must have a secure record and the office
            // printer must have none.
            EXPECT_EQ(printer->Secure() != nullptr, expected.secure);
            // The application adds the enterprise path to the bare host.
            EXPECT_EQ(printer->NetworkHost(), sim.hostAndPort());
        }
    }
};

// Only the list is fetched, so the terms and the nearby location must both come from that one
// reply.
TEST_F(SampleDataTest, PartnerListBringsTheTermsInOrderAndTheNearestLocation) {
    const auto partner = fetchPartner();
    ASSERT_TRUE(partner);
    EXPECT_EQ(partner->DisclaimerDisplay(), "once");
    const auto terms = partner->Disclaimers();
    // Stops the test before the indexing below if a term is missing.
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0]->Title(), "Collecting your prints");
    EXPECT_FALSE(terms[0]->Text().value_or("").empty());
    // The first term has no link at all, so the field must stay unset; an empty string would fail.
    EXPECT_EQ(terms[0]->LinkUrl(), std::nullopt);
    EXPECT_EQ(terms[1]->Title(), "Terms of use");
    EXPECT_EQ(terms[1]->LinkUrl(), kSampleTermsUrl);
    EXPECT_EQ(terms[1]->LinkText(), "Read the full terms");

    const auto nearby = partner->serviceNearby();
    ASSERT_TRUE(nearby);
    EXPECT_EQ(nearby->Name(), "Front desk printer");
    // The list brings a display text of its own; the search and the details bring "Front desk,
    // ground floor".
    EXPECT_EQ(nearby->Display(), "Front Desk Printing, 100 Main Street");
    EXPECT_EQ(nearby->GeoDistance(), kSampleServiceDistance);
    // EXPECT_DOUBLE_EQ needs plain numbers. A missing coordinate becomes 0, which is far from
    // 41.8781 and fails.
    EXPECT_DOUBLE_EQ(nearby->GeoLatitude().value_or(0), 41.8781);
    EXPECT_DOUBLE_EQ(nearby->GeoLongitude().value_or(0), -87.6298);
    const auto links = nearby->Links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->Type(), "PHONE");
    // Brackets, blanks and the plus sign arrive as they were.
    EXPECT_EQ(links[0]->Data(), kSamplePartnerPhone);
    EXPECT_EQ(links[0]->Text(), kSamplePartnerPhone);
}

TEST_F(SampleDataTest, AgreedTermsStayAgreedWhenTheListComesAgain) {
    {
        const auto partner = fetchPartner();
        ASSERT_TRUE(partner);
        auto context = newContext();
        // The partner came from another context, so its counterpart in this one is marked;
        // otherwise the save below would not write the agreement.
        for (const auto& term : context->sameObject(partner)->Disclaimers()) term->setUserAgrees(true);
        ASSERT_TRUE(context->save());
    }
    const auto again = fetchPartner();
    ASSERT_TRUE(again);
    // Not "ALWAYS", and the same version: nothing asks again.
    EXPECT_NE(again->DisclaimerDisplay(), "ALWAYS");
    // Without this count, a second list that lost the terms would pass, because the loop below
    // would have nothing to check.
    ASSERT_EQ(again->Disclaimers().size(), 2u);
    for (const auto& term : again->Disclaimers()) EXPECT_EQ(term->UserAgrees(), true) << *term->Title();
}

TEST_F(SampleDataTest, PartnerPrinterComesWholeFromTheNearbySearch) {
    // The search goes to the public directory but its printer is read under the partner, so the
    // partner has to be stored first.
    fetchPartner();
    search(ofType("PPL"));
    EXPECT_EQ(sim.requests().back().path, "/ppl/service/search/");
    expectFrontDeskPrinter(serviceOf(stored(kSamplePartnerId, "PARTNER"), kSampleServiceId));
}

TEST_F(SampleDataTest, PartnerPrinterComesWholeFromItsDetails) {
    // The task is given the partner directory, yet the request goes out under the public "/ppl/"
    // path with the partner's id and then the service's id.
    fetchService(fetchPartner(), kSampleServiceId);
    EXPECT_EQ(sim.requests().back().path,
              "/ppl/service/search/" + std::string(kSamplePartnerId) + "/" + kSampleServiceId);
    expectFrontDeskPrinter(serviceOf(stored(kSamplePartnerId, "PARTNER"), kSampleServiceId));
}

// A synchronisation lists the saved printer again; a reply without its
// section and link would delete them.
TEST_F(SampleDataTest, SavedPartnerPrinterKeepsItsSectionAndLinkThroughASynchronisation) {
    fetchService(fetchPartner(), kSampleServiceId);
    {
        auto context = newContext();
        // Looked up in this context and not through stored(), because the printer and its new
        // favorite are linked and saved together.
        auto printer = serviceOf(
            DataAccessHelper::getDirectoryWithIdAndTypeOnContext(kSamplePartnerId, "PARTNER", context),
            kSampleServiceId);
        ASSERT_TRUE(printer);
        // The favorite is what makes this a saved printer, which the synchronisation below then
        // names in its query.
        auto mark = context->insertNew<Favorite>();
        mark->setTimestamp(platform::Runtime::wallNow());
        printer->setFavorite(mark);
        ASSERT_TRUE(context->save());
    }
    // Drops the earlier requests, so what is counted next comes from the synchronisation alone.
    sim.clearLog();
    run<PPLDirectoryFullSyncTask>(ofType("PPL"));
    ASSERT_EQ(sim.requestsTo("/ppl/sync/").size(), 1u);
    // One saved printer gives one entry: the partner's id, a hyphen and the service's id.
    EXPECT_EQ(sim.requestsTo("/ppl/sync/")[0].query,
              "services=" + std::string(kSamplePartnerId) + "-" + kSampleServiceId);
    expectFrontDeskPrinter(serviceOf(stored(kSamplePartnerId, "PARTNER"), kSampleServiceId));
}

TEST_F(SampleDataTest, EnterprisePrintersComeFromTheSearchWithTheSecureQueueMarked) {
    search(ofType("ENTERPRISE"));
    EXPECT_EQ(sim.requests().back().path, "/gd/service/search/");
    expectEnterprisePrinters();
}

TEST_F(SampleDataTest, EnterprisePrintersComeFromTheirDetailsWithTheSecureQueueMarked) {
    // Each call asks for one printer. The final count of two also shows that storing the second
    // does not remove the first.
    fetchService(ofType("ENTERPRISE"), kSampleOfficePrinterId);
    fetchService(ofType("ENTERPRISE"), kSampleSecureQueueId);
    expectEnterprisePrinters();
}

TEST_F(SampleDataTest, EnterpriseSynchronisationAnnouncesTheOptionsAndNamesTheSecureQueue) {
    // No search or details fetch comes before this, so the synchronisation alone must give the
    // queue its id, name and host.
    run<PPLDirectoryFullSyncTask>(ofType("ENTERPRISE"));
    EXPECT_EQ(sim.requests().back().path, "/gd/sync/");
    const auto directory = stored(kSampleEnterpriseDirectoryId, "ENTERPRISE");
    ASSERT_TRUE(directory);
    // The name the application gave it stays.
    EXPECT_EQ(directory->Name(), "Enterprise Printers");
    // What makes the application ask for the options after a synchronisation.
    ASSERT_TRUE(directory->Capabilities());
    // Only the announced mask is checked here; the options themselves are fetched by a task of
    // their own in the next test.
    EXPECT_EQ(directory->Capabilities()->JobSettings(), kSampleJobSettingsBitmask);
    const auto secure = newContext()->fetch<Secure>(
        DataModelService::fetchSecureServicesAndDirectoryType(kSampleEnterpriseDirectoryId, "ENTERPRISE"));
    // The office printer must not appear among the secure records, and the count also guards the
    // indexing below.
    ASSERT_EQ(secure.size(), 1u);
    ASSERT_TRUE(secure[0]->Service());
    EXPECT_EQ(secure[0]->Service()->ServiceId(), kSampleSecureQueueId);
    EXPECT_EQ(secure[0]->Service()->Name(), "Secure queue");
    EXPECT_EQ(secure[0]->Service()->NetworkHost(), sim.hostAndPort());
}

TEST_F(SampleDataTest, EnterpriseJobOptionsAreStoredWithTheirBitsAndFileTypes) {
    run<GetJobSettingsTask>(ofType("ENTERPRISE"));
    const auto settings =
        DataAccessHelper::getJobSettingsForDirectoryIdOnContext(kSampleEnterpriseDirectoryId, newContext());
    ASSERT_TRUE(settings);
    // The settings refer to their directory by its id, which is also how they were looked up.
    EXPECT_EQ(settings->directory(), kSampleEnterpriseDirectoryId);
    EXPECT_EQ(settings->bitmask(), kSampleJobSettingsBitmask);
    // Keyed by bit, so the order of the stored types does not matter. A type without a mask would
    // land at 0, which is not among the expected keys.
    std::map<std::int64_t, std::string> contentByBit;
    for (const auto& type : settings->settingTypes())
        contentByBit[type->mask().value_or(0)] = *type->content();
    EXPECT_EQ(contentByBit, (std::map<std::int64_t, std::string>{
                                {2, "*"}, {4, "*"}, {16, "pdf,jpg,jpeg,png"}, {32, "pdf,jpg,jpeg,png"}}));
}

}  // namespace
}  // namespace lumora::test
