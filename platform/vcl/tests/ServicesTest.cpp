// The platform services and their replacement by tests; the application's
// hidden window and its hooks.
#include "Application.h"
#include "OemText.h"
#include "Services.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vcl;

namespace {

// A clock, two screens and a ppi that the test controls.
class FakeServices : public PlatformServices {
public:
    DWORD now = 0xFFFFFFF0u;  // just before the 32-bit wrap
    DWORD TickCount() override { return now; }
    int PixelsPerInch() override { return 120; }
    // The screens meet at x = 1280 without overlapping, and the left work area is 40 pixels
    // shorter than its bounds, so a mix-up of the two shows. The right screen sets its own ppi and
    // leaves primary at its default.
    std::vector<Monitor> Monitors() override
    {
        Monitor left;
        left.bounds = RECT{0, 0, 1280, 1024};
        left.workArea = RECT{0, 0, 1280, 984};
        left.primary = true;
        Monitor right;
        right.bounds = RECT{1280, 0, 3200, 1080};
        right.workArea = RECT{1280, 0, 3200, 1080};
        right.pixelsPerInch = 144;
        return {left, right};
    }
    // Only the button face is replaced; other indexes go on to the base class, so the rest of the
    // palette keeps its default colours.
    COLORREF SystemColor(int index) override
    {
        return index == COLOR_BTNFACE ? RGB(1, 2, 3) : PlatformServices::SystemColor(index);
    }
};

TEST(Services, TestsReplaceTheClockTheScreensThePpiAndThePalette)
{
    // Read before the fake goes in, since the last checks compare against whatever the default
    // was.
    const int ppiBefore = ScreenPixelsPerInch();
    {
        // Held by the test as well, so that the clock can be moved while the fake is in use.
        auto fake = std::make_shared<FakeServices>();
        // The inner block bounds the replacement: the defaults must be back once this object is
        // destroyed.
        ScopedServices use(fake);
        EXPECT_EQ(GetTickCount32(), 0xFFFFFFF0u);
        fake->now += 0x20;  // wraps as the system's 32-bit count does
        // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
        EXPECT_EQ(GetTickCount32(), 0x10u);
        EXPECT_EQ(DWORD(GetTickCount32() - 0xFFFFFFF0u), 0x20u) << "differences survive the wrap";
        EXPECT_EQ(ScreenPixelsPerInch(), 120);
        EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280) << "the primary screen";
        // From the left edge of one screen at 0 to the right edge of the other at 3200.
        EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
        EXPECT_EQ(PrimaryWorkArea().bottom, 984);
        EXPECT_EQ(MonitorFromPoint(POINT{2000, 10}).pixelsPerInch, 144);
        EXPECT_TRUE(MonitorFromPoint(POINT{-50, -50}).primary) << "off every screen: the primary";
        // The rectangle covers 80 pixels of the left screen (1200 to 1280) and 220 of the right
        // one (1280 to 1500).
        EXPECT_EQ(MonitorFromRect(RECT{1200, 0, 1500, 100}).bounds.left, 1280) << "the screen with most of it";
        EXPECT_EQ(ColorToRGB(clBtnFace), RGB(1, 2, 3));
    }
    EXPECT_EQ(ScreenPixelsPerInch(), ppiBefore) << "the defaults come back";
    // Also shows that no colour of the fake was kept after it went.
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
}

