/*
 * Stores a discovered printer as a Service row: parseService fetches the directory, looks for a
 * row by host name and writes its fields, inserting a row when the lookup finds none. The lookup
 * walks the directory's current services on each call instead of using the base class's index, so
 * nothing has to be kept in step when a row is attached here.
 */
#include "Services/Parsers/ServiceWifiParser.h"

#include "Platform/Discovery/NetService.h"
#include "Platform/Foundation/UnicodeText.h"

namespace lumora {

std::shared_ptr<Service> ServiceWifiParser::getServiceFromCacheDirectoryIdDirectoryType(
    const std::string& hostName, const std::string& directoryId, const std::string& directoryType) {
    auto owner = getDirectoryType(directoryId, directoryType);
    if (!owner) return nullptr;
    for (const auto& row : owner->Services()) {
        auto serviceId = row->ServiceId();
        if (serviceId && platform::UnicodeText::equalsIgnoringCase(*serviceId, hostName)) return row;
    }
    return nullptr;
}

std::shared_ptr<Service> ServiceWifiParser::parseService(const platform::NetService& service) {
    if (!context() || !directory()) return nullptr;
    auto owner = getDirectoryOnContext();
    if (!owner) return nullptr;

    const std::string& hostName = service.hostName();
    auto row =
        getServiceFromCacheDirectoryIdDirectoryType(hostName, owner->DirectoryId().value_or(""), "WIFI");
    if (!row) row = context()->insertNew<Service>();

    row->setName(service.name());
    row->setDisplay(hostName);
    row->setStatus("online");
    // A printer named "Office" gets the hash "Office._ipp._tcp.local".
    row->setServiceHash(service.name() + "._ipp._tcp.local");
    row->setServiceId(hostName);
    row->setGeoDistance(1.0);
    row->setGeoLatitude(0.0);
    row->setGeoLongitude(0.0);
    row->setDeviceColor(true);
    row->setDirectory(owner);
    row->setDirectoryId(owner->DirectoryId());
    return row;
}

}  // namespace lumora
