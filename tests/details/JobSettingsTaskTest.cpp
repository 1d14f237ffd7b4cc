// An enterprise server's job options: stored as one row per directory,
// replaced by every accepted reply, untouched by a refused one.
#include <gtest/gtest.h>

#include <algorithm>

#include "Services/DataModel/DataAccessHelper.h"
#include "Services/DataModel/JobSettings.h"
#include "Services/DataModel/SettingType.h"
#include "Services/Tasks/Directories/GetJobSettingsTask.h"
#include "tests/details/DetailsFixture.h"

namespace lumora {
namespace {

using sim::SimFault;
using sim::SimJobSettings;
using sim::SimSettingType;
using test::DetailsFixture;

// Runs the job settings task against replies placed in the simulator, then checks the statuses the
// listener got and the rows in the store. A test calls serve(), then fetchSettings(), then
// stored(), which reads through a new context and so sees what was saved rather than objects the
// task held. The listener gets 1 when a fetch starts, then 2 on success or 0 on failure. Nothing
// waits after a fetch, so the task must be done when start() returns.
class JobSettingsTaskTest : public DetailsFixture {
protected:
    void serve(const std::string& directoryId, SimJobSettings settings) {
        std::lock_guard lock(sim.state().mutex);
        sim.state().jobSettings[directoryId] = std::move(settings);
    }

    void fetchSettings(const std::shared_ptr<LMDirectory>& directory) {
        auto executor = Task::taskExecutorForThisTask<GetJobSettingsTask>();
        executor->taskAs<GetJobSettingsTask>()->setDirectory(directory);
        executor->start();
    }

    // Gives null when the directory has no row. The fixture keeps the reading context alive, which
    // settingTypes() on the result depends on.
    std::shared_ptr<JobSettings> stored(const std::string& directoryId) {
        return DataAccessHelper::getJobSettingsForDirectoryIdOnContext(directoryId, readingContext());
    }

    // Sorted, because the order of the related rows is not part of what the tests check. A type
    // without a name counts as an empty string.
    static std::vector<std::string> typeNames(const std::shared_ptr<JobSettings>& settings) {
        std::vector<std::string> names;
        for (const auto& type : settings->settingTypes()) names.push_back(type->name().value_or(""));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(JobSettingsTaskTest, ReplyIsStoredAndALaterOneReplacesTheOptions) {
    const auto directoryId = unique("ent");
    auto directory = makeDirectory("ENTERPRISE", directoryId);
    // The bitmask 54 is 2 + 4 + 16 + 32, yet the reply lists types for just 2 and 4. The two are
    // stored independently, so the bitmask is not worked out from the list.
    serve(directoryId, {directoryId, "54", {{2, "copies", "*"}, {4, "color", "pdf,doc"}}, false});
    fetchSettings(directory);

    EXPECT_EQ(listener->jobSettingsStatuses(), (std::vector<int>{1, 2}));
    const auto request = sim.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/gd/directory/" + directoryId + "/settings/");
    auto settings = stored(directoryId);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->directory(), directoryId);
    EXPECT_EQ(settings->bitmask(), 54);  // copies, colour, duplex, paper size
    EXPECT_EQ(typeNames(settings), (std::vector<std::string>{"color", "copies"}));
    for (const auto& type : settings->settingTypes()) {
        if (type->name() == "color") {
            EXPECT_EQ(type->mask(), 4);
            EXPECT_EQ(type->content(), "pdf,doc");
        }
    }

    // The second reply shares no option with the first, so a merge instead of a replacement would
    // leave color or copies in the list.
    serve(directoryId, {directoryId, "16", {{16, "duplex", "*"}}, false});
    fetchSettings(directory);
    settings = stored(directoryId);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->bitmask(), 16);
    EXPECT_EQ(typeNames(settings), std::vector<std::string>{"duplex"});
    // Still one row for the directory, and the old options are gone, not
    // left behind unattached.
    auto context = DataModelService::sharedDataModelService().newPrivateContext();
    // Reads the setting types of the whole store, so an unattached row left by another test would
    // fail this check too.
    const auto rows = context->fetch<SettingType>(platform::FetchRequest("SettingType"));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& t) { return !t->jobSetting(); }), 0);
}

// Attribute values as the server may send them.
TEST_F(JobSettingsTaskTest, AttributesAreReadAsLeadingIntegers) {
    struct Case {
        const char* name;
        SimJobSettings reply;
        std::int64_t bitmask;
        std::int64_t firstMask;
    };
    // A mask of -1 makes the simulator leave the attribute out, and it is then stored as 0. "18
    // options" is read as 18, and "all", which has no leading digits, as 0.
    const std::vector<Case> cases = {
        {"bare settings root", {"", "54", {{32, "paper", "*"}}, true}, 54, 32},
        {"type without mask", {"", "6", {{-1, "copies", "*"}}, false}, 6, 0},
        {"bitmask with trailing text", {"", "18 options", {{2, "copies", "*"}}, false}, 18, 2},
        {"bitmask not a number", {"", "all", {{2, "copies", "*"}}, false}, 0, 2},
    };
    // Copied, because the table is const and the directory attribute can be filled in only once
    // the identifier is made.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const auto directoryId = unique("ent");
        c.reply.directoryAttribute = directoryId;
        serve(directoryId, c.reply);
        fetchSettings(makeDirectory("ENTERPRISE", directoryId));
        auto settings = stored(directoryId);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->bitmask(), c.bitmask);
        // Stops the test if the list is empty, before the next line takes its first element.
        ASSERT_EQ(settings->settingTypes().size(), 1u);
        EXPECT_EQ(settings->settingTypes()[0]->mask(), c.firstMask);
    }
}

TEST_F(JobSettingsTaskTest, RefusedOrFailedRepliesPostFailureAndStoreNothing) {
    struct Case {
        const char* name;
        std::optional<SimFault> fault;
        bool served;
    };
    // The HTTP 500 case carries a complete list, so the status alone has to refuse it. The dropped
    // connection must fail on both attempts, or the retry would succeed and store the settings.
    const std::vector<Case> cases = {
        {"cloud status 1", SimFault::cloud(1, 0), true},
        {"no settings for the directory (404)", std::nullopt, false},
        {"HTTP 500 with the list", SimFault::status(500), true},
        {"truncated list", SimFault::truncatedAt(60), true},
        {"connection dropped", test::droppingEveryAttempt(20), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto directoryId = unique("ent");
        if (c.served) serve(directoryId, {directoryId, "54", {{2, "copies", "*"}}, false});
        // The scripted path is the beginning of the request's target, which goes on with
        // "/settings/".
        if (c.fault) sim.scriptFault("/gd/directory/" + directoryId, *c.fault);
        const auto before = listener->jobSettingsStatuses().size();
        fetchSettings(makeDirectory("ENTERPRISE", directoryId));
        const auto statuses = listener->jobSettingsStatuses();
        // Earlier cases have left their statuses in the listener, so just those added since the
        // count was taken are compared.
        EXPECT_EQ(std::vector<int>(statuses.begin() + static_cast<std::ptrdiff_t>(before), statuses.end()),
                  (std::vector<int>{1, 0}));
        EXPECT_FALSE(stored(directoryId));
    }
}

// A null directory still posts the start before the failure, so a listener that reacts to the 1
// also gets the closing 0.
TEST_F(JobSettingsTaskTest, WithoutDirectoryStartsAndFailsWithoutRequest) {
    fetchSettings(nullptr);
    EXPECT_EQ(listener->jobSettingsStatuses(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(sim.requests().empty());
}

}  // namespace
}  // namespace lumora
