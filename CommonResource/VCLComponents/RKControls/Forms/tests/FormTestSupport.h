// Shared pieces of the form tests: the Default skin in the global engine,
// showing a form, screen points, injected screens and clock, and the
// comparison with the committed reference pictures.
#pragma once
#include "SkinForm.h"
#include "Services.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace formtest {

// Points the global engine at the Default skin of the program folder.
void UseDefaultSkin();

inline void ShowAt(vcl::TCustomForm& f, int x, int y, int w, int h)
{
    f.SetBounds(x, y, w, h);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
}

inline LPARAM At(QPoint global)
{
    return MAKELPARAM(global.x(), global.y());
}

// Hit test at a window-relative point.
inline LRESULT HitAt(vcl::TCustomForm& f, QPoint window)
{
    return f.Perform(WM_NCHITTEST, 0, At(f.mapToGlobal(window)));
}

// Screens, clock and double-click time under the test's control.
class TestServices : public vcl::PlatformServices {
public:
    std::vector<vcl::Monitor> monitors;
    DWORD tick = 100000;
    UINT doubleClick = 500;

    std::vector<vcl::Monitor> Monitors() override
    {
        return monitors.empty() ? PlatformServices::Monitors() : monitors;
    }
    DWORD TickCount() override { return tick; }
    UINT DoubleClickTime() override { return doubleClick; }
};

inline vcl::Monitor MakeMonitor(RECT bounds, RECT workArea, bool primary)
{
    vcl::Monitor m;
    m.bounds = bounds;
    m.workArea = workArea;
    m.primary = primary;
    return m;
}

// Compares with tests/data/<name>.png (at most 8 per channel on at most
// 0.5 % of the pixels); with REEL_WRITE_FORM_REFERENCES set the picture is
// written instead.
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

} // namespace formtest
