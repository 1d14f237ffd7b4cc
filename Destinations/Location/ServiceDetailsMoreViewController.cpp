/*
 * Shows the service's sections as a table of fixed rows and opens a full page, or a contact sheet,
 * for the row tapped. The service or job has to be set before the view loads, because loading
 * reads the e-mail address out of the service's links. From then on rowShown decides for the
 * height and for the cell whether a row has content, while a row's number picks its section kind,
 * its reuse identifier and the page it opens. The flag didSelectRow_ lets one tap through at a
 * time, from the tap until the screen has appeared again.
 */
#include "Destinations/Location/ServiceDetailsMoreViewController.h"

#include <algorithm>

#include "App/Kit/AppAdditions.h"
#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Destinations/Location/LocationSections.h"
#include "Destinations/Location/ServiceDetailsEvenMoreViewController.h"
#include "Destinations/Results/ServiceDisplayDirectory.h"
#include "Platform/Foundation/FormatString.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/Graphics/ImageEncoding.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Autoresizing.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceBindings.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextMeasure.h"
#include "Services/DataModel/JobInfo.h"
#include "Services/DataModel/Link.h"
#include "Services/DataModel/Section.h"
#include "Services/DataModel/Service.h"

namespace lumora {

using platform::Color;
using platform::Rect;

namespace {

// The section kind of each row; the company row and the contact row have
// none.
constexpr const char* kRowKinds[ServiceDetailsMoreViewController::kRowCount] = {
    "OPERATION", "CONTACT", "MESSAGE",      "IMPORTANT",    "PRICING",
    "TRAVEL",    nullptr,   "ORGANIZATION", "CAPABILITIES", nullptr};
// A title is measured within the phone's width and the plain row's height.
constexpr double kRowMeasureWidth = 320;
// A title taller than this gets a taller row. 46 plus the room of 20 is exactly the plain height
// of 66, so heights grow from there without a jump.
constexpr double kRowTallTitle = 46;
constexpr double kRowTitleRoom = 20;
const Color kRowTitleColour = Color::fromRgb(60, 60, 60);
const Color kRowCountColour = Color::fromRgb(41, 126, 157);

// A row of the list: the list's background pictures, the title turning
// white while the row is chosen.
class SectionRowCell : public platform::TableViewCell {
public:
    // The picture goes in first so that labels added later lie over it, and its flexible width and
    // height let it follow the cell when a tall title stretches the row.
    explicit SectionRowCell(const std::string& identifier) {
        setReuseIdentifier(identifier);
        background_ = std::make_shared<platform::ImageView>(bounds());
        background_->setContentMode(platform::ContentMode::ScaleToFill);
        background_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                         platform::ViewAutoresizingFlexibleHeight);
        background_->setImageNamed("list_bkg_NORMAL_");
        addSubview(background_);
    }
    std::string className() const override { return "SectionRowCell"; }
    // The title is looked up by tag because newCell adds it after construction. The other labels
    // carry a different tag or none, so they keep their colour while the row is chosen.
    void setSelected(bool on, bool animated) override {
        TableViewCell::setSelected(on, animated);
        background_->setImageNamed(on ? "list_bkg_NORMAL_H_" : "list_bkg_NORMAL_");
        if (auto* title =
                dynamic_cast<platform::Label*>(viewWithTag(ServiceDetailsMoreViewController::kTitleTag)))
            title->setTextColor(on ? Color::fromRgb(255, 255, 255) : kRowTitleColour);
    }

private:
    std::shared_ptr<platform::ImageView> background_;
};

// The label is left without a background colour so that the cell's picture shows behind the text.
std::shared_ptr<platform::Label> rowLabel(Rect frame, double size, bool bold, Color colour) {
    auto label = std::make_shared<platform::Label>(frame);
    label->setFontSize(size);
    label->setBold(bold);
    label->setTextColor(colour);
    label->setBackgroundColor(std::nullopt);
    return label;
}

}  // namespace

ServiceDetailsMoreViewController::ServiceDetailsMoreViewController(std::string interfaceName)
    : ViewController(std::move(interfaceName)) {}

ServiceDetailsMoreViewController::~ServiceDetailsMoreViewController() = default;

void ServiceDetailsMoreViewController::setService(std::shared_ptr<Service> service) {
    currentService_ = std::move(service);
}

