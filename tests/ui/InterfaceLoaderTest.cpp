// Interface files: building views, binding outlets and actions, and the
// errors of a broken file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "tests/ui/UiTestFixture.h"

namespace {

using namespace platform;
using lumora::test::UiTest;

class InterfaceLoaderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        MainBundle::setResourcesFolder(std::filesystem::path(LUMORA_UI_FIXTURES));
    }
    void TearDown() override {
        MainBundle::setResourcesFolder(std::nullopt);
        UiTest::TearDown();
    }
};

// The banner's fields, as a screen would declare them.
struct BannerOutlets {
    std::shared_ptr<Label> notificationLabel;
    std::shared_ptr<Label> progressLabel;
    std::shared_ptr<ImageView> backgroundImageView;
    std::shared_ptr<ImageView> iconView;
    std::shared_ptr<ActivityIndicatorView> activityView;
    std::shared_ptr<ProgressView> progressView;
    std::shared_ptr<Button> cancelButton;
    int cancels = 0;

    void bind(InterfaceBindings& b) {
        b.bindOutlet("notificationLabel", &notificationLabel);
        b.bindOptionalOutlet("progressLabel", &progressLabel);
        b.bindOutlet("backgroundImageView", &backgroundImageView);
        b.bindOutlet("iconView", &iconView);
        b.bindOutlet("activityView", &activityView);
        b.bindOptionalOutlet("progressView", &progressView);
        b.bindOptionalOutlet("cancelButton", &cancelButton);
        b.bindAction("cancel", [this](View&) { ++cancels; });
    }
};

TEST_F(InterfaceLoaderTest, AGoodFileBuildsTheTreeAndFillsTheOutlets) {
    BannerOutlets o;
    InterfaceBindings b;
    o.bind(b);
    auto loaded = InterfaceLoader::loadNamed("BannerView", b);
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    ASSERT_EQ(loaded.objects.size(), 1u);
    auto root = loaded.objects[0];
    EXPECT_EQ(root->frame(), Rect::make(0, 0, 320, 60));
    EXPECT_EQ(root->backgroundColor(), (Color{0, 0, 0, 0x66}));
    ASSERT_TRUE(o.notificationLabel && o.backgroundImageView && o.iconView && o.activityView &&
                o.cancelButton);
    EXPECT_EQ(o.progressLabel, nullptr);  // optional, not in this variant
    EXPECT_EQ(o.notificationLabel->superview(), root.get());
    EXPECT_EQ(o.notificationLabel->numberOfLines(), 2u);
    EXPECT_EQ(o.notificationLabel->textColor(), (Color{255, 255, 255, 255}));
    EXPECT_EQ(o.cancelButton->currentBackgroundImage().name(), "ServiceDetails_BTN_Gray_N_");
    EXPECT_EQ(root->describe(),
              "View [banner]\n"
              "  ImageView image=notifications_PROC_ (missing)\n"
              "  ImageView image=icon_info_ (missing)\n"
              "  Label \"Message\"\n"
              "  Button \"Cancel\"\n");
    o.cancelButton->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(o.cancels, 1);
}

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
    EXPECT_FALSE(screen->isViewLoaded());
    app().keyWindow()->setRootViewController(screen);
    EXPECT_TRUE(screen->labelSeenOnLoad);
    EXPECT_FALSE(screen->interfaceError());
    EXPECT_EQ(ScreenInput::tap("Cancel"), InputResult::Done);
    EXPECT_EQ(screen->o.cancels, 1);
}

