// The retailer's component against the simulated retailer: the start with
// the application's values, image uploads with progress, the cart post and
// its failures, all answered on the component's own thread.
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Net/CookieStore.h"
#include "Platform/Net/Url.h"
#include "tests/retail/RetailTestSupport.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora {
namespace {

using platform::RetailOrderComponent;
using sim::SimFault;
using test::RecordingRetailDelegate;

// Starts a simulated retailer for each test and turns the component's answers, which arrive on
// another thread, into plain return values: startWith and postCart send a request, wait until a
// handler has run, and say how it went.
class RetailOrderComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::CookieStore::shared().deleteAllCookies();
        // A fatal assertion, so a test does not go on against a simulator that is not running.
        ASSERT_TRUE(sim.start());
        component->setDelegate(delegate);
    }
    void TearDown() override {
        // The component is let go while the simulator still runs, so it does not lose its server
        // in the middle of a request. The cookies go last, because the retailer's answers put some
        // in the shared store.
        component.reset();
        sim.stop();
        platform::CookieStore::shared().deleteAllCookies();
    }

    // Starts the component and answers whether it started.
    bool startWith(RetailOrderComponent::StartParameters parameters) {
        // 0 means no answer yet, 1 started, 2 failed. It is atomic because the handlers write it
        // on the component's thread while this one reads it. The handlers refer to this local, so
        // the wait has to come before the return.
        std::atomic<int> answer{0};
        component->startWithParameters(
            std::move(parameters), [&] { answer = 1; }, [&](const platform::Error&) { answer = 2; });
        EXPECT_TRUE(test::pumpUntil([&] { return answer != 0; }, test::kRetailWait));
        return answer == 1;
    }

    // Posts the cart; answers the checkout address, or nothing after a
    // failure.
    std::optional<std::string> postCart() {
        std::atomic<int> answer{0};
        std::string checkout;
        component->postCart(
            [&](const std::string& address) {
                // The address is written before the answer is set. The waiting thread reads the
                // address only after it sees 1, so with these two lines swapped it could read a
                // text still being written.
                checkout = address;
                answer = 1;
            },
            [&](const platform::Error&) { answer = 2; });
        EXPECT_TRUE(test::pumpUntil([&] { return answer != 0; }, test::kRetailWait));
        // Both a failure and a wait that ran out end here; the second has already been recorded as
        // a test failure.
        if (answer != 1) return std::nullopt;
        return checkout;
    }

    void uploadAndWait(const std::string& bytes) {
        // The count is taken before the upload starts. Taken afterwards, it could already include
        // a quick answer, and the wait would then look for an event that never comes. Success and
        // failure both end the wait; the caller reads the events to tell which it was.
        const auto before = delegate->events().size();
        component->uploadImageData(platform::dataFromString(bytes));
        EXPECT_TRUE(test::pumpUntil([&] { return delegate->events().size() > before; }, test::kRetailWait));
    }

    // Declared before the component, so it is also destroyed after it.
    sim::CloudSimulator sim{test::retailerOptions()};
    std::shared_ptr<RetailOrderComponent> component = std::make_shared<RetailOrderComponent>();
    std::shared_ptr<RecordingRetailDelegate> delegate = std::make_shared<RecordingRetailDelegate>();
};

TEST_F(RetailOrderComponentTest, OrderRunsFromStartToCheckoutOnTheComponentsThread) {
    EXPECT_EQ(component->authenticationStatus(), RetailOrderComponent::AuthenticationStatus::NotStarted);
    ASSERT_TRUE(startWith(test::simulatedRetailer(sim)));
    EXPECT_EQ(component->authenticationStatus(), RetailOrderComponent::AuthenticationStatus::Authenticated);
    EXPECT_EQ(component->serviceHost(), "127.0.0.2");
    {
        // The simulator answers requests on its own side and writes this state under the same
        // mutex. The lock covers just this block and is released before the next request is made.
        std::lock_guard lock(sim.state().mutex);
        EXPECT_EQ(sim.state().retail.lastAppVersion, "7.1.2");
        EXPECT_EQ(sim.state().retail.lastEnvironment, 1);
    }
    // The key travels in the body, never in the address.
    for (const auto& r : sim.requestsTo("/retail/"))
        EXPECT_EQ(r.target.find("0123456789abcdef"), std::string::npos);

    // Only the e-mail address is filled in, and it is looked for in the simulator's cart further
    // down.
    component->setUserData("", "", "ada@example.com", "");
    // One large and one tiny image, so the progress rules below are checked for both sizes.
    uploadAndWait(std::string(200000, 'x'));
    uploadAndWait("small image");
    const auto checkout = postCart();
    ASSERT_TRUE(checkout);
    const auto url = platform::Url::parse(*checkout);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host(), "127.0.0.2");

    // The whole list is compared, so an extra or repeated event fails too: one "init" for the
    // start, then one "uploaded" for each image. A cart that succeeds adds no event; its address
    // goes to the handler.
    EXPECT_EQ(delegate->events(), (std::vector<std::string>{"init", "uploaded", "uploaded"}));
    const auto fractions = delegate->fractions();
    ASSERT_FALSE(fractions.empty());
    for (double f : fractions) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
    }
    // The last progress report of the last upload has to reach the full 1.0, not stop just short
    // of it.
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // No delegate call may arrive on the test's own thread. Whoever implements the delegate
    // therefore has to guard what it shares with other threads.
    for (const auto& id : delegate->threads()) EXPECT_NE(id, std::this_thread::get_id());
    {
        std::lock_guard lock(sim.state().mutex);
        ASSERT_EQ(sim.state().retail.carts.size(), 1u);
        EXPECT_EQ(sim.state().retail.carts[0].imageIds.size(), 2u);
        EXPECT_EQ(sim.state().retail.carts[0].email, "ada@example.com");
    }
    // The session and cart cookies are in the shared store, for the
    // checkout host.
    EXPECT_EQ(platform::CookieStore::shared().cookiesForUrl(*url).size(), 2u);
    EXPECT_GE(delegate->batches(), 1);
}

