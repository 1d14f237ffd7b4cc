/*
 * Serves the paths about one directory's services, votes, images and job settings, and writes the
 * service XML that searches share. installServiceDetailRoutes binds each path prefix to a handler,
 * which splits the rest of the path into segments, checks their count and looks the data up in
 * CloudState under its mutex. A details path without a service is handed to serviceSearchReply.
 * Values placed in the XML go through xmlEscape, and link targets are percent-encoded first.
 */
#include "Simulator/ServiceDetailRoutes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Simulator/CloudSimulator.h"
#include "Simulator/SearchRoutes.h"

namespace lumora::sim {
namespace {

// The path's segments after `prefix` (empty segments dropped).
std::vector<std::string> segmentsAfter(const std::string& path, const std::string& prefix) {
    // For the prefix "/ppl/recm/", the path "/ppl/recm/cityPrint//shop1/2/" gives "cityPrint",
    // "shop1" and "2": doubled and trailing slashes add nothing. A path no longer than the prefix
    // gives an empty list.
    std::vector<std::string> out;
    std::size_t pos = prefix.size();
    while (pos < path.size()) {
        auto end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        if (end > pos) out.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Fewer than two segments means a search, exactly two name a directory and a service, and more are
// not found. The search is called before the lock is taken, because serviceSearchReply locks the
// same mutex itself.
SimReply serviceDetails(const std::string& prefix, const SimRequest& request, CloudState& state) {
    const auto parts = segmentsAfter(request.path, prefix);
    // The same path without a service searches the directory.
    if (parts.size() < 2) return serviceSearchReply(prefix, request, state);
    if (parts.size() != 2) return SimReply::cloudNotFound();
    std::lock_guard lock(state.mutex);
    const auto directory = state.directories.find(parts[0]);
    if (directory == state.directories.end()) return SimReply::cloudNotFound();
    for (const auto& service : directory->second.services) {
        if (service.serviceId == parts[1]) {
            CloudHeader header;
            // The header names all secure queues of the directory, not just the service asked for.
            if (isEnterprisePath(prefix)) addSecureItems(directory->second, header);
            return SimReply::cloud("<body><services>" + serviceXml(parts[0], service) + "</services></body>",
                                   header);
        }
    }
    return SimReply::cloudNotFound();
}

// Records the vote and answers with the budget that remains. Only the directory must exist; the
// service id is stored as given, without a lookup.
SimReply recommendation(const std::string& prefix, const SimRequest& request, CloudState& state) {
    const auto parts = segmentsAfter(request.path, prefix);
    if (parts.size() != 3) return SimReply::cloudNotFound();
    std::lock_guard lock(state.mutex);
    if (state.directories.count(parts[0]) == 0) return SimReply::cloudNotFound();
    // Text that is no number counts as 0 votes, and the vote is still recorded.
    const int votes = std::atoi(parts[2].c_str());
    state.recommendations.push_back(SimRecommendation{parts[0], parts[1], votes});
    // The inner max keeps a negative vote from raising the budget, the outer one stops it at zero:
    // from 5, a vote of 2 leaves 3, a vote of 9 leaves 0 and a vote of -1 leaves 5.
    state.recommendationBudget = std::max(0, state.recommendationBudget - std::max(0, votes));
    CloudHeader header;
    // Tag 13 carries what is left over the total, such as "3/10", and tag 14 the days until the
    // reset. Both are read after the vote was deducted.
    header.infoTags.emplace_back(
        13, std::to_string(state.recommendationBudget) + "/" + std::to_string(state.recommendationTotal));
    header.infoTags.emplace_back(14, std::to_string(state.recommendationResetDays));
    return SimReply::cloud("<body/>", header);
}

// Images are keyed by "directory/image" in a map of their own, so the directory itself need not be
// listed in state.directories. Hits and misses are both raw replies without a cloud envelope, and
// a hit is sent as PNG.
SimReply directoryImage(const std::string& prefix, const SimRequest& request, CloudState& state) {
    const auto parts = segmentsAfter(request.path, prefix);
    std::lock_guard lock(state.mutex);
    if (parts.size() == 2) {
        if (auto image = state.directoryImages.find(parts[0] + "/" + parts[1]);
            image != state.directoryImages.end()) {
            return SimReply::raw(200, image->second, "image/png");
        }
    }
    return SimReply::raw(404, "no such image", "text/plain");
}

SimReply jobSettings(const std::string& prefix, const SimRequest& request, CloudState& state) {
    const auto parts = segmentsAfter(request.path, prefix);
    // "/gd/directory/office/settings/" splits into "office" and "settings"; any other second
    // segment is not found.
    if (parts.size() != 2 || parts[1] != "settings") return SimReply::cloudNotFound();
    std::lock_guard lock(state.mutex);
    const auto found = state.jobSettings.find(parts[0]);
    if (found == state.jobSettings.end()) return SimReply::cloudNotFound();
    const SimJobSettings& settings = found->second;
    std::string xml = "<settings directory=\"" + xmlEscape(settings.directoryAttribute) + "\" bitmask=\"" +
                      xmlEscape(settings.bitmask) + "\">";
    for (const auto& type : settings.types) {
        xml += "<type";
        // A mask of -1 leaves the attribute out.
        if (type.mask >= 0) xml += " mask=\"" + std::to_string(type.mask) + "\"";
        xml += " name=\"" + xmlEscape(type.name) + "\" content=\"" + xmlEscape(type.content) +
               "\"><item/></type>";
    }
    xml += "</settings>";
    // A bare root skips the cloud envelope, so the XML declaration has to be added here.
    if (settings.bareRoot) return SimReply::raw(200, "<?xml version=\"1.0\"?>\n" + xml, "text/xml");
    return SimReply::cloud("<body>" + xml + "</body>");
}

}  // namespace

std::string linksXml(const std::vector<SimLink>& links) {
    if (links.empty()) return {};
    std::string xml = "<links>";
    // The application URL-decodes a link's target.
    for (const auto& link : links) {
        // Percent-encoding comes first, so the target survives both the XML parser and the URL
        // decoding: "a b&c" is sent as "a%20b%26c".
        xml += "<link type=\"" + xmlEscape(link.type) + "\" data=\"" + xmlEscape(percentEncoded(link.data)) +
               "\">" + xmlEscape(link.text) + "</link>";
    }
    return xml + "</links>";
}

namespace {

// Sections and their tags keep the order of the vectors. An empty list gives no element at all,
// but a section without tags is still written.
std::string sectionsXml(const std::vector<SimSection>& sections) {
    if (sections.empty()) return {};
    std::string xml = "<sections>";
    for (const auto& section : sections) {
        xml +=
            "<section type=\"" + xmlEscape(section.type) + "\" title=\"" + xmlEscape(section.title) + "\">";
        for (const auto& [label, text] : section.tags) {
            xml += "<tag label=\"" + xmlEscape(label) + "\">" + xmlEscape(text) + "</tag>";
        }
        xml += "</section>";
    }
    return xml + "</sections>";
}

// An element only when the value is stated: an empty one would state
// "no" or "none".
std::string optionalElement(const std::string& name, const std::string& value) {
    return value.empty() ? std::string{} : "<" + name + ">" + xmlEscape(value) + "</" + name + ">";
}

}  // namespace

// Composes the element from its optional parts. The name, device, network and host elements are
// written even when their values are empty, and the status is "ONLINE" for every service.
std::string serviceXml(const std::string& directoryId, const SimService& service) {
    // The wrapper is built from its children and dropped when all three are unstated, so no empty
    // geolocation appears; company below works the same way.
    const std::string place = optionalElement("latitude", service.latitude) +
                              optionalElement("longitude", service.longitude) +
                              optionalElement("distance", service.distance);
    const std::string geolocation = place.empty() ? "" : "<geolocation>" + place + "</geolocation>";
    const std::string companyParts = optionalElement("name", service.companyName) +
                                     optionalElement("department", service.companyDepartment) +
                                     optionalElement("organization", service.companyOrganization);
    const std::string company = companyParts.empty() ? "" : "<company>" + companyParts + "</company>";
    return "<service id=\"" + xmlEscape(service.serviceId) + "\" directory=\"" + xmlEscape(directoryId) +
           "\" status=\"ONLINE\"><name>" + xmlEscape(service.name) + "</name>" +
           optionalElement("display", service.display) + geolocation + "<device>" +
           optionalElement("color", service.deviceColor) + optionalElement("duplex", service.deviceDuplex) +
           optionalElement("mediasize", service.deviceMediaSize) + "<network><host>" +
           xmlEscape(service.networkHost) + "</host></network></device>" + sectionsXml(service.sections) +
           linksXml(service.links) + company + "</service>";
}

// Appends to the header without clearing it, so a search over several directories can gather all
// their queues in one header.
void addSecureItems(const SimDirectory& directory, CloudHeader& header) {
    for (const auto& service : directory.services) {
        if (service.secure)
            header.secureItems.push_back({service.serviceId, service.networkHost, service.name});
    }
}

void installServiceDetailRoutes(CloudSimulator& simulator) {
    // Each handler captures its prefix by value: these strings end with the loop pass, while the
    // handlers run later.
    for (const std::string base : {"/ppl", "/gd"}) {
        const std::string search = base + "/service/search/";
        simulator.addRoute("GET", search, [search](const SimRequest& r, CloudState& s) {
            return serviceDetails(search, r, s);
        });
        const std::string recm = base + "/recm/";
        simulator.addRoute("GET", recm,
                           [recm](const SimRequest& r, CloudState& s) { return recommendation(recm, r, s); });
        const std::string graphic = base + "/service/graphic/";
        simulator.addRoute("GET", graphic, [graphic](const SimRequest& r, CloudState& s) {
            return directoryImage(graphic, r, s);
        });
    }
    // Job settings are registered for the enterprise address only, hence outside the loop.
    const std::string settings = "/gd/directory/";
    simulator.addRoute("GET", settings, [settings](const SimRequest& r, CloudState& s) {
        return jobSettings(settings, r, s);
    });
}

}  // namespace lumora::sim
