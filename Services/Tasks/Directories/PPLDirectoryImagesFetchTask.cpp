#include "Services/Tasks/Directories/PPLDirectoryImagesFetchTask.h"

#include "Services/DataModel/LMDirectory.h"
#include "Services/Helpers/PPLConfigurationConstants.h"
#include "Services/Tasks/Directories/ImageProviderProtocol.h"
#include "Services/Tasks/Executor/CloudPathSegment.h"

namespace lumora {

HookResult PPLDirectoryImagesFetchTask::onStartingTask() {
    Task::onStartingTask();
    return HookResult::Done;
}

std::optional<std::string> PPLDirectoryImagesFetchTask::getUrl() {
    // A partner directory's images are served by its public directory's
    // address (getDirectoryNetworkAddress), under the partner's identifier.
    return getDirectoryNetworkAddress() + "/service/graphic/" + directoryPathSegment(directory()) + "/" +
           PPLConfigurationConstants::GetPPLImageName(imageType_);
}

HookResult PPLDirectoryImagesFetchTask::onAfterHttpRequestData(int statusCode, const platform::Data& data) {
    if (delegate_) {
        if (statusCode == 200) {
            delegate_->finishedLoadingImageImageTypeDirectory(data, imageType_, directory());
        } else {
            delegate_->errorLoadingImageDirectory(imageType_, directory());
        }
    }
    // The body is an image, not a reply document: nothing to parse or save.
    executor()->cancelTaskWithError(false);
    return HookResult::Done;
}

HookResult PPLDirectoryImagesFetchTask::onFinishingTask() {
    delegate_.reset();
    return HookResult::Done;
}

}  // namespace lumora
