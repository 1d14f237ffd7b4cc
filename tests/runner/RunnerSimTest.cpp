// The runner's `sim` command: what each line sets for the built-in
// simulator's next job, the lines it refuses (and leaves the setting as it
// was), a run without the built-in simulator, and the release code never
// printed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Simulator/NextJobControls.h"
#include "tools/lumora-app/AppSession.h"

namespace lumora::app {
namespace {

// One row of the table: a command already split into words, what it answers, and the setting it
// leaves. The defaults describe an untouched state, so a refused line needs only its words and
// answer.
struct SimLine {
    CommandWords words;
    // Empty when the line did its work, otherwise the text of its refusal.
    CommandAnswer answer;
    // What the next job gets afterwards (from a state of no setting).
    sim::SimUploadMode upload = sim::SimUploadMode::Normal;
    std::optional<int> releaseType = std::nullopt;
    // Compared only when a release type is expected.
    long long releaseSeconds = 0;
};

TEST(RunnerSimTest, EachLineSetsTheNextJobOrIsRefusedLeavingItAsItWas) {
    const CommandAnswer usage =
        "sim upload slow|drop | release TYPE [SECONDS] | held NAME | refuse GUID | dropbox ... | box ...";
    // The rows sit on the edges of each range. Left out, the seconds become 259200, which is three
    // days; 315360000 is ten years of 365 days and passes, while one second more either way is
    // refused. The row of twenty nines is too large for a 64-bit integer and must be refused, not
    // wrapped round. Types 0 and 7 lie just outside 1 to 6.
    const std::vector<SimLine> lines = {
        {{"sim", "upload", "slow"}, std::nullopt, sim::SimUploadMode::Slow},
        {{"sim", "upload", "drop"}, std::nullopt, sim::SimUploadMode::Drop},
        {{"sim", "release", "1"}, std::nullopt, sim::SimUploadMode::Normal, 1, 259200},
        {{"sim", "release", "5", "7200"}, std::nullopt, sim::SimUploadMode::Normal, 5, 7200},
        {{"sim", "release", "6", "-60"}, std::nullopt, sim::SimUploadMode::Normal, 6, -60},
        {{"sim", "release", "3", "315360000"}, std::nullopt, sim::SimUploadMode::Normal, 3, 315360000},
        {{"sim", "upload", "fast"}, usage},
        {{"sim", "upload", "slow", "drop"}, usage},
        {{"sim", "bogus", "1"}, usage},
        {{"sim", "release", "1", "60", "x"}, usage},
        {{"sim", "release", "0"}, "release type is 1 to 6: 0"},
        {{"sim", "release", "7"}, "release type is 1 to 6: 7"},
        {{"sim", "release", "12"}, "release type is 1 to 6: 12"},
        {{"sim", "release", "1", "2h"}, "release seconds are a whole number within ten years either way: 2h"},
        {{"sim", "release", "1", "315360001"},
         "release seconds are a whole number within ten years either way: 315360001"},
        {{"sim", "release", "1", "-315360001"},
         "release seconds are a whole number within ten years either way: -315360001"},
        {{"sim", "release", "1", "99999999999999999999"},
         "release seconds are a whole number within ten years either way: 99999999999999999999"},
    };
    for (const auto& line : lines) {
        // Reads the second and third words unchecked, so every row must have at least three.
        SCOPED_TRACE(line.words[1] + " " + line.words[2] +
                     (line.words.size() > 3 ? " " + line.words[3] : ""));
        std::vector<std::string> said;
        AppSession session([&said](const std::string& text) { said.push_back(text); });
        // A new state for each row, so no setting carries over and a refused line can be compared
        // with the defaults.
        sim::CloudState state;
        session.setSimulatorState(&state);
        // Run through the command table, the line returns its refusal as the answer, which is why
        // nothing is expected in `said` for a refused line.
        EXPECT_EQ(session.commands().run(session, line.words), line.answer);
        const auto next = state.print.nextJob;
        EXPECT_EQ(next.upload, line.upload);
        EXPECT_EQ(next.release.has_value(), line.releaseType.has_value());
        // Both are tested, so a mismatch is reported by the check above and neither empty optional
        // is read.
        if (next.release && line.releaseType) {
            EXPECT_EQ(next.release->typeId, *line.releaseType);
            EXPECT_EQ(next.release->validSeconds, line.releaseSeconds);
            EXPECT_EQ(next.release->code, sim::kSampleReleaseCode);
        }
        // A line that set something says so in one line, never with the code.
        EXPECT_EQ(said.size(), line.answer ? 0u : 1u);
        for (const auto& text : said)
            EXPECT_EQ(text.find(sim::kSampleReleaseCode), std::string::npos) << text;
    }
}

TEST(RunnerSimTest, WithoutTheBuiltInSimulatorEveryLineIsRefused) {
    // No simulator state is handed to this session, which is what a run without the built-in
    // simulator amounts to here.
    AppSession session([](const std::string&) {});
    // Both lines are accepted in the test above, so the refusal can only come from the missing
    // simulator and not from their wording.
    for (const auto& words : {CommandWords{"sim", "upload", "slow"}, CommandWords{"sim", "release", "1"}}) {
        EXPECT_EQ(session.commands().run(session, words),
                  CommandAnswer("sim needs the built-in simulator (not with --cloud)"));
    }
}

}  // namespace
}  // namespace lumora::app
