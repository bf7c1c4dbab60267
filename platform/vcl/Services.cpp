/*
 * Answers the forms' questions about the system from Qt and from fixed values. The free functions
 * go through Services(), which returns the object currently installed, so an override in a derived
 * class reaches their callers too; ScopedServices swaps that object and puts it back. The default
 * colours live in a separate scheme that SystemColor reads and SetSystemColors replaces, passing
 * it on to Qt's palette. One mutex guards both the installed pointer and the scheme. The cursor
 * table stands apart and is not affected by replaced services.
 */
#include "Services.h"
#include "WindowHints.h"

#include "Controls.h"
#include "OemText.h"
#include "WinSystem.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStyleHints>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <mutex>
#include <optional>

namespace vcl {
namespace {

// Not recursive: nothing that may call Services() or SystemColor() can run while it is held.
std::mutex g_mutex;

std::shared_ptr<PlatformServices>& Current()
{
    // Allocated and never deleted, so the pointer still exists for destructors of static objects
    // that run at exit.
    static auto* current = new std::shared_ptr<PlatformServices>(std::make_shared<PlatformServices>());
    return *current;
}

// The system colours of the default look, in COLOR_* order.
constexpr COLORREF kSystemColours[COLOR_COUNT] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(51, 153, 255),  RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240),
};

// The scheme in use; guarded by g_mutex (the services may be asked from
// any thread).
SystemColorScheme& CurrentColors()
{
    // Starts as a copy, so setting a scheme leaves the built-in one unchanged.
    static SystemColorScheme colors = BuiltInSystemColors();
    return colors;
}

