#pragma once

#include <string>

namespace lumora {

// The owner of a directory grid hears which tile the user tapped.
class DirectoryGridDelegate {
public:
    virtual ~DirectoryGridDelegate() = default;
    // The tile's directory, by its DirectoryId and Type as stored.
    virtual void directoryGridDidSelectDirectoryOfType(const std::string& directoryId,
                                                       const std::string& directoryType) = 0;
};

}  // namespace lumora
