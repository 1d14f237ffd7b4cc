// The retail path of a print job end to end against the simulator: the
// component started from the settings (the retailer's old cookies purged,
// nobody else's), the job created at the cloud service, every image handed
// to the retailer, the cart posted, the checkout address and the retailer's
// cookies handed to the close, and the failures of the upload and the cart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/CookieStore.h"
#include "Services/Tasks/Jobs/PPLPrintTask.h"
#include "Services/Tasks/Retail/RetailOrderSettings.h"
#include "Services/Tasks/Retail/WalgreensPrintOrder.h"
#include "tests/print/PrintFixture.h"
#include "tests/retail/RetailTestSupport.h"
#include "tests/support/ManualClockFixture.h"
#include "tests/support/StoreFaults.h"

namespace lumora {
namespace {

using sim::SimFault;

// The print steps by name.
using P = PrintJobNotificationStatus;
using Steps = std::vector<P>;

platform::Cookie storedCookie(std::string name, std::string domain) {
    platform::Cookie c;
    c.name = std::move(name);
    c.value = "kept";
    c.domain = std::move(domain);
    return c;
}

bool cookieStored(const std::string& name) {
    auto all = platform::CookieStore::shared().allCookies();
    return std::any_of(all.begin(), all.end(), [&](const platform::Cookie& c) { return c.name == name; });
}

class RetailPrintRoadTest : public test::PrintFixture {
protected:
    void SetUp() override {
        clock_ = std::make_unique<test::ScopedManualClock>(true);
        PrintFixture::SetUp();
        ASSERT_TRUE(retailer.start());
        platform::CookieStore::shared().deleteAllCookies();
        test::useSimulatedRetailer(retailer);
        changePrintState([](sim::SimPrintState& print) {
            print.createTransports = {{"FIN_URL", "finurl"}, {"SESSION", "cookies"}};
        });
    }
    void TearDown() override {
        PrintFixture::TearDown();
        retailer.stop();
        order.reset();
        platform::CookieStore::shared().deleteAllCookies();
        clock_.reset();
    }

    // What the facade does for a retail print: a started component and the
    // order that the print task hands its retail steps to.
    std::shared_ptr<TaskExecutor> retailPrint(const std::shared_ptr<PrintArguments>& args) {
        auto executor = Task::taskExecutorForThisTaskWithArguments<PPLPrintTask>(args);
        order = WalgreensPrintOrder::startOrderForPrint("7.1.2", "ada@example.com");
        executor->taskAs<PPLPrintTask>()->setRetailOrder(order);
        return executor;
    }

    void run(const std::shared_ptr<TaskExecutor>& executor) {
        facade().jobPrintQueue().addOperation(executor);
        platform::RunLoop::main().runUntil([&] { return executor->isFinished(); }, std::chrono::hours(2));
        ASSERT_TRUE(executor->isFinished());
    }

    std::shared_ptr<PrintArguments> twoPhotos() {
        return request({content("one.jpg", writeFile("one.jpg", 120000)),
                        content("two.jpg", writeFile("two.jpg", 800))});
    }

    std::vector<std::string> fileStatuses(const std::shared_ptr<TaskExecutor>& executor) {
        std::vector<std::string> out;
        auto job = executor->taskAs<PPLPrintTask>()->job();
        if (!job) return out;
        for (const auto& f : stored(job)->Files()) out.push_back(f->Status().value_or(""));
        return out;
    }

    const sim::SimPrintJob* onlyJob(const sim::SimPrintState& state) {
        return state.jobs.size() == 1 ? &state.jobs.begin()->second : nullptr;
    }

