// The scroll model of a window's standard bars: range, page, position and
// track position as SetScrollInfo and its kin keep them, the bars shown,
// hidden or disabled by their range, and the table through which the
// skinned scroll bars redirect the setting functions once.
#include "ScrollBars.h"
#include "Controls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <climits>

using namespace vcl;

namespace {

// Arguments left out are zero and have no effect while their flag is missing from the mask. The
// size field is filled in because SetScrollInfo refuses a structure with a wrong one.
SCROLLINFO Info(UINT mask, int min = 0, int max = 0, UINT page = 0, int pos = 0)
{
    return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}

// Asks for range, page, position and track position together. A failed read is recorded without
// ending the test, and the caller then gets the zeros set here.
SCROLLINFO Read(HWND h, int bar)
{
    SCROLLINFO si = Info(SIF_ALL);
    EXPECT_TRUE(GetScrollInfo(h, bar, &si));
    return si;
}

} // namespace

TEST(ScrollBars, SetScrollInfoKeepsPageAndPositionInsideTheRange)
{
    TPanelControl w(nullptr);
    const HWND h = w.Handle();
    // The rows run in order on one window, so each starts from what the row before left: the
    // second row sets only a position and relies on the range 0 to 99 and page 10 of the first.
    struct Case {
        const char* what;
        SCROLLINFO set;
        int answer, min, max;
        UINT page;
        int pos;
        bool shown;
    } cases[] = {
        {"range and page", Info(SIF_RANGE | SIF_PAGE, 0, 99, 10), 0, 0, 99, 10, 0, true},
        {"position past the last page", Info(SIF_POS, 0, 0, 0, 95), 90, 0, 99, 10, 90, true},
        {"position before the range", Info(SIF_POS, 0, 0, 0, -5), 0, 0, 99, 10, 0, true},
        {"page larger than the range", Info(SIF_PAGE, 0, 0, 500), 0, 0, 99, 100, 0, false},
        {"disabled, not hidden", Info(SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 100), 0, 0, 99, 100, 0, true},
        {"a new range moves the position", Info(SIF_RANGE | SIF_PAGE | SIF_POS, 10, 20, 5, 30), 16, 10, 20, 5, 16, true},
        {"max below min is an empty range", Info(SIF_RANGE | SIF_PAGE, 5, 1, 0), 5, 5, 5, 0, 5, false},
    };
    // The highest position is max - page + 1: 99 - 10 + 1 = 90 for a request of 95, and 20 - 5 + 1
    // = 16 for a request of 30. A page of 500 is cut to the 100 units of the range, which leaves
    // nothing to scroll and hides the bar unless SIF_DISABLENOSCROLL keeps it shown.
    for (const Case& c : cases) {
        EXPECT_EQ(SetScrollInfo(h, SB_VERT, &c.set, TRUE), c.answer) << c.what;
        const SCROLLINFO si = Read(h, SB_VERT);
        EXPECT_EQ(si.nMin, c.min) << c.what;
        EXPECT_EQ(si.nMax, c.max) << c.what;
        EXPECT_EQ(si.nPage, c.page) << c.what;
        EXPECT_EQ(si.nPos, c.pos) << c.what;
        EXPECT_EQ(GetScrollBarState(h, SB_VERT).shown, c.shown) << c.what;
        EXPECT_EQ((w.Style() & WS_VSCROLL) != 0, c.shown) << c.what;
    }
    // Assigning to a named variable gives an address to pass; the result of Info alone is a
    // temporary whose address can't be taken.
    SCROLLINFO tmp{};
    // A page of 10 covers all ten units of 0 to 9, so both arrows are disabled.
    SetScrollInfo(h, SB_VERT, &(tmp = Info(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10)), FALSE);
    EXPECT_EQ(GetScrollBarState(h, SB_VERT).disabledArrows, ESB_DISABLE_BOTH);
    // The page of 10 is kept from the call before, and 0 to 99 leaves room to scroll.
    SetScrollInfo(h, SB_VERT, &(tmp = Info(SIF_RANGE | SIF_DISABLENOSCROLL, 0, 99)), FALSE);
    EXPECT_EQ(GetScrollBarState(h, SB_VERT).disabledArrows, ESB_ENABLE_BOTH) << "enabled again once it scrolls";
    EXPECT_FALSE(GetScrollBarState(h, SB_HORZ).shown) << "the other bar is apart";
}

