#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Foundation/FileManagerPaths.h"
#include "Services/DataModel/DataModelService.h"
#include "tests/support/TempDir.h"

namespace lumora::test {

// Each test gets a data root of its own in a TempDir, so its Library/Print
// starts empty. The object store stays where the binary opened it first.
class ContentFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DataModelService::sharedDataModelService(); }

    void SetUp() override { platform::FileManagerPaths::setDataRoot(root_.path()); }
    void TearDown() override { platform::FileManagerPaths::setDataRoot(std::nullopt); }

    std::filesystem::path library() const { return platform::FileManagerPaths::libraryDirectory(); }
    std::filesystem::path print() const { return library() / "Print"; }

    static void writeFile(const std::filesystem::path& path, std::size_t size, char fill = 'x') {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, fill);
    }

    TempDir root_{"content"};
};

}  // namespace lumora::test
