/*
 * Keeps one table from names to factories and makes a screen by running the factory found under
 * its name. Entries come in through add, which respects what is there, or replace, which does not.
 * Each make looks the name up afresh, so a replaced factory serves the next screen asked for.
 * Storyboard scenes reach the same table through the fallback that serveStoryboards installs.
 */
#include "App/Kit/Screens/ScreenCatalogue.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/Storyboard.h"

namespace lumora {

ScreenCatalogue& ScreenCatalogue::shared() {
    static ScreenCatalogue catalogue;
    return catalogue;
}

bool ScreenCatalogue::add(const std::string& name, Factory factory) {
    platform::assertMainThread();
    if (name.empty() || !factory) return false;
    // emplace leaves an existing entry alone and reports false in second, which is how the first
    // registration wins.
    return factories_.emplace(name, std::move(factory)).second;
}

ScreenCatalogue::Factory ScreenCatalogue::replace(const std::string& name, Factory factory) {
    platform::assertMainThread();
    Factory previous;
    if (auto it = factories_.find(name); it != factories_.end()) {
        previous = std::move(it->second);
        // The old entry has to go first, since emplace would not overwrite it.
        factories_.erase(it);
    }
    if (!name.empty() && factory) factories_.emplace(name, std::move(factory));
    return previous;
}

bool ScreenCatalogue::contains(const std::string& name) const {
    return factories_.count(name) != 0;
}

std::vector<std::string> ScreenCatalogue::names() const {
    std::vector<std::string> out;
    out.reserve(factories_.size());
    for (const auto& [name, factory] : factories_) out.push_back(name);
    return out;
}

std::shared_ptr<platform::ViewController> ScreenCatalogue::make(const std::string& name,
                                                                const ScreenRequest& request) const {
    platform::assertMainThread();
    auto it = factories_.find(name);
    if (it == factories_.end()) {
        platform::Log::error(platform::LogCategory::App, "no screen is registered under the name " + name);
        return nullptr;
    }
    return it->second(request);
}

void ScreenCatalogue::serveStoryboards() {
    platform::Storyboard::setSceneClassFallback(
        [this](const std::string& className, const std::string& interface) {
            // The fallback keeps a bare this, so the catalogue must outlive it; the shared one is
            // a function static.
            return make(className, ScreenRequest{interface});
        });
}

}  // namespace lumora
