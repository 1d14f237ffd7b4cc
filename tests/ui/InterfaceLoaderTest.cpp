// Interface files: building views, binding outlets and actions, the view
// classes and their properties, and what a broken file leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainBundle.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/InterfaceLoader.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScreenInput.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TableViewController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewClassBuilder.h"
#include "Platform/UI/ViewClassRegistry.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/BannerOutlets.h"
#include "tests/ui/UiFixturesTest.h"

namespace {

using namespace platform;
using lumora::test::BannerOutlets;
using lumora::test::UiFixturesTest;

class InterfaceLoaderTest : public UiFixturesTest {};

TEST_F(InterfaceLoaderTest, AGoodFileBuildsTheTreeAndFillsTheOutlets) {
    BannerOutlets o;
    InterfaceBindings b;
    // Has to come before the load, because the loader fills the outlets through the addresses
    // registered here.
    o.bind(b);
    auto loaded = InterfaceLoader::loadNamed("BannerView", b);
    // The streamed text is evaluated only when the check fails, which is when there is an error to
    // dereference.
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    ASSERT_EQ(loaded.objects.size(), 1u);
    auto root = loaded.objects[0];
    EXPECT_EQ(root->frame(), Rect::make(0, 0, 320, 60));
    EXPECT_EQ(root->backgroundColor(), (Color{0, 0, 0, 0x66}));
    // Stops the test when an outlet is empty, since the lines below dereference several of these
    // pointers.
    ASSERT_TRUE(o.notificationLabel && o.backgroundImageView && o.iconView && o.activityView &&
                o.cancelButton);
    EXPECT_EQ(o.progressLabel, nullptr);  // optional, not in this variant
    EXPECT_EQ(o.notificationLabel->superview(), root.get());
    EXPECT_EQ(o.notificationLabel->numberOfLines(), 2u);
    EXPECT_EQ(o.notificationLabel->textColor(), (Color{255, 255, 255, 255}));
    EXPECT_EQ(o.cancelButton->currentBackgroundImage().name(), "ServiceDetails_BTN_Gray_N_");
    // The missing pictures are marked but do not fail the load. The activity view has no line in
    // this text although its outlet is filled, so the outlet check above is what shows it was
    // built.
    EXPECT_EQ(root->describe(),
              "View [banner]\n"
              "  ImageView image=notifications_PROC_ (missing)\n"
              "  ImageView image=icon_info_ (missing)\n"
              "  Label \"Message\"\n"
              "  Button \"Cancel\"\n");
    // Sends the event straight to the button, with no window or tap involved, so this checks only
    // that the file's action is connected to the owner's counter.
    o.cancelButton->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(o.cancels, 1);
}

// A screen that owns its outlets: bindInterface() offers them to the loader, and viewDidLoad()
// notes whether the label was already connected when it ran.
class BannerScreen : public ViewController {
public:
    BannerScreen() : ViewController("BannerView") {}
    BannerOutlets o;
    bool labelSeenOnLoad = false;

protected:
    void bindInterface(InterfaceBindings& b) override { o.bind(b); }
    void viewDidLoad() override { labelSeenOnLoad = o.notificationLabel != nullptr; }
};

TEST_F(InterfaceLoaderTest, AScreenMadeFromAFileTakesTapsThroughItsActions) {
    auto screen = std::make_shared<BannerScreen>();
    // Constructing the screen only names the file. The view is loaded once the window takes the
    // screen as its root.
    EXPECT_FALSE(screen->isViewLoaded());
    app().keyWindow()->setRootViewController(screen);
    EXPECT_TRUE(screen->labelSeenOnLoad);
    EXPECT_FALSE(screen->interfaceError());
    // Unlike a directly sent event, this finds the button on the screen by its label and goes
    // through the tap handling.
    EXPECT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    EXPECT_EQ(screen->o.cancels, 1);
}

// Records which of its own hooks ran; its viewDidLoad reads an outlet, as
// screens do.
class HookRecordingScreen : public ViewController {
public:
    explicit HookRecordingScreen(std::string file) : ViewController(std::move(file)) {}
    BannerOutlets o;
    std::vector<std::string> hooks;

protected:
    void bindInterface(InterfaceBindings& b) override { o.bind(b); }
    // Dereferences the outlet without a check, as it relies on viewDidLoad running only after a
    // load that filled the required outlets. Its entry carries the label's text, so the log also
    // shows what was loaded.
    void viewDidLoad() override { hooks.push_back("didLoad " + o.notificationLabel->text()); }
    void viewWillAppear(bool) override { hooks.push_back("willAppear"); }
    void viewDidAppear(bool) override { hooks.push_back("didAppear"); }
    void viewWillLayoutSubviews() override { hooks.push_back("layout"); }
    void willRotateToInterfaceOrientation(InterfaceOrientation, double) override {
        hooks.push_back("rotate");
    }
    void didReceiveMemoryWarning() override { hooks.push_back("memory"); }
};

TEST_F(InterfaceLoaderTest, AScreenWhoseFileFailsShowsTheErrorViewLogsAndRunsNoneOfItsHooks) {
    std::vector<std::string> logged;
    // The observer writes into the vector through a reference, so the token is kept to remove it
    // at the end.
    const int token = platform::Log::addObserver([&](const std::string& line) { logged.push_back(line); });
    struct Case {
        std::string file;
        InterfaceError code;
    };
    // The third name has a path in it and is answered like a file that does not exist, although
    // BannerView by its plain name loads.
    const std::vector<Case> cases = {
        {"BrokenBanner", InterfaceError::UnknownClass},
        {"NoSuchScreen", InterfaceError::NotFound},
        {"../Interfaces/BannerView", InterfaceError::NotFound},
        {"LoopA", InterfaceError::BadVariant},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each row, so that the count of one line below belongs to this screen alone.
        logged.clear();
        auto screen = std::make_shared<HookRecordingScreen>(c.file);
        app().keyWindow()->setRootViewController(screen);
        // Rotation and the memory warning would each reach a hook on a sound screen. Turning back
        // to portrait afterwards gives every row the same start.
        app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft, 0);
        app().receiveMemoryWarning();
        app().rotateToDeviceOrientation(DeviceOrientation::Portrait, 0);
        ASSERT_TRUE(screen->interfaceError());
        EXPECT_EQ(screen->interfaceError()->domain, "InterfaceLoader");
        EXPECT_EQ(screen->interfaceError()->code, static_cast<int>(c.code));
        // front() is evaluated only when the check fails, so it is not called on an empty vector.
        EXPECT_TRUE(screen->hooks.empty()) << screen->hooks.front();
        EXPECT_FALSE(screen->o.anyFilled());
        EXPECT_EQ(screen->view()->describe(),
                  "View\n  Label \"The interface " + c.file + " could not be loaded.\"\n");
        EXPECT_EQ(screen->view()->frame(), app().screenBounds());
        // Exactly one line, although the screen was shown, rotated and warned since: a failure is
        // logged once and not again on later use of the view.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(" error "), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find(c.file), std::string::npos) << logged[0];
    }
    // Removed while the vector it writes to still exists; the sound screen below is not observed.
    platform::Log::removeObserver(token);

