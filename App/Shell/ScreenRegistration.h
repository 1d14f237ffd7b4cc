#pragma once

namespace lumora {

// Registers every area's screens in the shared catalogue and lets the
// storyboards make their scenes there; once per process (later calls do
// nothing). The shell calls it at launch; tools and tests that show screens
// without a shell call it themselves.
void registerApplicationScreens();

}  // namespace lumora
