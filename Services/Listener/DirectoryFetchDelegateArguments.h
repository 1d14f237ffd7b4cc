/*
 * Carries a fetch's status and directory list to the listeners' directoryFetchStatusChange, which
 * receives it as one shared object.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// The outcome of a directory-list fetch.
class DirectoryFetchDelegateArguments : public DelegateArguments {
public:
    // The directories of the reply.
    const std::vector<std::shared_ptr<LMDirectory>>& directories() const { return directories_; }
    void setDirectories(std::vector<std::shared_ptr<LMDirectory>> value) { directories_ = std::move(value); }
    DirectoryFetchStatus status() const { return status_; }
    void setStatus(DirectoryFetchStatus value) { status_ = value; }

private:
    std::vector<std::shared_ptr<LMDirectory>> directories_;
    // Failed until setStatus is called, so a payload sent without a status does not read as a
    // success.
    DirectoryFetchStatus status_ = DirectoryFetchStatus::Failed;
};

}  // namespace lumora
