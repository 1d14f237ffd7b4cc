#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/CaptureSession.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

class PreviousControllerDelegate;

// Scans a printer's QR code with the default camera, shown modally: the
// first code found ends the scan, its text (whatever it holds) goes to the
// screen that opened the scanner. Without a camera it shows no picture and
// reports nothing; Cancel closes it. The camera runs only while the scanner
// is on screen: covered, it stops until the scanner comes back; taken away
// by anyone (home, its sheet dismissed from below), the scan ends as after
// a code.
class QRCodeViewController : public platform::ViewController {
public:
    static constexpr const char* kScreenName = "QRCodeViewController";

    QRCodeViewController();
    std::string className() const override { return "QRCodeViewController"; }

    void setDelegate(std::weak_ptr<PreviousControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Whether the scan goes on (its session dropped at the first code or
    // when the scanner was taken away), and whether the camera runs now.
    bool isScanning() const { return session_ != nullptr; }
    bool isCapturing() const { return session_ && session_->isRunning(); }
    void back();
    // The capture output's report (main queue).
    void captureOutputDidOutputMetadataObjects(const std::vector<platform::MetadataObject>& objects);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWasDismissed() override;

private:
    // The camera stops and the session and its preview go.
    void endScan();

    std::weak_ptr<PreviousControllerDelegate> delegate_;
    std::shared_ptr<platform::CaptureSession> session_;
    std::shared_ptr<platform::CapturePreviewView> prevLayer_;
    std::shared_ptr<platform::View> previewView_;
};

}  // namespace lumora
