#include "Platform/UI/ImagePickerController.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "Platform/Graphics/ImageDecoding.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ScreenOrder.h"

namespace platform {

namespace {

bool& cameraAvailable() {
    static bool available = true;
    return available;
}

// A picture file larger than any camera's is no picture: it is not read.
constexpr std::uintmax_t kLargestPictureFile = 128u << 20;

std::shared_ptr<Image> pictureInFile(const std::filesystem::path& file) {
    std::error_code ec;
    // A fifo or a device would never end: only a plain file is a picture.
    if (!std::filesystem::is_regular_file(file, ec) || ec) return nullptr;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kLargestPictureFile) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    const Data bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return decodeImage(bytes);
}

}  // namespace

ImagePickerController::ImagePickerController() {
    // The camera's screen has no bar of its own.
    setNavigationBarHidden(true);
}

void ImagePickerController::loadView() {
    NavigationController::loadView();
    auto v = view();
    v->setBackgroundColor(Color{0, 0, 0, 255});
    // The stack fills the picker with its only view while nothing is pushed.
    auto label = std::make_shared<Label>(v->bounds());
    label->setText("Camera");
    label->setTextColor(Color{255, 255, 255, 255});
    label->setTextAlignment(TextAlignment::Center);
    label->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    v->addSubview(label);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type != ImagePickerSourceType::Camera || cameraAvailable();
}

void ImagePickerController::setCameraAvailable(bool available) {
    cameraAvailable() = available;
}

std::shared_ptr<ImagePickerController> ImagePickerController::frontPicker() {
    assertMainThread();
    const auto screens = ScreenOrder::screens();
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        if (auto picker = std::dynamic_pointer_cast<ImagePickerController>(*it)) return picker;
    }
    return nullptr;
}

bool ImagePickerController::takePictureFromFile(const std::filesystem::path& file) {
    auto picker = frontPicker();
    if (!picker) return false;
    auto image = pictureInFile(file);
    if (auto d = picker->delegate()) d->imagePickerControllerDidFinishPickingImage(*picker, image);
    return true;
}

bool ImagePickerController::cancelFrontPicker() {
    auto picker = frontPicker();
    if (!picker) return false;
    if (auto d = picker->delegate()) d->imagePickerControllerDidCancel(*picker);
    return true;
}

}  // namespace platform
