/*
 * Checks the directory rows that the facade keeps in the store: the public and WIFI ones made at
 * start, and the enterprise one made from an entered address. The fixture tests pass
 * createBuiltInDirectories a context of their own store in a temporary folder. The
 * EnterpriseDirectory tests use the shared facade and the shared store, so a row left by one of
 * them is still there for the next. Stored results are mostly read through a new private context,
 * which shows what was saved rather than what the writing context still holds.
 */
#include <gtest/gtest.h>

#include <string>

#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "tests/support/RecordingListener.h"
#include "tests/support/StoreFaults.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

class BuiltInDirectoriesTest : public ::testing::Test {
protected:
    // The order of these members matters: the folder must exist before the store opens in it, and
    // the store before its context is fetched. Destruction runs the other way, so the folder goes
    // last.
    test::TempDir folder{"builtin-dirs"};
    DataModelService store{folder.path()};
    std::shared_ptr<LMManagedObjectContext> context = store.managedObjectContext();

    std::size_t countOfType(const std::string& type) {
        // Counting through a new context means that a row inserted in `context` but never saved
        // would not pass for a stored one.
        return DataAccessHelper::getDirectoriesOfTypeOnContext(type, store.newPrivateContext()).size();
    }
};

TEST_F(BuiltInDirectoriesTest, FirstStartMakesOnePublicAndOneWifiDirectory) {
    ASSERT_TRUE(context);
    KVLumoraService::createBuiltInDirectories(context);
    ASSERT_EQ(countOfType("PPL"), 1u);
    ASSERT_EQ(countOfType("WIFI"), 1u);

    auto fresh = store.newPrivateContext();
    auto ppl = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", fresh);
    EXPECT_EQ(ppl->DirectoryId(), "lumoraPPL");
    EXPECT_EQ(ppl->Name(), "Public Printers");
    EXPECT_EQ(ppl->Version(), "xx");
    EXPECT_EQ(ppl->DirectoryUrl(), LumoraServiceSettings::publicDirectoryAddress());
    ASSERT_TRUE(ppl->Capabilities());
    // The public directory has a capabilities object with no file types set, and no account; the
    // WIFI directory below has both a type list and an account that is already activated.
    EXPECT_FALSE(ppl->Capabilities()->FileTypesSupported());
    EXPECT_FALSE(ppl->UserAccount());

    auto wifi = DataAccessHelper::getDirectoryOfTypeOnContext("WIFI", fresh);
    EXPECT_EQ(wifi->DirectoryId(), "lumoraWIFI");
    EXPECT_EQ(wifi->Name(), "AirPrint WIFI Printers");
    EXPECT_EQ(wifi->Version(), "1.0");
    EXPECT_EQ(wifi->DirectoryUrl(), "wifi");
    ASSERT_TRUE(wifi->Capabilities());
    EXPECT_EQ(wifi->Capabilities()->FileTypesSupported(), "jpg,jpeg,jpe,bmp,png,gif,tif,tiff,pdf,jfif");
    ASSERT_TRUE(wifi->UserAccount());
    EXPECT_EQ(wifi->UserAccount()->Email(), "wifi");
    EXPECT_EQ(wifi->UserAccount()->UserTag(), "wifi");
    EXPECT_EQ(wifi->UserAccount()->IsActivated(), true);
}

// Alters a built-in row and runs the start step again: had that step rewritten existing rows, the
// new name and address would be lost.
TEST_F(BuiltInDirectoriesTest, SecondStartInsertsNoneAndChangesNoField) {
    KVLumoraService::createBuiltInDirectories(context);
    auto ppl = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", context);
    ppl->setName("Renamed by the user's sync");
    ppl->setDirectoryUrl("https://elsewhere.example/ppl");
    // The edits have to be saved before the second start, because the final check reads them back
    // through another context.
    ASSERT_TRUE(context->save());

    KVLumoraService::createBuiltInDirectories(context);
    EXPECT_EQ(countOfType("PPL"), 1u);
    EXPECT_EQ(countOfType("WIFI"), 1u);
    auto again = DataAccessHelper::getDirectoryOfTypeOnContext("PPL", store.newPrivateContext());
    EXPECT_EQ(again->Name(), "Renamed by the user's sync");
    EXPECT_EQ(again->DirectoryUrl(), "https://elsewhere.example/ppl");
}

