/*
 * Ties two screen names to what makes them, for lookup through the catalogue.
 */
#include "Sources/Photos/PhotoScreens.h"

#include "App/Kit/Screens/ScreenCatalogue.h"
#include "Sources/DetailPane/DummyPluginViewController.h"
#include "Sources/Photos/ChoosePicturePluginViewController.h"

namespace lumora {

void registerPhotoScreens(ScreenCatalogue& catalogue) {
    catalogue.add("ChoosePicturePluginViewController", interfaceScreen<ChoosePicturePluginViewController>());
    // This constructor takes the request's option, hence its own lambda; the stated return type
    // turns the derived pointer into the base one.
    catalogue.add("DummyPluginViewController",
                  [](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
                      return std::make_shared<DummyPluginViewController>(request.option);
                  });
}

}  // namespace lumora
