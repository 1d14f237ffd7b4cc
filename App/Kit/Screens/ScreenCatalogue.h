#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace lumora {

class JobInfo;

// What a caller may say about the screen it wants made.
struct ScreenRequest {
    // The interface file to load in place of the screen's own (a storyboard
    // scene's, or a variant such as the enterprise sign-up); empty: the
    // screen's own.
    std::string interface;
    // A number the screen's factory may read: which texts the empty detail
    // pane shows (its label type).
    unsigned option = 0;
    // The stored job a job screen shows (an object of the main data
    // context); the job list's rows and the shell's job notifications pass it.
    std::shared_ptr<JobInfo> job{};
};

// The one place that says which screen a name opens: the storyboards'
// scenes, the dashboard's content sources, the shell and the runner's `push`
// all make their screens here. Each area registers its screens in one
// function (registerActivationScreens, ...) that the shell calls at launch;
// a name nobody registered gives no screen and an error in the log (every
// name the application opens is registered, and a test holds it so). Main
// thread only.
class ScreenCatalogue {
public:
    using Factory = std::function<std::shared_ptr<platform::ViewController>(const ScreenRequest&)>;

    static ScreenCatalogue& shared();

    // False when the name is empty or already taken (the first one stays).
    bool add(const std::string& name, Factory factory);
    // Puts `factory` under the name in place of the one there and answers
    // that one (empty when there was none); an empty factory takes the name
    // away. Tests stand a screen in for another with it, then put the old
    // one back.
    Factory replace(const std::string& name, Factory factory);
    bool contains(const std::string& name) const;
    std::vector<std::string> names() const;

    // A new screen of that name; nothing (and an error in the log) for a
    // name nobody registered.
    std::shared_ptr<platform::ViewController> make(const std::string& name,
                                                   const ScreenRequest& request = {}) const;
    // The same, as the class the caller configures next; nothing when the
    // name made another class or no screen.
    template <class T>
    std::shared_ptr<T> makeAs(const std::string& name, const ScreenRequest& request = {}) const {
        return std::dynamic_pointer_cast<T>(make(name, request));
    }

    // Hands the storyboards' scene classes to the catalogue (once).
    void serveStoryboards();

private:
    std::map<std::string, Factory> factories_;
};

// A factory for a screen made by its default constructor.
template <class T>
ScreenCatalogue::Factory plainScreen() {
    return [](const ScreenRequest&) -> std::shared_ptr<platform::ViewController> {
        return std::make_shared<T>();
    };
}

// A factory for a screen whose constructor takes its interface file's name,
// with its own file when the request names none.
template <class T>
ScreenCatalogue::Factory interfaceScreen() {
    return [](const ScreenRequest& request) -> std::shared_ptr<platform::ViewController> {
        if (request.interface.empty()) return std::make_shared<T>();
        return std::make_shared<T>(request.interface);
    };
}

}  // namespace lumora
