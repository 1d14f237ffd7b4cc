#pragma once

namespace lumora {

// Makes the classes of the authentication storyboard's own scenes (terms,
// service selection) known to the storyboard loader; once per process.
void registerActivationScenes();

}  // namespace lumora
