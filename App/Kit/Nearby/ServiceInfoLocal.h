#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Kit/Nearby/LinkLocal.h"

namespace lumora {

class Service;
class ServiceInfo;

// The in-memory copy of one print location, as the nearby panel and the map
// show it. The copy keeps the location's name too: the map titles its pins
// with it.
struct ServiceInfoLocal {
    std::optional<std::string> Name;
    std::optional<std::string> Display;
    std::optional<std::string> Type;
    // Metres from the user; nothing when unknown. A value that is not a
    // finite number of at least 0 is stored as unknown.
    std::optional<double> GeoDistance;
    std::optional<std::int64_t> GeoDistanceRank;
    std::optional<double> GeoLatitude;
    std::optional<double> GeoLongitude;
    std::optional<std::int64_t> xmlOrder;
    std::vector<LinkLocal> Links;

    // Copies of a stored location (a nearby summary or a printer). Read on
    // the thread that owns the object's data context.
    static ServiceInfoLocal initWithServiceInfo(const ServiceInfo& info);
    static ServiceInfoLocal initWithService(const Service& service);

    // The number of the last "PHONE" link (any letter case) with data;
    // nothing without one.
    std::optional<std::string> telephone() const;
    // The distance when it is above 0, else nothing.
    std::optional<double> knownDistance() const;
};

}  // namespace lumora
