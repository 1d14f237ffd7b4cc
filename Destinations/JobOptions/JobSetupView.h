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

    std::shared_ptr<platform::View> numberOfCopiesContainer() const { return numberOfCopiesContainer_; }
    std::shared_ptr<platform::View> colorContainer() const { return colorContainer_; }
    std::shared_ptr<platform::View> mediaSizeContainer() const { return mediaSizeContainer_; }
    std::shared_ptr<platform::View> duplexContainer() const { return duplexContainer_; }
    std::shared_ptr<platform::Label> copiesLabel() const { return copiesLabel_; }
    std::shared_ptr<platform::SegmentedControl> copiesControl() const { return copiesControl_; }
    std::shared_ptr<platform::SegmentedControl> colorBWSegmentedControl() const { return colorBWSegmentedControl_; }
    std::shared_ptr<platform::SegmentedControl> mediaSizeSegmentedControl() const {
        return mediaSizeSegmentedControl_;
    }
    std::shared_ptr<platform::Switch> duplexSwitch() const { return duplexSwitch_; }

private:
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

    std::shared_ptr<platform::View> numberOfCopiesContainer_;
    std::shared_ptr<platform::View> colorContainer_;
    std::shared_ptr<platform::View> mediaSizeContainer_;
    std::shared_ptr<platform::View> duplexContainer_;
    std::shared_ptr<platform::Label> numberOfCopiesLabel_;
    std::shared_ptr<platform::Label> copiesLabel_;
    std::shared_ptr<platform::Label> colorLabel_;
    std::shared_ptr<platform::Label> pageSizeLabel_;
    std::shared_ptr<platform::Label> duplexLabel_;
    std::shared_ptr<platform::SegmentedControl> copiesControl_;
    std::shared_ptr<platform::SegmentedControl> colorBWSegmentedControl_;
    std::shared_ptr<platform::SegmentedControl> mediaSizeSegmentedControl_;
    std::shared_ptr<platform::Switch> duplexSwitch_;
    std::shared_ptr<platform::LayoutConstraint> colorVerticalSpaceConstraint_;
    std::shared_ptr<platform::LayoutConstraint> mediaSizeVerticalSpaceContraint_;
    std::shared_ptr<platform::LayoutConstraint> duplexVerticalSpaceConstraint_;
};

}  // namespace lumora
