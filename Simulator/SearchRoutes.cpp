/*
 * Answers a printer search over the directories held in CloudState. The route prefix decides
 * between public and enterprise scope, the rest of the path may pick one partner directory, and
 * the query string becomes a word filter and a cap. The services that match are written by
 * serviceXml into one cloud reply.
 */
#include "Simulator/SearchRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "Simulator/CloudState.h"
#include "Simulator/ServiceDetailRoutes.h"

namespace lumora::sim {
namespace {

std::string folded(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct SearchQuery {
    std::string keywords;
    std::size_t maxResults = 50;
};

SearchQuery readQuery(const std::string& query) {
    httplib::Params params;
    httplib::detail::parse_query_text(query, params);
    SearchQuery out;
    if (auto it = params.find("keywords"); it != params.end()) out.keywords = it->second;
    if (auto it = params.find("maxresults"); it != params.end()) {
        const long value = std::strtol(it->second.c_str(), nullptr, 10);
        // Text that is no number parses as 0, and zero or a negative value gives a cap of 0, so
        // the reply lists no services; 50 applies only when the parameter is absent.
        out.maxResults = value > 0 ? static_cast<std::size_t>(value) : 0;
    }
    return out;
}

bool matches(const SimDirectory& directory, const SimService& service, const SearchQuery& query) {
    if (query.keywords.empty()) return !directory.keywordSearchOnly;
    const std::string words = folded(query.keywords);
    return folded(service.name).find(words) != std::string::npos ||
           folded(service.display).find(words) != std::string::npos;
}

}  // namespace

SimReply serviceSearchReply(const std::string& searchPrefix, const SimRequest& request, CloudState& state) {
    const bool enterprise = isEnterprisePath(searchPrefix);
    // "/ppl/service/search/cityPrint/" leaves "cityPrint". The min keeps substr from throwing when
    // the path is shorter than the prefix.
    std::string partner = request.path.substr(std::min(searchPrefix.size(), request.path.size()));
    if (!partner.empty() && partner.back() == '/') partner.pop_back();
    const SearchQuery query = readQuery(request.query);

    // Held until the reply is built, because `searched` keeps pointers into state.directories.
    std::lock_guard lock(state.mutex);
    std::vector<const SimDirectory*> searched;
    if (!partner.empty()) {
        const auto found = state.directories.find(partner);
        // A directory can be named only under the public prefix and only when it is a partner; a
        // "PPL" directory named here gets the 404 too.
        if (enterprise || found == state.directories.end() || found->second.type != "PARTNER")
            return SimReply::cloudNotFound();
        searched.push_back(&found->second);
    } else {
        for (const auto& [id, directory] : state.directories) {
            const bool inScope = enterprise ? directory.type == "ENTERPRISE"
                                            : (directory.type == "PPL" || directory.type == "PARTNER");
            if (inScope) searched.push_back(&directory);
        }
    }
    std::string xml = "<body><services>";
    std::size_t count = 0;
    CloudHeader header;
    for (const auto* directory : searched) {
        if (enterprise) addSecureItems(*directory, header);
        for (const auto& service : directory->services) {
            // This leaves only the inner loop: later enterprise directories still add their secure
            // queues to the header after the cap is reached.
            if (count >= query.maxResults) break;
            if (!matches(*directory, service, query)) continue;
            xml += serviceXml(directory->directoryId, service);
            ++count;
        }
    }
    xml += "</services></body>";
    return SimReply::cloud(xml, header);
}

}  // namespace lumora::sim
