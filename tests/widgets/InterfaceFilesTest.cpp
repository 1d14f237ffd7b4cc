// The application's interface files: each loads with the class that owns it
// (its outlets and actions), and the variant files load as the full copies
// they replaced did.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/About/AboutViewController.h"
#include "App/Activation/ActivateAppViewController.h"
#include "App/Activation/KVTermsOfUseViewController.h"
#include "App/Activation/RequestActivationViewController.h"
#include "App/Activation/VerifyHostnameEnterpriseViewController.h"
#include "App/Dashboard/DashBoardViewController.h"
#include "App/Kit/Nearby/NearbyLocations.h"
#include "App/Kit/Widgets/FileCell.h"
#include "App/Kit/Widgets/NotificationView.h"
#include "App/Kit/Widgets/TableCells.h"
#include "App/Kit/Widgets/WidgetClasses.h"
#include "App/Settings/MoreViewController.h"
#include "Destinations/AccessControl/KVACAuthorizationViewController.h"
#include "Destinations/Details/ServiceDetailsViewController.h"
#include "Destinations/Files/ViewFilesListViewController.h"
#include "Destinations/Files/ViewFilesPreviewViewController.h"
#include "Destinations/Grid/DirectoryGridTile.h"
#include "Destinations/JobOptions/JobSetupView.h"
#include "Destinations/Location/ServiceDetailsEvenMoreViewController.h"
#include "Destinations/Location/ServiceDetailsMoreViewController.h"
#include "Destinations/Map/MapSearchResultViewController.h"
#include "Destinations/Results/SearchResultCell.h"
#include "Destinations/Search/EnterpriseServicesViewController.h"
#include "Destinations/Search/SearchResultsViewController.h"
#include "Destinations/Security/SecurityDetailsViewController.h"
#include "Destinations/SelectPrinter/SelectPrinterViewController.h"
#include "Destinations/Terms/DirectoryTermsOfUse.h"
#include "Email/Accounts/EmailPluginChooseProviderViewController.h"
#include "Email/Accounts/EmailPluginConfigProviderViewController.h"
#include "Email/Accounts/EmailPluginListProviderViewController.h"
#include "Email/Inbox/EmailListCell.h"
#include "Email/Inbox/EmailPluginInboxViewController.h"
#include "Email/Message/EmailPluginMessagePartsViewController.h"
#include "Email/Message/EmailPluginPreviewViewController.h"
#include "Jobs/Checkout/JobFinalizeWebViewController.h"
#include "Jobs/Detail/JobHistoryDetailViewController.h"
#include "Jobs/History/JobHistoryCell.h"
#include "Jobs/History/JobHistoryViewController.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewSnapshot.h"
#include "Sources/Clipboard/ClipboardPluginViewController.h"
#include "Sources/CloudStorage/Box/BoxAuthenticationView.h"
#include "Sources/CloudStorage/Box/BoxPluginViewController.h"
#include "Sources/CloudStorage/Dropbox/DropboxAuthenticationView.h"
#include "Sources/CloudStorage/Dropbox/DropboxPluginViewController.h"
#include "Sources/DetailPane/DummyPluginViewController.h"
#include "Sources/Files/iTunesSharedPluginPreviewView.h"
#include "Sources/Files/iTunesSharedPluginViewController.h"
#include "Sources/Photos/ChoosePicturePluginDetailsViewController.h"
#include "Sources/Photos/ChoosePicturePluginViewController.h"
#include "Sources/Web/WebPluginViewController.h"
#include "tests/support/TempDir.h"
#include "tests/widgets/WidgetsFixture.h"

