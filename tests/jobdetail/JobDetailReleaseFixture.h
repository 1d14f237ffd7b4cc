// Ready jobs with a release: their code, user, method text and expiry, and
// the checkout transactions of an external release, stored for the job
// detail screen's release block and checkout card.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Jobs/Release/ReleaseValidity.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Services/DataModel/TransactionEntry.h"
#include "tests/jobdetail/JobDetailFixture.h"

namespace lumora::test {

struct ReleaseFields {
    std::optional<std::string> code{};
    std::optional<std::string> user{};
    std::optional<std::string> typeText{};
    // (type, address, label) in the order they are stored.
    std::vector<std::tuple<std::string, std::string, std::string>> transactions{};
};

class JobDetailReleaseTest : public JobDetailTest {
protected:
    void TearDown() override {
        platform::Locale::setCurrentLocaleIdentifier(std::nullopt);
        JobDetailTest::TearDown();
    }

    // A ready job of the release type with the release fields.
    std::shared_ptr<JobInfo> storeRelease(const StoredJob& wanted, const ReleaseFields& fields) {
        auto job = storeJobAs(wanted);
        job->setReleaseCode(fields.code);
        job->setReleaseUser(fields.user);
        job->setReleaseTypeText(fields.typeText);
        auto main = mainContext();
        for (const auto& [type, url, label] : fields.transactions) {
            auto entry = main->insertNew<TransactionEntry>();
            entry->setType(type);
            entry->setUrl(url);
            entry->setLabel(label);
            job->addTransactionsObject(entry);
        }
        EXPECT_TRUE(main->save());
        return job;
    }

    // An instant `seconds` from the test clock's now.
    static platform::StoreDate inSeconds(double seconds) {
        return platform::Runtime::wallNow() + std::chrono::duration_cast<platform::StoreDate::duration>(
                                                  std::chrono::duration<double>(seconds));
    }

    // The shown job's code ends `seconds` from now and the page is built
    // again at once (the test clock does not move in between).
    void expireShownJobIn(std::optional<double> seconds) {
        detail_->shownJob()->setReleaseCodeExpiration(seconds ? std::optional(inSeconds(*seconds))
                                                              : std::nullopt);
        detail_->updateWithJob({});
    }

    // Whether the view is on the page now.
    bool onPage(const std::shared_ptr<platform::View>& view) const {
        return view && view->superview() == detail_->page().jobDetailsScrollView().get() && !view->isHidden();
    }
};

}  // namespace lumora::test
