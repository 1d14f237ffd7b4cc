// The printer selection's nearby update over many services of few
// directories: the pending files are measured once per update, not once per
// service and file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Kit/Widgets/WidgetClasses.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Platform/Foundation/MainBundle.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "Sources/Model/PrintableContent.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {
namespace {

// Thirty services of three partner directories stored in the main data
// context, and five photos and documents in a job folder. The screen is not
// on display: the update is called as the search's answer calls it.
class NearbyUpdateReadsTest : public UiTest {
protected:
    // The base set-up runs first, then the resources folder and the widget classes are put in
    // place, because the test later loads a real screen. The data follows: three directories of
    // ten services each, every directory made to end in a different group.
    void SetUp() override {
        UiTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        registerWidgetInterfaceClasses();
        // The rows' icons are not fetched.
        KVLumoraService::sharedKVLumoraService().imageSyncQueue().setSuspended(true);

        auto main = mainContext();
        // Both kinds, photos only, text only: one group each.
        for (const char* accepted : {"jpg,pdf", "jpg", "txt"}) {
            // Each directory gets a capability of its own, since the accepted types are what
            // separates the three groups.
            auto capability = main->insertNew<Capability>();
            capability->setFileTypesSupported(std::string(accepted));
            auto directory = main->insertNew<LMDirectory>();
            directory->setType(std::string("PARTNER"));
            directory->setDirectoryId(std::string("nearby-reads-") + accepted);
            directory->setCapabilities(capability);
            // Whatever is inserted is also noted here, because TearDown deletes exactly what this
            // list holds from the shared main context.
            stored_.push_back(capability);
            stored_.push_back(directory);
            for (int i = 0; i < 10; ++i) {
                auto service = main->insertNew<Service>();
                service->setName(std::string(accepted) + " desk " + std::to_string(i));
                service->setDirectory(directory);
                // Runs from 1000 down to 100, so the services are inserted farthest first and
                // their order is not yet the nearest-first one.
                service->setGeoDistance(100.0 * (10 - i));
                // The indexes 0, 3, 6 and 9 are marked, so four of the ten services in each group
                // are top entries.
                service->setTop(i % 3 == 0 ? 1 : 0);
                stored_.push_back(service);
            }
        }
        ASSERT_TRUE(main->save());
        // The list holds 3 x (1 + 1 + 10) = 36 objects; the cast leaves out the capabilities and
        // directories, so 30 ids remain. They are collected only after the save has succeeded.
        for (const auto& object : stored_)
            if (std::dynamic_pointer_cast<Service>(object)) results_.push_back(object->objectId());

        // Four photos and one document: "jpg,pdf" accepts all five, "jpg" four of them, "txt"
        // none. That gives a full, a partial and an excluded group.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "form.pdf"}) {
            const auto path = files_.path() / name;
            std::ofstream(path, std::ios::binary) << "content of " << name;
            // No data is handed over, only the path, so the size has to be read from the file.
            pending_.push_back(
                PrintableContent::contentWithDataFileNameUrlShouldRender(std::nullopt, name, path, false));
        }
    }
    // The context, the queue and the resources folder outlive this test, so each is put back. The
    // queue's operations are cancelled before the suspension is lifted, so that waiting icon
    // fetches do not start, and the wait comes last because a suspended queue would not empty.
    void TearDown() override {
        auto main = mainContext();
        for (const auto& object : stored_) main->deleteObject(object);
        EXPECT_TRUE(main->save());
        auto& images = KVLumoraService::sharedKVLumoraService().imageSyncQueue();
        images.cancelAllOperations();
        images.setSuspended(false);
        images.waitUntilAllOperationsAreFinished();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }

    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }

    // Kept as the common base type, so that one list can hold capabilities, directories and
    // services.
    std::vector<std::shared_ptr<platform::ManagedObject>> stored_;
    std::vector<platform::ObjectId> results_;
    PendingContent pending_;
    TempDir files_{"nearby-reads"};
};

TEST_F(NearbyUpdateReadsTest, EachUpdateMeasuresEveryPendingFileOnce) {
    auto screen = std::make_shared<SelectPrinterViewController>(pending_);
    // Asking for the view makes the screen load it, which has to happen before updateUI works on
    // it.
    ASSERT_TRUE(screen->view());
    ASSERT_EQ(results_.size(), 30u);

    // The counter belongs to the class and also counts reads made earlier, so only differences are
    // compared.
    const auto before = PrintableContent::fileSizeReads();
    screen->updateUI(results_);
    // Five reads for five files. Measuring per service and file would give 30 x 5 = 150.
    EXPECT_EQ(PrintableContent::fileSizeReads() - before, pending_.size())
        << "not one read per service and file";
    EXPECT_EQ(screen->resultListArray().size(), 10u);
    EXPECT_EQ(screen->resultListArrayPartial().size(), 10u);
    EXPECT_EQ(screen->resultListArrayExcluded().size(), 10u);

    screen->updateUI(results_);
    // Ten in total after two updates: sizes are shared within one update but not kept for the
    // next, so a file that changed in between is measured again.
    EXPECT_EQ(PrintableContent::fileSizeReads() - before, 2 * pending_.size())
        << "each update measures afresh";
    EXPECT_EQ(screen->resultListArray().size(), 10u);
    EXPECT_EQ(screen->resultListArrayPartial().size(), 10u);
    EXPECT_EQ(screen->resultListArrayExcluded().size(), 10u);
}

}  // namespace
}  // namespace lumora::test