namespace {

using namespace platform;
using lumora::test::TempDir;
using lumora::test::WidgetsTest;

// A screen whose outlets and actions the test may ask for, as the screen's
// own loadView does.
template <class Screen>
class OpenBindings : public Screen {
public:
    using Screen::bindInterface;
    using Screen::Screen;
};

// Loads `file` as its owner does; an error when it does not load, or when
// the owner does not use that file.
using OwnerLoad = std::function<std::optional<Error>(const std::string& file)>;

// Gives a wrong pairing the same type as a loader error, so problemsIn can print both through
// describeError. The check matters most for the cell, panel and view owners: their factories take
// no file name, so without it a row could list one file, load another and still pass.
Error notTheOwner(const std::string& file, const std::string& used) {
    return Error{"test", 0, "the owner uses \"" + used + "\", not \"" + file + "\""};
}

// Builds the load function for a screen class. The constructor arguments are copied into the
// returned function, because the table in owners() keeps it long after this call ends. A class
// that serves two files gets a row for each, told apart by the argument: ActivateAppViewController
// is listed once with kPublicInterface and once with kEnterpriseInterface.
template <class Screen, class... Args>
OwnerLoad screenOwner(Args... args) {
    return [=](const std::string& file) -> std::optional<Error> {
        auto screen = std::make_shared<OpenBindings<Screen>>(args...);
        // The name is asked of the finished screen and not of the class, since for a class with
        // two files it depends on the constructor argument. A row whose key and argument disagree
        // stops here, before anything is loaded.
        if (screen->interfaceName() != file) return notTheOwner(file, screen->interfaceName());
        InterfaceBindings bindings;
        // Only the bindings are taken from the screen; its loadView is not called, so the loader's
        // error comes back here as a value. The local `screen` keeps the object alive until
        // loadNamed returns, which matters because outlets are bound by address.
        screen->bindInterface(bindings);
        return InterfaceLoader::loadNamed(file, bindings).error;
    };
}

// Builds the load function for a cell class, which must offer a kInterface constant and a static
// cellFromNib that gives something false on failure. The factory returns no reason, so the error
// made here can only point to the log.
template <class Cell>
OwnerLoad cellOwner() {
    return [](const std::string& file) -> std::optional<Error> {
        if (file != Cell::kInterface) return notTheOwner(file, Cell::kInterface);
        // The cell keeps its bindings to itself; the loader logs the reason.
        if (!Cell::cellFromNib()) return Error{"test", 0, "no cell made (the log says why)"};
        return std::nullopt;
    };
}

// A cloud browser's Connect panel (viewFromNib, named by kInterfaceName).
template <class Panel>
OwnerLoad panelOwner() {
    // Differs from viewOwner only in the constant it reads, kInterfaceName here and kInterface
    // there. Which of the two templates a class fits depends on the constant it declares; the
    // wrong one does not compile.
    return [](const std::string& file) -> std::optional<Error> {
        if (file != Panel::kInterfaceName) return notTheOwner(file, Panel::kInterfaceName);
        if (!Panel::viewFromNib()) return Error{"test", 0, "no view made (the log says why)"};
        return std::nullopt;
    };
}

// A view that keeps its bindings to itself (viewFromNib).
template <class Face>
OwnerLoad viewOwner() {
    return [](const std::string& file) -> std::optional<Error> {
        if (file != Face::kInterface) return notTheOwner(file, Face::kInterface);
        if (!Face::viewFromNib()) return Error{"test", 0, "no view made (the log says why)"};
        return std::nullopt;
    };
}

// Every file of Resources/Interfaces and the class that loads it. A new
// file needs its row here.
const std::map<std::string, OwnerLoad>& owners() {
    using namespace lumora;
    // Built at the first call and kept for the whole run, so references and iterators into it stay
    // valid. Filling it makes no screen: each row holds a function that makes its object when
    // called. Keys must be unique, since a map built from a list keeps a single row per key and
    // drops a second one for the same file without a word.
    static const std::map<std::string, OwnerLoad> table = {
        {"AboutViewController", screenOwner<AboutViewController>()},
        {ActivateAppViewController::kPublicInterface,
         screenOwner<ActivateAppViewController>(ActivateAppViewController::kPublicInterface)},
        {ActivateAppViewController::kEnterpriseInterface,
         screenOwner<ActivateAppViewController>(ActivateAppViewController::kEnterpriseInterface)},
        {"DashBoardViewController", screenOwner<DashBoardViewController>()},
        {DirectoryGridTile::kInterface, viewOwner<DirectoryGridTile>()},
        {DirectoryTermsOfUse::kInterfaceName,
         screenOwner<DirectoryTermsOfUse>(std::vector<std::shared_ptr<Disclaimer>>{})},
        {DummyPluginViewController::kInterfaceName, screenOwner<DummyPluginViewController>()},
        // So do the job options' panels.
        {JobSetupView::kInterface,
         [](const std::string& file) -> std::optional<Error> {
             if (file != JobSetupView::kInterface) return notTheOwner(file, JobSetupView::kInterface);
             if (!JobSetupView::viewFromNib()) return Error{"test", 0, "no panel made (the log says why)"};
             return std::nullopt;
         }},
        {ChoosePicturePluginViewController::kInterfaceName, screenOwner<ChoosePicturePluginViewController>()},
        {ChoosePicturePluginDetailsViewController::kInterfaceName,
         screenOwner<ChoosePicturePluginDetailsViewController>(std::shared_ptr<platform::AssetsGroup>())},
        // The grid owns its tip's file.
        {PhotoPluginViewController::kTipInterface,
         [](const std::string& file) -> std::optional<Error> {
             if (file != PhotoPluginViewController::kTipInterface)
                 return notTheOwner(file, PhotoPluginViewController::kTipInterface);
             // The same class has a row of its own above, through screenOwner and bindInterface.
             // Here it is made again, also with a null group, because bindTipInterface is what
             // connects the tip's file. The grid must outlive the load for its outlets to have a
             // place to go.
             auto grid = std::make_shared<ChoosePicturePluginDetailsViewController>(nullptr);
             InterfaceBindings bindings;
             grid->bindTipInterface(bindings);
             return InterfaceLoader::loadNamed(file, bindings).error;
         }},
        {FileCell::kInterface, cellOwner<FileCell>()},
        // The Box row's file, made by its own operation.
        {FileCellBox::kBoxInterface,
         [](const std::string& file) -> std::optional<Error> {
             // cellOwner does not fit this row: it reads kInterface and calls cellFromNib, while
             // this file is named by kBoxInterface and made by cellBoxFromNib. The steps are
             // otherwise the same.
             if (file != FileCellBox::kBoxInterface) return notTheOwner(file, FileCellBox::kBoxInterface);
             if (!FileCellBox::cellBoxFromNib()) return Error{"test", 0, "no cell made (the log says why)"};
             return std::nullopt;
         }},
        {iTunesSharedPluginViewController::kInterfaceName, screenOwner<iTunesSharedPluginViewController>()},
        {iTunesSharedPluginPreviewView::kInterfaceName, screenOwner<iTunesSharedPluginPreviewView>()},
        {HeaderIconBigCell::kInterface, cellOwner<HeaderIconBigCell>()},
        {HeaderIconSmallCell::kInterface, cellOwner<HeaderIconSmallCell>()},
        {JobFinalizeWebViewController::kInterfaceName, screenOwner<JobFinalizeWebViewController>()},
        {JobHistoryCell::kInterface, cellOwner<JobHistoryCell>()},
        {JobHistoryViewController::kInterfaceName, screenOwner<JobHistoryViewController>()},
        {JobHistoryDetailViewController::kInterfaceName, screenOwner<JobHistoryDetailViewController>()},
        {KVTermsOfUseViewController::kTermsInterface,
         screenOwner<KVTermsOfUseViewController>(KVTermsOfUseViewController::kTermsInterface)},
        {KVTermsOfUseViewController::kLicenseInterface,
         screenOwner<KVTermsOfUseViewController>(KVTermsOfUseViewController::kLicenseInterface)},
        {MapSearchResultViewController::kInterfaceName, screenOwner<MapSearchResultViewController>()},
        {MoreViewController::kInterfaceName, screenOwner<MoreViewController>()},
        {NearbyLocations::kInterface, viewOwner<NearbyLocations>()},
        {NotificationView::kPlainInterface, screenOwner<NotificationView>(NotificationView::kPlainInterface)},
        {NotificationView::kProgressInterface,
         screenOwner<NotificationView>(NotificationView::kProgressInterface)},
        {RequestActivationViewController::kPublicInterface,
         screenOwner<RequestActivationViewController>(RequestActivationViewController::kPublicInterface)},
        {RequestActivationViewController::kEnterpriseInterface,
         screenOwner<RequestActivationViewController>(RequestActivationViewController::kEnterpriseInterface)},
        {SearchResultCell::kInterface, cellOwner<SearchResultCell>()},
        {SecurityDetailsViewController::kInterfaceName,
         screenOwner<SecurityDetailsViewController>(std::int64_t{0})},
        {ServiceDetailsViewController::kInterfaceName, screenOwner<ServiceDetailsViewController>()},
        {SectionDetailTextCell::kInterface, cellOwner<SectionDetailTextCell>()},
        {SelectPrinterViewController::kInterfaceName, screenOwner<SelectPrinterViewController>()},
        {SearchResultsViewController::kInterfaceName, screenOwner<SearchResultsViewController>()},
        {EnterpriseServicesViewController::kInterfaceName, screenOwner<EnterpriseServicesViewController>()},
        {VerifyHostnameEnterpriseViewController::kInterfaceName,
         screenOwner<VerifyHostnameEnterpriseViewController>()},
        {WebPluginViewController::kInterfaceName, screenOwner<WebPluginViewController>()},
        {ClipboardPluginViewController::kInterfaceName, screenOwner<ClipboardPluginViewController>()},
        {EmailPluginChooseProviderViewController::kInterfaceName,
         screenOwner<EmailPluginChooseProviderViewController>()},
        {EmailPluginConfigProviderViewController::kInterfaceName,
         screenOwner<EmailPluginConfigProviderViewController>()},
        {EmailPluginListProviderViewController::kInterfaceName,
         screenOwner<EmailPluginListProviderViewController>()},
        {ViewFilesListViewController::kInterfaceName, screenOwner<ViewFilesListViewController>()},
        {ViewFilesPreviewViewController::kInterfaceName, screenOwner<ViewFilesPreviewViewController>()},
        {ServiceDetailsMoreViewController::kInterfaceName, screenOwner<ServiceDetailsMoreViewController>()},
        {KVACAuthorizationViewController::kInterfaceName, screenOwner<KVACAuthorizationViewController>()},
        {DropboxPluginViewController::kInterfaceName, screenOwner<DropboxPluginViewController>()},
        {EmailPluginInboxViewController::kInterfaceName, screenOwner<EmailPluginInboxViewController>()},
        {EmailListCell::kInterface, cellOwner<EmailListCell>()},
        {DropboxAuthenticationView::kInterfaceName, panelOwner<DropboxAuthenticationView>()},
        {BoxPluginViewController::kInterfaceName, screenOwner<BoxPluginViewController>()},
        {BoxAuthenticationView::kInterfaceName, panelOwner<BoxAuthenticationView>()},
        {EmailPluginMessagePartsViewController::kInterfaceName,
         screenOwner<EmailPluginMessagePartsViewController>()},
        {EmailPluginPreviewViewController::kInterfaceName, screenOwner<EmailPluginPreviewViewController>()},
        {ServiceDetailsEvenMoreViewController::kInterfaceName,
         screenOwner<ServiceDetailsEvenMoreViewController>()},
    };
    return table;
}

// Both ownership tests go through problemsIn, which returns text instead of failing by itself. One
// test can then demand an empty list and the other can demand particular lines for files broken on
// purpose.
class InterfaceFilesTest : public WidgetsTest {
protected:
    void SetUp() override {
        // Interface files name the class of a view as text, as in {"class": "View"}. The
        // application's own widget classes are registered here, after the base fixture is ready
        // and before any test loads a file.
        WidgetsTest::SetUp();
        lumora::registerWidgetInterfaceClasses();
    }

