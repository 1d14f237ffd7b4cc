#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Where the application's resources are: the localisation table, interface
// files, images, mail templates, the data model. The folder is, in this
// order: the one given to setResourcesFolder(), the environment variable
// LUMORA_RESOURCES_DIR, and the folder "Resources" beside the executable.
class MainBundle {
public:
    MainBundle() = delete;

    static std::filesystem::path resourcesFolder();
    static void setResourcesFolder(std::optional<std::filesystem::path> folder);

    // "<resources>/<name>.<type>" when that file exists (type may be empty).
    static std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type);

    // The bundle's information dictionary: the text members of the resource
    // "Info.json", a flat JSON object such as {"CFBundleShortVersionString":
    // "1.0", "CFBundleVersion": "7"}. Read on each call (the resources folder
    // may change); nothing when the file, the key or a text value is missing.
    static std::optional<std::string> objectForInfoDictionaryKey(std::string_view key);
    // "<CFBundleShortVersionString>.<CFBundleVersion>", a missing value
    // written as nothing ("1.0.7", "1.0.", ".").
    static std::string applicationVersion();
};

}  // namespace platform
