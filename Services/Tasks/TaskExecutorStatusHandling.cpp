// The executor's reaction to the cloud status of a reply, and the checks it
// makes before every task. The status subscriptions, the reaction table, the
// account reset, the user-tag renewal, the PIN migration and the recording
// of a host's connection security build on these members; until they are
// filled in, every reply is let through and nothing is recorded.
#include "Services/Parsers/ResponseHeaderXmlParser.h"
#include "Services/Tasks/TaskExecutor.h"

namespace lumora {

bool TaskExecutor::finishedHeaderParsing(ResponseHeaderXmlParser& parser) {
    responseMessage_->setPplHeaders(parser.header());
    const bool stop = handleHttpPplStatus(*responseMessage_);
    if (stop) {
        // A parse stopped on purpose is no parsing error.
        parserAboted_ = true;
    }
    return stop;
}

bool TaskExecutor::handleHttpPplStatus(PPLResponseMessage& message) { return false; }

void TaskExecutor::checkMigratePIN() {}

void TaskExecutor::saveConnectionSecurityUsingContext(HttpConnectionBase& connection,
                                                      LMManagedObjectContext& context) {}

}  // namespace lumora