TEST(ScrollBars, GetScrollInfoFillsOnlyWhatIsAskedAndRefusesBadCalls)
{
    TPanelControl w(nullptr);
    const HWND h = w.Handle();
    SCROLLINFO set = Info(SIF_ALL, 0, 50, 10, 20);
    EXPECT_EQ(SetScrollInfo(h, SB_HORZ, &set, FALSE), 20);
    // The -1 values are markers that show whether a field was written.
    SCROLLINFO page = Info(SIF_PAGE, -1, -1, 0, -1);
    ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, &page));
    EXPECT_EQ(page.nPage, 10u);
    EXPECT_EQ(page.nMin, -1) << "not asked, not touched";
    EXPECT_EQ(page.nPos, -1);
    SCROLLINFO none = Info(0);
    EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &none));
    EXPECT_FALSE(GetScrollInfo(h, SB_CTL, &page));
    SCROLLINFO bad = set;
    bad.cbSize = 3;
    EXPECT_EQ(SetScrollInfo(h, SB_HORZ, &bad, FALSE), 0);
    EXPECT_EQ(GetScrollPos(h, SB_HORZ), 20) << "a bad size changes nothing";
    // The handle is read before the panel is destroyed at the end of the lambda, so it names a
    // window that no longer exists.
    const HWND gone = [] {
        TPanelControl t(nullptr);
        return t.Handle();
    }();
    EXPECT_EQ(SetScrollInfo(gone, SB_HORZ, &set, FALSE), 0);
    EXPECT_FALSE(GetScrollInfo(gone, SB_HORZ, &page));
    EXPECT_EQ(SetScrollPos(gone, SB_HORZ, 3, FALSE), 0);
}

TEST(ScrollBars, PositionRangeShowAndEnableHaveTheSystemsAnswers)
{
    TPanelControl w(nullptr);
    const HWND h = w.Handle();
    EXPECT_TRUE(SetScrollRange(h, SB_VERT, 0, 40, FALSE));
    EXPECT_TRUE(w.Style() & WS_VSCROLL);
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 25, FALSE), 0) << "the previous position";
    // With no page set the last position is the maximum itself, so 99 becomes 40 while the answer
    // is still the previous 25.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 99, FALSE), 25);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 40);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(h, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 40);
    // From -2 to INT_MAX is a span that doesn't fit in an int.
    EXPECT_FALSE(SetScrollRange(h, SB_VERT, -2, INT_MAX, FALSE)) << "wider than the system allows";
    EXPECT_TRUE(SetScrollRange(h, SB_VERT, 0, 0, FALSE));
    EXPECT_FALSE(w.Style() & WS_VSCROLL) << "an empty range hides the bar";

    // Showing works apart from the range: the vertical bar comes back although its range is still
    // empty.
    EXPECT_TRUE(ShowScrollBar(h, SB_BOTH, TRUE));
    EXPECT_EQ(w.Style() & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    EXPECT_TRUE(EnableScrollBar(h, SB_HORZ, ESB_DISABLE_LTUP));
    EXPECT_FALSE(EnableScrollBar(h, SB_HORZ, ESB_DISABLE_LTUP)) << "already so";
    EXPECT_EQ(GetScrollBarState(h, SB_HORZ).disabledArrows, ESB_DISABLE_LTUP);
    EXPECT_TRUE(EnableScrollBar(h, SB_HORZ, ESB_DISABLE_BOTH));
    EXPECT_FALSE(ScrollBarOf(h, SB_HORZ)->isEnabled());
    EXPECT_TRUE(ShowScrollBar(h, SB_HORZ, FALSE));
    EXPECT_EQ(w.Style() & (WS_HSCROLL | WS_VSCROLL), WS_VSCROLL);
}

TEST(ScrollBars, ThumbDragMovesTheTrackPositionAndTheUserMovesThePosition)
{
    TPanelControl w(nullptr);
    const HWND h = w.Handle();
    SCROLLINFO set = Info(SIF_ALL, 0, 99, 10, 5);
    SetScrollInfo(h, SB_VERT, &set, FALSE);
    QScrollBar* bar = ScrollBarOf(h, SB_VERT);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "the model's own bar is not on screen";
    // The widget's maximum is the last reachable position, 99 - 10 + 1, not the end of the range.
    EXPECT_EQ(bar->maximum(), 90);
    EXPECT_EQ(bar->pageStep(), 10);
    bar->setSliderDown(true);
    bar->setSliderPosition(60);
    SCROLLINFO si = Read(h, SB_VERT);
    EXPECT_EQ(si.nTrackPos, 60);
    EXPECT_EQ(si.nPos, 5) << "the position waits for the window";
    bar->setSliderDown(false);
    bar->setValue(30);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 30);
    EXPECT_EQ(Read(h, SB_VERT).nTrackPos, 30);
}

