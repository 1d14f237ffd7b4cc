#include "App/Kit/Nearby/ServiceInfoLocal.h"

#include <charconv>
#include <cmath>

#include "Services/DataModel/Link.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/ServiceInfo.h"
#include "Services/Helpers/StringHelper.h"
#include "Services/Helpers/TextCompare.h"

namespace lumora {

namespace {

std::vector<LinkLocal> copyNearbyLinks(const std::vector<std::shared_ptr<Link>>& links) {
    std::vector<LinkLocal> out;
    out.reserve(links.size());
    for (const auto& link : links) {
        if (!link) continue;
        out.push_back(LinkLocal{link->Type(), link->Data(), link->Text()});
    }
    return out;
}

// A distance the panel may sort and show: a negative or non-finite value is
// no distance at all.
std::optional<double> usableNearbyDistance(std::optional<double> distance) {
    if (!distance || !std::isfinite(*distance) || *distance < 0) return std::nullopt;
    return distance;
}

// A summary keeps its distance as the text the service sent. The whole text,
// without blanks and line breaks around it, must be the number: "12 km" or
// "n/a" is no distance rather than a misread one.
std::optional<double> nearbyDistanceFromText(const std::string& text) {
    const std::string trimmed = StringHelper::stringByTrimmingWhiteSpaces(text);
    double value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto read = std::from_chars(trimmed.data(), end, value, std::chars_format::general);
    if (trimmed.empty() || read.ec != std::errc() || read.ptr != end) return std::nullopt;
    return usableNearbyDistance(value);
}

// What a summary and a printer store alike.
template <class Stored>
ServiceInfoLocal copyOfNearbyFields(const Stored& stored) {
    ServiceInfoLocal local;
    local.Name = stored.Name();
    local.Display = stored.Display();
    local.GeoDistanceRank = stored.GeoDistanceRank();
    local.GeoLatitude = stored.GeoLatitude();
    local.GeoLongitude = stored.GeoLongitude();
    local.Links = copyNearbyLinks(stored.Links());
    return local;
}

}  // namespace

ServiceInfoLocal ServiceInfoLocal::initWithServiceInfo(const ServiceInfo& info) {
    ServiceInfoLocal local = copyOfNearbyFields(info);
    if (const auto text = info.GeoDistance()) local.GeoDistance = nearbyDistanceFromText(*text);
    local.xmlOrder = info.xmlOrder();
    return local;
}

ServiceInfoLocal ServiceInfoLocal::initWithService(const Service& service) {
    ServiceInfoLocal local = copyOfNearbyFields(service);
    local.GeoDistance = usableNearbyDistance(service.GeoDistance());
    local.xmlOrder = service.XmlOrder();
    return local;
}

std::optional<std::string> ServiceInfoLocal::telephone() const {
    std::optional<std::string> number;
    for (const auto& link : Links) {
        if (link.Type && equalsIgnoringCase(*link.Type, "PHONE") && link.Data && !link.Data->empty())
            number = link.Data;
    }
    return number;
}

std::optional<double> ServiceInfoLocal::knownDistance() const {
    if (GeoDistance && *GeoDistance > 0) return GeoDistance;
    return std::nullopt;
}

}  // namespace lumora