// The service is read before the job is moved away; the other way round, job would be null at the
// test. A null job clears both members.
void ServiceDetailsMoreViewController::setJobInfo(std::shared_ptr<JobInfo> job) {
    currentService_ = job ? job->Service() : nullptr;
    currentJobInfo_ = std::move(job);
}

// viewDidLoad uses the table without a null check, so the interface must carry an outlet of
// exactly this name.
void ServiceDetailsMoreViewController::bindInterface(platform::InterfaceBindings& bindings) {
    bindings.bindOutlet("detailsTableView", &detailsTableView_);
}

void ServiceDetailsMoreViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    navigationItem().hidesBackButton = true;
    // Both button actions capture a bare this, which holds no ownership, so the screen's own
    // buttons don't keep it alive.
    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [this](platform::BarButtonItem&) { back(); });
    navigationItem().rightBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_home_", [this](platform::BarButtonItem&) { home(); });
    setTitle(platform::localizedString("Service details"));
    // Before the table asks for heights: the last "EMAIL" link wins. A link
    // without an address leaves it empty, so the contact row stays hidden.
    contactEmailAddress_.clear();
    if (currentService_)
        for (const auto& link : currentService_->Links())
            if (link && link->Type() == "EMAIL") contactEmailAddress_ = link->Data().value_or("");
    detailsTableView_->setBackgroundColor(std::nullopt);
    detailsTableView_->setDataSource(selfAs<platform::TableViewDataSource>());
    detailsTableView_->setDelegate(selfAs<platform::TableViewDelegate>());
}

void ServiceDetailsMoreViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Heights and counts fresh on every showing; the reload clears the
    // highlight of the row tapped last.
    detailsTableView_->reloadData();
}

// The tap lock opens here rather than at the end of the tap, so further taps while a page is
// sliding in are ignored.
void ServiceDetailsMoreViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    didSelectRow_ = false;
}

void ServiceDetailsMoreViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The table fills what lies under the top bar: a view 480 high with a top of 64 gives it 416.
    // The maximum with 0 keeps the height from turning negative when the bar is taller than the
    // view.
    detailsTableView_->setFrame(Rect::make(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

// A missing service, a missing section and a section without tags all give the same answer, and
// the row stays hidden.
bool ServiceDetailsMoreViewController::sectionHasTags(const char* kind) const {
    if (!currentService_) return false;
    const auto section = LocationSections::getSection(kind, currentService_->Sections());
    return section && !section->SectionTags().empty();
}

bool ServiceDetailsMoreViewController::isCompanyInfoPresent() const {
    if (!currentService_) return false;
    // One filled text is enough. An absent value and an empty string count alike.
    for (const auto& text : {currentService_->CompanyName(), currentService_->CompanyDepartment(),
                             currentService_->CompanyOrganization()})
        if (text && !text->empty()) return true;
    return false;
}

// The company and contact rows are answered first because their entries in kRowKinds are null, and
// the bound is checked before the array is read. The message row shows for the job's messages
// alone; without them it falls through to the section test like the rest.
bool ServiceDetailsMoreViewController::rowShown(std::size_t row) const {
    if (row == kCompanyRow) return isCompanyInfoPresent();
    if (row == kContactRow) return !contactEmailAddress_.empty();
    if (row >= kRowCount) return false;
    if (row == kMessageRow && currentJobInfo_ && !currentJobInfo_->Messages().empty()) return true;
    return sectionHasTags(kRowKinds[row]);
}

// The message and company titles are fixed words, so they don't depend on a section being there.
// For the other rows a missing section or title gives an empty string, which differs from the
// nullopt of rows 9 and up.
std::optional<std::string> ServiceDetailsMoreViewController::textForRow(std::size_t row) const {
    if (row == kMessageRow) return platform::localizedString("Message");
    if (row == kCompanyRow) return platform::localizedString("Company");
    if (row >= kContactRow) return std::nullopt;
    const auto section =
        currentService_ ? LocationSections::getSection(kRowKinds[row], currentService_->Sections()) : nullptr;
    return section ? section->Title().value_or("") : std::string();
}

// Both sources add up: two tags in the message section and three messages of the job give 5.
// Either may be missing and then adds nothing.
int ServiceDetailsMoreViewController::messageCount() const {
    int count = 0;
    if (currentService_)
        if (auto section = LocationSections::getSection("MESSAGE", currentService_->Sections()))
            count += static_cast<int>(section->SectionTags().size());
    if (currentJobInfo_) count += static_cast<int>(currentJobInfo_->Messages().size());
    return count;
}

std::size_t ServiceDetailsMoreViewController::tableViewNumberOfRowsInSection(platform::TableView&,
                                                                             std::size_t) {
    // Hidden rows are counted too. Leaving them out would shift the numbers of the rows after
    // them, and those numbers index kRowKinds and select the page to open.
    return kRowCount;
}

std::optional<double> ServiceDetailsMoreViewController::tableViewHeightForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    // Zero height is what hides a row, since the table still asks for a cell for it.
    if (!rowShown(ip.row)) return 0.0;
    if (ip.row == kContactRow) return kRowHeight;
    // The measure stops at the plain row's height, so the tallest row is
    // 66 + 20.
    const auto measured =
        platform::TextMeasure::sizeOfText(textForRow(ip.row).value_or(""), 17, kRowMeasureWidth).height;
    const double height = std::min(measured, kRowHeight);
    // Worked through: a title measured at 42 gives the plain 66, one at 63 gives 83, and one at 90
    // is first cut to 66 and gives 86.
    return height > kRowTallTitle ? height + kRowTitleRoom : kRowHeight;
}

std::shared_ptr<platform::TableViewCell> ServiceDetailsMoreViewController::newCell(
    std::size_t row, const std::string& identifier) const {
    // A hidden row gets a bare cell with no picture, arrow or labels, under the same identifier
    // its full cell would have.
    if (!rowShown(row)) {
        auto plain = std::make_shared<platform::TableViewCell>();
        plain->setReuseIdentifier(identifier);
        return plain;
    }
    auto cell = std::make_shared<SectionRowCell>(identifier);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    // The contact row is filled completely here, since tableViewCellForRowAtIndexPath refreshes
    // just the rows before it. That is enough because the address is set once, at load, before any
    // cell is built.
    if (row == kContactRow) {
        const double width = cell->bounds().width() - 50;
        auto title = rowLabel(Rect::make(15, 5, width, 33), 17, true, kRowTitleColour);
        title->setTag(kTitleTag);
        title->setText(platform::localizedString("Add to contacts"));
        auto address = rowLabel(Rect::make(15, 25, width, 33), 15, false, Color::fromRgb(0, 0, 0));
        address->setText(contactEmailAddress_);
        cell->addSubview(title);
        cell->addSubview(address);
        return cell;
    }
    auto title = rowLabel(Rect::make(15, 0, 260, kRowHeight), 17, true, kRowTitleColour);
    // The tag is the link to the rest of the code: setSelected finds the label by it to recolour
    // it, and the data source to set its text.
    title->setTag(kTitleTag);
    title->setNumberOfLines(0);
    cell->addSubview(title);
    if (row == kMessageRow) {
        auto count = rowLabel(Rect::make(240, 0, 50, kRowHeight), 17, false, kRowCountColour);
        count->setTag(kCountTag);
        count->setTextAlignment(platform::TextAlignment::Right);
        cell->addSubview(count);
    }
    return cell;
}

std::shared_ptr<platform::TableViewCell> ServiceDetailsMoreViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    // A reuse identifier per row: a row's cell is built for that row alone.
    const std::string identifier = platform::formatString("Cell%d", static_cast<int>(ip.row));
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = newCell(ip.row, identifier);
    // Texts are set on every request, not at building, because a reused cell still holds the text
    // of its last showing and the message count may have changed since. Rows without a count label
    // yield null in the second lookup and are passed over.
    if (ip.row < kContactRow && rowShown(ip.row)) {
        if (auto* title = dynamic_cast<platform::Label*>(cell->viewWithTag(kTitleTag)))
            title->setText(textForRow(ip.row).value_or(""));
        if (auto* count = dynamic_cast<platform::Label*>(cell->viewWithTag(kCountTag)))
            count->setText(platform::formatString("%d", messageCount()));
    }
    return cell;
}

void ServiceDetailsMoreViewController::tableViewDidSelectRowAtIndexPath(platform::TableView&,
                                                                        const platform::IndexPath& ip) {
    // There is no test for hidden rows here; the code relies on a row of height 0 not being
    // tapped.
    if (didSelectRow_ || ip.row >= kRowCount) return;
    didSelectRow_ = true;
    if (ip.row == kContactRow) {
        addToContacts();
        return;
    }
    auto page = std::make_shared<ServiceDetailsEvenMoreViewController>();
    // The row number becomes the page's content index, and the page's own constants follow it:
    // kContactPage is 1 and kCompanyPage is 6, the places of those rows here. Moving a row means
    // changing these constants as well. With a job the page gets the job itself, not just its
    // service.
    if (currentJobInfo_)
        page->setJobInfoContent(currentJobInfo_, static_cast<int>(ip.row));
    else
        page->setServiceContent(currentService_, static_cast<int>(ip.row));
    page->setShowConfirmationForHomeButton(showConfirmationForHomeButton_);
    if (auto nav = navigationController()) nav->pushViewController(std::move(page), true);
}

