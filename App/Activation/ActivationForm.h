#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/AlertViewDelegate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/ViewController.h"
#include "Services/Helpers/LumoraTypes.h"

namespace lumora {

// What the sign-up and activation code screens share: one column of
// heading, explanation, field and buttons, the buttons' titles and styles,
// and their "Information" alerts.
class ActivationForm {
public:
    ActivationForm() = delete;

    // Lays the column out under the screen's bars, at a readable width on a
    // tablet's sheet; hidden buttons take no room.
    static void layOutColumn(platform::ViewController& screen, platform::Label& heading,
                             platform::TextView& text, platform::TextField& field,
                             const std::vector<std::shared_ptr<platform::Button>>& buttons);
    // Title (a localisation key, also its accessibility label) and the blue
    // or grey style.
    static void dressButton(const std::shared_ptr<platform::Button>& button, const char* key, bool blue);
    // A title that shrinks to fit down to 11 points.
    static void shrinkTitleToFit(platform::Button& button);
    // "Information" with the text of the key and "Dismiss": the alert of
    // `screen` (covered and gone with it), or with no screen the
    // application's own (what is told as the flow closes).
    static void showInformation(const std::shared_ptr<platform::ViewController>& screen,
                                std::weak_ptr<platform::AlertViewDelegate> delegate, const std::string& key);
    // Account work of the screen went out as `request` (the facade's
    // number) behind the shell's wait box, which shows the text of the key;
    // the shell hears the status that ends that request for the screen
    // (ShellServices::awaitAccountAnswer).
    static void awaitAccountAnswer(platform::ViewController& screen, const std::string& messageKey,
                                   AccountRequest request);
    // The screen disappeared: when it has gone from the flow (its sheet
    // dismissed by a job notification's home, popped), the wait box of its
    // account work goes with it, and the shell drops the answer when it
    // comes.
    static void leaveIfGone(platform::ViewController& screen);
};

}  // namespace lumora
