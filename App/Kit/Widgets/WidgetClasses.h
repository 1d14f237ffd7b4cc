#pragma once

namespace lumora {

// Registers the shell's own view classes (SearchLoadingView,
// UnderlineButton, LumoraWebView and the table cells) and the platform's web
// view, which the screen layer leaves to whoever links it, in
// platform::ViewClassRegistry::shared(), so that interface files may name
// them. The launch calls it once; calling it again changes nothing.
void registerWidgetInterfaceClasses();

}  // namespace lumora
