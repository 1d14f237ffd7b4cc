#pragma once

namespace lumora {

// Makes the interface loader know the shell's own view classes
// (LumoraWebView, SearchLoadingView, UnderlineButton and the table cells), so that
// interface files may name them. The launch calls it once; calling it again
// changes nothing.
void registerWidgetInterfaceClasses();

}  // namespace lumora
