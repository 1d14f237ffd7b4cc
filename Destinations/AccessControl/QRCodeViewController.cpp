/*
 * Runs a capture session behind a preview and reports the first code's text to a weakly held
 * delegate. The session pointer carries the state: viewDidLoad creates it, appearing and
 * disappearing start and stop it, and endScan() drops it for good, after which reports are
 * ignored. Both a found code and a dismissal end in endScan().
 */
#include "Destinations/AccessControl/QRCodeViewController.h"

#include "App/Kit/Helpers/InterfaceHelper.h"
#include "Destinations/AccessControl/KVACPrinterSelectionTableViewController.h"
#include "Platform/Foundation/LocalizationTable.h"
#include "Platform/UI/Label.h"

namespace lumora {

QRCodeViewController::QRCodeViewController() {
    setTitle(platform::localizedString("QRCodeScanner"));
}

void QRCodeViewController::loadView() {
    auto root = std::make_shared<platform::View>(platform::Rect::make(0, 0, 320, 480));
    root->setBackgroundColor(platform::Color::fromRgb(0, 0, 0));
    previewView_ = std::make_shared<platform::View>();
    root->addSubview(previewView_);
    setView(root);
}

void QRCodeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    navigationItem().leftBarButtonItem = InterfaceHelper::barButtonBlueWithTextAndActionForTarget(
        platform::localizedString("Cancel"), [this](platform::BarButtonItem&) { back(); });
    session_ = std::make_shared<platform::CaptureSession>();
    // The screen owns the session and the session owns this callback, so a strong reference here
    // would keep both alive in a cycle.
    std::weak_ptr<QRCodeViewController> weak = weakSelf<QRCodeViewController>();
    session_->setMetadataReceiver([weak](const std::vector<platform::MetadataObject>& objects) {
        if (auto self = weak.lock()) self->captureOutputDidOutputMetadataObjects(objects);
    });
    prevLayer_ = std::make_shared<platform::CapturePreviewView>(session_);
    previewView_->addSubview(prevLayer_);
    session_->startRunning();
    prevLayer_->refresh();
}

void QRCodeViewController::viewWillLayoutSubviews() {
    const auto bounds = view()->bounds();
    const double top = topLayoutGuideLength();
    // The preview begins below the bar and loses that height: with a top of 64 in a view 480 high
    // it is 416 high.
    previewView_->setFrame(platform::Rect::make(0, top, bounds.width(), bounds.height() - top));
    if (prevLayer_) prevLayer_->setFrame(platform::Rect::make(0, 0, bounds.width(), bounds.height() - top));
}

void QRCodeViewController::captureOutputDidOutputMetadataObjects(
    const std::vector<platform::MetadataObject>& objects) {
    // A report arriving after the scan ended finds no session and stops here, so one scan delivers
    // one text.
    if (!session_ || objects.empty()) return;
    const std::string text = objects.front().stringValue;
    endScan();
    // The scanner leaves first, so the print screen the choice opens is
    // pushed on a navigation with nothing over it.
    auto delegate = delegate_;
    // Text and delegate were copied into locals, so nothing is read from this object once it is
    // dismissed.
    dismissViewController(false);
    if (auto d = delegate.lock()) d->modalDismissed(text);
}

void QRCodeViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Back on screen after something covered it.
    if (session_ && !session_->isRunning()) session_->startRunning();
}

void QRCodeViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Covered, or taken away: the camera stops (a screen coming back over
    // it starts it again).
    if (session_) session_->stopRunning();
}

void QRCodeViewController::viewWasDismissed() {
    // Taken away, also while something covered it: the scan ends.
    endScan();
}

// This can run twice for one scan, first for the code and then for the dismissal; the second run
// finds both pointers null.
void QRCodeViewController::endScan() {
    if (session_) session_->stopRunning();
    if (prevLayer_) prevLayer_->removeFromSuperview();
    prevLayer_.reset();
    session_.reset();
}

void QRCodeViewController::back() {
    // Only the camera stops here; viewWasDismissed() is what drops the session and its preview.
    if (session_) session_->stopRunning();
    dismissViewController(true);
}

}  // namespace lumora
