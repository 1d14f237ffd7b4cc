#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

namespace platform {

class Image;
class ImageView;

// The device's default camera, standing in as a picture source: a test or
// the runner hands it a picture file (PNG or JPEG) or none (no camera).
class DefaultCamera {
public:
    // Nothing: the device has no camera (or refused access).
    static void setPicture(std::optional<std::filesystem::path> file);
    static std::optional<std::filesystem::path> picture();
};

// One machine-readable code a capture output found.
struct MetadataObject {
    std::string type;  // "org.iso.QRCode"
    std::string stringValue;
};

// A capture session on the default camera with a metadata output limited
// to QR codes. Running, it takes the camera's picture, decodes it (within
// Image's bounds) and reads its codes; the receiver hears them on the main
// queue, once. Without an input (no camera) it runs and never reports; a
// picture that cannot be decoded or holds no code reports nothing either.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    static constexpr const char* kQrCodeType = "org.iso.QRCode";
    using MetadataReceiver = std::function<void(const std::vector<MetadataObject>&)>;

    CaptureSession();
    // Whether the default camera could be made the input.
    bool hasInput() const { return input_.has_value(); }
    void setMetadataReceiver(MetadataReceiver receiver) { receiver_ = std::move(receiver); }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return running_; }
    // The camera's decoded picture (null without input, or before running).
    std::shared_ptr<Image> frame() const { return frame_; }

    // The codes of a decoded frame, as the output reports them (for the
    // benchmark: the stand-in's path from the frame to the report).
    static std::vector<MetadataObject> metadataOfFrame(const Image& frame);

private:
    std::optional<std::filesystem::path> input_;
    MetadataReceiver receiver_;
    std::shared_ptr<Image> frame_;
    bool running_ = false;
    bool reported_ = false;
};

// The camera's picture in a view, filling its bounds (aspect fill).
class CapturePreviewView : public View {
public:
    explicit CapturePreviewView(std::shared_ptr<CaptureSession> session);
    std::string className() const override { return "CapturePreviewView"; }
    void layoutSubviews() override;
    void refresh();

private:
    std::shared_ptr<CaptureSession> session_;
    std::shared_ptr<ImageView> picture_;
};

}  // namespace platform