// Shares its name with Qt's namespace. Before :: the compiler looks up only namespaces and types,
// so Qt::ArrowCursor below still means the library's.
QColor Qt(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The application's palette from a scheme: what Qt draws on windows, in
// fields and on buttons, selections and tips, and the greyed text.
QPalette PaletteOf(const SystemColorScheme& c)
{
    QPalette p;
    p.setColor(QPalette::Window, Qt(c[COLOR_BTNFACE]));
    p.setColor(QPalette::WindowText, Qt(c[COLOR_WINDOWTEXT]));
    p.setColor(QPalette::Base, Qt(c[COLOR_WINDOW]));
    p.setColor(QPalette::AlternateBase, Qt(c[COLOR_BTNFACE]));
    p.setColor(QPalette::Text, Qt(c[COLOR_WINDOWTEXT]));
    p.setColor(QPalette::Button, Qt(c[COLOR_BTNFACE]));
    p.setColor(QPalette::ButtonText, Qt(c[COLOR_BTNTEXT]));
    p.setColor(QPalette::BrightText, Qt(c[COLOR_HIGHLIGHTTEXT]));
    p.setColor(QPalette::Highlight, Qt(c[COLOR_HIGHLIGHT]));
    p.setColor(QPalette::HighlightedText, Qt(c[COLOR_HIGHLIGHTTEXT]));
    p.setColor(QPalette::ToolTipBase, Qt(c[COLOR_INFOBK]));
    p.setColor(QPalette::ToolTipText, Qt(c[COLOR_INFOTEXT]));
    p.setColor(QPalette::Light, Qt(c[COLOR_BTNHIGHLIGHT]));
    p.setColor(QPalette::Midlight, Qt(c[COLOR_3DLIGHT]));
    p.setColor(QPalette::Mid, Qt(c[COLOR_BTNSHADOW]));
    p.setColor(QPalette::Dark, Qt(c[COLOR_BTNSHADOW]));
    p.setColor(QPalette::Shadow, Qt(c[COLOR_3DDKSHADOW]));
    p.setColor(QPalette::PlaceholderText, Qt(c[COLOR_GRAYTEXT]));
    p.setColor(QPalette::Link, Qt(c[COLOR_HOTLIGHT]));
    // Has to come after the calls above: setColor without a group sets all groups, Disabled
    // included, and would overwrite the grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Qt(c[COLOR_GRAYTEXT]));
    return p;
}

// Gives the application the palette of a scheme; the built-in scheme
// gives back the palette the application had before any scheme was set.
void ApplyPalette(const SystemColorScheme& colors, bool builtIn)
{
    // Without a GUI application there is no palette to set; the scheme is stored all the same and
    // SystemColor answers from it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    static std::optional<QPalette> original;
    // Read before the first setPalette, or the built-in scheme would bring back another scheme's
    // colours.
    if (!original)
        original = QGuiApplication::palette();
    QGuiApplication::setPalette(builtIn ? *original : PaletteOf(colors));
}

// QRect's right and bottom are the last pixel inside, RECT's are one past it: a screen 1920 wide
// at 0 has right() 1919 and gives 1920.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// Right and bottom edges are outside, so where two screens meet at x = 1920 the point belongs only
// to the one that starts there.
bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

int PlatformServices::SystemMetric(int index)
{
    // Monitors() is virtual, so the screen metrics follow replaced screens. An override must
    // return at least one, the primary first, because front() of an empty vector is undefined.
    const Monitor primary = Monitors().front();
    switch (index) {
    case SM_CXSCREEN: return primary.bounds.right - primary.bounds.left;
    case SM_CYSCREEN: return primary.bounds.bottom - primary.bounds.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CXFULLSCREEN: return primary.workArea.right - primary.workArea.left;
    // The work area less 23, the same number SM_CYCAPTION answers above: a work area 1040 high
    // gives 1017.
    case SM_CYFULLSCREEN: return primary.workArea.bottom - primary.workArea.top - 23;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE:
    case SM_CYSIZE: return 36;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 19;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 22;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 19;
    case SM_CXMAXIMIZED: return primary.workArea.right - primary.workArea.left + 16;
    case SM_CYMAXIMIZED: return primary.workArea.bottom - primary.workArea.top + 16;
    case SM_CXDRAG:
    case SM_CYDRAG: return QGuiApplication::styleHints()->startDragDistance();
    case SM_CMONITORS: return int(Monitors().size());
    case SM_CXPADDEDBORDER: return 4;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
        // Grows the primary's bounds to the rectangle around all screens. With a primary of 0 to
        // 1920 and a second screen from -1280 to 0, the left is -1280 and the width 3200.
        RECT all = primary.bounds;
        for (const Monitor& m : Monitors()) {
            all.left = std::min(all.left, m.bounds.left);
            all.top = std::min(all.top, m.bounds.top);
            all.right = std::max(all.right, m.bounds.right);
            all.bottom = std::max(all.bottom, m.bounds.bottom);
        }
        if (index == SM_XVIRTUALSCREEN)
            return all.left;
        if (index == SM_YVIRTUALSCREEN)
            return all.top;
        return index == SM_CXVIRTUALSCREEN ? all.right - all.left : all.bottom - all.top;
    }
    default: return 0;
    }
}

DWORD PlatformServices::TickCount()
{
    return ::GetTickCount();
}

