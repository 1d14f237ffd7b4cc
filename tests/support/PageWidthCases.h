// The pages of the web previews' width table and what a preview of each
// must show (see pageWidthCases): shared by every screen that previews a
// stored file or a mail body.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UI/Web/WebView.h"

namespace lumora::test {

// Pages of widths around a phone's (320 points), with how many times a
// preview zooms each out and the zoom it then shows at: up to twice the
// view's width a page shows whole across; a wider one (a page made for a
// wide screen, a line of preformatted text kept whole) at half size, never
// less, its end reached by a sideways drag. Each page's last character is
// the element "end".
struct PageWidthCase {
    std::string name;
    std::string body;
    int fits;
    double scale;
    bool scrollsSideways;
};
inline const std::vector<PageWidthCase>& pageWidthCases() {
    static const std::vector<PageWidthCase> cases = [] {
        const std::string deviceWidth =
            "<meta name=viewport content='width=device-width, initial-scale=1'><style>body{margin:0}</style>";
        const std::string end = "<span id=end>.</span>";
        auto preLine = [&](std::size_t length) {
            return deviceWidth + "<pre style='margin:0'>" + std::string(length - 1, 'w') + end + "</pre>";
        };
        return std::vector<PageWidthCase>{
            {"narrow.html", deviceWidth + "<p style='margin:0'>narrow" + end + "</p>", 0, 1.0, false},
            {"twice.html",
             deviceWidth +
                 "<div style='width:640px;height:40px;background:#0a0;text-align:right'>twice the view" +
                 end + "</div>",
             1, 0.5, false},
            // Without a viewport of its own: laid out as for a wide screen.
            {"desktop.html",
             "<style>body{margin:0}</style><div "
             "style='width:980px;height:40px;background:#0a0;text-align:right'>"
             "made for a wide screen" +
                 end + "</div>",
             1, 0.5, true},
            {"line-300.html", preLine(300), 1, 0.5, true},
            {"line-20000.html", preLine(20000), 1, 0.5, true},
        };
    }();
    return cases;
}

// Whether the page's last character (the element "end") lies within what
// the view shows.
inline bool showsPageEnd(platform::WebView& web) {
    return web.stringByEvaluatingJavaScriptFromString(
               "(function(){var r=document.getElementById('end').getBoundingClientRect(),v=visualViewport;"
               "return r.width>0&&r.left>=v.offsetLeft-0.5&&r.right<=v.offsetLeft+v.width+0.5&&"
               "r.top>=v.offsetTop-0.5&&r.bottom<=v.offsetTop+v.height+0.5?'yes':'no';})()") == "yes";
}

// A preview of the case's page as its width says: shown at the case's zoom,
// whole across, or from its start and dragged sideways to its last
// character.
inline void expectShownAcross(const PageWidthCase& c, platform::WebView& web) {
    auto& scroll = *web.scrollView();
    const double width = web.bounds().width();
    EXPECT_EQ(web.pageZoom(), c.scale);
    EXPECT_EQ(scroll.contentOffset().x, 0) << "from its start";
    if (!c.scrollsSideways) {
        EXPECT_LE(scroll.contentSize().width, width + 0.5) << "whole across";
        EXPECT_TRUE(showsPageEnd(web));
        scroll.userScroll(300, 0);
        EXPECT_EQ(scroll.contentOffset().x, 0) << "nothing to drag sideways";
        return;
    }
    EXPECT_GT(scroll.contentSize().width, width + 0.5);
    EXPECT_FALSE(showsPageEnd(web));
    scroll.userScroll(scroll.contentSize().width, 0);
    EXPECT_NEAR(scroll.contentOffset().x, scroll.contentSize().width - width, 0.5);
    EXPECT_TRUE(showsPageEnd(web)) << "a sideways drag reaches the last character";
}

}  // namespace lumora::test
