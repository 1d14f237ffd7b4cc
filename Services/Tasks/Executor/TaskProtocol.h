#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Net/InputStream.h"

namespace lumora {

class HttpConnectionBase;
class HttpRequestHeaders;
class Parser;
class PPLResponseMessage;
class ResponseHeaderXmlParser;
class XmlParserHelper;

// What a hook without a value answers: whether the task implements it. The
// defaults answer NotImplemented, and the executor then treats the hook as
// absent, exactly as if the task had never declared it.
enum class HookResult { Done, NotImplemented };

using HttpHeaderFields = std::map<std::string, std::string>;
using SectionParsers = std::vector<std::shared_ptr<Parser>>;

// The optional hooks of a task, in the order the executor reaches them. Every
// hook is called on the thread that runs the task's executor. Hooks with a
// value answer std::nullopt when not implemented.
class TaskProtocol {
public:
    virtual ~TaskProtocol() = default;

    // Replaces the whole request template (tasks that make several requests,
    // or none).
    virtual HookResult onMain() { return HookResult::NotImplemented; }
    // First step of every run, before any cancellation test.
    virtual HookResult onStartingTask() { return HookResult::NotImplemented; }

    // Building the request.
    virtual std::optional<std::string> getUrl() { return std::nullopt; }
    virtual std::optional<std::string> getQueryString() { return std::nullopt; }
    virtual std::optional<std::string> getHttpMethod() { return std::nullopt; }
    virtual std::optional<HttpHeaderFields> getHttpHeaders() { return std::nullopt; }
    virtual std::optional<platform::Data> getHttpBody() { return std::nullopt; }
    virtual std::optional<std::shared_ptr<platform::InputStream>> getHTTPBodyStream() { return std::nullopt; }

    // After a failed exchange and after a failed parse: true asks for one
    // more attempt (the executor never makes more than two).
    virtual std::optional<bool> shouldRetryHttpRequest() { return std::nullopt; }

    virtual HookResult onBeforeHttpRequestHeaders(HttpConnectionBase& connection,
                                                  HttpRequestHeaders& headers) {
        return HookResult::NotImplemented;
    }
    virtual HookResult onAfterHttpRequestData(int statusCode, const platform::Data& data) {
        return HookResult::NotImplemented;
    }
    // Declared for completeness; the executor never calls it.
    virtual HookResult onEmptyHttpResponse(int statusCode) { return HookResult::NotImplemented; }
    virtual HookResult onHttpRequestError(const platform::Error& error) { return HookResult::NotImplemented; }

    // Section parsers of the reply body, registered after the header parser.
    virtual std::optional<SectionParsers> getParsers() { return std::nullopt; }

    // Reaction of a status subscriber to one pair of HTTP and cloud status;
    // true stops the parse.
    virtual std::optional<bool> handleHttpPplStatus(PPLResponseMessage& message) { return std::nullopt; }

    virtual HookResult onBeforeDataParsingHeaderParser(XmlParserHelper& parser,
                                                       ResponseHeaderXmlParser& headerParser) {
        return HookResult::NotImplemented;
    }
    // Tasks store their results here, before the executor saves their context.
    virtual HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper& parser,
                                                        PPLResponseMessage& message) {
        return HookResult::NotImplemented;
    }
    // Tasks post their listener notifications here, after the save.
    virtual HookResult onAfterDataParsingMessageHeaders(XmlParserHelper& parser,
                                                        PPLResponseMessage& message) {
        return HookResult::NotImplemented;
    }
    virtual HookResult onParsingError(const std::optional<platform::Error>& error) {
        return HookResult::NotImplemented;
    }
    virtual HookResult onSavingDataError(const platform::Error& error) { return HookResult::NotImplemented; }
    // Once per run, when the run is cancelled with error.
    virtual HookResult onCancelingTask() { return HookResult::NotImplemented; }
    // Last step of a run that ends without cancellation.
    virtual HookResult onFinishingTask() { return HookResult::NotImplemented; }
};

}  // namespace lumora
