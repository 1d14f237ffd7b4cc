#pragma once

#include <memory>
#include <vector>

namespace lumora {

class PrintableContent;
class SearchArguments;

// What the keyword search results screen takes from the screen that opens
// it by name: the content waiting to be printed and the prepared search
// (its words, segment and directories), which the results screen tags as
// its own and sends when its view loads. Main thread only.
class KeywordSearchTaker {
public:
    virtual ~KeywordSearchTaker() = default;
    virtual void setKeywordSearch(std::vector<std::shared_ptr<PrintableContent>> printContent,
                                  std::shared_ptr<SearchArguments> arguments) = 0;
};

}  // namespace lumora
