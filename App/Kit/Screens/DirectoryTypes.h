#pragma once

// The directory types as stored in a directory's `Type` and as the shell's
// activation takes them.
namespace lumora {

// The public cloud print service.
inline constexpr const char* kPublicDirectoryType = "PPL";
// An enterprise print server.
inline constexpr const char* kEnterpriseDirectoryType = "ENTERPRISE";
// The access-control server: not a directory of the store, but activated
// the same way.
inline constexpr const char* kAccessControlType = "KVAC";

}  // namespace lumora