    // What is wrong with the interface files of `resources`: one line per
    // file that fails with its owner or has none, and per owner whose file
    // is gone.
    static std::vector<std::string> problemsIn(const std::filesystem::path& resources) {
        // Has to come before the loads: the owners find their files by name, not by path. Without
        // it the loop below would list one folder while the owners loaded from another.
        useResources(resources);
        std::vector<std::string> problems;
        std::set<std::string> files;
        // A missing Interfaces folder makes the iterator throw, so a wrong path cannot pass as an
        // empty list. The iterator gives its entries in no fixed order and does not enter
        // subfolders.
        for (const auto& entry : std::filesystem::directory_iterator(resources / "Interfaces")) {
            if (entry.path().extension() != ".json") continue;
            const std::string file = entry.path().stem().string();
            // Noted before the owner is looked up, so `files` holds each interface file found,
            // with or without a row. The second loop depends on that.
            files.insert(file);
            auto owner = owners().find(file);
            if (owner == owners().end()) {
                problems.push_back(file + ": no owner listed");
                continue;
            }
            if (auto error = owner->second(file)) problems.push_back(file + ": " + describeError(*error));
        }
        // The opposite direction: the loop above only visits files that exist, so a row whose file
        // was deleted or renamed would never run. Such a row is reported without calling its
        // function. A renamed file therefore gives two lines, one for the new name without an
        // owner and one for the old name without a file.
        for (const auto& [file, load] : owners()) {
            if (!files.count(file)) problems.push_back(file + ": listed, but there is no such file");
        }
        return problems;
    }
};

TEST_F(InterfaceFilesTest, EveryFileLoadsWithTheClassThatOwnsIt) {
    const auto problems = problemsIn(LUMORA_SOURCE_RESOURCES);
    // ADD_FAILURE does not end the test, so one run names every file that is wrong.
    for (const auto& problem : problems) ADD_FAILURE() << problem;
}

TEST_F(InterfaceFilesTest, AFileWithoutAnOwnerOrWithAnOutletItsOwnerLacksIsReported) {
    TempDir copy("lumora-interfaces");
    // The test breaks files on purpose, so it works on a copy and leaves the source folder alone.
    // Without options, copy takes the files directly inside the folder and leaves subfolders out,
    // which matches what problemsIn looks at.
    std::filesystem::copy(std::filesystem::path(LUMORA_SOURCE_RESOURCES) / "Interfaces",
                          copy.path() / "Interfaces");
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before problemsIn reads it. No row has this name, so the file is reported without being
    // loaded and its content does not affect the expected line.
    std::ofstream(copy.path() / "Interfaces" / "NewScreen.json") << R"({"objects": [{"class": "View"}]})";
    // The base of a variant changed under it: the variant breaks too.
    const auto base = copy.path() / "Interfaces" / "RequestActivationViewController.json";
    // The whole text is read and parsed before the same path is opened for writing below, because
    // opening it there empties the file.
    auto doc = nlohmann::json::parse(lumora::test::readFile(base));
    // Gives the first child of the first object an outlet its owner does not bind. An outlet name
    // already there is replaced.
    doc["objects"][0]["children"][0]["outlet"] = "headlineLabel";
    std::ofstream(base) << doc.dump();

    auto problems = problemsIn(copy.path());
    // Makes the indexes below independent of the directory's order. "NewScreen" sorts before both
    // "Request..." names, and those two first differ after "RequestActivation", where the E of
    // Enterprise comes before the V of ViewController.
    std::sort(problems.begin(), problems.end());
    // Three problems are the new file, the changed base and the variant built on it. A fourth
    // would mean that another file depends on that base. ASSERT stops the test here, so a shorter
    // list is never indexed out of range.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "NewScreen: no owner listed");
    EXPECT_NE(problems[1].find("RequestActivationEnterpriseViewController: InterfaceLoader (5)"),
              std::string::npos)
        << problems[1];
    EXPECT_NE(problems[2].find("RequestActivationViewController: InterfaceLoader (5)"), std::string::npos)
        << problems[2];
}

// --- variants against the copies they replaced ------------------------------

// Outlets and actions named by a file, each recorded: which view an outlet
// got, which actions a control runs.
class RecordingOwner {
public:
    // Takes the names from the file first and binds them afterwards, so the loader finds a place
    // for each outlet and action the file mentions, whichever class really owns it. The bindings
    // hold addresses of map values and the actions hold `this`, so the object must stay where it
    // was made and outlive the load and each later dump.
    explicit RecordingOwner(const std::filesystem::path& file) {
        collect(nlohmann::json::parse(lumora::test::readFile(file)));
        for (auto& [name, view] : outlets_) bindings_.bindOptionalOutlet(name, &view);
        for (const auto& name : actions_)
            bindings_.bindAction(name, [this, name](View&) { fired_.push_back(name); });
    }
    const InterfaceBindings& bindings() const { return bindings_; }

