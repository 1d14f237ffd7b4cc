// The printer selection over the shell with a private avahi network whose
// bus the process's avahi client uses, for suites that find real printers
// with the facade's Wi-Fi search.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/selectprinter/SelectPrinterFixture.h"
#include "tests/support/AvahiPeerFixture.h"
#include "tests/support/RealTimeTicker.h"

namespace lumora::test {

// The shell's fixture on its one manual clock, with the local printers as
// the only active directory. A browse watches the daemon's socket on a
// worker thread, which holds auto-advance still; a real-time tick moves the
// clock at the pace of real time instead, so the browse's slices last what
// they last for a user and the network has its real say. Skips only where
// namespaces cannot be made.
class WifiPeerTest : public SelectPrinterTest {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        std::string why;
        if (!AvahiPeerNetwork::namespacesAvailable(why)) GTEST_SKIP() << why;
        network_ = std::make_unique<AvahiPeerNetwork>();
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", network_->busAddress().c_str(), 1);
        SelectPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        activatePublic(false);
        setLocalPrintersActive(true);
        lastTick_ = std::chrono::steady_clock::now();
        ticker_ = std::make_unique<RealTimeTicker>(5ms, [this] {
            const auto now = std::chrono::steady_clock::now();
            clock().advance(now - lastTick_);
            lastTick_ = now;
        });
    }
    void TearDown() override {
        if (!network_) return;  // skipped before anything was set up
        // A browse still under way ends on the ticking clock.
        settleQueues();
        ticker_.reset();
        SelectPrinterTest::TearDown();
        network_.reset();
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    AvahiPeerNetwork& network() { return *network_; }

    std::unique_ptr<AvahiPeerNetwork> network_;
    std::unique_ptr<RealTimeTicker> ticker_;
    std::chrono::steady_clock::time_point lastTick_;
};

}  // namespace lumora::test
