/*
 * Prepares the global state that result row tests draw from and builds the records the rows show.
 * SetUp changes process-wide settings and TearDown undoes them in roughly reverse order, with the
 * base fixture set up first and torn down last. Tests build directories first, then services
 * inside them, and call save() once the batch is complete, since the builders only insert.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Kit/Screens/DirectoryTypes.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Location/LocationManager.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/DataModel/Secure.h"
#include "Services/DataModel/Service.h"
#include "Services/Facade/KVLumoraService.h"
#include "tests/render/RenderFixture.h"

namespace lumora::test {

// Services and directories in the main data context (where lists read
// them), the project's pictures, location use authorised and metric
// distances. The shared facade's image fetches for enterprise icons are held
// and dropped: the rows show the placeholders.
class ResultRowsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::Image::setMainScreenScale(2.0);
        platform::LocationManager::reset();
        platform::LocationManager::setAuthorizationStatus(
            platform::LocationAuthorizationStatus::AuthorizedAlways);
        platform::UserDefaults::standardUserDefaults().setBool("metricSystem", true);
        KVLumoraService::sharedKVLumoraService().imageSyncQueue().setSuspended(true);
        // An existing public directory is reused, so a second one isn't inserted. A new one is
        // saved before the lookup below, which sets the field in both cases.
        if (!DataAccessHelper::getDirectoryOfType(kPublicDirectoryType)) {
            publicDirectory_ = directory(kPublicDirectoryType);
            save();
        }
        publicDirectory_ = DataAccessHelper::getDirectoryOfType(kPublicDirectoryType);
    }
    void TearDown() override {
        auto& images = KVLumoraService::sharedKVLumoraService().imageSyncQueue();
        // Cancelling comes before resuming, so the held fetches are not set going when the queue
        // is released. The wait comes last because a suspended queue would not drain.
        images.cancelAllOperations();
        images.setSuspended(false);
        images.waitUntilAllOperationsAreFinished();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("metricSystem");
        platform::LocationManager::reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        RenderTest::TearDown();
    }

    static std::shared_ptr<LMManagedObjectContext> main() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }
    // A failed ASSERT_TRUE returns from this function only: the test is marked failed, but its
    // caller carries on.
    static void save() { ASSERT_TRUE(main()->save()); }

    // An empty displayIcon is stored as unset, which is distinct from false. The counter keeps ids
    // apart within one test: two calls in a row might give rows-dir-1 and rows-dir-2.
    std::shared_ptr<LMDirectory> directory(std::optional<std::string> type,
                                           std::optional<bool> displayIcon = std::nullopt) {
        auto made = main()->insertNew<LMDirectory>();
        made->setType(std::move(type));
        made->setDirectoryId("rows-dir-" + std::to_string(++counter_));
        made->setDisplayIcon(displayIcon);
        return made;
    }

    struct ServiceFields {
        std::string name = "Copy shop";
        std::string display = "12 Market Street";
        std::optional<double> distance = 1500.0;
        std::optional<std::int64_t> top;
        bool secure = false;
        std::string status = "online";
        bool colour = true;
    };
    std::shared_ptr<Service> service(const std::shared_ptr<LMDirectory>& in, const ServiceFields& fields) {
        auto made = main()->insertNew<Service>();
        made->setName(fields.name);
        made->setDisplay(fields.display);
        made->setGeoDistance(fields.distance);
        made->setTop(fields.top);
        made->setStatus(fields.status);
        made->setDeviceColor(fields.colour);
        // The Secure record exists only for services that ask for one; otherwise the relation is
        // left untouched.
        if (fields.secure) made->setSecure(main()->insertNew<Secure>());
        made->setDirectory(in);
        return made;
    }

    std::shared_ptr<LMDirectory> publicDirectory_;
    // GoogleTest builds a new fixture object for each test, so numbering restarts at zero every
    // time.
    int counter_ = 0;
};

}  // namespace lumora::test