TEST_F(RetailOrderComponentTest, StartFailuresReachTheFailureHandler) {
    struct Case {
        const char* name;
        // Receives parameters that would work and spoils one of them, so each row fails for a
        // single reason.
        std::function<void(RetailOrderComponent::StartParameters&)> change;
        const char* event;
        int code;
        bool sent;
    };
    // "initRefused" rows reach the retailer and carry its status, 401 or 403. "initFailed" rows
    // are stopped by the component itself, carry one of its own codes and send nothing, which is
    // what the last column says.
    const Case cases[] = {
        {"wrong key", [](auto& p) { p.apiKey = "ffffffffffffffffffffffffffffffff"; }, "initRefused", 401,
         true},
        {"unknown affiliate", [](auto& p) { p.affiliateId = "someone"; }, "initRefused", 403, true},
        {"no key stored", [](auto& p) { p.apiKey.clear(); }, "initFailed",
         RetailOrderComponent::kErrorMissingValue, false},
        {"no address stored", [](auto& p) { p.serviceAddress.clear(); }, "initFailed",
         RetailOrderComponent::kErrorMissingValue, false},
        // The key never goes out in clear to a host outside this machine.
        {"plain http", [](auto& p) { p.serviceAddress = "http://retail.example"; }, "initFailed",
         RetailOrderComponent::kErrorInsecureAddress, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new component and delegate for each row, because the failed status and the recorded
        // events of the row before would otherwise still be there.
        component = std::make_shared<RetailOrderComponent>();
        delegate = std::make_shared<RecordingRetailDelegate>();
        component->setDelegate(delegate);
        // Requests of earlier rows are forgotten, so the check on the session address at the end
        // speaks of this row only.
        sim.clearLog();
        auto parameters = test::simulatedRetailer(sim);
        c.change(parameters);
        EXPECT_FALSE(startWith(parameters));
        EXPECT_EQ(component->authenticationStatus(), RetailOrderComponent::AuthenticationStatus::Failed);
        // The failure handler and the delegate are told separately, so the handler's answer does
        // not mean that the delegate's event is there yet.
        ASSERT_TRUE(test::pumpUntil([&] { return !delegate->events().empty(); }, test::kRetailWait));
        EXPECT_EQ(delegate->events().front(), c.event);
        ASSERT_FALSE(delegate->errors().empty());
        EXPECT_EQ(delegate->errors().front().code, c.code);
        EXPECT_EQ(!sim.requestsTo("/retail/v1/session").empty(), c.sent);
    }
}

TEST_F(RetailOrderComponentTest, UploadAndCartFailuresReachTheDelegate) {
    // Before any start, nothing is sent.
    uploadAndWait("image");
    EXPECT_EQ(delegate->events(), (std::vector<std::string>{"serviceFailed", "uploadFailed"}));
    EXPECT_FALSE(postCart());
    // Neither the upload nor the cart before the start left the component: the simulator has seen
    // no request at all.
    EXPECT_TRUE(sim.requests().empty());

    ASSERT_TRUE(startWith(test::simulatedRetailer(sim)));
    // An empty cart is refused by the retailer.
    EXPECT_FALSE(postCart());
    // A scripted fault is used up by one request. Two uploads fail here, one by status 500 and one
    // by a dropped connection, and the third goes through without a further change.
    sim.scriptFault("/retail/v1/images", SimFault::status(500));
    uploadAndWait("image");
    sim.scriptFault("/retail/v1/images", SimFault::droppingAfter(5));
    uploadAndWait("image");
    uploadAndWait("image");
    sim.scriptFault("/retail/v1/cart", SimFault::droppingAfter(3));
    EXPECT_FALSE(postCart());
    // This answer arrives whole, but the checkout address in it is a number and not a text. It
    // counts as a refusal, while the dropped connection before it counts as a failure.
    sim.scriptFault("/retail/v1/cart", SimFault::replacingBody("{\"checkoutUrl\": 7}"));
    EXPECT_FALSE(postCart());
    // The session outlives the failed attempts: the cart is posted with the one image that was
    // uploaded, without a new start.
    EXPECT_TRUE(postCart());

    // The order follows the calls above. "cartFailed" stands for the post before the start and for
    // the dropped connection, "cartRefused" for the empty cart and the unusable answer. The last,
    // successful cart leaves no entry.
    EXPECT_EQ(
        delegate->events(),
        (std::vector<std::string>{"serviceFailed", "uploadFailed", "cartFailed", "init", "cartRefused",
                                  "uploadFailed", "uploadFailed", "uploaded", "cartFailed", "cartRefused"}));
    const auto errors = delegate->errors();
    // The refusals carry the retailer's status; none carries an address.
    for (const auto& e : errors) EXPECT_EQ(e.description.find("http"), std::string::npos) << e.description;
}

}  // namespace
}  // namespace lumora
