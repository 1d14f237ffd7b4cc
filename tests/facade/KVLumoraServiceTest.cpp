/*
 * Checks the service facade: its queues, listener list, activity counter, reachability reports and
 * shared values, and the settings and user agent that go with them. Tests that change facade state
 * build their own KVLumoraService, while facade() serves those that look at the process-wide
 * object. Listener tests share one path: addDelegate, then executeDelegate with a pointer to a
 * protocol method or a direct call, then a look at what the listener recorded. The settings tests
 * write to process-wide user defaults, and one also sets the bundle folder and device profile, so
 * they undo this at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Services/Connectivity/HttpRequestHeaders.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/Facade/FacadeConnectivityEnvironment.h"
#include "Services/Facade/KVLumoraService.h"
#include "Services/Facade/LumoraServiceSettings.h"
#include "tests/support/RecordingListener.h"
#include "tests/support/TempDir.h"

namespace lumora {
namespace {

using test::RecordingListener;

// Hands out the shared object itself, so a change made through it stays visible to later tests in
// the same process.
KVLumoraService& facade() {
    return KVLumoraService::sharedKVLumoraService();
}

TEST(KVLumoraService, SharedFacadeIsOneObjectForConcurrentFirstCalls) {
    // Each thread writes its own slot and both are joined before the slots are read, so the test
    // itself has no data race. The threads compete over creation only if nothing earlier in the
    // process has asked for the shared facade.
    KVLumoraService* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &KVLumoraService::sharedKVLumoraService(); });
    std::thread b([&] { seen[1] = &KVLumoraService::sharedKVLumoraService(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &facade());
}

TEST(KVLumoraService, QueuesHaveTheirWidthsAndTheUnusedOnesStayEmpty) {
    auto& service = facade();
    struct Expected {
        // Held by reference, so the loop examines the facade's real queues and not copies.
        platform::OperationQueue& queue;
        const char* name;
        int width;
    };
    for (const auto& q : {Expected{service.informationSyncQueue(), "informationSyncQueue", 2},
                          Expected{service.directorySearchQueue(), "directorySearchQueue", 2},
                          Expected{service.jobPrintQueue(), "jobPrintQueue", 2},
                          Expected{service.imageSyncQueue(), "imageSyncQueue", 2},
                          Expected{service.blockingTasksQueue(), "blockingTasksQueue", 2},
                          Expected{service.genericQueue(), "genericQueue", 1}}) {
        EXPECT_EQ(q.queue.name(), q.name);
        EXPECT_EQ(q.queue.maxConcurrentOperationCount(), q.width) << q.name;
    }
    // These are queues of the shared facade, so zero also requires that no earlier test in the
    // process left an operation on them.
    EXPECT_EQ(service.blockingTasksQueue().operationCount(), 0u);
    EXPECT_EQ(service.genericQueue().operationCount(), 0u);
}

TEST(KVLumoraService, ListenerListKeepsEachListenerOnceAndIgnoresNothing) {
    KVLumoraService service;
    auto listener = std::make_shared<RecordingListener>();
    service.addDelegate(listener);
    service.addDelegate(listener);
    // Three adds leave one entry: the repeated listener is not listed twice and the null one is
    // not listed at all.
    service.addDelegate(nullptr);
    ASSERT_EQ(service.delegateList().size(), 1u);

    // Never added, so removing it must leave the list alone. The null pointer after it is ignored
    // in the same way, and the size stays at one.
    RecordingListener stranger;
    service.deleteDelegate(&stranger);
    service.deleteDelegate(static_cast<const KVLumoraServiceProtocol*>(nullptr));
    EXPECT_EQ(service.delegateList().size(), 1u);

    service.deleteDelegate(listener);
    EXPECT_TRUE(service.delegateList().empty());
}

TEST(KVLumoraService, NotificationsReachEveryListenerInOrderAndUnimplementedOnesAreDropped) {
    KVLumoraService service;
    auto first = std::make_shared<RecordingListener>();
    auto second = std::make_shared<RecordingListener>();
    service.addDelegate(first);
    service.addDelegate(second);

    const platform::Error error{"Domain", -1004, "Could not connect."};
    service.executeDelegate(&KVLumoraServiceProtocol::connectionError, error);
    service.executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
    service.executeDelegate(&KVLumoraServiceProtocol::didRecommendService, std::string("svc-1"));
    // Nobody implements this one: it goes nowhere, without error.
    service.executeDelegate(&KVLumoraServiceProtocol::connectionTimeout, error);

    for (const auto& listener : {first, second}) {
        // A size of one also shows that connectionTimeout, sent with the same error, did not end
        // up among the connection errors. Running the same checks on both listeners shows that the
        // first does not use up a notification.
        ASSERT_EQ(listener->errors().size(), 1u);
        EXPECT_EQ(listener->errors()[0], error);
        EXPECT_EQ(listener->probeErrors(), 1);
        EXPECT_EQ(listener->recommended(), std::vector<std::string>{"svc-1"});
    }
}

// The list shrinks while a notification is being delivered, so delivery has to cope with a
// listener removing itself in the middle of its own call. The second notification then finds
// nobody, which keeps the count at 1.
TEST(KVLumoraService, ListenerMayRemoveItselfFromInsideANotification) {
    KVLumoraService service;
    struct SelfRemoving : KVLumoraServiceProtocol {
        KVLumoraService* owner = nullptr;
        int calls = 0;
        void onCheckSSLError() override {
            ++calls;
            owner->deleteDelegate(this);
        }
    };
    auto listener = std::make_shared<SelfRemoving>();
    listener->owner = &service;
    service.addDelegate(listener);
    service.executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
    service.executeDelegate(&KVLumoraServiceProtocol::onCheckSSLError);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_TRUE(service.delegateList().empty());
}

TEST(KVLumoraService, ActivityCounterNeverGoesBelowZero) {
    KVLumoraService service;
    // An unmatched call at zero must leave no debt: had it taken the counter to -1, the two
    // activations below would give 1 instead of 2.
    service.deactivateNetworkActivityIndicator();
    EXPECT_EQ(service.connectionCount(), 0);

    service.activateNetworkActivityIndicator();
    service.activateNetworkActivityIndicator();
    EXPECT_EQ(service.connectionCount(), 2);
    EXPECT_TRUE(service.isNetworkActivityIndicatorVisible());
    service.deactivateNetworkActivityIndicator();
    // One of the two activations is still open here, so the indicator stays on; it goes off when
    // the counter reaches 0, and the extra call after that changes nothing.
    EXPECT_TRUE(service.isNetworkActivityIndicatorVisible());
    service.deactivateNetworkActivityIndicator();
    service.deactivateNetworkActivityIndicator();
    EXPECT_EQ(service.connectionCount(), 0);
    EXPECT_FALSE(service.isNetworkActivityIndicatorVisible());
}

// All three notifications carry the same name, so the facade has to decide by the object that
// comes with them. Another monitor of the same type and a payload of a different type are both
// passed over without a report.
TEST(KVLumoraService, ReachabilityChangeIsPostedOnlyForTheFacadesOwnMonitor) {
    KVLumoraService service;
    auto listener = std::make_shared<RecordingListener>();
    service.addDelegate(listener);

    auto other = platform::Reachability::reachabilityForInternetConnection();
    service.reachabilityChanged({platform::Reachability::kChangedNotification, other});
    service.reachabilityChanged({platform::Reachability::kChangedNotification, std::string("not a monitor")});
    EXPECT_EQ(listener->connectionStatusChanges(), 0);

    // The service's own monitor is the one object that counts, which takes the listener from 0
    // reports to 1.
    service.reachabilityChanged({platform::Reachability::kChangedNotification, service.internetReach()});
    EXPECT_EQ(listener->connectionStatusChanges(), 1);
}

TEST(KVLumoraService, InternetMonitorIsStartedAndReachableByDefault) {
    auto reach = facade().internetReach();
    // Stops the test here if there is no monitor, since the next line dereferences it.
    ASSERT_TRUE(reach);
    EXPECT_EQ(reach->currentReachabilityStatus(), platform::Reachability::NetworkStatus::ReachableViaWiFi);
}

TEST(KVLumoraService, SharedValuesStartEmptyAndKeepWhatIsSet) {
    KVLumoraService service;
    // Two kinds of unset value appear here: the app id starts as an empty string, while the user
    // tag starts with no value at all.
    EXPECT_EQ(service.pplAppId(), "");
    EXPECT_FALSE(service.currentUserTag());
    EXPECT_FALSE(service.isRenewingUsertag());
    EXPECT_FALSE(service.enterpriseReachable());
    EXPECT_EQ(service.bkPrintTaskIdentifier(), 0u);
    EXPECT_TRUE(service.connectionSecurityDictionary().empty());
    EXPECT_FALSE(service.currentLocation());

    service.setPplAppId("app");
    service.setAppVersion("3.1");
    service.setCurrentUserTag("tag-1");
    service.setCurrentLocation(platform::Location{51.5, -0.125, 65.7});
    service.setConnectionSecurityForHost("print.example", 2);
    service.setEnterpriseReachable(true);
    service.setBkPrintTaskIdentifier(7);
    EXPECT_EQ(service.pplAppId(), "app");
    EXPECT_EQ(service.appVersion(), "3.1");
    EXPECT_EQ(service.currentUserTag(), "tag-1");
    // The location is optional, so its presence is asserted before the latitude is read through
    // it.
    ASSERT_TRUE(service.currentLocation());
    EXPECT_DOUBLE_EQ(service.currentLocation()->latitude, 51.5);
    EXPECT_EQ(service.connectionSecurityForHost("print.example"), 2);
    EXPECT_FALSE(service.connectionSecurityForHost("other.example"));
    EXPECT_TRUE(service.enterpriseReachable());
    EXPECT_EQ(service.bkPrintTaskIdentifier(), 7u);
}

// beginRenewingUsertag tests and sets the flag in one call: the first caller gets true, and later
// ones get false until the flag is cleared. Whoever got true must therefore clear it with
// setIsRenewingUsertag(false), or no further renewal can begin.
TEST(KVLumoraService, OnlyOneCallerBeginsARenewal) {
    KVLumoraService service;
    EXPECT_TRUE(service.beginRenewingUsertag());
    EXPECT_FALSE(service.beginRenewingUsertag());
    EXPECT_TRUE(service.isRenewingUsertag());
    service.setIsRenewingUsertag(false);
    EXPECT_TRUE(service.beginRenewingUsertag());
}

TEST(LumoraServiceSettings, BuiltInValuesUnlessTheUserDefaultsSayOtherwise) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // User defaults are shared by the whole process, so a value left by an earlier test would hide
    // the built-in one.
    defaults.removeObjectForKey(LumoraServiceSettings::kCloudBaseAddressKey);
    defaults.removeObjectForKey(LumoraServiceSettings::kApplicationIdentifierKey);
    EXPECT_EQ(LumoraServiceSettings::cloudBaseAddress(), LumoraServiceSettings::kBuiltInCloudBaseAddress);
    EXPECT_EQ(LumoraServiceSettings::publicDirectoryAddress(),
              std::string(LumoraServiceSettings::kBuiltInCloudBaseAddress) + "/ppl");
    EXPECT_EQ(LumoraServiceSettings::applicationIdentifier(),
              LumoraServiceSettings::kBuiltInApplicationIdentifier);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the address begins with this scheme.
    EXPECT_EQ(LumoraServiceSettings::publicDirectoryAddress().rfind("https://", 0), 0u);

    // The override ends in a slash, yet the public address must have just one before "ppl". Since
    // the built-in value was already read above, this also shows that the setting is looked up
    // again on each call.
    defaults.setString(LumoraServiceSettings::kCloudBaseAddressKey, "http://127.0.0.1:8080/");
    defaults.setString(LumoraServiceSettings::kApplicationIdentifierKey, "TestApp");
    EXPECT_EQ(LumoraServiceSettings::publicDirectoryAddress(), "http://127.0.0.1:8080/ppl");
    EXPECT_EQ(LumoraServiceSettings::applicationIdentifier(), "TestApp");
    defaults.removeObjectForKey(LumoraServiceSettings::kCloudBaseAddressKey);
    defaults.removeObjectForKey(LumoraServiceSettings::kApplicationIdentifierKey);
}

// The header every request carries, as the facade's own environment builds
// it: the identifier setting (built-in value until set), the running device
// profile, the device id and the bundle's version, until the shell sets the
// facade's own values.
TEST(LumoraServiceSettings, UserAgentNamesTheApplicationTheDeviceAndTheVersion) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(LumoraServiceSettings::kApplicationIdentifierKey);
    test::TempDir resources("bundle");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the bundle is pointed at its folder.
    std::ofstream(resources.path() / "Info.json")
        << R"({"CFBundleShortVersionString": "2.4", "CFBundleVersion": "311"})";
    platform::MainBundle::setResourcesFolder(resources.path());
    // This is a copy, so changing its system version does not touch the named profile.
    auto tablet = *platform::DeviceState::profileNamed("tablet");
    tablet.systemVersion = "9.3";
    platform::DeviceState::setProfile(tablet);
    KVLumoraService service;
    FacadeConnectivityEnvironment environment(service);
    // Read once and expected in all three strings, so the test relies on getNewPin giving the same
    // value again when a header is built.
    const std::string pin = HttpRequestHeaders::getNewPin();

    const auto userAgent = [&] {
        // The environment lives on the stack, so the shared pointer gets a deleter that does
        // nothing; the default one would try to delete it. New headers are built on each call, so
        // each check sees the settings of that moment.
        return HttpRequestHeaders(false, std::shared_ptr<ConnectivityEnvironment>(&environment, [](auto*) {}))
            .userAgent();
    };
    // The version part joins both bundle values: "2.4" and "311" give "2.4.311". The system
    // version is the 9.3 set on the copied profile.
    EXPECT_EQ(userAgent(), "LumoraMobilePrint/iPad;9.3;1536x2048/" + pin + "/2.4.311");
    defaults.setString(LumoraServiceSettings::kApplicationIdentifierKey, "TestApp");
    platform::DeviceState::setProfile(*platform::DeviceState::profileNamed("phone480"));
    // The new identifier and profile change the first two parts, while the pin and the bundle
    // version stay as they were.
    EXPECT_EQ(userAgent(), "TestApp/iPhone;7.1;640x960/" + pin + "/2.4.311");
    service.setPplAppId("0badc0de");
    service.setAppVersion("3.0.1");
    // The facade's own values now win: its app id replaces "TestApp" although that setting is
    // still stored, and "3.0.1" takes the place of the whole "2.4.311".
    EXPECT_EQ(userAgent(), "0badc0de/iPhone;7.1;640x960/" + pin + "/3.0.1");

    // The setting, the bundle folder and the profile are process-wide and would reach later tests.
    // The folder in particular is let go before its temporary directory is destroyed at the end of
    // the test.
    defaults.removeObjectForKey(LumoraServiceSettings::kApplicationIdentifierKey);
    platform::MainBundle::setResourcesFolder(std::nullopt);
    platform::DeviceState::reset();
}

}  // namespace
}  // namespace lumora
