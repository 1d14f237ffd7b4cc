// The runner's `file` command: a regular file copied into the shared
// Documents folder under a safe name, the folder and the link that the
// shared-files source must leave out, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Foundation/FileManagerPaths.h"
#include "tests/support/TempDir.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/FileCommands.h"

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

// Runs the `file` command through a session's command table with words already split, and checks
// the disk as well as the answer: nullopt means the command was taken, a string is its refusal.
// Sources are made in the fixture's temporary folder, and results are looked for in Documents. The
// fixture does not empty Documents, so a test that expects a name to be absent uses one that no
// other test here adds.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunnerFileTest : public ::testing::Test {
protected:
    CommandAnswer run(std::vector<std::string> words) { return session.commands().run(session, words); }
    static fs::path documents() { return platform::FileManagerPaths::documentsDirectory(); }

    AppSession session{[](const std::string&) {}};
    lumora::test::TempDir outside{"runner-file"};
};

TEST_F(RunnerFileTest, AddCopiesARegularFileUnderASafeName) {
    const auto source = outside.path() / "report.pdf";
    // The stream is a temporary, so it closes and writes its text out before the command reads the
    // file.
    std::ofstream(source) << "%PDF report";
    EXPECT_EQ(run({"file", "add", source.string()}), std::nullopt);
    EXPECT_EQ(contentsOf(documents() / "report.pdf"), "%PDF report");
    // Only the last part of the name counts: "../../escaped.pdf" becomes "escaped.pdf" in
    // Documents, and nothing appears two folders up, where the name as written points.
    EXPECT_EQ(run({"file", "add", source.string(), "../../escaped.pdf"}), std::nullopt);
    EXPECT_EQ(contentsOf(documents() / "escaped.pdf"), "%PDF report") << "the name stays in Documents";
    EXPECT_FALSE(fs::exists(documents().parent_path().parent_path() / "escaped.pdf"));
    // The words skip the script splitter, so the quotes reach the command inside the word and it
    // has to take them off itself.
    EXPECT_EQ(run({"file", "add", source.string(), "\"my notes.pdf\""}), std::nullopt);
    EXPECT_TRUE(fs::exists(documents() / "my notes.pdf"));
}

TEST_F(RunnerFileTest, FoldersAndLinksAreMadeOnlyBelowTheDataRoot) {
    EXPECT_EQ(run({"file", "folder", "x.pdf"}), std::nullopt);
    EXPECT_TRUE(fs::is_directory(documents() / "x.pdf"));
    EXPECT_EQ(run({"file", "link", "secret.pdf", "Library/secureStorage"}), std::nullopt);
    ASSERT_TRUE(fs::is_symlink(documents() / "secret.pdf"));
    // The link holds the target joined to the data root, after the root's own links are resolved.
    EXPECT_EQ(fs::read_symlink(documents() / "secret.pdf"),
              fs::weakly_canonical(platform::FileManagerPaths::dataRoot()) / "Library/secureStorage");
    const auto answer = run({"file", "link", "out.pdf", "../../etc/passwd"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "link not made: the target must lie below the data root");
    // symlink_status looks at the link itself; a plain exists would follow it and miss a link
    // whose target is absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(documents() / "out.pdf")));
}

TEST_F(RunnerFileTest, AddRefusesAnythingButARegularFile) {
    const auto folder = outside.path() / "folder.pdf";
    fs::create_directory(folder);
    const auto target = outside.path() / "target.pdf";
    std::ofstream(target) << "target";
    const auto link = outside.path() / "link.pdf";
    fs::create_symlink(target, link);
    struct Case {
        fs::path path;
        std::string refusal;
    };
    // A link answers like a missing file, although its target is a regular one.
    const std::vector<Case> cases = {
        {folder, "file not added: " + folder.string() + " is not a regular file"},
        {link, "file not added: cannot open " + link.string()},
        {outside.path() / "missing.pdf",
         "file not added: cannot open " + (outside.path() / "missing.pdf").string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run({"file", "add", c.path.string()}), CommandAnswer(c.refusal)) << c.path;
        EXPECT_FALSE(fs::exists(fs::symlink_status(documents() / c.path.filename())));
    }
    EXPECT_EQ(run({"file", "remove", "x"}),
              CommandAnswer("file add PATH [NAME] | file folder NAME | file link NAME TARGET"));
    // One byte over the limit: 67108864 + 1. The bytes are handed over directly, so no file of
    // that size is needed.
    EXPECT_EQ(shareFileBytes("big.pdf", std::string(64 * 1024 * 1024 + 1, 'x')), "larger than 64 MiB");
}

}  // namespace
}  // namespace lumora::app
