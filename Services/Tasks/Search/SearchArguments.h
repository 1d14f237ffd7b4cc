#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Tasks/Search/RequestLocation.h"

namespace lumora {

class LMDirectory;

// A printer search as a caller asks for it: which directories, near which
// location, with which words. The facade fills an empty directory list with
// its defaults when it queues the search; the search tasks then only read
// it. One request object is shared by every task of one search.
class SearchArguments : public RequestLocation {
public:
    SearchArguments() = default;

    // A search by the words a person typed in a search bar: the text without
    // spaces and tabs at either end (line ends stay, as a search field
    // trims), segment "0", the directories given (none: the facade's
    // defaults), everything else at its default.
    static std::shared_ptr<SearchArguments> keywordSearch(
        const std::string& typed, std::vector<std::shared_ptr<LMDirectory>> directories = {});

    // The directories to search; empty means the facade's defaults.
    const std::vector<std::shared_ptr<LMDirectory>>& directories() const { return directories_; }
    std::vector<std::shared_ptr<LMDirectory>>& mutableDirectories() { return directories_; }
    void setDirectories(std::vector<std::shared_ptr<LMDirectory>> value) { directories_ = std::move(value); }

    // Never absent: setting nothing stores an empty text.
    const std::string& keywords() const { return keywords_; }
    void setKeywords(std::optional<std::string> value) { keywords_ = std::move(value).value_or(""); }

    // latitude, longitude, accuracy: RequestLocation.

    // Most services the cloud service returns per directory.
    std::int32_t maxResults() const { return maxResults_; }
    void setMaxResults(std::int32_t value) { maxResults_ = value; }

    // Segment filter, sent as it stands.
    const std::optional<std::string>& segments() const { return segments_; }
    void setSegments(std::optional<std::string> value) { segments_ = std::move(value); }

    // Level of detail of the returned services.
    const std::string& profile() const { return profile_; }
    void setProfile(std::string value) { profile_ = std::move(value); }

    // The caller's label, echoed in the search notifications.
    const std::optional<std::string>& tag() const { return tag_; }
    void setTag(std::optional<std::string> value) { tag_ = std::move(value); }

    // A search near the device: unkept stored services are cleaned up first.
    bool nearBy() const { return nearBy_; }
    void setNearBy(bool value) { nearBy_ = value; }

    // The query of the cloud search request, without "?". Without a
    // location it starts with "&": a default request renders
    // "&maxresults=50&profile=full".
    std::string getQueryString() const;

private:
    std::vector<std::shared_ptr<LMDirectory>> directories_;
    std::string keywords_;
    std::int32_t maxResults_ = 50;
    std::optional<std::string> segments_;
    std::string profile_ = "full";
    std::optional<std::string> tag_;
    bool nearBy_ = false;
};

}  // namespace lumora
