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