    // Every view with its properties, where each outlet points, what each
    // event of each control runs.
    std::string dump(const View& root) {
        // Both parts come out in a fixed order, the views as they lie in the tree and the outlets
        // by name, so two trees can be compared as plain text. Dumping also fires the controls'
        // actions, which is why the method is not const.
        std::string out;
        dumpView(root, "0", out);
        for (const auto& [name, view] : outlets_)
            out += "outlet " + name + " -> " + pathOf(root, view.get()) + "\n";
        return out;
    }

private:
    // Walks the JSON and notes names only. Arrays are taken item by item, plain values are
    // ignored, and an object is followed only through "objects" and "children". A name met twice
    // gives one entry, since both containers hold unique keys.
    void collect(const nlohmann::json& node) {
        if (node.is_array()) {
            for (const auto& item : node) collect(item);
            return;
        }
        if (!node.is_object()) return;
        if (node.contains("outlet")) outlets_[node["outlet"].get<std::string>()] = nullptr;
        if (node.contains("actions")) {
            for (const auto& action : node["actions"]) actions_.insert(action.get<std::string>());
        }
        for (const char* key : {"objects", "children"}) {
            if (node.contains(key)) collect(node[key]);
        }
    }

    // Searches depth first and writes the position at each level: the second subview of the root's
    // first subview is "0/0/1". An empty result means the target is not under this view, and the
    // caller tries the next sibling. A null target matches no view; the first leaf reached answers
    // "none", and each caller passes that up. So an unset outlet reads "none", while one that
    // points into another top-level object reads as empty.
    static std::string pathOf(const View& from, const View* target, const std::string& path = "0") {
        if (&from == target) return path;
        for (std::size_t i = 0; i < from.subviews().size(); ++i) {
            auto found = pathOf(*from.subviews()[i], target, path + "/" + std::to_string(i));
            if (!found.empty()) return found;
        }
        return target == nullptr ? "none" : "";
    }