TEST(Services, DefaultsAndStubs)
{
    EXPECT_EQ(ScreenPixelsPerInch(), 96) << "coordinates are logical";
    EXPECT_GT(GetDoubleClickTime(), 0u);
    EXPECT_GT(GetCaretBlinkTime(), 0u);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    const DWORD a = GetTickCount32();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The sleep lasts at least 20 ms; the lower limit leaves room for a clock that moves in coarse
    // steps. The unsigned difference holds across a wrap too.
    EXPECT_GE(GetTickCount32() - a, 15u);
    BOOL enabled = TRUE;
    EXPECT_EQ(Services().DwmIsCompositionEnabled(&enabled), E_NOTIMPL);
    EXPECT_EQ(Services().DwmSetWindowAttribute(nullptr, 2, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(Services().TaskbarAddTab(nullptr), E_FAIL) << "no window: no task icon";
    EXPECT_EQ(Services().SystemParameter(SPI_GETKEYBOARDCUES), 1);
}

TEST(Services, TheOemCodePageFollowsTheLocaleAndTextGoesThroughIt)
{
    struct Locale {
        const char* name;
        UINT codePage;
    };
    for (const Locale& l : {Locale{"C", 437}, Locale{"en_US", 437}, Locale{"en_GB", 850}, Locale{"de_DE", 850},
                            Locale{"pt_BR", 850}, Locale{"pl_PL", 852}, Locale{"ru_RU", 866}, Locale{"el_GR", 737},
                            Locale{"tr_TR", 857}, Locale{"ja_JP", 932}, Locale{"zh_CN", 936}, Locale{"zh_TW", 950}})
        EXPECT_EQ(OemCodePageOf(l.name), l.codePage) << l.name;

    // What is typed, and what is left of it after the way through the code page; both are written
    // in UTF-8.
    struct Case {
        UINT codePage;
        const char* typed;
        const char* kept;
    };
    for (const Case& c : {Case{437, "Caf\u00e9 \u00fc\u00f1", "Caf\u00e9 \u00fc\u00f1"},  // in the set: kept
                          Case{437, "\u0151\u00d8\u20ac", "oO?"},  // the nearest plain letter, else "?"
                          Case{850, "\u00d8\u20ac", "\u00d8?"},  // 850 has the slashed O; neither the euro
                          Case{866, "\u0416a", "\u0416a"},        // Cyrillic in the Cyrillic set
                          Case{437, "\u0416", "?"},
                          Case{437, "\U0001F600", "?"},            // beyond the basic plane: one "?"
                          Case{1, "\u0151", "\u0151"}})           // no such code page: unchanged
        EXPECT_EQ(OemConvert(QString::fromUtf8(c.typed), c.codePage), QString::fromUtf8(c.kept))
            << c.codePage << " " << c.typed;
}

TEST(Services, TheCursorTableHasTheStandardCursorsAndFreeSlots)
{
    CursorTable& t = CursorTable::Instance();
    EXPECT_EQ(t.Cursor(crIBeam).shape(), Qt::IBeamCursor);
    EXPECT_EQ(t.Cursor(crHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(t.IsDefault(crCross));
    // Slot -40 must still be unset when the test starts, since the checks compare it before and
    // after SetCursor.
    EXPECT_TRUE(t.IsDefault(-40));
    EXPECT_EQ(t.Cursor(-40).shape(), Qt::ArrowCursor) << "an unset slot gives the default cursor";
    t.SetCursor(-40, QCursor(Qt::CrossCursor));
    EXPECT_FALSE(t.IsDefault(-40));
    EXPECT_EQ(t.Cursor(-40).shape(), Qt::CrossCursor);
}

TEST(Application, TheHiddenWindowRunsItsHooksNewestFirst)
{
    TApplication& app = Application();
    HWND h = app.Handle();
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(app.Handle(), h) << "one window";
    // Each hook logs its number, 1 for the older and 2 for the newer. The hooks hold references to
    // these locals, so they must be unhooked before the test returns.
    std::vector<int> order;
    int ticks = 0;
    const int older = app.HookMainWindow([&](Message& m) {
        order.push_back(1);
        if (m.msg == WM_SKINANIMATOR_TICK)
            ++ticks;
        return false;
    });
    const int newer = app.HookMainWindow([&](Message& m) {
        order.push_back(2);
        if (m.msg == WM_USER + 5) {
            m.result = 99;
            return true;  // handled: the older hook does not see it
        }
        return false;
    });
    // The answer is the result set by the newer hook, and the log holds no 1 because returning
    // true ended the round.
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 99);
    EXPECT_EQ(order, (std::vector<int>{2}));

    // The animator thread posts its tick from another thread.
    order.clear();
    // The thread only posts and takes the handle by value; the hooks run later, while the test
    // pumps messages, so the log and the counter need no lock.
    std::thread animator([h] { PostMessage(h, WM_SKINANIMATOR_TICK, 0, 0); });
    animator.join();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ticks == 1; }));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));

    app.UnhookMainWindow(newer);
    app.UnhookMainWindow(older);
    EXPECT_EQ(app.HookCount(), 0);
    // With no hook left nobody sets a result, so the same message that gave 99 now gives 0.
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 0);
}

TEST(Application, AHookThatThrowsDoesNotStopTheOthers)
{
    TApplication& app = Application();
    bool reached = false;
    const int a = app.HookMainWindow([&](Message&) {
        reached = true;
        return false;
    });
    // Hooked last, so it runs first: the other hook is reached only if the exception is caught
    // between the two. In the opposite order the test would prove nothing.
    const int b = app.HookMainWindow([](Message&) -> bool { throw std::runtime_error("broken hook"); });
    SendMessage(app.Handle(), WM_USER, 0, 0);
    EXPECT_TRUE(reached);
    app.UnhookMainWindow(a);
    app.UnhookMainWindow(b);
}

} // namespace
