// A location's sections list and full pages over the shell, the process's
// facade and the simulated cloud service: the stored printer is made in the
// main data context with exactly the sections, links and company fields a
// case names, then opened as a person opens it.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Destinations/Location/ServiceDetailsEvenMoreViewController.h"
#include "Destinations/Location/ServiceDetailsMoreViewController.h"
#include "Platform/UI/ScreenInput.h"
#include "Services/DataModel/InfoMessage.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/SectionTag.h"
#include "tests/servicedetails/ServiceDetailsFixture.h"

namespace lumora::test {

// The order value decides the place, not the position in the vector: City with 2 listed before
// Street with 1 is expected to read "100 Main Street, Chicago".
struct TagLine {
    std::string label;
    std::string text;
    std::int64_t order = 0;
};

// The void helpers use ASSERT, which leaves just the helper and not the test. A case that goes on
// to use sections_ or page_ can check HasFatalFailure() first, as openPage does.
class LocationScreensTest : public ServiceDetailsTest {
protected:
    // The screens are released before the base class takes down what they were opened on. The URL
    // handler and the telephone setting belong to the shared application, so they would otherwise
    // carry over into the next test.
    void TearDown() override {
        sections_.reset();
        page_.reset();
        platform::Application::sharedApplication().setOpenUrlHandler({});
        platform::Application::sharedApplication().setAllowsTelephoneUrls(false);
        ServiceDetailsTest::TearDown();
    }

    std::shared_ptr<Service> printer() { return storeService(storeDirectory({})); }

    // Tags are attached to the section and the section to the service before the one save, so
    // everything is stored together. Call it before opening the screen that is to show the
    // section.
    void addSection(const std::shared_ptr<Service>& service, const std::string& kind,
                    const std::string& title, const std::vector<TagLine>& tags) {
        auto main = mainContext();
        auto section = main->insertNew<Section>();
        section->setType(kind);
        section->setTitle(title);
        for (const auto& line : tags) {
            auto tag = main->insertNew<SectionTag>();
            tag->setLabel(line.label);
            tag->setText(line.text);
            tag->setXmlOrder(line.order);
            section->addSectionTagsObject(tag);
        }
        service->addSectionsObject(section);
        ASSERT_TRUE(main->save());
    }
    // A data of nullopt stores a link without data, which differs from one with an empty string.
    void addLink(const std::shared_ptr<Service>& service, const std::string& type,
                 const std::optional<std::string>& data, const std::string& text = "") {
        auto main = mainContext();
        auto link = main->insertNew<Link>();
        link->setType(type);
        link->setData(data);
        link->setText(text);
        service->addLinksObject(link);
        ASSERT_TRUE(main->save());
    }
    // Returns a value, so a failed save is recorded with EXPECT; ASSERT compiles only in void
    // functions. The job is returned even then.
    std::shared_ptr<JobInfo> jobAt(const std::shared_ptr<Service>& service,
                                   const std::vector<std::string>& messages,
                                   std::optional<std::string> status = {},
                                   std::optional<std::string> detailed = {}) {
        auto main = mainContext();
        auto job = main->insertNew<JobInfo>();
        // The id is fixed, so two jobs made in one test share it.
        job->setJobId(std::string("LOC-1"));
        job->setService(service);
        // Taken from the service, so that the job and its service name the same directory.
        job->setDirectory(service->Directory());
        job->setStatusMessage(std::move(status));
        job->setStatusDetailedMessage(std::move(detailed));
        for (const auto& text : messages) {
            auto message = main->insertNew<InfoMessage>();
            message->setText(text);
            job->addMessagesObject(message);
        }
        EXPECT_TRUE(main->save());
        return job;
    }

    // The details of the printer, then its "More information".
    void openSections(const std::shared_ptr<Service>& service, const std::string& profile = "phone568") {
        openService(service, {}, profile);
        ASSERT_TRUE(details_);
        details_->moreAboutThis();
        step(0.5);
        // The cast gives null when another screen is on top, and the assertion then prints that
        // screen's class.
        sections_ = std::dynamic_pointer_cast<ServiceDetailsMoreViewController>(top());
        ASSERT_TRUE(sections_) << topClass();
    }
    // On the shell already launched: a fresh list of the service (asking
    // before home, as from the details) or of the job, alone on the
    // dashboard.
    void showSections(const std::shared_ptr<Service>& service,
                      const std::shared_ptr<JobInfo>& job = nullptr) {
        // With a job, the request alone carries the location and the service argument goes unused;
        // without one, the service is set on the list directly.
        ScreenRequest request;
        request.job = job;
        sections_ = ScreenCatalogue::shared().makeAs<ServiceDetailsMoreViewController>(
            "ServiceDetailsMoreViewController", request);
        ASSERT_TRUE(sections_);
        if (!job) {
            sections_->setService(service);
            sections_->setShowConfirmationForHomeButton(true);
        }
        auto nav = dashboard()->navigationController();
        // Drops whatever an earlier call pushed, so repeated calls in one test do not stack lists.
        nav->popToRootViewControllerAnimated(false);
        step(0.2);
        nav->pushViewController(sections_, false);
        step(0.5);
    }
    // The sections of a job's location, as the job's detail opens them.
    void openJobSections(const std::shared_ptr<JobInfo>& job) {
        // Launches the shell itself, unlike showSections, which needs one running.
        launchOn("phone568");
        ScreenRequest request;
        request.job = job;
        sections_ = ScreenCatalogue::shared().makeAs<ServiceDetailsMoreViewController>(
            "ServiceDetailsMoreViewController", request);
        ASSERT_TRUE(sections_);
        dashboard()->navigationController()->pushViewController(sections_, false);
        step(0.5);
    }
    // A page of the printer, as the sections list opens it.
    void openPage(const std::shared_ptr<Service>& service, int content,
                  const std::string& profile = "phone568") {
        openSections(service, profile);
        // A failed assertion in openSections returns here as usual; without this check the row
        // would be tapped on the wrong screen or on none.
        if (HasFatalFailure()) return;
        // The content number doubles as the row in section 0, so it has to follow the order of the
        // list's rows and must not be negative: the cast would turn -1 into a huge index.
        ASSERT_EQ(platform::ScreenInput::selectRow({0, static_cast<std::size_t>(content)}),
                  platform::InputResult::Done);
        step(0.5);
        page_ = std::dynamic_pointer_cast<ServiceDetailsEvenMoreViewController>(top());
        ASSERT_TRUE(page_) << topClass();
    }
    double rowHeight(std::size_t row) {
        auto& table = *sections_->detailsTableView();
        // Gives -1, which no real row height can be, when the list names no height for the row.
        // The list must be open already.
        return sections_->tableViewHeightForRowAtIndexPath(table, {0, row}).value_or(-1);
    }
    // Needs page_, so call it after openPage; the texts keep the order of the page's labels.
    std::vector<std::string> lineTexts() const {
        std::vector<std::string> out;
        for (const auto& label : page_->lineLabels()) out.push_back(label->text());
        return out;
    }

    // Null until one of the open or show helpers sets it. After openPage it still holds the list
    // from which the page was opened.
    std::shared_ptr<ServiceDetailsMoreViewController> sections_;
    std::shared_ptr<ServiceDetailsEvenMoreViewController> page_;
};

}  // namespace lumora::test
