/*
 * Checks the table of localized texts and the lookup of resource files. The fixture points
 * MainBundle at its temporary folder, writeTable puts Localizable.json there, and reload() reads
 * it into the table. A lookup that finds no text gives the fallback if there is one, otherwise the
 * key itself. The resources folder is static state, so it is cleared after each test of the
 * fixture.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

class LocalizationTableTest : public ::testing::Test {
protected:
    void SetUp() override { MainBundle::setResourcesFolder(dir_.path()); }
    void TearDown() override { MainBundle::setResourcesFolder(std::nullopt); }
    void writeTable(const std::string& json) {
        // ASSERT leaves only this helper, not the calling test, which goes on with the failure
        // recorded.
        ASSERT_FALSE(AtomicFile::write(dir_.path() / "Localizable.json", json, 0644).has_value());
    }
    lumora::test::TempDir dir_;
};

TEST_F(LocalizationTableTest, LooksUpKeysAndLetsMissingKeysStandForThemselves) {
    writeTable(R"({"notification13": "Your job was sent.", "Please wait": "Un momento", "count": 3,
                   "fmt": "%d of %@"})");
    LocalizationTable table;
    // The table is constructed without the file's texts being asked for; reload() reads them and
    // reports whether that worked.
    ASSERT_TRUE(table.reload());
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& c : {Case{"notification13", "Your job was sent."}, Case{"Please wait", "Un momento"},
                          Case{"Your printouts", "Your printouts"}, Case{"hint70", "hint70"},
                          Case{"count", "count"}, Case{"", ""}}) {
        // The number under count is not a text, so its key stands for itself, just like hint70,
        // which the file lacks.
        EXPECT_EQ(table.localizedString(c.key), c.text) << c.key;
    }
    EXPECT_TRUE(table.contains("fmt"));
    EXPECT_FALSE(table.contains("count")) << "non-text members are ignored";
    EXPECT_EQ(table.localizedString("hint70", "A hint"), "A hint");
    // A text from the file wins over the fallback.
    EXPECT_EQ(table.localizedString("notification13", "A hint"), "Your job was sent.");
    // A looked-up text can serve as a format: %d takes the 2 and %@ the text "5 files".
    EXPECT_EQ(formatString(table.localizedString("fmt"), 2, "5 files"), "2 of 5 files");
}

TEST_F(LocalizationTableTest, AMissingOrBrokenFileKeepsWhatTheTableHad) {
    LocalizationTable table(std::map<std::string, std::string, std::less<>>{{"a", "A"}});
    EXPECT_FALSE(table.reload()) << "no file";
    EXPECT_EQ(table.localizedString("a"), "A");
    // An object cut off in the middle, valid JSON whose top level is an array, and an empty file:
    // each must make reload() fail without clearing the entries.
    for (const std::string broken : {"{\"a\": ", "[\"a\"]", ""}) {
        writeTable(broken);
        EXPECT_FALSE(table.reload()) << broken;
        EXPECT_EQ(table.localizedString("a"), "A");
    }
}

TEST_F(LocalizationTableTest, ResourcesAreFoundInTheConfiguredFolderOnly) {
    ASSERT_FALSE(AtomicFile::write(dir_.path() / "MailHeader.html", "<p>", 0644).has_value());
    EXPECT_EQ(MainBundle::pathForResource("MailHeader", "html"), dir_.path() / "MailHeader.html");
    EXPECT_FALSE(MainBundle::pathForResource("Missing", "html").has_value());
    // A name that leads out of the folder gives no path, and neither does the parent folder
    // itself.
    EXPECT_FALSE(MainBundle::pathForResource("../MailHeader", "html").has_value());
    EXPECT_FALSE(MainBundle::pathForResource("..", "").has_value());
}

// Uses no fixture, because a configured folder would hide the default that is checked here.
TEST(MainBundleTest, WithoutSettingsTheResourcesLieBesideTheExecutable) {
    const char* env = std::getenv("LUMORA_RESOURCES_DIR");
    // The variable would override the default location, so the test is skipped when it is set.
    if (env != nullptr) GTEST_SKIP() << "LUMORA_RESOURCES_DIR is set";
    // On Linux this link names the running program's file, which gives the expected folder
    // whatever the working directory is.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(MainBundle::resourcesFolder(), exe.parent_path() / "Resources");
}

}  // namespace
}  // namespace platform
