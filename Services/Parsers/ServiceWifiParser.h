#pragma once

#include <memory>
#include <string>

#include "Services/Parsers/ServicesXmlParser.h"

namespace platform {
class NetService;
}

namespace lumora {

// Turns a printer resolved on the local network into a "Services" row of the
// Wi-Fi directory, in the parser's data context. Never fed an XML reply: the
// local printer discovery calls parseService for each resolved printer. A
// printer is known by its host name: a stored row of the Wi-Fi directory
// with that ServiceId (without regard to case) is updated in place.
class ServiceWifiParser : public ServicesXmlParser {
public:
    // The row of the printer, made when none is stored; nothing without a
    // context or a directory. Writes the name, host, "online" status, hash,
    // a distance of 1 at 0/0, colour, and the directory; nothing else (no
    // TXT record is read).
    std::shared_ptr<Service> parseService(const platform::NetService& service);

    // The first service of the Wi-Fi directory `directoryId` whose ServiceId
    // equals the host name without regard to case; nothing when that
    // directory is not stored (no other row is searched).
    std::shared_ptr<Service> getServiceFromCacheDirectoryIdDirectoryType(
        const std::string& hostName, const std::string& directoryId,
        const std::string& directoryType) override;
};

}  // namespace lumora
