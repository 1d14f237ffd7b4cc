/*
 * Pairs one directory with the state of its synchronisation for the directorySyncStatusChange
 * notification.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Services/Helpers/LumoraTypes.h"
#include "Services/Listener/DelegateArguments.h"

namespace lumora {

class LMDirectory;

// Progress of a directory's full synchronisation.
class DirectorySyncDelegateArguments : public DelegateArguments {
public:
    // The directory synchronised.
    const std::shared_ptr<LMDirectory>& directory() const { return directory_; }
    void setDirectory(std::shared_ptr<LMDirectory> value) { directory_ = std::move(value); }
    DirectorySyncStatus status() const { return status_; }
    void setStatus(DirectorySyncStatus value) { status_ = value; }

private:
    std::shared_ptr<LMDirectory> directory_;
    // The default is Failed and directory_ starts null, so a listener should check the pointer
    // before using a payload that was not filled in.
    DirectorySyncStatus status_ = DirectorySyncStatus::Failed;
};

}  // namespace lumora