    // The same screen with a sound file hears every hook.
    auto screen = std::make_shared<HookRecordingScreen>("BannerView");
    // The counterpart of the rows above: the same class and the same steps do reach the hooks, so
    // their empty lists come from the failed load and not from steps that trigger nothing.
    app().keyWindow()->setRootViewController(screen);
    app().rotateToDeviceOrientation(DeviceOrientation::LandscapeLeft, 0);
    app().receiveMemoryWarning();
    EXPECT_FALSE(screen->interfaceError());
    // Checks that each hook ran, not in what order or how often. "didLoad Message" also shows that
    // the label was connected, with its text set, before viewDidLoad ran.
    for (const char* hook : {"didLoad Message", "willAppear", "didAppear", "rotate", "memory"}) {
        EXPECT_NE(std::find(screen->hooks.begin(), screen->hooks.end(), hook), screen->hooks.end()) << hook;
    }
}

TEST_F(InterfaceLoaderTest, BrokenFilesAreErrorsAndTouchNoOutlet) {
    struct Case {
        const char* name;
        std::string json;
        InterfaceError code;
    };
    // Wraps one view in the smallest document the loader accepts.
    auto one = [](const std::string& view) { return "{\"objects\": [" + view + "]}"; };
    const std::string label = R"({"class": "Label", "outlet": "notificationLabel"})";
    // Builds a view with the four required outlets filled, so that the text passed in is the only
    // thing wrong with the file. That text lands inside the children array after the last view, so
    // it is either empty or starts with a comma.
    auto withRequired = [&](const std::string& more) {
        return one(R"({"class": "View", "children": [)" + label +
                   R"(, {"class": "ImageView", "outlet": "backgroundImageView"},
                        {"class": "ImageView", "outlet": "iconView"},
                        {"class": "ActivityIndicatorView", "outlet": "activityView"})" +
                   more + "]}");
    };
    // Each row has one fault and the code it must give. In "outlet connected twice", for example,
    // the added label names notificationLabel again after the wrapper has used it, which gives
    // DuplicateOutlet and not a silent overwrite.
    const std::vector<Case> cases = {
        {"not JSON", "{\"objects\": [", InterfaceError::Malformed},
        {"not an object", "[1, 2]", InterfaceError::Malformed},
        {"no objects", "{\"objects\": []}", InterfaceError::Malformed},
        {"unknown top-level key", R"({"objects": [{"class": "View"}], "extra": 1})",
         InterfaceError::Malformed},
        {"view without a class", one(R"({"frame": [0, 0, 1, 1]})"), InterfaceError::Malformed},
        {"unknown class", withRequired(R"(, {"class": "Slider"})"), InterfaceError::UnknownClass},
        {"unknown key on a view", withRequired(R"(, {"class": "View", "colour": "#FFFFFF"})"),
         InterfaceError::Malformed},
        {"property of another class", withRequired(R"(, {"class": "View", "properties": {"text": "x"}})"),
         InterfaceError::BadProperty},
        {"property of the wrong kind",
         withRequired(R"(, {"class": "View", "properties": {"hidden": "yes"}})"),
         InterfaceError::BadProperty},
        {"bad colour", withRequired(R"(, {"class": "View", "properties": {"backgroundColor": "#12345"}})"),
         InterfaceError::BadProperty},
        {"bad frame", withRequired(R"(, {"class": "View", "frame": [0, 0, "wide", 1]})"),
         InterfaceError::BadProperty},
        {"outlet the owner lacks", withRequired(R"(, {"class": "Label", "outlet": "titleLabel"})"),
         InterfaceError::UnknownOutlet},
        {"required outlet left out", one(label), InterfaceError::MissingOutlet},
        {"outlet of another class", withRequired(R"(, {"class": "Label", "outlet": "cancelButton"})"),
         InterfaceError::OutletType},
        {"outlet connected twice", withRequired(", " + label), InterfaceError::DuplicateOutlet},
        {"action the owner lacks",
         withRequired(R"(, {"class": "Button", "actions": {"touchUpInside": "submit"}})"),
         InterfaceError::UnknownAction},
        {"unknown event", withRequired(R"(, {"class": "Button", "actions": {"swipe": "cancel"}})"),
         InterfaceError::BadProperty},
        {"action on a view that is no control",
         withRequired(R"(, {"class": "Label", "actions": {"touchUpInside": "cancel"}})"),
         InterfaceError::BadProperty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New outlets and bindings for each row, so a pointer filled by one load cannot be
        // mistaken for the result of another.
        BannerOutlets o;
        InterfaceBindings b;
        o.bind(b);
        auto loaded = InterfaceLoader::loadText(c.json, b);
        // Stops here on an unexpected success, because the next lines dereference the error.
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error->domain, "InterfaceLoader");
        EXPECT_EQ(loaded.error->code, static_cast<int>(c.code)) << loaded.error->description;
        EXPECT_TRUE(loaded.objects.empty());
        // In most rows the label is a valid first child that comes before the fault. It is still
        // null, so outlets are filled only after the whole file has been accepted, never one by
        // one along the way.
        EXPECT_EQ(o.notificationLabel, nullptr);
    }
    // The same frame with every required outlet and nothing wrong loads.
    BannerOutlets o;
    InterfaceBindings b;
    o.bind(b);
    // Shows that the wrapper itself is sound, without which the rows built from it could be
    // failing for the wrong reason.
    EXPECT_TRUE(InterfaceLoader::loadText(withRequired(""), b).ok());
    EXPECT_NE(o.notificationLabel, nullptr);
}

TEST_F(InterfaceLoaderTest, PropertiesReachEveryKindOfView) {
    std::shared_ptr<TextField> field;
    std::shared_ptr<TableViewCell> cell;
    InterfaceBindings b;
    b.bindOutlet("emailTextField", &field);
    b.bindOutlet("cell", &cell);
    // Two top-level objects, each with its own outlet. The file spells enumerated values as words,
    // such as "email" and "disclosure", which the checks below expect as enum values.
    auto loaded = InterfaceLoader::loadText(R"({"objects": [
        {"class": "TextField", "outlet": "emailTextField",
         "properties": {"placeholder": "hint51", "keyboardType": "email", "secureTextEntry": false,
                        "enabled": true, "tag": 3}},
        {"class": "TableViewCell", "outlet": "cell",
         "properties": {"reuseIdentifier": "HeaderIconBig", "text": "Lobby", "accessoryType": "disclosure"}}
    ]})",
                                            b);
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    ASSERT_EQ(loaded.objects.size(), 2u);
    EXPECT_EQ(field->placeholder(), "hint51");
    EXPECT_EQ(field->keyboardType(), KeyboardType::EmailAddress);
    EXPECT_EQ(field->tag(), 3);
    EXPECT_EQ(cell->reuseIdentifier(), "HeaderIconBig");
    EXPECT_EQ(cell->textLabel().text(), "Lobby");
    EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
    // A detail text needs a cell style that has one.
    InterfaceBindings none;
    // The property belongs to the class, yet the value cannot be applied to a cell made with the
    // default style. That is reported as an error and not ignored. No outlets are named, so empty
    // bindings will do.
    EXPECT_EQ(InterfaceLoader::loadText(
                  R"({"objects": [{"class": "TableViewCell", "properties": {"detailText": "x"}}]})", none)
                  .error->code,
              static_cast<int>(InterfaceError::BadProperty));
}

