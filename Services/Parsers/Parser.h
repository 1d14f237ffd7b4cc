#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "Services/Parsers/XmlParserHelperProtocol.h"

namespace lumora {

class XmlParserHelper;

// Base of the section parsers: the data context the parser writes into, the
// directory the reply belongs to and the dispatcher that feeds it, plus the
// directory lookup by id and type its subclasses share.
class Parser : public XmlParserHelperProtocol {
public:
    using ContextPtr = std::shared_ptr<LMManagedObjectContext>;

    const ContextPtr& context() const { return context_; }
    void setContext(ContextPtr context) { context_ = std::move(context); }

    // May belong to another data context until getDirectoryOnContext().
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> directory);

    // The dispatcher feeding this parser while it is registered.
    XmlParserHelper* parserHelper() const { return parserHelper_; }
    void setParserHelper(XmlParserHelper* helper) override { parserHelper_ = helper; }

    // "<ID>_<TYPE>" in upper case.
    static std::string directoryKeyType(const std::string& directoryId, const std::string& type);

    // The directory with that id and type in the parser's context, read from
    // the cache when the parser keeps one (a miss is not remembered).
    std::shared_ptr<LMDirectory> getDirectoryType(const std::string& directoryId, const std::string& type);

    // The parser's directory as a row of the parser's context; the lookup is
    // made once.
    std::shared_ptr<LMDirectory> getDirectoryOnContext();

protected:
    // The part of a full path below `prefix` ("" for the prefix element
    // itself), or nothing when the path is not inside that element. Section
    // filters match anywhere in a path; the parsers' tables are of full paths.
    static std::optional<std::string_view> pathBelow(std::string_view path, std::string_view prefix) {
        if (path.substr(0, prefix.size()) != prefix ||
            (path.size() > prefix.size() && path[prefix.size()] != '/')) {
            return std::nullopt;
        }
        return path.substr(prefix.size());
    }

    // Parsers that look many directories up keep what they found.
    void enableDirectoryCache() { directoryCache_.emplace(); }

private:
    ContextPtr context_;
    std::shared_ptr<LMDirectory> directory_;
    XmlParserHelper* parserHelper_ = nullptr;
    std::optional<std::unordered_map<std::string, std::shared_ptr<LMDirectory>>> directoryCache_;
    bool directoryOnSameContext_ = false;
};

}  // namespace lumora