// The suffix is added after a trailing slash is dropped, so an address ending in "/" gets "/gd"
// and not "//gd". A path of "/gd/api" already has the part and stays as it is, while "/cloud"
// becomes "/cloud/gd".
TEST(EnterpriseDirectory, AddressGainsGdOnceAndASecondCallReplacesIt) {
    auto& service = KVLumoraService::sharedKVLumoraService();
    struct Case {
        std::string entered;
        std::string stored;
    };
    for (const auto& c : {Case{"https://print.example.com", "https://print.example.com/gd"},
                          Case{"https://print.example.com/", "https://print.example.com/gd"},
                          Case{"https://print.example.com/gd/api", "https://print.example.com/gd/api"},
                          Case{"http://10.0.0.5:8080/cloud", "http://10.0.0.5:8080/cloud/gd"}}) {
        ASSERT_TRUE(service.createEnterpriseDirectory(c.entered)) << c.entered;
        auto fresh = DataModelService::sharedDataModelService().newPrivateContext();
        const auto all = DataAccessHelper::getDirectoriesOfTypeOnContext("ENTERPRISE", fresh);
        // The cases run one after another on the same store, so still finding one row after the
        // fourth address shows that each call reuses or replaces the earlier directory.
        ASSERT_EQ(all.size(), 1u) << c.entered;
        EXPECT_EQ(all[0]->DirectoryUrl(), c.stored);
        EXPECT_EQ(all[0]->DirectoryId(), "lumora");
        EXPECT_EQ(all[0]->Name(), "Enterprise Printers");
        EXPECT_EQ(all[0]->Version(), "xx");
    }
}

TEST(EnterpriseDirectory, SharedFacadeMadeTheBuiltInDirectoriesAtCreation) {
    // The returned reference is not needed: asking for the shared facade is enough to create it.
    // The counts also hold when the store already has the rows, since a repeated start inserts
    // none.
    KVLumoraService::sharedKVLumoraService();
    auto fresh = DataModelService::sharedDataModelService().newPrivateContext();
    EXPECT_EQ(DataAccessHelper::getDirectoriesOfTypeOnContext("PPL", fresh).size(), 1u);
    EXPECT_EQ(DataAccessHelper::getDirectoriesOfTypeOnContext("WIFI", fresh).size(), 1u);
}

TEST(EnterpriseDirectory, AFailedSaveLeavesNothingUnsavedAndSignsAStoredDirectoryOut) {
    auto& service = KVLumoraService::sharedKVLumoraService();
    auto& models = DataModelService::sharedDataModelService();
    auto main = models.managedObjectContext();
    auto listener = std::make_shared<test::RecordingListener>();
    service.addDelegate(listener);
    {
        // Earlier tests may have left an enterprise row in the shared store. It is deleted through
        // a private context, and the main context is then reset so that it does not keep objects
        // whose rows are gone.
        auto context = models.newPrivateContext();
        for (const auto& d : DataAccessHelper::getDirectoriesOfTypeOnContext("ENTERPRISE", context)) {
            context->deleteObject(d);
        }
        ASSERT_TRUE(context->save());
        main->reset();
    }

    // A new directory that cannot be stored: no row waits in the main
    // context for somebody else's save, and there is nothing to sign out.
    {
        // The refusal is confined to this block because the save and the successful create further
        // down need working inserts.
        test::RefusedWrites refused("Directories", "INSERT");
        EXPECT_FALSE(service.createEnterpriseDirectory("https://print.example.com"));
    }
    // Asked of the main context on purpose: a row left over from the failed insert would show up
    // there and not in a new private context.
    EXPECT_FALSE(DataAccessHelper::getDirectoryOfTypeOnContext("ENTERPRISE", main));
    EXPECT_TRUE(main->insertedObjects().empty());
    EXPECT_EQ(static_cast<int>(listener->disables().size()), 0);
    // With writes working again, a leftover insert would be stored by this save; the empty result
    // that follows proves that none was waiting.
    ASSERT_TRUE(main->save());
    EXPECT_TRUE(
        DataAccessHelper::getDirectoriesOfTypeOnContext("ENTERPRISE", models.newPrivateContext()).empty());

    // A stored directory whose new address cannot be saved: its stored
    // fields come back and it is signed out.
    ASSERT_TRUE(service.createEnterpriseDirectory("https://print.example.com"));
    {
        test::RefusedWrites refused("Directories", "UPDATE");
        EXPECT_FALSE(service.createEnterpriseDirectory("https://other.example.com"));
    }
    // The count was zero after the refused insert, so this one report comes from the refused
    // update.
    EXPECT_EQ(static_cast<int>(listener->disables().size()), 1);
    EXPECT_TRUE(main->updatedObjects().empty());
    EXPECT_TRUE(main->insertedObjects().empty());
    for (const auto& d :
         DataAccessHelper::getDirectoriesOfTypeOnContext("ENTERPRISE", models.newPrivateContext())) {
        EXPECT_EQ(d->DirectoryUrl(), "https://print.example.com/gd");
    }
    // The shared facade outlives this test, so the listener is taken off its list before later
    // tests send notifications.
    service.deleteDelegate(listener);
}

}  // namespace
}  // namespace lumora
