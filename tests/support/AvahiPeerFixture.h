#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Simulator/Peers/AvahiPeerNetwork.h"
#include "tests/support/ManualClockFixture.h"

namespace lumora::test {

using peers::AvahiPeerNetwork;
using peers::PeerProcess;
using peers::ScopedNetworkNamespace;

// A test on a private avahi network (see AvahiPeerNetwork): the test thread
// runs inside the network namespace and talks to the private bus, and time
// is a manual clock that only the test moves (a loop watching the daemon's
// socket holds auto-advance still anyway). Skips only when namespaces cannot
// be made on this machine.
class AvahiPeerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!AvahiPeerNetwork::namespacesAvailable(why)) GTEST_SKIP() << why;
        network_ = std::make_unique<AvahiPeerNetwork>();
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", network_->busAddress().c_str(), 1);
        inside_ = std::make_unique<ScopedNetworkNamespace>(network_->networkNamespacePath());
        clock_ = std::make_unique<ScopedManualClock>(false);
    }

    void TearDown() override {
        clock_.reset();
        inside_.reset();
        network_.reset();
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    AvahiPeerNetwork& network() { return *network_; }
    platform::ManualClock& clock() { return clock_->clock(); }

private:
    std::unique_ptr<AvahiPeerNetwork> network_;
    std::unique_ptr<ScopedNetworkNamespace> inside_;
    std::unique_ptr<ScopedManualClock> clock_;
};

}  // namespace lumora::test
