// The top-level window of the forms: a frameless Qt window whose frame,
// caption and caption buttons the form paints and answers itself.
//
// The client area lies inside the non-client margins the form gives
// (NonClientMargins); WM_NCPAINT paints the rest through a canvas over the
// whole window. Mouse input outside the client area arrives as WM_NCHITTEST
// and the WM_NC* mouse messages with screen coordinates; a press on the
// caption or a sizing edge becomes WM_SYSCOMMAND SC_MOVE / SC_SIZE, which
// asks the window system to move or size the window and, where it cannot,
// moves or sizes it here, telling the form each step (WM_MOVING,
// WM_SIZING, WM_WINDOWPOSCHANGING) so that it may change the rectangle.
// System commands act on the window state; the system menu is a QMenu whose
// items arrive as WM_COMMAND and are posted back as WM_SYSCOMMAND. The
// program becoming active or inactive reaches every form as WM_ACTIVATEAPP.
#pragma once
#include "Controls.h"

#include <QPointer>

#include <functional>
#include <vector>

class QMenu;

namespace vcl {

class TCustomForm;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
using TBorderIcons = uint8_t;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;
constexpr TBorderIcons biHelp = 8;
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

using TFormState = uint32_t;
constexpr TFormState fsCreating = 0x01;
constexpr TFormState fsVisible = 0x02;
constexpr TFormState fsShowing = 0x04;
constexpr TFormState fsModal = 0x08;
constexpr TFormState fsActivated = 0x20;

// Raised for operations a form cannot do in its state.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// lParam of WM_GETMINMAXINFO. The maximised position is relative to the top
// left of the work area of the window's screen.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
static_assert(sizeof(MINMAXINFO) == 40);

// lParam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// wParam of WM_SIZING, and the low bits of SC_SIZE: the edge being dragged.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;
// wParam of WM_SIZE.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// Menu item states of the system menu.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;

// The frame: widths of the four sides and the caption band below the top
// side, in window pixels. The client area starts at (left, top + caption).
struct NonClientMetrics {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int caption = 0;
};

// The system menu of a form: items by command (SC_*), enabled or greyed,
// one default item. The form adjusts it in WM_INITMENUPOPUP (wParam is the
// menu, the high word of lParam TRUE).
class TSystemMenu {
public:
    struct Item {
        UINT id = 0;  // 0: a separator
        QString text;
        bool enabled = true;
    };
    TSystemMenu();
    std::vector<Item>& Items() { return items_; }
    // EnableMenuItem: MF_ENABLED or MF_GRAYED; the previous state, -1 when the item is missing.
    int EnableItem(UINT id, UINT state);
    bool ItemEnabled(UINT id) const;
    UINT DefaultItem() const { return default_; }
    void SetDefaultItem(UINT id) { default_ = id; }
    HMENU Handle() const { return HMENU(const_cast<TSystemMenu*>(this)); }

private:
    std::vector<Item> items_;
    UINT default_ = SC_CLOSE;
};

// How the last request to move or size the window went (the window system's
// own move or the fallback here): what was asked, the edges, and whether
// the window system took it.
struct SystemDragRequest {
    bool move = false;
    Qt::Edges edges;
    bool accepted = false;
    int count = 0;
};

class TCustomForm : public TWinControl {
    Q_OBJECT
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Frame.
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    // A changed style is told to the form as WM_STYLECHANGED (GWL_STYLE).
    void SetBorderStyle(TFormBorderStyle s);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    // The frame the form gives; the default is the system frame for the
    // border style. Call NonClientChanged when the answer changes.
    virtual NonClientMetrics NonClientMargins() const;
    // The frame margins with the room of the standard scroll bars the style
    // shows (WS_VSCROLL right of the client area, left with
    // WS_EX_LEFTSCROLLBAR; WS_HSCROLL below it): where the client area lies.
    NonClientMetrics ClientMargins() const;
    // The client area and its children follow new margins; the frame repaints.
    void NonClientChanged();
    RECT ClientRect() const override;
    POINT ClientOffset() const override;
    // Every placement goes through WM_WINDOWPOSCHANGING, where the form may change it.
    void SetBounds(int left, int top, int width, int height) override;
    // Repaints the frame now (WM_NCPAINT).
    void RedrawNonClient();

    // The window shape (the system's window region); an empty region takes
    // the shape away. Stored as the widget's mask.
    void SetWindowShape(const TRegion& shape);
    TRegion WindowShape() const;
    bool HasWindowShape() const { return hasShape_; }

    // Window state and the rectangle the form has in the normal state.
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    RECT NormalBounds() const;
    // The rectangle of the maximised form: WM_GETMINMAXINFO over the work
    // area of the form's own screen.
    RECT MaximizedBounds();

