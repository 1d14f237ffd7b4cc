#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/UI/Label.h"
#include "Platform/UI/LayoutConstraint.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/View.h"
#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

class JobSettings;

// The job options of an enterprise printer, from the interface file
// "JobSetupView": copies (1 to 99), colour or black and white, paper size
// (Letter or A4) and duplex, one 51-point row each. Which rows show follows
// the directory's stored job settings, the service's setting bits, the
// device's flags and the pending files' extensions. It starts from the user
// defaults "color", "duplex" and "mediasize" and remembers nothing itself;
// an option the user changed keeps the user's choice across page builds.
// Main thread only.
class JobSetupView : public platform::View {
public:
    static constexpr const char* kInterface = "JobSetupView";
    static constexpr double kRowHeight = 51;
    static constexpr double kSecureHeight = 204;
    static constexpr int kMaxCopies = 99;

    std::string className() const override { return "JobSetupView"; }

    // A new panel with its texts set, one copy and nothing modified; nothing
    // when the interface file fails.
    static std::shared_ptr<JobSetupView> viewFromNib();

    // Inputs, set by the host before every layout.
    void setDirectoryId(std::string id) { directory_Id_ = std::move(id); }
    void setServiceBitmask(std::optional<std::int64_t> mask) { serviceBitmask_ = mask; }
    void setDeviceColor(std::optional<bool> on) { deviceColor_ = on; }
    void setDeviceDuplex(std::optional<bool> on) { deviceDuplex_ = on; }
    void setDeviceMediaSize(std::optional<std::string> sizes) { deviceMediaSize_ = std::move(sizes); }
    void setSelectedContentExtensions(std::set<std::string> extensions) {
        selectedContentExtensions_ = std::move(extensions);
    }

    // Lays the panel out for a service listed as secure or not, applies the
    // defaults, and answers whether at least one row shows.
    bool setControlsVisible(bool secureService);
    void setDefaultValues();
    void setDefaultQueueValues();
    std::map<int, std::string> getSupportedContentForEachSetting() const;
    bool checkContentSupported(int settingBit) const;
    bool isSettingSupportedOnService(int settingBit) const;

    // The user's changes (also what the controls' actions run).
    void copiesValueChanged();
    void colorBWValueChanged();
    void duplexValueChanged();
    void mediaSizeValueChanged();

    // What the submission reads.
    int numberOfCopies() const { return numberOfCopies_; }
    JobColorMode color() const { return color_; }
    JobDuplexMode duplex() const { return duplex_; }
    JobMediaSize mediaSize() const { return mediaSize_; }
    bool colorModified() const { return colorModified_; }
    bool duplexModified() const { return duplexModified_; }
    bool mediasizeModified() const { return mediasizeModified_; }

    std::shared_ptr<platform::View> numberOfCopiesContainer() const { return ui_.numberOfCopiesContainer; }
    std::shared_ptr<platform::View> colorContainer() const { return ui_.colorContainer; }
    std::shared_ptr<platform::View> mediaSizeContainer() const { return ui_.mediaSizeContainer; }
    std::shared_ptr<platform::View> duplexContainer() const { return ui_.duplexContainer; }
    std::shared_ptr<platform::Label> copiesLabel() const { return ui_.copiesLabel; }
    std::shared_ptr<platform::SegmentedControl> copiesControl() const { return ui_.copiesControl; }
    std::shared_ptr<platform::SegmentedControl> colorBWSegmentedControl() const {
        return ui_.colorBWSegmentedControl;
    }
    std::shared_ptr<platform::SegmentedControl> mediaSizeSegmentedControl() const {
        return ui_.mediaSizeSegmentedControl;
    }
    std::shared_ptr<platform::Switch> duplexSwitch() const { return ui_.duplexSwitch; }

private:
    // Whether the interface file made this panel (its views are bound).
    bool hasInterface() const { return ui_.copiesControl != nullptr; }
    // Texts, titles and the first count, once the file has loaded.
    void prepareTexts();
    void showCopies();
    std::shared_ptr<JobSettings> storedJobSettings() const;
    void setHeight(double height);
    // Puts a row's top at the running offset, shows or hides it, and moves
    // the offset past it when shown.
    static bool placeRow(platform::View& container, platform::LayoutConstraint* constraint, bool shown,
                         double& offset);

    std::string directory_Id_;
    std::optional<std::int64_t> serviceBitmask_;
    std::optional<bool> deviceColor_;
    std::optional<bool> deviceDuplex_;
    std::optional<std::string> deviceMediaSize_;
    std::set<std::string> selectedContentExtensions_;
    std::map<int, std::string> supportedContent_;

    int numberOfCopies_ = 1;
    JobColorMode color_ = JobColorMode::NotSet;
    JobDuplexMode duplex_ = JobDuplexMode::NotSet;
    JobMediaSize mediaSize_ = JobMediaSize::NotSet;
    bool colorModified_ = false;
    bool duplexModified_ = false;
    bool mediasizeModified_ = false;

    // The views of the interface file, which the panel's tree owns.
    struct Outlets {
        std::shared_ptr<platform::View> numberOfCopiesContainer;
        std::shared_ptr<platform::View> colorContainer;
        std::shared_ptr<platform::View> mediaSizeContainer;
        std::shared_ptr<platform::View> duplexContainer;
        std::shared_ptr<platform::Label> numberOfCopiesLabel;
        std::shared_ptr<platform::Label> copiesLabel;
        std::shared_ptr<platform::Label> colorLabel;
        std::shared_ptr<platform::Label> pageSizeLabel;
        std::shared_ptr<platform::Label> duplexLabel;
        std::shared_ptr<platform::SegmentedControl> copiesControl;
        std::shared_ptr<platform::SegmentedControl> colorBWSegmentedControl;
        std::shared_ptr<platform::SegmentedControl> mediaSizeSegmentedControl;
        std::shared_ptr<platform::Switch> duplexSwitch;
        std::shared_ptr<platform::LayoutConstraint> colorVerticalSpaceConstraint;
        std::shared_ptr<platform::LayoutConstraint> mediaSizeVerticalSpaceContraint;
        std::shared_ptr<platform::LayoutConstraint> duplexVerticalSpaceConstraint;
    };
    Outlets ui_;
};

}  // namespace lumora
