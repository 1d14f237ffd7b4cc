/*
 * Registers two screen factories in the catalogue under fixed names, so that a screen is built
 * only when a request names it. The list has its own factory because it may be filled from a job;
 * the preview takes the stock one.
 */
#include "Destinations/Files/FileListScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Destinations/Files/ViewFilesListViewController.h"
#include "Destinations/Files/ViewFilesPreviewViewController.h"
#include "Services/DataModel/JobInfo.h"

namespace lumora {

void registerFileListScreens(ScreenCatalogue& catalogue) {
    // A job's detail names its job: the list of its files, read-only.
    catalogue.add("ViewFilesListViewController",
                  [](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
                      auto screen = request.interface.empty()
                                        ? std::make_shared<ViewFilesListViewController>()
                                        : std::make_shared<ViewFilesListViewController>(request.interface);
                      // Both calls come before the screen is returned, so its first load already
                      // finds the files and shows them as one section without heads.
                      if (request.job) {
                          screen->setFilesSet(request.job->Files());
                          screen->setPreviewOff(true);
                      }
                      return screen;
                  });
    catalogue.add("ViewFilesPreviewViewController", interfaceScreen<ViewFilesPreviewViewController>());
}

}  // namespace lumora
