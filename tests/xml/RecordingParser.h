/*
 * Turns the events an XmlParserHelper delivers into plain strings, so a test can compare a whole
 * parse with an expected list. Several recorders can write to one shared log, each with a tag in
 * front of its lines, which shows how their deliveries interleave; without a shared log a recorder
 * fills its own. After a line is logged an optional callback runs, and there a test can abort,
 * unregister, throw or start another parse.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Services/Parsers/XmlParserHelper.h"
#include "Services/Parsers/XmlParserHelperProtocol.h"

namespace lumora::test {

// A section parser that writes every event it receives into a log, as
// "S <path> name=value ..." and "E <path> [text]".
class RecordingParser : public XmlParserHelperProtocol {
public:
    explicit RecordingParser(std::string section = {}, std::vector<std::string>* sharedLog = nullptr,
                             std::string tag = {})
        : section_(std::move(section)),
          log_(sharedLog != nullptr ? sharedLog : &ownLog_),
          tag_(std::move(tag)) {}

    void startElementAttributes(std::string_view path, const XmlAttributes& attributes) override {
        std::string line = tag_ + "S " + std::string(path);
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            line += " " + std::string(attributes.nameAt(i)) + "=" + std::string(attributes.valueAt(i));
        }
        // Logged before the callback, so the line is there even when onStart throws, and the
        // callback finds it at the back of the log.
        log_->push_back(line);
        if (onStart) {
            onStart(path);
        }
    }
    void endElementText(std::string_view path, const std::string& text) override {
        log_->push_back(tag_ + "E " + std::string(path) + " [" + text + "]");
        if (onEnd) {
            onEnd(path);
        }
    }
    std::string_view parseSection() const override { return section_; }
    void setParserHelper(XmlParserHelper* helper) override { helper_ = helper; }

    XmlParserHelper* helper() const { return helper_; }
    const std::vector<std::string>& log() const { return *log_; }

    std::function<void(std::string_view)> onStart;
    std::function<void(std::string_view)> onEnd;

private:
    std::string section_;
    std::vector<std::string> ownLog_;
    // Points at ownLog_ or at the caller's vector; the latter is not owned and must outlive the
    // recorder.
    std::vector<std::string>* log_;
    std::string tag_;
    XmlParserHelper* helper_ = nullptr;
};

// Only element starts: the end event keeps the protocol's default.
class StartOnlyParser : public XmlParserHelperProtocol {
public:
    void startElementAttributes(std::string_view path, const XmlAttributes&) override {
        paths.emplace_back(path);
    }
    std::vector<std::string> paths;
};

}  // namespace lumora::test