    std::unique_ptr<test::ScopedManualClock> clock_;
    // The retailer on a host of its own; `sim` is the cloud service.
    sim::CloudSimulator retailer{test::retailerOptions()};
    std::shared_ptr<WalgreensPrintOrder> order;
};

TEST_F(RetailPrintRoadTest, PhotosGoToTheRetailerAndTheCheckoutToTheClose) {
    auto& cookies = platform::CookieStore::shared();
    cookies.setCookie(storedCookie("oldRetail", "127.0.0.2"));
    cookies.setCookie(storedCookie("cloud", "cloud.lumora-print.net"));
    cookies.setCookie(storedCookie("box", "app.box.example"));

    testing::internal::CaptureStderr();
    auto executor = retailPrint(twoPhotos());
    // Only the retailer's cookie of an earlier order is gone.
    EXPECT_FALSE(cookieStored("oldRetail"));
    EXPECT_TRUE(cookieStored("cloud"));
    EXPECT_TRUE(cookieStored("box"));
    run(executor);
    const std::string printed = testing::internal::GetCapturedStderr();

    // FilesUploaded: no file was left "PARTIAL" once the cart was posted
    // (after the close the cloud service's replies own the file states).
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}));
    std::string session;
    {
        std::lock_guard lock(retailer.state().mutex);
        const auto& retail = retailer.state().retail;
        EXPECT_EQ(retail.images.size(), 2u);
        ASSERT_EQ(retail.carts.size(), 1u);
        EXPECT_EQ(retail.carts[0].imageIds.size(), 2u);
        EXPECT_EQ(retail.carts[0].email, "ada@example.com");
        ASSERT_EQ(retail.sessions.size(), 1u);
        session = *retail.sessions.begin();
    }
    // The files never went to the cloud service itself.
    EXPECT_TRUE(printState().uploadedNames.empty());

    const auto transports = executor->taskAs<PPLPrintTask>()->transports();
    auto value = [&](const std::string& type) {
        for (const auto& [t, v] : transports) {
            if (t == type) return v;
        }
        return std::string();
    };
    EXPECT_NE(value("FIN_URL").find("/retail/v1/checkout?cart="), std::string::npos);
    EXPECT_NE(value("SESSION").find("retail_session=" + session + "; Domain=127.0.0.2; Path=/"),
              std::string::npos);
    EXPECT_NE(value("SESSION").find("retail_cart="), std::string::npos);
    // The retailer's cookies went with the job; the others stay.
    EXPECT_FALSE(cookieStored("retail_session"));
    EXPECT_FALSE(cookieStored("retail_cart"));
    EXPECT_TRUE(cookieStored("cloud"));

    const auto state = printState();
    const auto* job = onlyJob(state);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->closed);
    EXPECT_NE(job->closeQuery.find("finurl="), std::string::npos);
    EXPECT_NE(job->closeQuery.find("cookies=retail_session%3D" + session), std::string::npos);
    // Neither the session nor the checkout address that carries it is ever
    // printed.
    EXPECT_EQ(printed.find(session), std::string::npos) << printed;
    EXPECT_EQ(printed.find("checkout?cart"), std::string::npos) << printed;
}

