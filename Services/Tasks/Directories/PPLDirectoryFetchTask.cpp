/*
 * Requests the public directory's list, parses it into the task's context, and reports the result
 * to the listeners. getParsers keeps the parser in a field because the after-parsing hook takes
 * the directories from it. Cancelling reports through the same delegate method.
 */
#include "Services/Tasks/Directories/PPLDirectoryFetchTask.h"

#include "Services/Listener/DirectoryFetchDelegateArguments.h"
#include "Services/Parsers/DirectoryXmlParser.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

// The base start hook brings the directory into the task's context.

std::optional<std::string> PPLDirectoryFetchTask::getUrl() {
    return getDirectoryNetworkAddress() + "/directory/";
}

std::optional<SectionParsers> PPLDirectoryFetchTask::getParsers() {
    directoryParser_ = std::make_shared<DirectoryXmlParser>();
    directoryParser_->setContext(context());
    return SectionParsers{directoryParser_};
}

HookResult PPLDirectoryFetchTask::onAfterDataParsingMessageHeaders(XmlParserHelper&,
                                                                   PPLResponseMessage& message) {
    auto arguments = std::make_shared<DirectoryFetchDelegateArguments>();
    // For any other HTTP status the arguments go out as constructed, with neither Done nor a list.
    if (message.statusCode() == 200 && directoryParser_) {
        arguments->setStatus(DirectoryFetchStatus::Done);
        arguments->setDirectories(directoryParser_->directories());
    }
    environment()->executeDelegate(&KVLumoraServiceProtocol::directoryFetchStatusChange, arguments);
    return HookResult::Done;
}

HookResult PPLDirectoryFetchTask::onCancelingTask() {
    // Freshly built arguments stand for failure, so even directories already parsed are not
    // reported.
    environment()->executeDelegate(&KVLumoraServiceProtocol::directoryFetchStatusChange,
                                   std::make_shared<DirectoryFetchDelegateArguments>());
    return HookResult::Done;
}

}  // namespace lumora
