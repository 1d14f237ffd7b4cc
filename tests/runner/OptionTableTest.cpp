// The tools' command lines: one table gives the parsing and the usage; the
// runner's and the main job's options keep their names, defaults and
// refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/OptionTable.h"
#include "tools/lumora-app/RunnerOptions.h"
#include "tools/lumora-main/MainJobOptions.h"

namespace lumora::test {
namespace {

using Words = std::vector<std::string>;

// A table with a switch and an option with an argument, and what they saw.
struct SmallTool {
    // Holds what the handlers recorded, in call order, so a test can tell which options took
    // effect before a line was refused.
    std::vector<std::string> set;
    tools::OptionTable table{"tool"};

    SmallTool() {
        // The empty second field makes this a switch. Its handler still gets a string, and
        // appending it shows that string to be empty, since the tests expect exactly "flag". The
        // handlers capture this, so those in a copied SmallTool would still write to the original.
        table.add({"--flag", "", "a switch", [this](const std::string& v) {
                       set.push_back("flag" + v);
                       return true;
                   }});
        table.add({"--size", "N", "a number", [this](const std::string& v) {
                       // Returning false refuses the argument. It happens before the push, so a
                       // refused value leaves no trace in the record.
                       if (v == "bad") return false;
                       set.push_back("size=" + v);
                       return true;
                   }});
    }
};

TEST(OptionTableTest, ParsesInOrderAndSaysWhyALineIsRefused) {
    struct Case {
        Words arguments;
        // Nothing here means the line is accepted, as parse itself answers.
        std::optional<std::string> refusal;
        std::vector<std::string> set;
    };
    // Words take effect as they are read: "--flag extra" is refused at its second word, yet "flag"
    // is already recorded. An option with an argument takes the next word whatever it looks like,
    // so "--size --flag" gives "size=--flag" and the switch does not run.
    const std::vector<Case> cases = {
        {{}, std::nullopt, {}},
        {{"--flag"}, std::nullopt, {"flag"}},
        {{"--size", "3", "--flag", "--size", "--flag"}, std::nullopt, {"size=3", "flag", "size=--flag"}},
        {{"--size", ""}, std::nullopt, {"size="}},
        {{"--bogus"}, "unknown option --bogus", {}},
        {{"--flag", "extra"}, "unknown option extra", {"flag"}},
        {{"-flag"}, "unknown option -flag", {}},
        {{"--size"}, "--size needs an argument: N", {}},
        {{"--size", "bad"}, "--size does not take \"bad\"", {}},
    };
    for (const auto& c : cases) {
        SmallTool tool;
        std::string line;
        for (const auto& word : c.arguments) line += word + " ";
        EXPECT_EQ(tool.table.parse(c.arguments), c.refusal) << line;
        EXPECT_EQ(tool.set, c.set) << line;
    }
}

TEST(OptionTableTest, TheProgramsLineIsParsedWithoutItsNameAndARefusalPrintsTheUsage) {
    SmallTool tool;
    // Shared by the calls below, so the exact text expected after the refusal also shows that the
    // accepted lines wrote nothing.
    std::ostringstream errors;
    // argv as main gets it: the program's name first.
    const auto parseLine = [&](Words line) {
        std::vector<char*> argv;
        // The loop goes by reference so that the pointers lead into the lambda's own copy of the
        // words, which lives until the parse returns.
        for (auto& word : line) argv.push_back(word.data());
        return tool.table.parseCommandLine(static_cast<int>(argv.size()), argv.data(), errors);
    };
    EXPECT_TRUE(parseLine({"tool", "--size", "4"}));
    EXPECT_EQ(tool.set, Words{"size=4"});
    EXPECT_EQ(errors.str(), "");
    EXPECT_TRUE(parseLine({"tool"}));

    EXPECT_FALSE(parseLine({"tool", "--size", "4", "--nope"}));
    EXPECT_EQ(errors.str(), "tool: unknown option --nope\n" + tool.table.usage());
    // Descriptions line up two spaces after the widest entry: "--size N" has eight characters, so
    // the six of "--flag" are followed by four spaces.
    EXPECT_EQ(tool.table.usage(),
              "usage: tool [--flag] [--size N]\n"
              "  --flag    a switch\n"
              "  --size N  a number\n");
    // A name can be added only once; the second "--flag" throws.
    EXPECT_THROW(tool.table.add({"--flag", "", "again", [](const std::string&) { return true; }}),
                 std::logic_error);
}

TEST(OptionTableTest, TheRunnersOptionsKeepTheirDefaultsNamesAndLimits) {
    {
        app::RunnerOptions options;
        // The table writes into the options it was made from, so they must outlive it.
        ASSERT_EQ(app::runnerOptionTable(options).parse({}), std::nullopt);
        EXPECT_EQ(options.device, "phone480");
        EXPECT_FALSE(options.cloud || options.caFile || options.dataRoot || options.script || options.shots ||
                     options.port || options.landscape || options.enterprise || options.expiredCertificate ||
                     options.checkout || options.mail);
    }
    app::RunnerOptions options;
    ASSERT_EQ(app::runnerOptionTable(options).parse(
                  {"--cloud", "https://127.0.0.1:8443", "--ca-file", "ca.pem", "--device", "tablet",
                   "--landscape", "--data-root", "data", "--script", "smoke.txt", "--shots", "shots",
                   "--serve", "8080", "--enterprise", "--checkout", "--mail"}),
              std::nullopt);
    EXPECT_EQ(options.cloud, "https://127.0.0.1:8443");
    EXPECT_EQ(options.caFile, "ca.pem");
    EXPECT_EQ(options.device, "tablet");
    EXPECT_TRUE(options.landscape);
    EXPECT_EQ(options.dataRoot, std::filesystem::path("data"));
    EXPECT_EQ(options.script, std::filesystem::path("smoke.txt"));
    EXPECT_EQ(options.shots, std::filesystem::path("shots"));
    EXPECT_EQ(options.port, 8080);
    EXPECT_TRUE(options.enterprise);
    EXPECT_TRUE(options.checkout);
    EXPECT_TRUE(options.mail);

    // Device names are matched by case: "Tablet" is refused, "tablet" taken. Ports 0 and 65536 are
    // refused, while 65535 passes below. A switch takes no argument, so the "yes" after it counts
    // as an unknown option.
    for (const Words& refused : std::vector<Words>{{"--device", "phone320"},
                                                   {"--device", "Tablet"},
                                                   {"--serve", "0"},
                                                   {"--serve", "65536"},
                                                   {"--serve", "port"},
                                                   {"--serve"},
                                                   {"--cloud"},
                                                   {"--landscape", "yes"},
                                                   {"--mail", "yes"},
                                                   {"--help"}}) {
        // Fresh options for each line, because a refused one may already have set something, as
        // "--landscape yes" does before its second word.
        app::RunnerOptions ignored;
        EXPECT_NE(app::runnerOptionTable(ignored).parse(refused), std::nullopt) << refused[0];
    }
    for (const char* device : {"phone480", "phone568", "tablet"}) {
        app::RunnerOptions each;
        EXPECT_EQ(app::runnerOptionTable(each).parse({"--device", device}), std::nullopt);
        EXPECT_EQ(each.device, device);
    }
    app::RunnerOptions edge;
    EXPECT_EQ(app::runnerOptionTable(edge).parse({"--serve", "65535"}), std::nullopt);
    EXPECT_EQ(edge.port, 65535);
    // An expired certificate belongs to the enterprise server, which it starts.
    app::RunnerOptions expired;
    EXPECT_EQ(app::runnerOptionTable(expired).parse({"--expired-certificate"}), std::nullopt);
    EXPECT_TRUE(expired.enterprise && expired.expiredCertificate);
    // These options were filled with --enterprise but without --expired-certificate, so the first
    // does not bring the second with it.
    EXPECT_FALSE(options.expiredCertificate);
}

TEST(OptionTableTest, TheMainJobsOptionsKeepTheirDefaultsAndUsage) {
    MainJobOptions options;
    const auto table = mainJobOptionTable(options);
    // Only the first line of the usage is compared, which leaves the wording of the descriptions
    // free.
    EXPECT_EQ(table.usage().substr(0, table.usage().find('\n')),
              "usage: lumora-main [--cloud URL] [--activation-code CODE] [--ca-file PATH] [--email ADDRESS]");
    // The empty line must be parsed before the full one, since both fill the same options and the
    // defaults would be overwritten.
    ASSERT_EQ(table.parse({}), std::nullopt);
    EXPECT_EQ(options.email, "main.job@example.com");
    EXPECT_FALSE(options.cloud || options.activationCode || options.caFile);

    ASSERT_EQ(table.parse({"--cloud", "https://127.0.0.1:8443", "--activation-code", "4711", "--ca-file",
                           "/tmp/ca.pem", "--email", "ann@example.org"}),
              std::nullopt);
    EXPECT_EQ(options.cloud, "https://127.0.0.1:8443");
    EXPECT_EQ(options.activationCode, "4711");
    EXPECT_EQ(options.caFile, "/tmp/ca.pem");
    EXPECT_EQ(options.email, "ann@example.org");

    // An empty address is refused here, though the small tool above takes an empty size: each
    // option's handler decides. "--landscape" belongs to the runner and is unknown to this table.
    for (const Words& refused :
         std::vector<Words>{{"--email", ""}, {"--email"}, {"--cloud"}, {"--bogus", "x"}, {"--landscape"}}) {
        MainJobOptions ignored;
        EXPECT_NE(mainJobOptionTable(ignored).parse(refused), std::nullopt) << refused[0];
    }
}

}  // namespace
}  // namespace lumora::test
