// Signing out of each kind of directory: what goes, what stays, what the
// listeners hear.
#include <gtest/gtest.h>

#include "Services/DataModel/Capability.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/Service.h"
#include "Services/Tasks/Directories/DisableDirectoryTask.h"
#include "tests/accounts/AccountsFixture.h"

namespace lumora::test {
namespace {

// Signs out of the public, enterprise and Wi-Fi directories and checks how far each sign-out
// reaches. A test fills the store once, signs out by directory type and then reads the result
// through new contexts. The public directory keeps its row but loses its contents and partners,
// the enterprise directory disappears, and the Wi-Fi directory keeps even its account. The store
// holds data for several directories at once, so each test can also check that the others are
// untouched.
class SignOutTest : public AccountsTest {
protected:
    // Public directory with account, two partners, jobs, messages and
    // services; an enterprise directory with job settings; a job without
    // directory.
    void fillStore() {
        auto context = newContext();
        auto publicDirectory = ppl(context);
        giveAccount(publicDirectory, "tag-o", true, context);
        for (const char* id : {"P1", "P2"}) {
            auto partner = context->insertNew<LMDirectory>();
            partner->setDirectoryId(id);
            partner->setType("PARTNER");
            // This link makes the partners part of the public directory, and its sign-out removes
            // them.
            partner->addDirectoryObject(publicDirectory);
        }
        auto message = context->insertNew<InfoMessage>();
        message->setText("hello");
        publicDirectory->addMessagesObject(message);
        auto service = context->insertNew<Service>();
        service->setServiceId("S");
        publicDirectory->addServicesObject(service);
        auto job = context->insertNew<JobInfo>();
        job->setJobId("public-job");
        job->setDirectory(publicDirectory);
        // No directory is set, so this job can be reached only by a clean-up of orphans and not
        // through any directory's own jobs.
        context->insertNew<JobInfo>()->setJobId("orphan");
        auto enterprise = makeEnterprise(context);
        giveAccount(enterprise, "tag-ent", true, context);
        auto settings = context->insertNew<JobSettings>();
        // The settings name their directory by id and not by a relation, so they have to be looked
        // up by that id when the directory goes.
        settings->setDirectory("lumora");
        ASSERT_TRUE(context->save());
    }

    // The listener is cleared first, so exactly one event must come from this sign-out, even when
    // a test signs out twice. If none came, the empty result differs from any status and the
    // caller's comparison fails too.
    std::optional<DirectoryDisableStatus> signOut(const std::string& type) {
        listener->clear();
        run<DisableDirectoryTask>(ofType(type));
        const auto disables = listener->disables();
        EXPECT_EQ(disables.size(), 1u);
        if (disables.empty()) return std::nullopt;
        return disables.back()->status();
    }

    static bool jobSettingsStored() {
        return DataAccessHelper::getJobSettingsForDirectoryIdOnContext("lumora", newContext()) != nullptr;
    }
};

TEST_F(SignOutTest, PublicDirectoryLosesAccountPartnersAndEverythingItHolds) {
    fillStore();
    EXPECT_EQ(signOut("PPL"), DirectoryDisableStatus::Done);
    // The event still carries the directory, which the public sign-out keeps as a row.
    EXPECT_EQ(listener->disables().back()->directory()->DirectoryId(), "lumoraPPL");
    auto publicDirectory = ofType("PPL");
    ASSERT_TRUE(publicDirectory);
    EXPECT_FALSE(publicDirectory->UserAccount());
    EXPECT_FALSE(publicDirectory->Capabilities());
    EXPECT_TRUE(publicDirectory->Messages().empty());
    EXPECT_TRUE(publicDirectory->Services().empty());
    EXPECT_TRUE(publicDirectory->JobInformation().empty());
    // The partner rows themselves are gone and not merely unlinked.
    EXPECT_TRUE(DataAccessHelper::getDirectoriesOfTypeOnContext("PARTNER", newContext()).empty());
    EXPECT_EQ(countOf("JobHistory"), 0u);  // its job and the orphan
    EXPECT_EQ(countOf("InfoMessages"), 0u);
    // Other directories keep theirs.
    EXPECT_TRUE(ofType("ENTERPRISE"));
    EXPECT_TRUE(jobSettingsStored());
    EXPECT_TRUE(ofType("WIFI")->UserAccount());
}

TEST_F(SignOutTest, EnterpriseDirectoryGoesWithItsJobSettings) {
    fillStore();
    EXPECT_EQ(signOut("ENTERPRISE"), DirectoryDisableStatus::Done);
    // Unlike the public directory, the row itself is deleted.
    EXPECT_FALSE(ofType("ENTERPRISE"));
    EXPECT_FALSE(jobSettingsStored());
    EXPECT_TRUE(ofType("PPL")->UserAccount());
    EXPECT_EQ(DataAccessHelper::getDirectoriesOfTypeOnContext("PARTNER", newContext()).size(), 2u);
}

TEST_F(SignOutTest, WifiDirectoryOnlyBecomesInactive) {
    fillStore();
    EXPECT_EQ(signOut("WIFI"), DirectoryDisableStatus::Done);
    auto wifi = ofType("WIFI");
    ASSERT_TRUE(wifi && wifi->UserAccount());
    // Only the activation flag changes. The account and its tag stay in place.
    EXPECT_EQ(wifi->UserAccount()->IsActivated(), false);
    EXPECT_EQ(wifi->UserAccount()->UserTag(), "wifi");
    // Only the job without directory went.
    EXPECT_EQ(countOf("JobHistory"), 1u);
    EXPECT_TRUE(ofType("PPL")->UserAccount());
}

// The second run meets a public directory that no longer has an account or partners, and must
// still report Done exactly once.
TEST_F(SignOutTest, SigningOutTwiceStillSucceeds) {
    fillStore();
    EXPECT_EQ(signOut("PPL"), DirectoryDisableStatus::Done);
    EXPECT_EQ(signOut("PPL"), DirectoryDisableStatus::Done);
    EXPECT_TRUE(sim.requests().empty());  // no request to the service
}

}  // namespace
}  // namespace lumora::test
