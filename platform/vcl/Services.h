// The platform's services as the forms and controls see them: system
// metrics, the 32-bit tick clock, double-click and caret times, screens and
// their work areas, pixels per inch, the system colours, the cursor table,
// platform flags, and stubs for what Linux has not (the desktop composition
// service, the task-bar list). Tests replace the clock, the screens, the
// ppi or anything else by installing their own services.
#pragma once
#include "Graphics.h"

#include <QCursor>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace vcl {

// System metrics indices.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_CXPADDEDBORDER = 92;

// SystemParametersInfo settings that are read.
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;

// Result codes of the services.
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);

// A screen: its bounds and work area in logical pixels, whether it is the
// primary one, its pixels per inch and its device pixel ratio.
struct Monitor {
    RECT bounds{0, 0, 0, 0};
    RECT workArea{0, 0, 0, 0};
    bool primary = false;
    int pixelsPerInch = 96;
    double devicePixelRatio = 1.0;
};

// Cursor indices of the cursor table.
constexpr int crDefault = 0;
constexpr int crNone = -1;
constexpr int crArrow = -2;
constexpr int crCross = -3;
constexpr int crIBeam = -4;
constexpr int crSizeNESW = -6;
constexpr int crSizeNS = -7;
constexpr int crSizeNWSE = -8;
constexpr int crSizeWE = -9;
constexpr int crUpArrow = -10;
constexpr int crHourGlass = -11;
constexpr int crDrag = -12;
constexpr int crNoDrop = -13;
constexpr int crHSplit = -14;
constexpr int crVSplit = -15;
constexpr int crMultiDrag = -16;
constexpr int crSQLWait = -17;
constexpr int crNo = -18;
constexpr int crAppStart = -19;
constexpr int crHelp = -20;
constexpr int crHandPoint = -21;
constexpr int crSizeAll = -22;
using TCursor = int;

// The services. Every function has a default from Qt and the system;
// tests derive and override what they control.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    virtual int SystemMetric(int index);
    // Milliseconds since start, wrapping at 2^32 as the system's tick count.
    virtual DWORD TickCount();
    virtual UINT DoubleClickTime();
    virtual UINT CaretBlinkTime();
    // All screens, the primary first.
    virtual std::vector<Monitor> Monitors();
    // The program's pixels per inch (96: coordinates are logical).
    virtual int PixelsPerInch();
    virtual COLORREF SystemColor(int index);
    // SystemParametersInfo for the settings above: flag settings answer 0/1.
    virtual int SystemParameter(UINT setting);
    // Platform flags.
    virtual bool IsWinNT() { return true; }
    virtual bool IsWinXPOrLater() { return true; }
    virtual bool IsWinVista() { return true; }
    virtual bool ThemesEnabled() { return true; }
    // The OEM code page (OemText.h): the user's locale's.
    virtual UINT OemCodePage();
    // Whether the window system shows a window's opacity (fades): X11 and
    // the desktop platforms do; offscreen, minimal and Wayland do not.
    virtual bool ShowsWindowFades();

    // Desktop composition: not on this platform.
    virtual HRESULT DwmIsCompositionEnabled(BOOL* enabled);
    virtual HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD attribute, const void* data, DWORD size);
    // A window's own entry in the task bar: added, the window manager lists
    // it; deleted, it skips it (the X11 window-manager hint, shown or hidden
    // window alike). E_FAIL where the window system has no such hint
    // (Wayland, offscreen) or for a handle of no window.
    virtual HRESULT TaskbarAddTab(HWND hwnd);
    virtual HRESULT TaskbarDeleteTab(HWND hwnd);
};

// The services in use (the defaults until replaced).
PlatformServices& Services();
// Installs services for the lifetime of the returned guard (tests).
class ScopedServices {
public:
    explicit ScopedServices(std::shared_ptr<PlatformServices> services);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    std::shared_ptr<PlatformServices> previous_;
};

// Shorthands through the services.
int GetSystemMetrics(int index);
DWORD GetTickCount32();
UINT GetDoubleClickTime();
UINT GetCaretBlinkTime();
int ScreenPixelsPerInch();
Monitor PrimaryMonitor();
RECT PrimaryWorkArea();
Monitor MonitorFromPoint(POINT p);  // the primary one when no screen holds p
Monitor MonitorFromRect(const RECT& r);

// The system colours the default services give: the built-in light scheme
// until a scheme is set (a skin brings its own). Setting or resetting one
// also gives the application's palette the same colours, so the Qt widgets
// the controls wrap and Qt's own dialogs match, and repaints every window.
using SystemColorScheme = std::array<COLORREF, COLOR_COUNT>;
const SystemColorScheme& BuiltInSystemColors();
void SetSystemColors(const SystemColorScheme& colors);
void ResetSystemColors();

// The cursor table of the screen object: standard cursors at negative
// indices, registered ones anywhere else; an unset index gives the default
// (arrow) cursor.
class CursorTable {
public:
    static CursorTable& Instance();
    QCursor Cursor(TCursor index) const;
    void SetCursor(TCursor index, const QCursor& cursor);
    bool IsDefault(TCursor index) const;

private:
    CursorTable();
    std::map<TCursor, QCursor> cursors_;
};

} // namespace vcl
