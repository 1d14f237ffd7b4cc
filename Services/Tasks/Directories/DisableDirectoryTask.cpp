/*
 * Removes a directory's local data in the task's context and reports whether that was saved.
 * onMain first swaps the directory for the context's own object, then takes the context lock,
 * cleans up the images, lets removeLocalData choose what to delete, and saves it all together. An
 * exception rolls the context back, and either way one status goes to the listeners.
 */
#include "Services/Tasks/Directories/DisableDirectoryTask.h"

#include <mutex>
#include <unordered_set>

#include "Platform/Foundation/Log.h"
#include "Services/DataModel/Capability.h"
#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/Service.h"
#include "Services/DataModel/UserAccount.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Helpers/TextCompare.h"
#include "Services/Listener/DirectoryDisableArguments.h"
#include "Services/Tasks/Executor/TaskEnvironment.h"

namespace lumora {

HookResult DisableDirectoryTask::onMain() {
    auto context = this->context();
    auto directory = this->directory();
    if (context && directory) {
        // The deletions below go through this context, so the directory has to be its own object;
        // setDirectory makes the task use the same one from here on.
        if (auto local = context->sameObject(directory)) {
            directory = local;
            setDirectory(local);
        }
    }
    if (!context || !directory) {
        postStatus(directory, DirectoryDisableStatus::Failed);
        return HookResult::Done;
    }
    // Held until onMain returns, so that removal and save or rollback are one step for other code
    // that takes this lock.
    std::lock_guard lock(context->contextLock());
    // Failed until proven otherwise: a save that returns false throws nothing and leaves this
    // value to be reported.
    auto status = DirectoryDisableStatus::Failed;
    try {
        // Done while the directory is still whole, since removeLocalData deletes an enterprise
        // directory's row.
        environment()->cleanUpDirectoryImages(directory);
        removeLocalData(*context, directory);
        if (context->save()) {
            context->processPendingChanges();
            status = DirectoryDisableStatus::Done;
        }
    } catch (const std::exception&) {
        // Nothing of a half-made removal is saved.
        platform::Log::error(platform::LogCategory::Accounts, "the sign-out's removal of local data failed");
        context->rollback();
        status = DirectoryDisableStatus::Failed;
    }
    postStatus(directory, status);
    return HookResult::Done;
}

void DisableDirectoryTask::removeLocalData(LMManagedObjectContext& context,
                                           const std::shared_ptr<LMDirectory>& directory) {
    const auto contextPtr = this->context();
    if (directory->isPPL()) {
        if (auto account = directory->UserAccount()) {
            context.deleteObject(account);
        }
        if (auto capabilities = directory->Capabilities()) {
            context.deleteObject(capabilities);
        }
        // The store keeps only the partner's side of the link to the public
        // directory, so the partners are also found by their type.
        auto related = directory->Directory();
        const auto partners = DataAccessHelper::getDirectoriesOfTypeOnContext("PARTNER", contextPtr);
        related.insert(related.end(), partners.begin(), partners.end());
        // A partner may be in both lists; the insert below succeeds only at the first sighting, so
        // each is deleted once. Lists of A, B and B, C give three deletions, not four.
        std::unordered_set<const LMDirectory*> deleted;
        for (const auto& partner : related) {
            if (partner &&
                PPLConfigurationConstants::DirectoryType(partner->Type()) == DirectoryTypeCode::PARTNER &&
                deleted.insert(partner.get()).second) {
                context.deleteObject(partner);
            }
        }
        for (const auto& job : directory->JobInformation()) {
            context.deleteObject(job);
        }
        for (const auto& message : directory->Messages()) {
            context.deleteObject(message);
        }
        for (const auto& service : directory->Services()) {
            context.deleteObject(service);
        }
    } else if (directory->isEnterprise()) {
        context.deleteObject(directory);
    } else if (directory->isWIFI()) {
        // The account itself is kept here, unlike in the public branch; only its flag changes.
        if (auto account = directory->UserAccount()) {
            account->setIsActivated(false);
        }
    }
    for (const auto& job : DataAccessHelper::getJobHistoryOnContext(contextPtr)) {
        if (job && !job->Directory()) {
            context.deleteObject(job);
        }
    }
    // Job settings are looked up by directory id, not through the directory's relations, so they
    // need a removal of their own; without an id there is nothing to look up.
    if (equalsIgnoringCase(directory->Type(), "ENTERPRISE") && directory->DirectoryId()) {
        if (auto settings = DataAccessHelper::getJobSettingsForDirectoryIdOnContext(*directory->DirectoryId(),
                                                                                    contextPtr)) {
            context.deleteObject(settings);
        }
    }
}

void DisableDirectoryTask::postStatus(const std::shared_ptr<LMDirectory>& directory,
                                      DirectoryDisableStatus status) {
    auto arguments = std::make_shared<DirectoryDisableArguments>();
    arguments->setDirectory(directory);
    arguments->setStatus(status);
    environment()->executeDelegate(&KVLumoraServiceProtocol::directoryDisableStatusChange, arguments);
}

}  // namespace lumora
