#pragma once

#include <string>

namespace platform {

class TextField;

// What a text field asks and tells its delegate. Every member has a
// default, so a delegate overrides only what it cares about.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    // Typing would make the text `proposed`; NO keeps the old text.
    virtual bool textFieldShouldChangeText(TextField&, const std::string& proposed) { return true; }
    virtual void textFieldDidChange(TextField&) {}
    // The return key; YES lets the field report "ended on exit".
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
};

}  // namespace platform