std::string ServiceDetailsMoreViewController::buildCompanyAddressString() const {
    if (!currentService_) return {};
    return LocationSections::joinedTexts(
        LocationSections::getSection("ADDRESS", currentService_->Sections()));
}

std::shared_ptr<LMDirectory> ServiceDetailsMoreViewController::getDirectoryFromService() const {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the free function.
    return lumora::getDirectoryFromService(currentService_);
}

// Without a service the record stays empty. The e-mail address comes from the value collected in
// viewDidLoad, so a record built before the view has loaded lacks it.
platform::PersonRecord ServiceDetailsMoreViewController::buildContactDetails() const {
    platform::PersonRecord person;
    if (!currentService_) return person;
    person.nickname = currentService_->Name();
    person.organization = currentService_->CompanyName();
    person.mobileNumber = callNumber_;
    // The picture is optional: if there is no icon, or it can't be encoded as PNG, the contact is
    // offered without one.
    if (auto icon = InterfaceHelper::getServiceIconDirectorySmallIcon(currentService_,
                                                                      getDirectoryFromService(), false))
        if (auto png = platform::pngRepresentation(*icon)) person.image = std::move(*png);
    person.email = contactEmailAddress_;
    person.emailLabel = "email";
    person.workStreet = buildCompanyAddressString();
    return person;
}

void ServiceDetailsMoreViewController::addToContacts() {
    // A fresh contact view is made each time, so an earlier contact's data is not carried over.
    // The member keeps the latest one until the next is made.
    unknownPersonViewController_ = std::make_shared<platform::UnknownPersonViewController>();
    unknownPersonViewController_->setDisplayedPerson(buildContactDetails());
    unknownPersonViewController_->setAllowsAddingToAddressBook(true);
    // Once the person is added the contact view has done its work: it
    // closes, as its back button would.
    unknownPersonViewController_->setUnknownPersonViewDelegate(
        [](platform::UnknownPersonViewController& shown,
           const std::optional<std::filesystem::path>& written) {
            // No written path means nothing was added, so the sheet stays open.
            if (!written) return;
            if (auto nav = shown.navigationController()) nav->dismissViewController(true);
        });
    auto contact = unknownPersonViewController_;
    contact->navigationItem().hidesBackButton = true;
    // The contact navigation's back leaves the whole sheet.
    std::weak_ptr<platform::UnknownPersonViewController> weakContact = contact;
    // The action holds the contact view weakly because the view owns its navigation item and
    // through it this button; a shared pointer here would close a cycle and keep the view alive.
    contact->navigationItem().leftBarButtonItem = InterfaceHelper::barButtonWithImageAndActionForTarget(
        "btn_top_back_", [weakContact](platform::BarButtonItem&) {
            if (auto shown = weakContact.lock())
                if (auto nav = shown->navigationController()) nav->dismissViewController(true);
        });
    // The contact view gets a navigation controller of its own. That provides the bar for the back
    // button, and it is the controller both closing actions reach through navigationController().
    auto sheet = std::make_shared<platform::NavigationController>();
    sheet->setViewControllers({contact}, false);
    auto nav = navigationController();
    if (nav) nav->presentViewController(std::move(sheet), true);
}

void ServiceDetailsMoreViewController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ServiceDetailsMoreViewController::home() {
    if (!showConfirmationForHomeButton_) {
        AppAdditions::forceHome(*this);
        return;
    }
    // The alert receives a weak reference to this screen, and the answer comes back through
    // alertViewClickedButtonAtIndex.
    InterfaceHelper::showHomeButtonAlertWithTag(weakSelf<platform::AlertViewDelegate>(), kHomeAlertTag);
}

void ServiceDetailsMoreViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert,
                                                                     int buttonIndex) {
    // The tag ties the answer to the home question. Button 0 leaves for the home screen; any other
    // button leaves the screen as it is.
    if (alert.tag() == kHomeAlertTag && buttonIndex == 0) AppAdditions::forceHome(*this);
}

}  // namespace lumora