TEST(ScrollBars, AWrappedScrollAreaBarIsTheModel)
{
    TPanelControl w(nullptr);
    const HWND h = w.Handle();
    QScrollBar own(Qt::Vertical);
    own.setRange(0, 50);
    own.setPageStep(20);
    own.setValue(7);
    AttachScrollBar(h, SB_VERT, &own);
    SCROLLINFO si = Read(h, SB_VERT);
    // The widget's maximum is a position and nMax the last unit, so the page is added back: 50 +
    // 20 - 1 = 69. After the range shrinks it is 10 + 20 - 1 = 29, and the widget pulls its value
    // from 40 to 10.
    EXPECT_EQ(si.nMax, 69);
    EXPECT_EQ(si.nPage, 20u);
    EXPECT_EQ(si.nPos, 7);
    EXPECT_EQ(ScrollBarOf(h, SB_VERT), &own);
    SetScrollPos(h, SB_VERT, 40, FALSE);
    EXPECT_EQ(own.value(), 40);
    own.setRange(0, 10);  // the widget's own content shrank
    EXPECT_EQ(Read(h, SB_VERT).nMax, 29);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 10);
}

namespace {

// Log of the replacement calls in order, shared by the functions below; the test clears it before
// each part.
std::vector<std::string> g_calls;
bool g_dragging = false;

// Forwards through the original table, since calling SetScrollInfo by name would come back here
// without end. The redraw flag is logged, then passed on as FALSE.
int MySetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL redraw)
{
    g_calls.push_back(redraw ? "info+redraw" : "info");
    return OriginalScrollFunctions().SetScrollInfo(h, bar, si, FALSE);
}

int MySetScrollPos(HWND h, int bar, int pos, BOOL redraw)
{
    g_calls.push_back("pos");
    return OriginalScrollFunctions().SetScrollPos(h, bar, pos, FALSE);
}

BOOL MyGetScrollInfo(HWND h, int bar, SCROLLINFO* si)
{
    // The original fills the structure first, so that the track position can be overwritten
    // afterwards, and only if the caller asked for it.
    const BOOL ok = OriginalScrollFunctions().GetScrollInfo(h, bar, si);
    if (ok && g_dragging && (si->fMask & SIF_TRACKPOS))
        si->nTrackPos = 77;  // the skinned thumb's position
    return ok;
}

int OtherSetScrollPos(HWND, int, int, BOOL)
{
    g_calls.push_back("other");
    return -1;
}

} // namespace

TEST(ScrollBars, ReplacementsAreInstalledOnceAndReachTheModelsOwnFunctions)
{
    TPanelControl w(nullptr);
    const HWND h = w.Handle();
    g_calls.clear();
    ASSERT_FALSE(ScrollFunctionsRedirected());
    ScrollFunctions mine;
    mine.SetScrollInfo = MySetScrollInfo;
    mine.SetScrollPos = MySetScrollPos;
    mine.GetScrollInfo = MyGetScrollInfo;
    EXPECT_TRUE(RedirectScrollFunctions(mine));
    ScrollFunctions other;
    other.SetScrollPos = OtherSetScrollPos;
    // The answer is TRUE, yet the first table stays: the log below holds "pos" and no "other".
    EXPECT_TRUE(RedirectScrollFunctions(other)) << "installed already";

    SCROLLINFO set = Info(SIF_ALL, 0, 99, 10, 5);
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &set, TRUE), 5);
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 8, TRUE), 5);
    EXPECT_TRUE(SetScrollRange(h, SB_VERT, 0, 50, FALSE)) << "not replaced: the model's own";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"info+redraw", "pos"}));
    g_dragging = true;
    // The 77 exists only in the answer and is not stored, so once the drag ends the track position
    // reads 8 again.
    EXPECT_EQ(Read(h, SB_VERT).nTrackPos, 77);
    g_dragging = false;
    EXPECT_EQ(Read(h, SB_VERT).nTrackPos, 8);

    // The table is shared by all windows, so it must be put back before other tests use the scroll
    // functions. The second call finds nothing to restore.
    EXPECT_TRUE(RestoreScrollFunctions());
    EXPECT_FALSE(RestoreScrollFunctions());
    g_calls.clear();
    SetScrollPos(h, SB_VERT, 9, FALSE);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 9);
}
