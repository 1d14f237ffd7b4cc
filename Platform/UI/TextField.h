#pragma once

#include <memory>
#include <string>

#include "Platform/UI/Control.h"
#include "Platform/UI/TextFieldDelegate.h"

namespace platform {

class ViewClassRegistry;

enum class KeyboardType { Default, EmailAddress, NumberPad, Url, PhonePad, DecimalPad };

// The field's own box: rounded and white with a thin line, or none where the
// view around the field draws it (a search bar's field beside its magnifier).
enum class TextBorderStyle { RoundedRect, None };

// One line of editable text. The user's typing arrives through insertText
// and deleteBackward while the field is the first responder; setText is the
// program's own change and reports nothing. A secure field's text never
// appears in describe().
class TextField : public Control {
public:
    TextField();
    explicit TextField(Rect frame);
    ~TextField() override;
    std::string className() const override { return "TextField"; }
    // Makes files able to name the class and set its properties.
    static void registerInterfaceClass(ViewClassRegistry& registry);
    void draw(DrawContext& context) const override;

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool on) { secure_ = on; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
    double fontSize() const { return fontSize_; }
    void setFontSize(double s) { fontSize_ = s; }
    // The colour of the typed text (the placeholder keeps its own grey).
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }

    // Not owned: the delegate must outlive its use or be held elsewhere.
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

    // Focus. Becoming first responder asks the delegate, takes the focus
    // from any other field (which ends its editing) and reports editing
    // began; resigning reports editing ended.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // The user's keys. Ignored unless the field is the first responder.
    bool insertText(const std::string& typed);
    bool deleteBackward();
    bool pressReturn();

    // A tap focuses the field.
    bool handleTap() override;

protected:
    std::string describeContent() const override;
    std::string defaultAccessibilityLabel() const override { return placeholder_; }

private:
    bool proposeText(std::string proposed);

    std::string text_;
    std::string placeholder_;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    double fontSize_ = 17;
    Color textColor_{0, 0, 0, 255};
    TextBorderStyle borderStyle_ = TextBorderStyle::RoundedRect;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace platform
