/*
 * Finds the directory rows that section parsers work with. A lookup by id and type goes through
 * the cache if a subclass enabled it, while the parser's own directory is exchanged for its row in
 * the parser's context, once after each setDirectory().
 */
#include "Services/Parsers/Parser.h"

#include "Services/DataModel/DataAccessHelper.h"

namespace lumora {

void Parser::setDirectory(std::shared_ptr<LMDirectory> directory) {
    directory_ = std::move(directory);
    // A new directory may again belong to another context.
    directoryOnSameContext_ = false;
}

std::string Parser::directoryKeyType(const std::string& directoryId, const std::string& type) {
    // Id "ab1" with type "Partner" gives "AB1_PARTNER", so spellings that differ only in ASCII
    // case share a cache entry.
    std::string key = directoryId + "_" + type;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return key;
}

std::shared_ptr<LMDirectory> Parser::getDirectoryType(const std::string& directoryId,
                                                      const std::string& type) {
    if (!directoryCache_) {
        return DataAccessHelper::getDirectoryWithIdAndTypeOnContext(directoryId, type, context_);
    }
    const std::string key = directoryKeyType(directoryId, type);
    if (auto it = directoryCache_->find(key); it != directoryCache_->end()) {
        return it->second;
    }
    auto directory = DataAccessHelper::getDirectoryWithIdAndTypeOnContext(directoryId, type, context_);
    if (directory) {
        directoryCache_->emplace(key, directory);
    }
    return directory;
}

std::shared_ptr<LMDirectory> Parser::getDirectoryOnContext() {
    // While the directory or context is missing the flag stays false, so a later call tries again.
    if (!directoryOnSameContext_ && directory_ && context_) {
        directory_ = context_->objectWithId<LMDirectory>(directory_->objectId());
        directoryOnSameContext_ = true;
    }
    return directory_;
}

}  // namespace lumora
