// A print to the retail directory through the facade: the retail order is
// set up before the task can start, and the photos reach the retailer.
#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/CookieStore.h"
#include "Services/DataModel/Capability.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "Services/Tasks/Retail/RetailOrderSettings.h"
#include "tests/facadeops/FacadeOpsFixture.h"
#include "tests/retail/RetailTestSupport.h"

namespace lumora {
namespace {

// The print steps by name.
using P = PrintJobNotificationStatus;
using Steps = std::vector<P>;

// Runs a second simulator as the retailer beside the fixture's cloud service and turns the
// fixture's directory into a retail one, so that request() builds retail prints.
class RetailPrintOpsTest : public test::FacadeOpsFixture {
protected:
    void SetUp() override {
        FacadeOpsFixture::SetUp();
        ASSERT_TRUE(retailer.start());
        // The cookie store is shared by the whole process, so it is emptied before and after each
        // test to keep one session out of the next.
        platform::CookieStore::shared().deleteAllCookies();
        test::useSimulatedRetailer(retailer);
        changePrintState([](sim::SimPrintState& print) {
            print.createTransports = {{"FIN_URL", "finurl"}, {"SESSION", "cookies"}};
        });
        // The fixture's partner directory becomes the retailer's.
        auto context = DataModelService::sharedDataModelService().newPrivateContext();
        auto retail = context->sameObject(directory);
        retail->setDirectoryId("wgreens");
        auto capabilities = context->insertNew<Capability>();
        // This text comes back as the number 3 in the arguments' delivery() once the facade has
        // set up the print.
        capabilities->setContentDeliveryMethods("3");
        retail->setCapabilities(capabilities);
        ASSERT_TRUE(context->save());
        // Directory and service are both replaced by their objects from this context, and
        // contexts_ keeps the context alive for as long as the tests use them.
        directory = retail;
        service = context->sameObject(service);
        contexts_.push_back(context);
    }
    void TearDown() override {
        // The base class drains the queues first, while the retailer still answers; stopping it
        // earlier would leave a running print without its server.
        FacadeOpsFixture::TearDown();
        retailer.stop();
        platform::CookieStore::shared().deleteAllCookies();
    }

    sim::CloudSimulator retailer{test::retailerOptions()};
};

TEST_F(RetailPrintOpsTest, ARetailPrintIsSetUpBeforeItStartsAndEndsReady) {
    auto args = request(
        {content("one.jpg", writeFile("one.jpg", 3000)), content("two.jpg", writeFile("two.jpg", 800))});
    // Holding the queue lets the test see that the retail order is in place before the task has
    // run at all.
    facade().jobPrintQueue().setSuspended(true);
    facade().printToService(args);
    auto operations = facade().jobPrintQueue().operations();
    ASSERT_EQ(operations.size(), 1u);
    auto print = std::dynamic_pointer_cast<TaskExecutor>(operations.front());
    ASSERT_TRUE(print);
    EXPECT_TRUE(print->taskAs<PPLPrintTask>()->retailOrder());
    EXPECT_EQ(args->delivery(), 3);
    // A retail print does not wait for synchronisations.
    EXPECT_TRUE(print->dependencies().empty());

    facade().jobPrintQueue().setSuspended(false);
    platform::RunLoop::main().runUntil([&] { return print->isFinished(); }, std::chrono::hours(2));
    ASSERT_TRUE(print->isFinished());
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}));
    // The retailer's state is shared with the simulator, so it is read under its mutex: two
    // photos, one cart.
    std::lock_guard lock(retailer.state().mutex);
    EXPECT_EQ(retailer.state().retail.images.size(), 2u);
    EXPECT_EQ(retailer.state().retail.carts.size(), 1u);
}

}  // namespace
}  // namespace lumora