    // The owner window: kept above its owner (also by the window system,
    // as a window transient for it), hidden while the owner is minimised,
    // and set free when the owner goes.
    TCustomForm* OwnerWindow() const { return ownerWindow_; }
    void SetOwnerWindow(TCustomForm* owner);
    std::vector<TCustomForm*> OwnedWindows() const;

    // Showing and closing.
    void Show();
    void Close();
    // Deletes the form once the message that asked for it is done.
    void Release();
    virtual bool CloseQuery();
    // Shows the form modally: only its owner (the active form when it has
    // none) is disabled meanwhile. The loop ends when ModalResult is set,
    // and with mrCancel when the owner goes or the application ends.
    virtual TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r);
    TFormState FormState() const { return formState_; }
    bool Active() const { return isActiveWindow(); }

    // The system menu: shown at a screen point; a chosen item arrives as
    // WM_COMMAND with its SC_* id.
    TSystemMenu& SystemMenu() { return systemMenu_; }
    void TrackSystemMenu(POINT screen);
    // The menu being shown (null when none), for tests and for closing it.
    QMenu* SystemMenuPopup() const;

    // The last request to move or size the window (see above).
    const SystemDragRequest& LastDragRequest() const { return dragRequest_; }
    // Whether a move or size runs here (the fallback), not in the window system.
    bool ManualDragging() const { return drag_.active; }
    // Off: moves and sizes always run here, so that the form sees every step
    // (edge docking); on (the default): the window system's own when it can.
    bool SystemDrag() const { return systemDrag_; }
    void SetSystemDrag(bool on) { systemDrag_ = on; }

    std::function<void(QObject* sender, TCloseAction& action)> OnClose;
    std::function<void(QObject* sender, bool& canClose)> OnCloseQuery;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    static TCustomForm* FromWidget(QWidget* w) { return dynamic_cast<TCustomForm*>(w); }

protected:
    // After the window state changed (the caption buttons follow it).
    virtual void Resizing(TWindowState state) {}
    void DefaultHandler(Message& m) override;
    bool event(QEvent* e) override;
    // The frame's mouse goes as non-client messages before the client
    // area's reach the form (event).
    bool NonClientMouse(Message&) override { return false; }
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Paints the frame the default way: face colour and a caption band.
    void PaintDefaultFrame(TCanvas& canvas);

private:
    struct Drag {
        bool active = false;
        bool move = false;
        WPARAM edge = 0;
        QPoint startCursor;
        QRect startRect;
    };
    bool MouseEvent(QMouseEvent* e);
    void SendNonClientMouse(QMouseEvent* e, LRESULT hit);
    void LeaveNonClient();
    LRESULT HitTest(POINT screen) const;
    void SysCommand(Message& m);
    void StartDrag(bool move, WPARAM edge);
    void DragTo(QPoint cursor);
    void EndDrag();
    // Places the window through WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
    void PlaceWindow(QRect r);
    // The least and largest size the window system lets the window take.
    void LimitWindowSystemSize(bool placing);
    void ApplyState(TWindowState state);
    void FollowOwnerKind();
    void HideOwned(bool hide);
    void OwnerGone();
    void InitSystemMenu();
    void MenuChosen(UINT id);

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TWindowState windowState_ = wsNormal;
    TWindowState stateBeforeMinimize_ = wsNormal;
    QRect normalRect_;
    bool hasShape_ = false;
    POINT lastOffset_{0, 0};
    QPointer<TCustomForm> ownerWindow_;
    QMetaObject::Connection ownerConnection_;
    std::vector<QPointer<TCustomForm>> hiddenWithOwner_;
    TModalResult modalResult_ = mrNone;
    TFormState formState_ = 0;
    class ModalLoop* modalLoop_ = nullptr;
    TSystemMenu systemMenu_;
    QPointer<QMenu> menuPopup_;
    SystemDragRequest dragRequest_;
    Drag drag_;
    bool clientPress_ = false;   // buttons went down in the client area
    bool inNonClient_ = false;   // the mouse was last over the frame
    bool placing_ = false;
    bool systemDrag_ = true;
};

class TForm : public TCustomForm {
    Q_OBJECT
public:
    explicit TForm(TComponent* owner = nullptr) : TCustomForm(owner) {}
};

// The order in which our top-level forms were last active, newest first.
class FormActivation {
public:
    static std::vector<TCustomForm*> Forms();
    // The active form (null when none of ours is).
    static TCustomForm* ActiveForm();
    // The most recently active visible form owned by owner, directly or
    // through other owned forms; null when none.
    static TCustomForm* FindOwnedPopup(const TCustomForm* owner);
    // What activating owner should activate: its last active popup, or owner.
    static TCustomForm* LastActivePopup(TCustomForm* owner);

private:
    friend class TCustomForm;
    static void Add(TCustomForm* form);
    static void Remove(TCustomForm* form);
    static void Activated(TCustomForm* form);
};

} // namespace vcl