UINT PlatformServices::DoubleClickTime()
{
    return UINT(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

UINT PlatformServices::CaretBlinkTime()
{
    // Qt gives the full cycle; the system gives the time of one phase.
    const int cycle = QGuiApplication::styleHints()->cursorFlashTime();
    // A cycle of 1000 gives 500; a cycle of zero, Qt's way of saying the caret does not blink,
    // gives 530.
    return cycle > 0 ? UINT(cycle / 2) : UINT(530);
}

std::vector<Monitor> PlatformServices::Monitors()
{
    std::vector<Monitor> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The density stays 96 on every screen because Qt's geometry is already in logical pixels; the
    // scaling is carried by devicePixelRatio.
    auto add = [&out](const QScreen* s, bool isPrimary) {
        Monitor m;
        m.bounds = ToRect(s->geometry());
        m.workArea = ToRect(s->availableGeometry());
        m.primary = isPrimary;
        m.pixelsPerInch = 96;
        m.devicePixelRatio = s->devicePixelRatio();
        out.push_back(m);
    };
    if (primary)
        add(primary, true);
    // The primary was added first and is skipped here, so it appears once and stays at the front.
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            add(s, false);
    // With no screen at all a made-up one of 1920 by 1080 stands in, so callers can take front()
    // without a check.
    if (out.empty()) {
        Monitor m;
        m.bounds = m.workArea = RECT{0, 0, 1920, 1080};
        m.primary = true;
        out.push_back(m);
    }
    return out;
}

int PlatformServices::PixelsPerInch()
{
    return 96;
}

COLORREF PlatformServices::SystemColor(int index)
{
    std::lock_guard lock(g_mutex);
    // An index outside the table gives 0, which is black.
    return index >= 0 && index < COLOR_COUNT ? CurrentColors()[size_t(index)] : 0;
}

const SystemColorScheme& BuiltInSystemColors()
{
    // Built on the first call and then shared; the initialisation of a local static is
    // thread-safe, so no lock is needed.
    static const SystemColorScheme colors = [] {
        SystemColorScheme c{};
        std::copy(std::begin(kSystemColours), std::end(kSystemColours), c.begin());
        return c;
    }();
    return colors;
}

void SetSystemColors(const SystemColorScheme& colors)
{
    {
        std::lock_guard lock(g_mutex);
        // Setting the scheme already in use does nothing, so a reset before any scheme was set
        // leaves the application's palette alone.
        if (CurrentColors() == colors)
            return;
        CurrentColors() = colors;
    }
    // Runs after the lock is released: widgets reacting to the new palette may ask SystemColor,
    // which takes the same mutex and would deadlock. Whether the scheme is the built-in one is
    // decided by its values, so an equal copy counts too.
    ApplyPalette(colors, colors == BuiltInSystemColors());
}

void ResetSystemColors()
{
    SetSystemColors(BuiltInSystemColors());
}

int PlatformServices::SystemParameter(UINT setting)
{
    switch (setting) {
    case SPI_GETKEYBOARDCUES: return 1;
    case SPI_GETTOOLTIPANIMATION: return 1;
    case SPI_GETTOOLTIPFADE: return 1;
    case SPI_GETDRAGFULLWINDOWS: return 1;
    // SPI_GETWORKAREA ends here as well, since it is no flag; PrimaryWorkArea gives that
    // rectangle.
    default: return 0;
    }
}

UINT PlatformServices::OemCodePage()
{
    // The name has the form "de_DE", as OemCodePageOf takes it; that one gives 850.
    return OemCodePageOf(QLocale::system().name());
}

bool PlatformServices::ShowsWindowFades()
{
    static const QStringList kFading = {QStringLiteral("xcb"), QStringLiteral("windows"), QStringLiteral("cocoa")};
    return kFading.contains(QGuiApplication::platformName());
}

HRESULT PlatformServices::DwmIsCompositionEnabled(BOOL* enabled)
{
    // The flag is not written, so a caller has to check the result before reading it.
    return E_NOTIMPL;
}

HRESULT PlatformServices::DwmSetWindowAttribute(HWND, DWORD, const void*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT PlatformServices::TaskbarAddTab(HWND hwnd)
{
    return SetTaskbarEntry(TWinControl::FromHandle(hwnd), true) ? S_OK : E_FAIL;
}

HRESULT PlatformServices::TaskbarDeleteTab(HWND hwnd)
{
    return SetTaskbarEntry(TWinControl::FromHandle(hwnd), false) ? S_OK : E_FAIL;
}

// The lock covers only the reading of the pointer, not the use of the services. The reference must
// not be kept beyond the life of a ScopedServices guard, whose end may destroy the object.
PlatformServices& Services()
{
    std::lock_guard lock(g_mutex);
    return *Current();
}

ScopedServices::ScopedServices(std::shared_ptr<PlatformServices> services)
{
    std::lock_guard lock(g_mutex);
    // Must not be given null, as Services() dereferences the pointer unchecked. Guards can be
    // nested, each holding the services it displaced, and have to end in reverse order for the
    // right ones to come back.
    previous_ = std::exchange(Current(), std::move(services));
}

ScopedServices::~ScopedServices()
{
    std::lock_guard lock(g_mutex);
    Current() = std::move(previous_);
}

int GetSystemMetrics(int index) { return Services().SystemMetric(index); }
DWORD GetTickCount32() { return Services().TickCount(); }
UINT GetDoubleClickTime() { return Services().DoubleClickTime(); }
UINT GetCaretBlinkTime() { return Services().CaretBlinkTime(); }
int ScreenPixelsPerInch() { return Services().PixelsPerInch(); }

Monitor PrimaryMonitor()
{
    return Services().Monitors().front();
}

RECT PrimaryWorkArea()
{
    return PrimaryMonitor().workArea;
}

Monitor MonitorFromPoint(POINT p)
{
    // The list is held in a local so that the references into it stay valid; the answer is
    // returned as a copy.
    const auto all = Services().Monitors();
    for (const Monitor& m : all)
        if (Inside(m.bounds, p))
            return m;
    return all.front();
}

Monitor MonitorFromRect(const RECT& r)
{
    // The screen holding most of the rectangle.
    const auto all = Services().Monitors();
    const Monitor* best = &all.front();
    // Starting at -1 lets the first screen win even with no overlap, so a rectangle off every
    // screen gives the primary. On equal areas the earlier screen stays.
    long long bestArea = -1;
    for (const Monitor& m : all) {
        // The width of the overlap, negative when the two are apart. A rectangle from 1800 to 2100
        // overlaps a screen of 0 to 1920 by 120 and one of 1920 to 3840 by 180, so at equal
        // heights the second wins.
        const long long w = std::min(r.right, m.bounds.right) - std::max(r.left, m.bounds.left);
        const long long h = std::min(r.bottom, m.bounds.bottom) - std::max(r.top, m.bounds.top);
        // Both sides must be positive: two negative ones would multiply to a positive area for a
        // screen the rectangle does not touch.
        const long long area = w > 0 && h > 0 ? w * h : 0;
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    return *best;
}

CursorTable& CursorTable::Instance()
{
    static CursorTable table;
    return table;
}

CursorTable::CursorTable()
{
    const std::pair<TCursor, Qt::CursorShape> standard[] = {
        {crDefault, Qt::ArrowCursor},       {crNone, Qt::BlankCursor},
        {crArrow, Qt::ArrowCursor},         {crCross, Qt::CrossCursor},
        {crIBeam, Qt::IBeamCursor},         {crSizeNESW, Qt::SizeBDiagCursor},
        {crSizeNS, Qt::SizeVerCursor},      {crSizeNWSE, Qt::SizeFDiagCursor},
        {crSizeWE, Qt::SizeHorCursor},      {crUpArrow, Qt::UpArrowCursor},
        {crHourGlass, Qt::WaitCursor},      {crDrag, Qt::DragCopyCursor},
        {crNoDrop, Qt::ForbiddenCursor},    {crHSplit, Qt::SplitHCursor},
        {crVSplit, Qt::SplitVCursor},       {crMultiDrag, Qt::DragCopyCursor},
        {crSQLWait, Qt::WaitCursor},        {crNo, Qt::ForbiddenCursor},
        {crAppStart, Qt::BusyCursor},       {crHelp, Qt::WhatsThisCursor},
        {crHandPoint, Qt::PointingHandCursor}, {crSizeAll, Qt::SizeAllCursor},
    };
    for (auto [index, shape] : standard)
        cursors_[index] = QCursor(shape);
}

QCursor CursorTable::Cursor(TCursor index) const
{
    auto it = cursors_.find(index);
    return it == cursors_.end() ? QCursor(Qt::ArrowCursor) : it->second;
}

void CursorTable::SetCursor(TCursor index, const QCursor& cursor)
{
    // Replaces an existing entry, the standard cursors included.
    cursors_[index] = cursor;
}

// True for an index with no entry, where Cursor falls back to the arrow. The constructor gives
// crDefault an entry, so the answer for it is false.
bool CursorTable::IsDefault(TCursor index) const
{
    return cursors_.find(index) == cursors_.end();
}

} // namespace vcl