    static std::string colorText(std::optional<Color> c) {
        // An unset colour gets a word of its own, so it cannot be mistaken for a fully transparent
        // one, which is written as four numbers.
        if (!c) return "none";
        return std::to_string(c->red) + "," + std::to_string(c->green) + "," + std::to_string(c->blue) + "," +
               std::to_string(c->alpha);
    }

    // Writes one line for the view, a further one if it is a control, then its subviews with
    // longer paths. The casts are separate tests and not a chain of else, so a view gets the
    // properties of each listed class it derives from. A property not written here can differ
    // between two trees without the text showing it; the pixel comparison is there for what can be
    // seen.
    void dumpView(const View& view, const std::string& path, std::string& out) {
        const Rect f = view.frame();
        out += path + " " + view.className() + " frame=" + std::to_string(f.minX()) + "," +
               std::to_string(f.minY()) + "," + std::to_string(f.width()) + "," + std::to_string(f.height()) +
               " hidden=" + std::to_string(view.isHidden()) + " alpha=" + std::to_string(view.alpha()) +
               " tag=" + std::to_string(view.tag()) + " bg=" + colorText(view.backgroundColor()) +
               " touch=" + std::to_string(view.isUserInteractionEnabled()) +
               " pattern=" + view.backgroundPatternImage().value_or("none") + " [";
        if (auto* label = dynamic_cast<const Label*>(&view)) {
            out += " text=" + label->text() + " size=" + std::to_string(label->fontSize()) +
                   " bold=" + std::to_string(label->isBold()) +
                   " lines=" + std::to_string(label->numberOfLines()) +
                   " color=" + colorText(label->textColor()) +
                   " align=" + std::to_string(static_cast<int>(label->textAlignment()));
        }
        if (auto* button = dynamic_cast<const Button*>(&view)) {
            out += " title=" + button->currentTitle() + " image=" + button->currentImage().name() +
                   " background=" + button->currentBackgroundImage().name() +
                   " titleSize=" + std::to_string(button->titleLabel().fontSize());
        }
        if (auto* image = dynamic_cast<const ImageView*>(&view)) out += " image=" + image->image().name();
        if (auto* field = dynamic_cast<const TextField*>(&view)) {
            out += " placeholder=" + field->placeholder() +
                   " keyboard=" + std::to_string(static_cast<int>(field->keyboardType())) +
                   " size=" + std::to_string(field->fontSize()) +
                   " secure=" + std::to_string(field->isSecureTextEntry());
        }
        if (auto* text = dynamic_cast<const TextView*>(&view)) {
            out += " text=" + text->text() + " size=" + std::to_string(text->fontSize()) +
                   " editable=" + std::to_string(text->isEditable()) +
                   " scrolls=" + std::to_string(text->isScrollEnabled()) +
                   " color=" + colorText(text->textColor());
        }
        out += "]\n";
        if (auto* control = dynamic_cast<const Control*>(&view)) {
            out += path + " enabled=" + std::to_string(control->isEnabled()) +
                   " selected=" + std::to_string(control->isSelected()) + "\n";
            // Sending events needs a control that is not const, though the dump only wants to
            // learn what is connected. The actions bound by this class do nothing but add their
            // name to fired_.
            auto* sender = const_cast<Control*>(control);
            // Tries one event bit at a time, with masks from 1 (1u << 0) to 1024 (1u << 10). The
            // list is emptied before each send, so the names left belong to that event alone. For
            // example, if bit 6, mask 64, runs an action "save" on the control at 0/2, the line is
            // "0/2 event 6 runs save". An action connected twice to one event appears twice.
            for (int bit = 0; bit <= 10; ++bit) {
                fired_.clear();
                sender->sendActionsForControlEvents(1u << bit);
                for (const auto& name : fired_)
                    out += path + " event " + std::to_string(bit) + " runs " + name + "\n";
            }
        }
        for (std::size_t i = 0; i < view.subviews().size(); ++i)
            dumpView(*view.subviews()[i], path + "/" + std::to_string(i), out);
    }