// A button of the application's own, with a property of its own.
class UnderlinedButton : public Button {
public:
    // describe() prints this name, so without the override the button would be listed under its
    // parent's name.
    std::string className() const override { return "UnderlinedButton"; }
    double lineWidth = 1;
};

// Adds the class to the registry shared by the whole process. Each test that uses the class calls
// this itself, so it works alone and in any order.
void registerUnderlinedButton() {
    // Once per process; a repeated run finds it there already.
    ViewClassBuilder<UnderlinedButton>("UnderlinedButton", "Button")
        .positiveNumber("lineWidth", [](UnderlinedButton& b, double w) { b.lineWidth = w; })
        .registerIn(ViewClassRegistry::shared());
}

TEST_F(InterfaceLoaderTest, AClassTakesItsOwnPropertiesAndThoseOfEveryParent) {
    registerUnderlinedButton();
    struct Case {
        const char* className;
        const char* property;
        // Raw JSON that is pasted into the document as it stands, so a string value brings its own
        // quotes and "2" without them is a number.
        const char* value;
        bool ok;
    };
    // Properties are looked up from the class towards its parents, never downwards:
    // UnderlinedButton accepts Button's title, but Button does not accept lineWidth. A lineWidth
    // of 0 is refused because the property was declared as a positive number.
    const std::vector<Case> cases = {
        {"UnderlinedButton", "lineWidth", "2", true},               // its own
        {"UnderlinedButton", "title", "\"Terms\"", true},           // Button's
        {"UnderlinedButton", "enabled", "false", true},             // Control's
        {"UnderlinedButton", "accessibilityLabel", "\"x\"", true},  // View's
        {"Switch", "selected", "true", true},                       // Control's
        {"PageControl", "enabled", "false", true},
        {"TextField", "alpha", "0.5", true},
        {"Button", "lineWidth", "2", false},  // a subclass's property on its parent
        {"View", "title", "\"x\"", false},
        {"Label", "enabled", "true", false},  // a control's property on a label
        {"TextView", "placeholder", "\"x\"", false},
        {"UnderlinedButton", "lineWidth", "0", false},  // of the wrong kind
        {"UnderlinedButton", "lineWidth", "\"2\"", false},
    };
    for (const auto& c : cases) {
        // The closing characters end, in turn, the properties, the view, the objects array and the
        // document.
        const std::string text = std::string(R"({"objects": [{"class": ")") + c.className +
                                 R"(", "properties": {")" + c.property + "\": " + c.value + "}}]}";
        SCOPED_TRACE(text);
        auto loaded = InterfaceLoader::loadText(text, InterfaceBindings{});
        if (c.ok) {
            EXPECT_TRUE(loaded.ok()) << describeError(*loaded.error);
        } else {
            ASSERT_FALSE(loaded.ok());
            // A property the class does not have and a value of the wrong kind give the same code.
            EXPECT_EQ(loaded.error->code, static_cast<int>(InterfaceError::BadProperty));
        }
    }

    std::shared_ptr<Button> link;
    InterfaceBindings b;
    // The outlet is declared as a plain Button while the file names the subclass: an outlet
    // accepts classes derived from its own type.
    b.bindOutlet("link", &link);
    auto loaded = InterfaceLoader::loadText(R"({"objects": [{"class": "UnderlinedButton", "outlet": "link",
        "properties": {"title": "Terms", "lineWidth": 3, "enabled": false}}]})",
                                            b);
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    // The cast succeeds only if the loader made the registered subclass and not a Button with the
    // extra property dropped.
    auto underlined = std::dynamic_pointer_cast<UnderlinedButton>(link);
    ASSERT_NE(underlined, nullptr);
    // The member starts at 1, so 3 can only have come from the file through the registered setter.
    EXPECT_EQ(underlined->lineWidth, 3);
    EXPECT_EQ(link->currentTitle(), "Terms");
    EXPECT_FALSE(link->isEnabled());
    EXPECT_EQ(link->describe(), "UnderlinedButton \"Terms\" (disabled)\n");
}

