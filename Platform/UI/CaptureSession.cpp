/*
 * Turns a picture file into a camera frame and the QR codes in it. A session copies the
 * process-wide picture path when it is built, decodes the file when started, and posts what it
 * found to the main queue. The preview view pulls the session's frame only when refresh() is
 * called, so that has to follow startRunning().
 */
#include "Platform/UI/CaptureSession.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/QrCodes.h"
#include "Platform/Runtime/MainThread.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ResizableImage.h"

namespace platform {

namespace {

// A camera picture larger than this is no picture: refused before reading.
constexpr std::uintmax_t kMaxPictureFileBytes = 64ULL * 1024 * 1024;

std::mutex& cameraMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold cameraMutex() while they use the returned reference.
std::optional<std::filesystem::path>& cameraPicture() {
    static std::optional<std::filesystem::path> picture;
    return picture;
}

std::shared_ptr<Image> decodePicture(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > kMaxPictureFileBytes) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Image::imageWithData(bytes);
}

}  // namespace

void DefaultCamera::setPicture(std::optional<std::filesystem::path> file) {
    std::lock_guard lock(cameraMutex());
    cameraPicture() = std::move(file);
}

std::optional<std::filesystem::path> DefaultCamera::picture() {
    std::lock_guard lock(cameraMutex());
    return cameraPicture();
}

// The path is fixed here; a later setPicture() affects only sessions built after it.
CaptureSession::CaptureSession() : input_(DefaultCamera::picture()) {}

std::vector<MetadataObject> CaptureSession::metadataOfFrame(const Image& frame) {
    std::vector<MetadataObject> found;
    for (auto& text : qr::readCodes(frame)) found.push_back(MetadataObject{kQrCodeType, std::move(text)});
    return found;
}

void CaptureSession::startRunning() {
    if (running_) return;
    running_ = true;
    if (!input_) return;
    frame_ = decodePicture(*input_);
    // The flag outlives stopRunning(), so a restart decodes the picture again but posts no second
    // report.
    if (!frame_ || reported_) return;
    auto found = metadataOfFrame(*frame_);
    if (found.empty()) return;
    reported_ = true;
    // The weak pointer keeps a queued report from prolonging the session's life; the session must
    // be owned by a shared_ptr for lock() to succeed.
    std::weak_ptr<CaptureSession> weak = weak_from_this();
    dispatchAsyncMain([weak, found = std::move(found)] {
        auto self = weak.lock();
        // Checked at delivery, so a receiver set after startRunning() but before the queue runs is
        // still called.
        if (!self || !self->running_ || !self->receiver_) return;
        // The copy lets the receiver replace itself on the session while it is running.
        auto receiver = self->receiver_;
        receiver(found);
    });
}

void CaptureSession::stopRunning() {
    running_ = false;
}

CapturePreviewView::CapturePreviewView(std::shared_ptr<CaptureSession> session)
    : session_(std::move(session)) {
    setBackgroundColor(Color::fromRgb(0, 0, 0));
    setClipsToBounds(true);
    picture_ = std::make_shared<ImageView>();
    picture_->setContentMode(ContentMode::ScaleAspectFill);
    addSubview(picture_);
}

void CapturePreviewView::refresh() {
    auto frame = session_ ? session_->frame() : nullptr;
    picture_->setImage(frame ? ResizableImage::fromImage(frame) : ResizableImage());
}

void CapturePreviewView::layoutSubviews() {
    const auto b = bounds();
    picture_->setFrame(Rect::make(0, 0, b.width(), b.height()));
}

}  // namespace platform