TEST_F(InterfaceLoaderTest, AScreenWhoseFileFailsKeepsTheErrorAndAnEmptyView) {
    struct Case {
        std::string file;
        int code;
    };
    const std::vector<Case> cases = {
        {"BrokenBanner", static_cast<int>(InterfaceError::UnknownClass)},
        {"NoSuchScreen", static_cast<int>(InterfaceError::NotFound)},
        {"../Interfaces/BannerView", static_cast<int>(InterfaceError::NotFound)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto screen = std::make_shared<ViewController>(c.file);
        auto view = screen->view();
        ASSERT_TRUE(screen->interfaceError());
        EXPECT_EQ(screen->interfaceError()->domain, "InterfaceLoader");
        EXPECT_EQ(screen->interfaceError()->code, c.code);
        EXPECT_TRUE(view->subviews().empty());
    }
}

TEST_F(InterfaceLoaderTest, BrokenFilesAreErrorsAndTouchNoOutlet) {
    struct Case {
        const char* name;
        std::string json;
        InterfaceError code;
    };
    auto one = [](const std::string& view) { return "{\"objects\": [" + view + "]}"; };
    const std::string label = R"({"class": "Label", "outlet": "notificationLabel"})";
    auto withRequired = [&](const std::string& more) {
        return one(R"({"class": "View", "children": [)" + label +
                   R"(, {"class": "ImageView", "outlet": "backgroundImageView"},
                        {"class": "ImageView", "outlet": "iconView"},
                        {"class": "ActivityIndicatorView", "outlet": "activityView"})" +
                   more + "]}");
    };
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
        BannerOutlets o;
        InterfaceBindings b;
        o.bind(b);
        auto loaded = InterfaceLoader::loadText(c.json, b);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error->domain, "InterfaceLoader");
        EXPECT_EQ(loaded.error->code, static_cast<int>(c.code)) << loaded.error->description;
        EXPECT_TRUE(loaded.objects.empty());
        EXPECT_EQ(o.notificationLabel, nullptr);
    }
    // The same frame with every required outlet and nothing wrong loads.
    BannerOutlets o;
    InterfaceBindings b;
    o.bind(b);
    EXPECT_TRUE(InterfaceLoader::loadText(withRequired(""), b).ok());
    EXPECT_NE(o.notificationLabel, nullptr);
}

TEST_F(InterfaceLoaderTest, PropertiesReachEveryKindOfView) {
    std::shared_ptr<TextField> field;
    std::shared_ptr<TableViewCell> cell;
    InterfaceBindings b;
    b.bindOutlet("emailTextField", &field);
    b.bindOutlet("cell", &cell);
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
    EXPECT_EQ(InterfaceLoader::loadText(
                  R"({"objects": [{"class": "TableViewCell", "properties": {"detailText": "x"}}]})", none)
                  .error->code,
              static_cast<int>(InterfaceError::BadProperty));
}

class UnderlinedButton : public Button {
public:
    std::string className() const override { return "UnderlinedButton"; }
};

TEST_F(InterfaceLoaderTest, RegisteredClassesTakeTheirBasesProperties) {
    // Registered once per process; a repeated run finds it there already.
    InterfaceLoader::registerClass("UnderlinedButton", [] { return std::make_shared<UnderlinedButton>(); });
    EXPECT_FALSE(InterfaceLoader::registerClass("UnderlinedButton",
                                                [] { return std::make_shared<UnderlinedButton>(); }));
    EXPECT_FALSE(InterfaceLoader::registerClass("Button", [] { return std::make_shared<Button>(); }));
    std::shared_ptr<Button> link;
    InterfaceBindings b;
    b.bindOutlet("link", &link);
    auto loaded = InterfaceLoader::loadText(
        R"({"objects": [{"class": "UnderlinedButton", "outlet": "link", "properties": {"title": "Terms"}}]})",
        b);
    ASSERT_TRUE(loaded.ok()) << describeError(*loaded.error);
    ASSERT_NE(std::dynamic_pointer_cast<UnderlinedButton>(link), nullptr);
    EXPECT_EQ(link->currentTitle(), "Terms");
    EXPECT_EQ(link->describe(), "UnderlinedButton \"Terms\"\n");
}

class TableScreen : public TableViewController {
public:
    explicit TableScreen(std::string file) : TableViewController(std::move(file)) {}
    BannerOutlets o;

protected:
    void bindInterface(InterfaceBindings& b) override { o.bind(b); }
};

TEST_F(InterfaceLoaderTest, ATableScreenNeedsATableFirst) {
    auto screen = std::make_shared<TableScreen>("BannerView");  // a view, not a table
    screen->view();
    ASSERT_TRUE(screen->interfaceError());
    EXPECT_EQ(screen->interfaceError()->code, static_cast<int>(InterfaceError::OutletType));
    EXPECT_NE(std::dynamic_pointer_cast<TableView>(screen->view()), nullptr);  // still usable
}

}  // namespace
