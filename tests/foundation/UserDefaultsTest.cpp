/*
 * Checks that a store of typed values keeps in its JSON file what it holds in memory, and that the
 * file survives bad content and interrupted writes. Each setter changes memory and writes the file
 * through AtomicFile, which completes a temporary file and then renames it; a hook between those
 * steps lets tests fail or kill a write there. Opening another UserDefaults on the same path shows
 * what reached the disk. Setters return an optional error, so has_value() means that the write
 * failed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManagerPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    // The hook is static and would reach into later tests; clearing it here also covers a test
    // that an ASSERT ended early.
    void TearDown() override { AtomicFile::setBeforeRenameHookForTesting({}); }
    std::filesystem::path file() const { return dir_.path() / "prefs.json"; }
    lumora::test::TempDir dir_;
};

TEST_F(UserDefaultsTest, EveryTypeSurvivesASaveAndALoad) {
    // The entries cover what a text format may blur: 2.0 must not come back as the integer 2, the
    // largest int64 does not fit a double exactly, JSON has no number for infinity, and empty
    // data, an empty list and an empty string must stay apart.
    const DefaultsValue values[] = {
        std::string("1strun"),
        true,
        std::int64_t{-42},
        std::int64_t{std::numeric_limits<std::int64_t>::max()},
        2.0,
        0.1,
        std::numeric_limits<double>::infinity(),
        Data{0, 1, 2, 255},
        Data{},
        StringList{"a", "", "ünï"},
        StringList{},
        std::string(""),
    };
    {
        UserDefaults defaults(file());
        for (std::size_t i = 0; i < std::size(values); ++i) {
            ASSERT_FALSE(defaults.setObject("k" + std::to_string(i), values[i]).has_value());
        }
    }
    UserDefaults reopened(file());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto value = reopened.objectForKey("k" + std::to_string(i));
        ASSERT_TRUE(value.has_value()) << i;
        EXPECT_EQ(value->index(), values[i].index()) << "type of entry " << i;
        EXPECT_EQ(*value, values[i]) << i;
    }
    // NaN is not equal to itself; check it apart.
    ASSERT_FALSE(reopened.setDouble("nan", std::nan("")).has_value());
    // A fresh store reads the file, so this shows the value on disk, not the one `reopened` holds
    // in memory.
    EXPECT_TRUE(std::isnan(UserDefaults(file()).doubleForKey("nan")));
}

TEST_F(UserDefaultsTest, MissingKeysReadAsTheEmptyValues) {
    UserDefaults defaults(file());
    // Missing booleans and numbers read as false and 0, just like stored ones, so hasKey is needed
    // to tell the two apart.
    EXPECT_FALSE(defaults.hasKey("FirstRun"));
    EXPECT_FALSE(defaults.stringForKey("FirstRun").has_value());
    EXPECT_FALSE(defaults.boolForKey("privacyTermsAccept"));
    EXPECT_EQ(defaults.integerForKey("duplex"), 0);
    EXPECT_EQ(defaults.doubleForKey("x"), 0.0);
    EXPECT_FALSE(defaults.dataForKey("x").has_value());
    EXPECT_FALSE(defaults.stringArrayForKey("x").has_value());
    EXPECT_FALSE(std::filesystem::exists(file())) << "reading writes nothing";
}

TEST_F(UserDefaultsTest, TypedGettersConvertLikeThePlatform) {
    UserDefaults defaults(file());
    struct Case {
        DefaultsValue stored;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
    };
    // Numbers come from the leading part of a string: "1strun" gives 1, "-3.5x" gives -3 as an
    // integer and -3.5 as a double, and "YES" gives 0 though it is true as a boolean. 2.9 is cut
    // to 2, and 1e300, beyond the int64 range, reads as 0 while still true.
    const Case cases[] = {
        {std::string("1strun"), true, 1, 1.0},
        {std::string("YES"), true, 0, 0.0},
        {std::string("true"), true, 0, 0.0},
        {std::string("no"), false, 0, 0.0},
        {std::string("  0"), false, 0, 0.0},
        {std::string("007"), true, 7, 7.0},
        {std::string("-3.5x"), true, -3, -3.5},
        {std::string(""), false, 0, 0.0},
        {true, true, 1, 1.0},
        {false, false, 0, 0.0},
        {std::int64_t{2}, true, 2, 2.0},
        {2.9, true, 2, 2.9},
        {1e300, true, 0, 1e300},
        {Data{1}, false, 0, 0.0},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(defaults.setObject("k", c.stored).has_value());
        EXPECT_EQ(defaults.boolForKey("k"), c.asBool) << testing::PrintToString(c.stored.index());
        EXPECT_EQ(defaults.integerForKey("k"), c.asInteger) << testing::PrintToString(c.stored.index());
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("k"), c.asDouble) << testing::PrintToString(c.stored.index());
    }
    ASSERT_FALSE(defaults.setInteger("n", 12).has_value());
    EXPECT_EQ(defaults.stringForKey("n"), "12");
    EXPECT_FALSE(defaults.dataForKey("n").has_value());
}

TEST_F(UserDefaultsTest, RemovingAKeyIsWrittenThrough) {
    {
        UserDefaults defaults(file());
        ASSERT_FALSE(defaults.setString("FirstRun", "1strun").has_value());
        ASSERT_FALSE(defaults.setBool("metricSystem", true).has_value());
        ASSERT_FALSE(defaults.removeObjectForKey("FirstRun").has_value());
        ASSERT_FALSE(defaults.removeObjectForKey("never-there").has_value());
    }
    UserDefaults reopened(file());
    EXPECT_EQ(reopened.allKeys(), std::vector<std::string>{"metricSystem"});
}

TEST_F(UserDefaultsTest, TheFileIsPrivate) {
    UserDefaults defaults(file());
    ASSERT_FALSE(defaults.setString("a", "b").has_value());
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, ACorruptFileIsSetAsideAndTheStoreStartsEmpty) {
    // In turn: an object cut short, valid JSON of the wrong shape, an object without "values", and
    // bytes that are no JSON at all.
    for (const std::string text : {"{\"values\": {\"a\": tru", "[1,2]", "{\"version\":1}", "\x01\x02"}) {
        // The last round's copy goes first, so the check below proves that this text was moved
        // aside.
        std::filesystem::remove(file().string() + ".corrupt");
        ASSERT_FALSE(AtomicFile::write(file(), text).has_value());
        UserDefaults defaults(file());
        EXPECT_TRUE(defaults.allKeys().empty()) << text;
        EXPECT_EQ(AtomicFile::read(file().string() + ".corrupt"), text);
    }
}

TEST_F(UserDefaultsTest, EntriesItCannotReadAreSkippedAndTheRestKept) {
    // Each skipped entry fails on its own: a null, a list with a number in it, an object of an
    // unknown kind, data that does not decode, and an integer above the int64 maximum of
    // 9223372036854775807.
    const std::string text = R"({"version": 2, "values": {
        "good": "yes", "null": null, "mixed": ["a", 1], "unknown": {"future": 1},
        "badData": {"data": "!!"}, "huge": 18446744073709551615, "n": 5}})";
    ASSERT_FALSE(AtomicFile::write(file(), text).has_value());
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.allKeys(), (std::vector<std::string>{"good", "n"}));
}

TEST_F(UserDefaultsTest, TheStandardStoreLivesUnderLibrary) {
    FileManagerPaths::setDataRoot(dir_.path());
    // The reset follows the change of root, so the next call builds the shared store there. At the
    // end the store is reset again and the root cleared, to keep later tests out of this test's
    // directory.
    UserDefaults::resetStandardUserDefaults();
    auto& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(&defaults, &UserDefaults::standardUserDefaults());
    ASSERT_FALSE(defaults.setString("FirstRun", "1strun").has_value());
    EXPECT_EQ(defaults.file(), dir_.path() / "Library" / "Preferences" / "UserDefaults.json");
    EXPECT_TRUE(std::filesystem::exists(defaults.file()));
    UserDefaults::resetStandardUserDefaults();
    FileManagerPaths::setDataRoot(std::nullopt);
}

// A write that fails between the complete temporary file and the rename (a
// crash, a full disk) leaves the previous file as it was.
TEST_F(UserDefaultsTest, AFailedWriteLeavesThePreviousFileIntact) {
    UserDefaults defaults(file());
    ASSERT_FALSE(defaults.setString("privacyTermsAccept", "1").has_value());
    const auto before = AtomicFile::read(file());

    AtomicFile::setBeforeRenameHookForTesting([](const std::filesystem::path&) { return false; });
    EXPECT_TRUE(defaults.setString("FirstRun", "1strun").has_value());
    EXPECT_EQ(defaults.stringForKey("FirstRun"), "1strun") << "kept in memory for this run";
    EXPECT_EQ(AtomicFile::read(file()), before);
    EXPECT_FALSE(UserDefaults(file()).hasKey("FirstRun"));

    AtomicFile::setBeforeRenameHookForTesting({});
    // No value is set again: synchronize writes out what memory kept from the failed call.
    ASSERT_FALSE(defaults.synchronize().has_value());
    EXPECT_EQ(UserDefaults(file()).stringForKey("FirstRun"), "1strun");
}

// A process killed at the worst moment, with the new file complete but not yet
// renamed, leaves the old file readable with the old values.
TEST_F(UserDefaultsTest, AProcessKilledBeforeTheRenameLeavesTheOldFile) {
    {
        UserDefaults defaults(file());
        ASSERT_FALSE(defaults.setString("FirstRun", "old").has_value());
    }
    // fork gives the child its own copy of memory, so the hook set there does not touch the
    // parent's AtomicFile.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile::setBeforeRenameHookForTesting([](const std::filesystem::path&) {
            ::raise(SIGKILL);
            return true;
        });
        UserDefaults defaults(file());
        defaults.setString("FirstRun", "new");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by signal shows that the hook ran; a child that missed it would end with _exit(0).
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(UserDefaults(file()).stringForKey("FirstRun"), "old");
}

// A child rewriting a large store as fast as it can is killed at some point
// of its run; whatever moment that was, the file holds one complete state.
TEST_F(UserDefaultsTest, AProcessKilledWhileWritingLeavesACompleteFile) {
    const std::string payload(256 * 1024, 'p');
    for (int round = 1; round <= 4; ++round) {
        // With the previous round's file left in place, the counter check could pass on old
        // values.
        std::filesystem::remove(file());
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            UserDefaults defaults(file());
            for (std::int64_t i = 1;; ++i) {
                // The counter and the payload's size change together, so a
                // torn file would show a mismatch.
                defaults.setString("payload", payload + std::string(static_cast<std::size_t>(i), 'x'));
                defaults.setInteger("counter", i);
                const char tick = 't';
                // The byte is sent only after both setters have returned, so each byte read stands
                // for one finished pair of writes.
                if (::write(pipeFds[1], &tick, 1) != 1) ::_exit(1);
            }
        }
        ::close(pipeFds[1]);
        // Let the child complete `round * 3` writes, then kill it in the middle
        // of the next ones.
        char tick = 0;
        // The parent has closed its write end, so a child that dies early makes read return 0 and
        // fails the assertion instead of blocking.
        for (int i = 0; i < round * 3; ++i) ASSERT_EQ(::read(pipeFds[0], &tick, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeFds[0]);

        UserDefaults reopened(file());
        // Checked after the store is opened, since it is the load that would set a torn file
        // aside.
        ASSERT_FALSE(std::filesystem::exists(file().string() + ".corrupt")) << "round " << round;
        const auto counter = reopened.integerForKey("counter");
        const auto stored = reopened.stringForKey("payload");
        ASSERT_TRUE(stored.has_value());
        ASSERT_GE(counter, round * 3);
        // The payload is written before the counter: it matches the counter
        // or is one step ahead.
        const auto extra = static_cast<std::int64_t>(stored->size() - payload.size());
        // Killed between the two setters of step 4, the child leaves 262148 payload bytes and
        // counter 3: extra is 4, one ahead.
        EXPECT_TRUE(extra == counter || extra == counter + 1) << extra << " vs " << counter;
    }
}

}  // namespace
}  // namespace platform
