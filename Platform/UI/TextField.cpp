/*
 * Lets one text field at a time take typing, and passes each edit by its delegate. The field being
 * edited is held by the application, not by a flag here, so a field gains or loses that place
 * through becomeFirstResponder and resignFirstResponder. Typing and deleting both build the whole
 * new text and hand it to proposeText, which stores it and sends the notices.
 */
#include "Platform/UI/TextField.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/MainThreadCheck.h"
#include "Platform/UI/ViewClassBuilder.h"

namespace platform {

TextField::TextField() = default;

TextField::TextField(Rect frame) : Control(frame) {}

TextField::~TextField() = default;

bool TextField::isFirstResponder() const {
    auto current = Application::sharedApplication().firstResponder();
    return current.get() == this;
}

bool TextField::becomeFirstResponder() {
    assertMainThread();
    if (isFirstResponder()) return true;
    if (!isEnabled()) return false;
    auto self = std::static_pointer_cast<TextField>(shared_from_this());
    // Asked before the other field gives up its place, so a refusal here leaves that field editing
    // undisturbed.
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    auto& app = Application::sharedApplication();
    if (auto other = app.firstResponder()) {
        if (!other->resignFirstResponder()) return false;
    }
    app.setFirstResponder(self);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    // The delegate is fetched anew, as the actions just sent may have replaced it.
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    return true;
}

bool TextField::resignFirstResponder() {
    assertMainThread();
    if (!isFirstResponder()) return true;
    // Keeps the field alive through the callbacks below, which may drop its last other owner.
    auto self = weak_from_this().lock();
    // Cleared before the notices, so their handlers see editing as ended, and a nested call
    // returns at once without sending them again.
    Application::sharedApplication().setFirstResponder(nullptr);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    return true;
}

// The delegate judges the full resulting text, not the typed part. The text is stored before the
// notices go out, so handlers read the new value.
bool TextField::proposeText(std::string proposed) {
    if (auto d = delegate(); d && !d->textFieldShouldChangeText(*this, proposed)) return false;
    text_ = std::move(proposed);
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (auto d = delegate()) d->textFieldDidChange(*this);
    return true;
}

bool TextField::insertText(const std::string& typed) {
    assertMainThread();
    if (!isFirstResponder() || !isEnabled() || typed.empty()) return false;
    // Typed text goes at the end; there is no insertion point.
    return proposeText(text_ + typed);
}

bool TextField::deleteBackward() {
    assertMainThread();
    if (!isFirstResponder() || !isEnabled() || text_.empty()) return false;
    std::string proposed = text_;
    // Drop one whole character, not a byte of it.
    std::size_t i = proposed.size();
    // UTF-8 continuation bytes have the form 10xxxxxx, so the loop steps back over them to the
    // lead byte. For "aé", bytes 61 C3 A9, i goes from 3 to 2 and then 1, and "a" remains. The
    // first step is in range because empty text was turned away above.
    do {
        --i;
    } while (i > 0 && (static_cast<unsigned char>(proposed[i]) & 0xC0) == 0x80);
    proposed.erase(i);
    return proposeText(std::move(proposed));
}

bool TextField::pressReturn() {
    assertMainThread();
    if (!isFirstResponder()) return false;
    auto self = weak_from_this().lock();
    // True means the key press was taken, even when the delegate declines the action. Editing
    // isn't ended here in either case.
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return true;
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return true;
}

bool TextField::handleTap() {
    // Needed although becomeFirstResponder checks it too: that one answers true for a field
    // already editing before it looks at the enabled state.
    if (!isEnabled()) return false;
    return becomeFirstResponder();
}

std::string TextField::describeContent() const {
    std::string out;
    // A secure field's text stays out of the description, which tells only whether there is some.
    if (secure_) {
        out = text_.empty() ? " (secure, empty)" : " (secure)";
    } else {
        out = " " + quoteForDescription(text_);
    }
    if (text_.empty() && !placeholder_.empty()) out += " placeholder=" + quoteForDescription(placeholder_);
    if (isFirstResponder()) out += " (editing)";
    return out + stateFlags();
}

void TextField::registerInterfaceClass(ViewClassRegistry& registry) {
    // Interface files refer to the class, its properties and their choices by these quoted names,
    // so a renamed one no longer matches files that use it.
    ViewClassBuilder<TextField>("TextField", "Control")
        .string("text", &TextField::setText)
        .string("placeholder", &TextField::setPlaceholder)
        .boolean("secureTextEntry", &TextField::setSecureTextEntry)
        .positiveNumber("fontSize", &TextField::setFontSize)
        .color("textColor", &TextField::setTextColor)
        .choice<KeyboardType>("keyboardType",
                              {{"default", KeyboardType::Default},
                               {"email", KeyboardType::EmailAddress},
                               {"number", KeyboardType::NumberPad},
                               {"url", KeyboardType::Url},
                               {"phone", KeyboardType::PhonePad},
                               {"decimal", KeyboardType::DecimalPad}},
                              &TextField::setKeyboardType)
        .choice<TextBorderStyle>(
            "borderStyle", {{"roundedRect", TextBorderStyle::RoundedRect}, {"none", TextBorderStyle::None}},
            &TextField::setBorderStyle)
        .registerIn(registry);
}

}  // namespace platform
