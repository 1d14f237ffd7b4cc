#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/RunLoop.h"
#include "tests/discovery/DiscoveryTestDoubles.h"

namespace lumora::test {

// A Bonjour browser over a scripted network: once the browse starts, the
// printers (name, host) are found after 0.2 s and resolve 0.1 s later, on the
// browsing thread's run loop.
class PrinterNetwork : public FakeNetServiceBrowser {
public:
    using Printer = std::pair<std::string, std::string>;

    explicit PrinterNetwork(std::vector<Printer> printers) : printers_(std::move(printers)) {}

    void searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain) override {
        FakeNetServiceBrowser::searchForServicesOfTypeInDomain(type, domain);
        auto& loop = platform::RunLoop::current();
        loop.performAfter(platform::seconds(0.2), [this] {
            for (const auto& printer : printers_) {
                services_.push_back(std::make_shared<FakeNetService>(printer.first, "_ipp._tcp.", "local."));
                find(services_.back());
            }
        });
        loop.performAfter(platform::seconds(0.3), [this] {
            for (std::size_t i = 0; i < services_.size(); ++i) {
                services_[i]->answer(printers_[i].second, {"10.1.0." + std::to_string(i + 1)}, 631);
            }
        });
    }

private:
    std::vector<Printer> printers_;
    std::vector<std::shared_ptr<FakeNetService>> services_;
};

}  // namespace lumora::test
