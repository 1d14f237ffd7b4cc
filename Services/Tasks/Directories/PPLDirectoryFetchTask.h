#pragma once

#include <memory>

#include "Services/Tasks/Executor/Task.h"

namespace lumora {

class DirectoryXmlParser;

// Asks the public directory for the directory list, stores it, and reports
// the directories of the reply as directoryFetchStatusChange (2 with the
// directories after HTTP 200, 0 otherwise or on failure).
class PPLDirectoryFetchTask : public Task {
public:
    std::optional<std::string> getUrl() override;
    std::optional<std::string> getHttpMethod() override { return "GET"; }
    std::optional<SectionParsers> getParsers() override;
    HookResult onAfterDataParsingMessageHeaders(XmlParserHelper& parser,
                                                PPLResponseMessage& message) override;
    HookResult onCancelingTask() override;

    // The parser of the last reply, kept until the task ends.
    const std::shared_ptr<DirectoryXmlParser>& directoryParser() const { return directoryParser_; }

private:
    std::shared_ptr<DirectoryXmlParser> directoryParser_;
};

}  // namespace lumora
