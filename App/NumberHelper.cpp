/*
 * Produces identifiers by delegating to the platform's random UUID generator.
 */
#include "App/NumberHelper.h"

#include "Platform/Foundation/Uuid.h"

namespace lumora {

std::string NumberHelper::GetUUID() { return platform::Uuid::randomString(); }

}  // namespace lumora
