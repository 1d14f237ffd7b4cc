#include "App/Shell/AccountAnswer.h"

#include "App/Kit/Widgets/CustomActivityView.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/ViewController.h"

namespace lumora {

void AccountAnswer::await(const std::shared_ptr<platform::ViewController>& screen) {
    screen_ = screen;
    name_ = screen ? screen->className() : std::string();
    out_ = static_cast<bool>(screen);
}

std::shared_ptr<platform::ViewController> AccountAnswer::screen() const {
    return out_ ? screen_.lock() : nullptr;
}

bool AccountAnswer::take(const std::shared_ptr<CustomActivityView>& box, std::string_view what) {
    if (!out_) return true;
    out_ = false;
    auto screen = screen_.lock();
    if (screen && screen->isInWindowHierarchy()) return true;
    const bool closed = box && (screen ? box->closeFor(*screen) : box->closeIfItsScreenWasLetGo());
    platform::Log::info(platform::LogCategory::App,
                        std::string(what) + " answered " + name_ + ", which has gone" +
                            (closed ? " (its wait box closed)" : "") +
                            ": what it did to the account is kept, nothing of it is shown");
    return false;
}

}  // namespace lumora