TEST_F(InterfaceLoaderTest, TheRegistryRefusesTakenNamesAndClassesWithoutTheirParent) {
    // Makes sure the name is taken even when this test runs alone; otherwise the first refusal
    // below would not happen.
    registerUnderlinedButton();
    auto& registry = ViewClassRegistry::shared();
    // A working factory for every attempt, so that each refusal is due to the name, the parent or
    // the property table.
    auto make = [] { return std::make_shared<View>(); };
    EXPECT_FALSE(registry.registerClass({"UnderlinedButton", "Button", make, {}}));
    EXPECT_FALSE(registry.registerClass({"Button", "View", make, {}}));
    EXPECT_FALSE(registry.registerClass({"", "View", make, {}}));
    // The parent must be registered before the child, so the order of registration matters.
    EXPECT_FALSE(registry.registerClass({"Orphan", "NotRegisteredYet", make, {}}));
    EXPECT_EQ(registry.find("Orphan"), nullptr);
    // One property without a setter turns away the whole class, not just that property, so nothing
    // half-registered can be found afterwards.
    EXPECT_FALSE(registry.registerClass({"EmptySetter", "View", make, {{"flag", nullptr}}}));
    EXPECT_EQ(registry.find("EmptySetter"), nullptr);
    // The one a subclass registered first keeps its own table.
    EXPECT_NE(registry.property("UnderlinedButton", "lineWidth"), nullptr);
    // Registering a subclass leaves its parent's table as it was.
    EXPECT_EQ(registry.property("Button", "lineWidth"), nullptr);

    // Control lends its properties but files cannot name it.
    for (const char* name : {"Control", "Slider"}) {
        SCOPED_TRACE(name);
        auto loaded =
            InterfaceLoader::loadText(std::string(R"({"objects": [{"class": ")") + name + "\"}]}", {});
        ASSERT_FALSE(loaded.ok());
        // Both names get the same answer, so to a file a class it may not create is no different
        // from one that does not exist.
        EXPECT_EQ(loaded.error->code, static_cast<int>(InterfaceError::UnknownClass));
    }
}

