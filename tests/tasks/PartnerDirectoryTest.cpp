// A partner directory signs in and talks to the cloud through the public
// directory it is linked to; several partners share one public directory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Services/Connectivity/HttpConnectionBase.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Tasks/Executor/Task.h"
#include "Services/Tasks/Executor/TaskExecutor.h"

namespace lumora {
namespace {

// Adds nothing to Task, so the lookups below run on the base class's own behaviour.
class PartnerTask : public Task {};

TEST(PartnerDirectory, EveryPartnerOfOnePublicDirectoryUsesItsAccountAndAddress) {
    auto writer = DataModelService::sharedDataModelService().newPrivateContext();
    auto ppl = writer->insertNew<LMDirectory>();
    ppl->setDirectoryId("sharedPPL");
    ppl->setType("PPL");
    ppl->setDirectoryUrl("https://cloud.example/shared-ppl");
    // The account is tied to the public directory alone and no partner gets one, so a partner can
    // find TAG-SHARED only through its link.
    auto account = writer->insertNew<UserAccount>();
    account->setUserTag("TAG-SHARED");
    account->setDirectory(ppl);
    std::vector<platform::ObjectId> partners;
    for (const char* id : {"partner1", "partner2", "partner3"}) {
        auto partner = writer->insertNew<LMDirectory>();
        partner->setDirectoryId(std::string(id));
        partner->setType("PARTNER");
        partner->addDirectoryObject(ppl);
        // Ids are kept rather than the objects, because the rows are looked up again in another
        // context.
        partners.push_back(partner->objectId());
    }
    // The rows must be stored before a second context can find them; a failed save ends the test
    // here.
    ASSERT_TRUE(writer->save());

    // Reading through a separate context checks the links as they were saved, not the objects the
    // writer still holds.
    auto reader = DataModelService::sharedDataModelService().newPrivateContext();
    for (const auto& id : partners) {
        auto partner = reader->objectWithId<LMDirectory>(id);
        ASSERT_NE(partner, nullptr);
        SCOPED_TRACE(*partner->DirectoryId());
        // No partner was given a URL, so the expected address is the one set on the public
        // directory.
        EXPECT_EQ(HttpConnectionBase::getDirectoryUrlString(partner), "https://cloud.example/shared-ppl");
        auto executor = Task::taskExecutorForThisTask<PartnerTask>();
        executor->task()->setDirectory(partner);
        auto found = executor->getUserAccount();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->UserTag(), "TAG-SHARED");
    }
}

}  // namespace
}  // namespace lumora
