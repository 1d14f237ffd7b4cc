#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Destinations/Security/SecurityDetailsViewController.h"
#include "Destinations/Terms/DirectoryTermsOfUse.h"
#include "Platform/Foundation/DeviceState.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"
#include "Services/DataModel/DataModelService.h"
#include "Services/DataModel/Disclaimer.h"
#include "Services/DataModel/LMDirectory.h"
#include "Services/DataModel/LMManagedObjectContext.h"
#include "tests/render/RenderFixture.h"
#include "tests/ui/UiTestFixture.h"

namespace lumora::test {

// What one disclaimer of a directory says.
struct Term {
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::optional<std::string> linkUrl;
    std::optional<std::string> linkText;
};

// Hears the terms screen's answers, in order.
class RecordingTermsDelegate : public DirectoryTermsOfUseDelegate {
public:
    void userAcceptsLicense() override { log.push_back("accepts"); }
    void userDeniesLicense() override { log.push_back("denies"); }
    CallLog log;
};

// A window whose navigation stack shows a screen standing for the service
// details, the project's pictures and texts, and a directory with its
// disclaimers saved in the main data context, where the details screen
// reads them.
class TermsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        platform::MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_SOURCE_RESOURCES));
        platform::LocalizationTable::shared().reload();
        below_ = std::make_shared<platform::ViewController>();
        nav_ = platform::NavigationController::withRootViewController(below_);
        app().keyWindow()->setRootViewController(nav_);
    }
    void TearDown() override {
        nav_.reset();
        below_.reset();
        platform::MainBundle::setResourcesFolder(std::nullopt);
        RenderTest::TearDown();
    }

    static std::shared_ptr<LMManagedObjectContext> mainContext() {
        return DataModelService::sharedDataModelService().managedObjectContext();
    }

    // The directory's disclaimers are inserted, and so stored, in the list's
    // order.
    static std::shared_ptr<LMDirectory> directoryWithTerms(const std::vector<Term>& terms) {
        static int made = 0;
        auto directory = mainContext()->insertNew<LMDirectory>();
        directory->setDirectoryId("terms-dir-" + std::to_string(++made));
        directory->setType("PARTNER");
        directory->setName("Corner Print");
        directory->setDisclaimerDisplay("ONCE");
        for (const auto& term : terms) {
            auto disclaimer = mainContext()->insertNew<Disclaimer>();
            disclaimer->setTitle(term.title);
            disclaimer->setText(term.text);
            disclaimer->setLinkUrl(term.linkUrl);
            disclaimer->setLinkText(term.linkText);
            disclaimer->setUserAgrees(false);
            disclaimer->setDirectory(directory);
        }
        EXPECT_TRUE(mainContext()->save());
        return directory;
    }
    // Disclaimers titled "1", "2", ... without links.
    static std::vector<Term> numberedTerms(int count) {
        std::vector<Term> terms;
        for (int i = 1; i <= count; ++i)
            terms.push_back({std::to_string(i), "Text of term " + std::to_string(i), {}, {}});
        return terms;
    }

    // The terms over the details screen, as it shows them: a form sheet.
    std::shared_ptr<DirectoryTermsOfUse> presentTerms(
        std::vector<std::shared_ptr<Disclaimer>> disclaimers,
        const std::shared_ptr<DirectoryTermsOfUseDelegate>& delegate) {
        auto terms = std::make_shared<DirectoryTermsOfUse>(std::move(disclaimers));
        terms->setDelegate(delegate);
        terms->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        EXPECT_TRUE(nav_->presentViewController(terms, true));
        terms->layoutViewIfNeeded();
        return terms;
    }

    // The titles of the directory's disclaimers the store holds as agreed,
    // read afresh from the file through a context of their own.
    static std::vector<std::string> storedAgreements(const std::shared_ptr<LMDirectory>& directory) {
        auto fresh = DataModelService::sharedDataModelService().newPrivateContext();
        std::vector<std::string> agreed;
        auto stored = fresh->objectWithId<LMDirectory>(directory->objectId());
        if (!stored) return agreed;
        for (const auto& disclaimer : stored->Disclaimers()) {
            if (disclaimer->UserAgrees() == true) agreed.push_back(disclaimer->Title().value_or("?"));
        }
        std::sort(agreed.begin(), agreed.end());
        return agreed;
    }

    // The titles still to accept, the shown one first.
    static std::vector<std::string> titlesLeft(const DirectoryTermsOfUse& terms) {
        std::vector<std::string> out;
        for (const auto& disclaimer : terms.disclaimersArray())
            out.push_back(disclaimer->Title().value_or("?"));
        return out;
    }

    std::shared_ptr<platform::ViewController> below_;
    std::shared_ptr<platform::NavigationController> nav_;
};

}  // namespace lumora::test
