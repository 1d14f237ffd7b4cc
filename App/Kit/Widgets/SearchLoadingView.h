#pragma once

#include <memory>
#include <string>

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace lumora {

// The translucent loading overlay that search and content-source screens
// place in their interface files (class "SearchLoadingView"). Hidden until
// startLoading; a second start while shown changes nothing.
class SearchLoadingView : public platform::View {
public:
    static constexpr double kFadeSeconds = 0.2;

    SearchLoadingView();
    std::string className() const override { return "SearchLoadingView"; }

    // Makes the interface loader know the class (safe to call again).
    static void registerInterfaceClass();

    // Whatever the file said: black at 0.4, hidden, transparent, not loading.
    void awakeFromInterface() override;

    // Fades in with `text` and a turning spinner; nothing while loading.
    void startLoading(const std::string& text);
    // Fades out; the view hides at the end of the fade unless loading
    // started again meanwhile.
    void stop();
    bool loading() const { return loading_; }

    std::shared_ptr<platform::Label> label() const { return label_; }
    std::shared_ptr<platform::ActivityIndicatorView> loadingIndicator() const { return loadingIndicator_; }

private:
    void rebuildContent(const std::string& text);

    bool loading_ = false;
    std::shared_ptr<platform::ActivityIndicatorView> loadingIndicator_;
    std::shared_ptr<platform::Label> label_;
};

}  // namespace lumora
