#pragma once

#include <string>
#include <vector>

namespace lumora {

// The device's preferred languages, most preferred first, as BCP 47 tags
// ("es-MX"). The user default "AppleLanguages" wins when set (tests and the
// settings set it); otherwise the process environment's LANGUAGE list, then
// LC_ALL, LC_MESSAGES and LANG ("es_MX.UTF-8" reads "es-MX").
std::vector<std::string> preferredLanguages();

}  // namespace lumora
