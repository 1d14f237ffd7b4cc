/*
 * Parses the words of a `sim` line and changes the state that the in-process simulators answer
 * from. The handler picks the target by the second word: held and refuse write to the
 * access-control state, dropbox and box go on to their own functions, upload and release act on
 * the built-in simulator. The setters here check their words before they touch the state, so a
 * refused line leaves it as it was. They answer with text when they refuse, and with nullopt once
 * the change is made and told through the session.
 */
#include "tools/lumora-app/SimCommands.h"

#include <chrono>
#include <mutex>
#include <string>

#include "Simulator/NextJobControls.h"
#include "tools/lumora-app/AppSession.h"
#include "tools/lumora-app/BoxCommands.h"
#include "tools/lumora-app/CommandText.h"
#include "tools/lumora-app/DropboxCommands.h"

namespace lumora::app {
namespace {

// Doubles as the answer to a line whose words do not fit, so it has to list each form the handler
// accepts.
constexpr const char* kSimUsage =
    "sim upload slow|drop | release TYPE [SECONDS] | held NAME | refuse GUID | dropbox ... | box ...";
// Three days, as a service would keep a printout waiting.
constexpr long long kDefaultReleaseSeconds = 86400LL * 3;

// The cast drops fractions: a constant of 2500 ms would be told as 2 s.
long long slowAnswerSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(sim::kSlowUploadAnswer).count();
}

// The words include the command's own name, so `sim upload slow` has three and the mode is w[2].
CommandAnswer setUploads(AppSession& session, sim::CloudState& state, const CommandWords& w) {
    if (w.size() != 3 || (w[2] != "slow" && w[2] != "drop")) return kSimUsage;
    if (w[2] == "slow") {
        sim::answerNextJobUploads(state, sim::SimUploadMode::Slow);
        session.say("next job: each file answered after " + std::to_string(slowAnswerSeconds()) + " s");
    } else {
        sim::answerNextJobUploads(state, sim::SimUploadMode::Drop);
        session.say("next job: the connection closes under its first " +
                    std::to_string(sim::kDroppedUploads) + " uploads, so a retry is needed");
    }
    return std::nullopt;
}

CommandAnswer setRelease(AppSession& session, sim::CloudState& state, const CommandWords& w) {
    if (w.size() < 3 || w.size() > 4) return kSimUsage;
    const auto& typeWord = w[2];
    // The length is tested first, so the character is read only from a one-character word; "",
    // "0", "7" and "12" are all refused.
    if (typeWord.size() != 1 || typeWord[0] < '1' || typeWord[0] > '6')
        return "release type is 1 to 6: " + typeWord;
    long long seconds = kDefaultReleaseSeconds;
    if (w.size() == 4) {
        // A negative number is accepted on purpose: -60 gives a code that ran out a minute before
        // the job became ready.
        const auto given = wholeNumberWithin(w[3], -kMostReleaseSeconds, kMostReleaseSeconds);
        if (!given) return "release seconds are a whole number within ten years either way: " + w[3];
        seconds = *given;
    }
    const int type = typeWord[0] - '0';
    sim::releaseNextJob(state, sim::sampleRelease(type, seconds));
    // The code itself is never printed: it stands for a secret.
    session.say("next job: release type " + typeWord + ", its code valid for " + std::to_string(seconds) +
                " s from when the job is ready");
    return std::nullopt;
}

// A file the access-control server holds for its user from now on; its
// guid is told, so that a script can refuse it.
CommandAnswer holdFile(AppSession& session, sim::CloudState& state, const CommandWords& w) {
    if (w.size() != 3 || w[2].empty()) return kSimUsage;
    // Declared outside the locked block because the line told afterwards needs it, once the mutex
    // is free again.
    std::string guid;
    {
        std::lock_guard lock(state.mutex);
        auto& files = state.accessControl.heldFiles;
        // Counted under the same lock as the insertion, so no other holder of the mutex can change
        // the lists in between. With two held files and one release the next guid is KV-4.
        guid = "KV-" + std::to_string(files.size() + state.accessControl.releases.size() + 1);
        files.push_back(sim::SimHeldFile{guid, unquote(w[2]), "Word", "1", "2048", "2026-12-14T09:30:00"});
    }
    session.say("access-control server: holds " + unquote(w[2]) + " as " + guid);
    return std::nullopt;
}

// The guid is not compared with the held files, so it may be refused before such a file exists.
CommandAnswer refuseFile(AppSession& session, sim::CloudState& state, const CommandWords& w) {
    if (w.size() != 3 || w[2].empty()) return kSimUsage;
    {
        std::lock_guard lock(state.mutex);
        state.accessControl.refusedGuids.push_back(w[2]);
    }
    session.say("access-control server: refuses to release " + w[2]);
    return std::nullopt;
}

}  // namespace

Command simCommand() {
    return {
        .name = "sim",
        .usage = kSimUsage,
        .description = "how the built-in simulator treats the next job: each file answered after " +
                       std::to_string(slowAnswerSeconds()) + " s (slow), or its first " +
                       std::to_string(sim::kDroppedUploads) +
                       " uploads cut off, so it stays incomplete until retried (drop); once ready it states "
                       "release type 1 to 6 with the sample code, valid SECONDS (default " +
                       std::to_string(kDefaultReleaseSeconds) +
                       ", below 0 expired) from then; the access-control server (--access-control) holds a "
                       "file of job NAME, or refuses to release GUID; dropbox add FILE [FOLDER], fail "
                       "list|download|thumbnail|token or slow set up the Dropbox simulator, box the same for "
                       "the Box simulator",
        .minArguments = 2,
        .handler = [](AppSession& session, const CommandWords& w) -> CommandAnswer {
            // Tested before the built-in simulator is asked for, since these two words need only
            // the access-control server. Reading w[1] without a size check relies on minArguments.
            if (w[1] == "held" || w[1] == "refuse") {
                auto* access = session.accessControlState();
                if (access == nullptr) return "sim held and refuse need --access-control";
                return w[1] == "held" ? holdFile(session, *access, w) : refuseFile(session, *access, w);
            }
            if (w[1] == "dropbox") return dropboxSimCommand(session, w);
            if (w[1] == "box") return boxSimCommand(session, w);
            // From here on the built-in simulator is required, so without it even an unknown word
            // gets the --cloud answer instead of the usage.
            auto* state = session.simulatorState();
            if (state == nullptr) return "sim needs the built-in simulator (not with --cloud)";
            if (w[1] == "upload") return setUploads(session, *state, w);
            if (w[1] == "release") return setRelease(session, *state, w);
            return kSimUsage;
        },
        .describesAfter = false,
        .picturedAfter = false,
        .startsStep = false};
}

}  // namespace lumora::app
