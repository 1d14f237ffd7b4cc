/*
 * Checks where the data root comes from and how the folders below it are made. A root set in code
 * wins over LUMORA_DATA_ROOT, which wins over XDG_DATA_HOME, which wins over HOME. The folder
 * functions create their folder on request and give it mode 0700. Root and environment are shared
 * by the whole process, so the fixture clears the one and ScopedEnv restores the other.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "Platform/Foundation/FileManagerPaths.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

mode_t permissions(const std::filesystem::path& p) {
    struct stat st {};
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one. After a failed stat the zeroed struct yields 0.
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied, since the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that was unset before is removed again, because an empty value is not the
        // same as none.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

class FileManagerPathsTest : public ::testing::Test {
protected:
    // Without this the root would go on naming the folder of a finished test.
    void TearDown() override { FileManagerPaths::setDataRoot(std::nullopt); }
};

TEST_F(FileManagerPathsTest, TheTestMainGivesAFreshRootThroughTheEnvironment) {
    const char* env = std::getenv("LUMORA_DATA_ROOT");
    // Building a path from a null pointer is undefined, so the test stops here when the variable
    // is missing.
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(FileManagerPaths::dataRoot(), std::filesystem::path(env));
    EXPECT_EQ(FileManagerPaths::libraryDirectory(), std::filesystem::path(env) / "Library");
}

TEST_F(FileManagerPathsTest, FoldersAreCreatedPrivateUnderTheRoot) {
    lumora::test::TempDir dir;
    // Neither level exists yet, so the folder functions must create the root as well as the folder
    // in it.
    const auto root = dir.path() / "nested" / "root";
    FileManagerPaths::setDataRoot(root);
    struct Case {
        std::filesystem::path (*folder)();
        const char* name;
    };
    for (const Case& c : {Case{&FileManagerPaths::libraryDirectory, "Library"},
                          Case{&FileManagerPaths::documentsDirectory, "Documents"},
                          Case{&FileManagerPaths::temporaryDirectory, "tmp"}}) {
        const auto folder = c.folder();
        EXPECT_EQ(folder, root / c.name);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
        EXPECT_EQ(permissions(folder), 0700u) << folder;
    }
    EXPECT_EQ(permissions(root), 0700u);
}

TEST_F(FileManagerPathsTest, AnExistingOpenFolderIsNarrowed) {
    lumora::test::TempDir dir;
    FileManagerPaths::setDataRoot(dir.path());
    std::filesystem::create_directory(dir.path() / "Library");
    ::chmod((dir.path() / "Library").c_str(), 0755);
    // Mode 0755 lets others list the folder; asking for it must cut an existing folder back to
    // 0700 too.
    EXPECT_EQ(permissions(FileManagerPaths::libraryDirectory()), 0700u);
}

TEST_F(FileManagerPathsTest, TheSetterWinsOverTheEnvironmentAndCanBeCleared) {
    lumora::test::TempDir dir;
    const auto before = FileManagerPaths::dataRoot();
    FileManagerPaths::setDataRoot(dir.path());
    EXPECT_EQ(FileManagerPaths::dataRoot(), dir.path());
    FileManagerPaths::setDataRoot(std::nullopt);
    EXPECT_EQ(FileManagerPaths::dataRoot(), before);
}

TEST_F(FileManagerPathsTest, WithoutTheVariableTheRootFollowsXdgThenHome) {
    // Declared outside the blocks so that the variable stays unset for both cases; it would
    // otherwise decide the root.
    ScopedEnv noRoot("LUMORA_DATA_ROOT", std::nullopt);
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/xdg");
        EXPECT_EQ(FileManagerPaths::dataRoot(), std::filesystem::path("/srv/xdg/lumora"));
    }
    {
        // A relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");
        // HOME is set to a known value because the fallback appends .local/share/lumora to it.
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(FileManagerPaths::dataRoot(), std::filesystem::path("/home/someone/.local/share/lumora"));
    }
}

TEST_F(FileManagerPathsTest, CreatingAFolderWhereAFileStandsFails) {
    lumora::test::TempDir dir;
    const auto file = dir.path() / "file";
    { std::ofstream(file) << "x"; }
    // A regular file cannot hold a subfolder, so this must come back as an error value.
    const auto error = FileManagerPaths::createPrivateDirectory(file / "sub");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, "NSPOSIXErrorDomain");
    // An empty optional is success: the first call creates both levels, the second finds them in
    // place.
    EXPECT_FALSE(FileManagerPaths::createPrivateDirectory(dir.path() / "a" / "b").has_value());
    EXPECT_FALSE(FileManagerPaths::createPrivateDirectory(dir.path() / "a" / "b").has_value())
        << "existing is fine";
}

}  // namespace
}  // namespace platform
