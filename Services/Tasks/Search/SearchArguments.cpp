#include "Services/Tasks/Search/SearchArguments.h"

#include "Services/Helpers/StringHelper.h"

namespace lumora {
namespace {

std::string encodedKeepingCommas(const std::string& list) {
    std::string out;
    std::string::size_type start = 0;
    while (true) {
        const auto comma = list.find(',', start);
        out += StringHelper::stringUrlEncoded(list.substr(start, comma - start));
        if (comma == std::string::npos) return out;
        out += ',';
        start = comma + 1;
    }
}

}  // namespace

std::shared_ptr<SearchArguments> SearchArguments::keywordSearch(
    const std::string& typed, std::vector<std::shared_ptr<LMDirectory>> directories) {
    auto request = std::make_shared<SearchArguments>();
    const auto first = typed.find_first_not_of(" \t");
    request->setKeywords(first == std::string::npos
                             ? std::string()
                             : typed.substr(first, typed.find_last_not_of(" \t") - first + 1));
    request->setSegments(std::string("0"));
    request->setDirectories(std::move(directories));
    return request;
}

std::string SearchArguments::getQueryString() const {
    std::string query;
    appendLocation(query, "");
    if (!keywords_.empty()) query += "&keywords=" + StringHelper::stringUrlEncoded(keywords_);
    query += "&maxresults=" + std::to_string(maxResults_);
    // The segment filter is a list the server reads with its commas, so the
    // commas travel as they are; everything else is encoded, so that no
    // value can add a parameter of its own.
    if (segments_ && !segments_->empty()) query += "&segments=" + encodedKeepingCommas(*segments_);
    query += "&profile=" + StringHelper::stringUrlEncoded(profile_);
    return query;
}

}  // namespace lumora
