#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Data.h"
#include "Services/Parsers/KVACFile.h"
#include "Services/Parsers/XmlParserHelperProtocol.h"

namespace lumora {

// Reads the access-control server's list of held files:
//
//   <Files>
//     <File><Guid>..</Guid><JobName>..</JobName><ApplicationName>..</ApplicationName>
//           <TotalPages>..</TotalPages><Size>..</Size><SubmittedDate>..</SubmittedDate></File>
//     ...
//   </Files>
//
// Elements are known by their own name wherever they stand (names compared
// exactly); every other element is ignored. The reply goes through the
// shared XML dispatcher, so it is held to the same safe subset of XML as
// the cloud replies (no document type, bounded nesting).
//
// One parser per reply; not for use by two threads at once.
class KVACParser : public XmlParserHelperProtocol {
public:
    // The files in document order; nothing when the reply has no "Files"
    // element. A reply that is not well-formed XML gives the files that were
    // complete before the fault (wasComplete() then answers false).
    std::optional<std::vector<KVACFile>> parseFiles(const platform::Data& reply);
    std::optional<std::vector<KVACFile>> parseFiles(std::string_view reply);

    // Whether the last reply was read to its end without an XML fault.
    bool wasComplete() const { return complete_; }

    const std::optional<std::vector<KVACFile>>& currentParseBatch() const { return currentParseBatch_; }
    const std::optional<KVACFile>& currentFileObject() const { return currentFileObject_; }

    void startElementAttributes(std::string_view path, const XmlAttributes& attributes) override;
    void endElementText(std::string_view path, const std::string& text) override;

private:
    std::optional<std::vector<KVACFile>> currentParseBatch_;
    std::optional<KVACFile> currentFileObject_;
    bool complete_ = false;
};

}  // namespace lumora
