/*
 * Lets a test steer a task's run through public fields and read back what happened. The request
 * getters return those fields, while most hooks append a name to one shared list, so both the
 * order and the number of calls can be checked. The task keeps the parser it hands out, which
 * leaves the collected items readable after parsing. Two flags raise a std::runtime_error, one
 * while an item is parsed and one just before the save. Nothing here locks, so set the fields
 * before the run and read them once it has ended.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Services/DataModel/TransportData.h"
#include "Services/Parsers/Parser.h"
#include "Services/Tasks/Executor/Task.h"

namespace lumora::test {

// A section parser of "<item>" elements; it may be told to throw.
class ItemParser : public Parser {
public:
    std::string_view parseSection() const override { return "/response/body"; }
    void endElementText(std::string_view path, const std::string& text) override {
        // The path is matched whole from the root, not relative to the section, so an item nested
        // deeper is ignored.
        if (path == "/response/body/item") {
            // The throw comes before the push, so the failing item is never in the list.
            if (throwOnItem) {
                throw std::runtime_error("item parser failed");
            }
            items.push_back(text);
        }
    }
    bool throwOnItem = false;
    std::vector<std::string> items;
};

// A task that records every hook the executor calls, in order, and stores
// one "TransportData" row (field = marker) before the save.
class ProbeTask : public Task {
public:
    // Some entries are shorter than the method's name: onBeforeHttpRequestHeaders is recorded as
    // "onBeforeHttpRequest". Comparisons must use the recorded form.
    std::vector<std::string> calls;
    std::optional<std::string> url;
    std::optional<std::string> query;
    std::optional<std::string> method;
    std::optional<HttpHeaderFields> headers;
    std::optional<bool> retry;
    std::string marker = "probe";
    bool throwBeforeSaving = false;
    bool implementsOnMain = false;
    std::function<void(ProbeTask&)> onBeforeRequest;
    std::shared_ptr<ItemParser> parser = std::make_shared<ItemParser>();
    std::optional<platform::Error> requestError;
    std::optional<int> statusSeen;
    // The request's idle time-out; the task default without a value.
    std::optional<double> idleTimeout;

    HookResult onMain() override {
        // Leaves no entry in this case, so a default probe never lists "onMain".
        if (!implementsOnMain) {
            return HookResult::NotImplemented;
        }
        calls.push_back("onMain");
        return HookResult::Done;
    }
    HookResult onStartingTask() override {
        calls.push_back("onStartingTask");
        return Task::onStartingTask();
    }
    double requestIdleTimeout() const override { return idleTimeout.value_or(Task::requestIdleTimeout()); }
    std::optional<std::string> getUrl() override { return url; }
    std::optional<std::string> getQueryString() override { return query; }
    std::optional<std::string> getHttpMethod() override { return method; }
    std::optional<HttpHeaderFields> getHttpHeaders() override { return headers; }
    std::optional<bool> shouldRetryHttpRequest() override {
        // Tests whether a value is set, not what it is: a retry of false is still recorded, an
        // unset one is not.
        if (retry) {
            calls.push_back("shouldRetryHttpRequest");
        }
        return retry;
    }
    HookResult onBeforeHttpRequestHeaders(HttpConnectionBase&, HttpRequestHeaders&) override {
        calls.push_back("onBeforeHttpRequest");
        // Calling an empty std::function would throw, so the callback is optional.
        if (onBeforeRequest) {
            onBeforeRequest(*this);
        }
        return HookResult::Done;
    }
    HookResult onAfterHttpRequestData(int statusCode, const platform::Data&) override {
        calls.push_back("onAfterHttpRequest");
        statusSeen = statusCode;
        return HookResult::Done;
    }
    HookResult onHttpRequestError(const platform::Error& error) override {
        calls.push_back("onHttpRequestError");
        requestError = error;
        return HookResult::Done;
    }
    std::optional<SectionParsers> getParsers() override {
        calls.push_back("getParsers");
        // Every call hands out the same parser, so items from repeated parses add up.
        return SectionParsers{parser};
    }
    HookResult onBeforeDataParsingHeaderParser(XmlParserHelper&, ResponseHeaderXmlParser&) override {
        calls.push_back("onBeforeDataParsing");
        return HookResult::Done;
    }
    HookResult onBeforeSavingDataMessageHeaders(XmlParserHelper&, PPLResponseMessage&) override {
        calls.push_back("onBeforeSavingData");
        // The row is already in the context when the throw below happens.
        auto row = context()->insertNew<TransportData>();
        row->setType("probe");
        row->setField(marker);
        if (throwBeforeSaving) {
            throw std::runtime_error("storing failed");
        }
        return HookResult::Done;
    }
    HookResult onAfterDataParsingMessageHeaders(XmlParserHelper&, PPLResponseMessage&) override {
        calls.push_back("onAfterDataParsing");
        return HookResult::Done;
    }
    HookResult onParsingError(const std::optional<platform::Error>&) override {
        calls.push_back("onParsingError");
        return HookResult::Done;
    }
    HookResult onSavingDataError(const platform::Error&) override {
        calls.push_back("onSavingDataError");
        return HookResult::Done;
    }
    HookResult onCancelingTask() override {
        calls.push_back("onCancelingTask");
        return HookResult::Done;
    }
    HookResult onFinishingTask() override {
        calls.push_back("onFinishingTask");
        return HookResult::Done;
    }

    // Names must match exactly. After two getParsers calls, count("getParsers") is 2, while
    // count("getUrl") stays 0 because that getter records nothing.
    int count(const std::string& hook) const {
        int n = 0;
        for (const auto& c : calls) {
            n += c == hook ? 1 : 0;
        }
        return n;
    }
};

}  // namespace lumora::test
