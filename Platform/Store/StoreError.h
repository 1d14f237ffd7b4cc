#pragma once

#include "Platform/Foundation/Error.h"

namespace platform {

// Failures of the object store are the system's Error values, in the domain
// "ObjectStore". Codes: the SQLite extended result code of a failed
// statement, or one of these.
using StoreError = Error;

inline constexpr const char* kStoreErrorDomain = "ObjectStore";
inline constexpr int kStoreErrorNoStore = -1;         // the run goes on without a store file
inline constexpr int kStoreErrorInvalidRequest = -2;  // unknown entity or key, bad predicate

}  // namespace platform