// Offers the same outlets as the banner screens, so the only thing that differs is the table
// controller's demand on the file's first object.
class TableScreen : public TableViewController {
public:
    explicit TableScreen(std::string file) : TableViewController(std::move(file)) {}
    BannerOutlets o;

protected:
    void bindInterface(InterfaceBindings& b) override { o.bind(b); }
};

TEST_F(InterfaceLoaderTest, ATableScreenNeedsATableFirst) {
    auto screen = std::make_shared<TableScreen>("BannerView");  // a view, not a table
    // Called for its effect: asking for the view is what loads the file, here without any window.
    screen->view();
    ASSERT_TRUE(screen->interfaceError());
    // BannerView loads for an ordinary screen, so this error comes only from its first object not
    // being a table.
    EXPECT_EQ(screen->interfaceError()->code, static_cast<int>(InterfaceError::OutletType));
    auto table = std::dynamic_pointer_cast<TableView>(screen->view());
    ASSERT_NE(table, nullptr);  // still usable
    // The message sits in the header of a real, substitute table, so code that expects the
    // screen's view to be a table still gets one.
    ASSERT_NE(table->tableHeaderView(), nullptr);
    EXPECT_EQ(table->tableHeaderView()->describe(),
              "View\n  Label \"The interface BannerView could not be loaded.\"\n");
}

}  // namespace
