#pragma once

namespace lumora {

class ScreenCatalogue;

// The access-control print road: the sign-in ("KVACAuthentication" in the
// storyboard), the held files, the printer choice with its QR scanner and
// the release.
void registerAccessControlScreens(ScreenCatalogue& catalogue);

}  // namespace lumora