    InterfaceBindings bindings_;
    // Null after collect, then filled by the loader through the addresses held in bindings_. A
    // std::map never moves its elements, so those addresses stay good.
    std::map<std::string, std::shared_ptr<View>> outlets_;
    std::set<std::string> actions_;
    // Names of the actions run since the last clear, in the order they ran; dumpView empties it
    // before each event.
    std::vector<std::string> fired_;
};

// Draws the view at its own frame size, so a root of another size already changes the number of
// bytes and cannot compare equal by accident.
std::vector<std::uint8_t> pixelsOf(const View& root) {
    return snapshotView(root, root.frame().size, 1)->rgba();
}

// Unhides the view and everything under it, and nothing puts the old state back. Any check that
// depends on hidden views has to come first.
void showEverything(View& view) {
    view.setHidden(false);
    for (const auto& child : view.subviews()) showEverything(*child);
}

TEST_F(InterfaceFilesTest, VariantsLoadAsTheFullCopiesTheyReplaced) {
    for (const char* variant : {lumora::RequestActivationViewController::kEnterpriseInterface,
                                lumora::ActivateAppViewController::kEnterpriseInterface,
                                lumora::NotificationView::kProgressInterface}) {
        SCOPED_TRACE(variant);
        const auto former = std::filesystem::path(LUMORA_WIDGETS_FIXTURES) / "FormerInterfaces" /
                            (std::string(variant) + ".json");
        // Guards the point of the test: if the file became a full copy again, the comparison below
        // would no longer exercise a variant. The quoted word is looked for in the raw text,
        // before anything is loaded.
        ASSERT_TRUE(lumora::test::readFile(MainBundle::resourcesFolder() / "Interfaces" /
                                           (std::string(variant) + ".json"))
                        .find("\"base\"") != std::string::npos)
            << "no longer a variant";

        RecordingOwner formerOwner(former);
        auto before = InterfaceLoader::loadFile(former, formerOwner.bindings());
        ASSERT_TRUE(before.ok()) << describeError(*before.error);
        // Also reads its names from the former copy. The variant file leaves to its base what it
        // does not change, so names collected from it could be incomplete. It is a second owner
        // because each tree needs its own outlets and its own list of fired actions.
        RecordingOwner variantOwner(former);
        // Loaded by name, as the screens' owners do; the former copy lies outside the resources
        // folder and is loaded by its path.
        auto after = InterfaceLoader::loadNamed(variant, variantOwner.bindings());
        ASSERT_TRUE(after.ok()) << describeError(*after.error);

        // Must hold before the loop, which indexes both lists with one counter.
        ASSERT_EQ(after.objects.size(), before.objects.size());
        for (std::size_t i = 0; i < before.objects.size(); ++i) {
            View& was = *before.objects[i];
            View& is = *after.objects[i];
            EXPECT_EQ(variantOwner.dump(is), formerOwner.dump(was));
            EXPECT_EQ(is.describe(), was.describe());
            // Compared inside EXPECT_TRUE, so a failure prints a short message and not two long
            // lists of bytes.
            EXPECT_TRUE(pixelsOf(is) == pixelsOf(was)) << "drawn differently";
            // A hidden view leaves no trace in the first picture, so a difference in it would pass
            // unseen. Both trees are shown in full and drawn again. This comes after the dumps,
            // which record the hidden flags as loaded.
            showEverything(was);
            showEverything(is);
            EXPECT_TRUE(pixelsOf(is) == pixelsOf(was)) << "hidden views drawn differently";
        }
    }
}

}  // namespace