// The posted cart is the order: a store that refuses the files' accepted
// state leaves it placed, and the log tells what was not kept.
TEST_F(RetailPrintRoadTest, APostedCartWhoseAcceptedFilesCannotBeKeptIsLogged) {
    test::LoggedLines log;
    {
        test::RefusedWrites refused("FileInfo", "UPDATE", "NEW.\"Status\" = 'ACCEPTED'");
        run(retailPrint(twoPhotos()));
    }
    {
        std::lock_guard lock(retailer.state().mutex);
        ASSERT_EQ(retailer.state().retail.carts.size(), 1u);
        EXPECT_EQ(retailer.state().retail.carts[0].imageIds.size(), 2u);
    }
    const auto lines = log.with("cannot save the accepted files of a retail order");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(RetailPrintRoadTest, FailuresOfUploadOrCartEndTheJobCancelledWithoutClosing) {
    struct Case {
        const char* name;
        const char* faultPath;
        std::size_t imagePosts;
        std::size_t cartPosts;
    };
    const Case cases[] = {
        // Each file has two attempts; the first file fails both and the
        // second is never sent.
        {"upload refused twice", "/retail/v1/images", 2, 0},
        // Both images arrive; the cart is refused twice.
        {"cart refused twice", "/retail/v1/cart", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fault = SimFault::status(500);
        fault.times = 2;
        retailer.scriptFault(c.faultPath, fault);
        const auto imagesBefore = retailer.requestsTo("/retail/v1/images").size();
        const auto cartsBefore = retailer.requestsTo("/retail/v1/cart").size();
        const auto stepsBefore = listener->printSteps().size();
        const auto jobsBefore = printState().jobs.size();

        auto executor = retailPrint(twoPhotos());
        run(executor);

        const auto steps = listener->printSteps();
        const Steps mine(steps.begin() + static_cast<std::ptrdiff_t>(stepsBefore), steps.end());
        ASSERT_FALSE(mine.empty());
        EXPECT_EQ(mine.front(), P::JobCreated);
        EXPECT_EQ(mine.back(), P::JobCancelled);
        EXPECT_NE(std::find(mine.begin(), mine.end(), P::UploadFailed), mine.end());
        EXPECT_EQ(std::find(mine.begin(), mine.end(), P::JobClosed), mine.end());
        EXPECT_TRUE(executor->cancelWithError());
        EXPECT_EQ(retailer.requestsTo("/retail/v1/images").size() - imagesBefore, c.imagePosts);
        EXPECT_EQ(retailer.requestsTo("/retail/v1/cart").size() - cartsBefore, c.cartPosts);
        for (const auto& status : fileStatuses(executor)) EXPECT_EQ(status, "PARTIAL");
        const auto state = printState();
        ASSERT_EQ(state.jobs.size(), jobsBefore + 1);
        for (const auto& [id, job] : state.jobs) EXPECT_FALSE(job.closed) << id;
    }
}

// While the retailer holds its answer to the first photo, whose bytes have all
// gone, the figures count that photo, and the estimate follows the time since
// the upload began (half of the percent done after t seconds leaves about t
// more).
TEST_F(RetailPrintRoadTest, ProgressFiguresMidUploadEstimateTheTimeLeft) {
    // The exchanges watch their sockets, which holds an auto-advancing clock
    // still: the clock is moved by hand while the first photo is held.
    auto& clock = clock_->clock();
    clock.setAutoAdvance(false);
    retailer.scriptFault("/retail/v1/images", SimFault::stalling());
    auto executor = retailPrint(twoPhotos());
    facade().jobPrintQueue().addOperation(executor);
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (retailer.stalledCount() == 0 && std::chrono::steady_clock::now() < giveUpAt) {
        clock.advance(platform::milliseconds(50));
        platform::RunLoop::main().runFor(platform::Duration::zero());
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    ASSERT_EQ(retailer.stalledCount(), 1);
    // The uploading worker counts the photo as sent a moment after the
    // retailer holds it; keep the figures from the first that count it, a
    // second apart, giving the worker a little real time after each tick.
    using Sample = std::decay_t<decltype(listener->printProgress())>::value_type;
    std::vector<Sample> held;
    std::size_t seen = listener->printProgress().size();
    for (int second = 0; second < 120 && held.size() < 12; ++second) {
        clock.advance(platform::seconds(1));
        platform::RunLoop::main().runFor(platform::Duration::zero());
        const auto now = listener->printProgress();
        for (std::size_t i = seen; i < now.size(); ++i) {
            if (now[i]->numberOfFilesCompleted() == 1) held.push_back(now[i]);
        }
        seen = now.size();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    retailer.releaseStalls();
    clock.setAutoAdvance(true);
    run(executor);
    EXPECT_EQ(listener->printSteps(), (Steps{P::JobCreated, P::FilesUploaded, P::JobClosed, P::JobReady}));

    ASSERT_GE(held.size(), 12u);
    std::int32_t longest = 0;
    for (const auto& sample : held) {
        EXPECT_EQ(sample->numberOfFiles(), 2);
        EXPECT_GT(sample->estimatedTimeRemaining(), 0);
        // The estimate grows with the wait, never beyond the time since the
        // print began.
        EXPECT_GE(sample->estimatedTimeRemaining(), longest);
        longest = sample->estimatedTimeRemaining();
    }
    EXPECT_GE(longest, 10);
}

}  // namespace
}  // namespace lumora
