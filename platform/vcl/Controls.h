// Controls of the class library on QWidget.
//
// A control answers messages through a virtual WndProc: hooks placed before
// it (in place of replacing a window's procedure), then Dispatch to the
// handler registered for the message's number, whose Inherited call runs
// the handler it replaced and finally DefaultHandler; hooks placed after it
// see the answer. Qt's events reach the control as the same messages (one
// translator for this layer and platform/gui). No exception leaves a
// handler.
//
// Every control publishes the class library's generic events and
// properties for form files (ControlEvents.cpp): the mouse, key, focus
// (enter and exit), context menu, wheel and activation events, dragging
// one control onto another, ShowHint and BiDiMode that follow the parent,
// size constraints and the link to an action. Dragging a control onto
// another and docking it into a dock site share one drag (Dragging.cpp);
// docking (Docking.h) moves the control into the site or, dropped on no
// site, into a floating window of its own.
//
// TWinControl is a windowed control: it has a handle in the one handle
// table of platform/win, so posted and sent messages and timers reach its
// WndProc, it can hold the focus and other controls, and a platform/gui
// window can be made inside it. TGraphicControl is a lightweight widget
// without a handle that never takes the focus. TCustomControl is a windowed
// control that paints itself on its Canvas.
#pragma once
#include "Actions.h"
#include "Classes.h"
#include "Graphics.h"
#include "Menus.h"
#include "Messages.h"
#include "Services.h"

#include <QWidget>

#include <QMenu>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TWinControl;
class TBasicAction;
class TControlActionLink;
class TSizeConstraints;
class TPadding;
class TDockTree;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using TAnchors = uint8_t;
constexpr TAnchors akLeft = 1;
constexpr TAnchors akTop = 2;
constexpr TAnchors akRight = 4;
constexpr TAnchors akBottom = 8;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = uint16_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

// How an item of a list or a tree is to be drawn, for custom drawing (cds*).
using TCustomDrawState = uint32_t;
constexpr TCustomDrawState cdsSelected = 0x1;
constexpr TCustomDrawState cdsGrayed = 0x2;
constexpr TCustomDrawState cdsDisabled = 0x4;
constexpr TCustomDrawState cdsChecked = 0x8;
constexpr TCustomDrawState cdsFocused = 0x10;
constexpr TCustomDrawState cdsHot = 0x40;
constexpr TCustomDrawState cdsMarked = 0x80;
// When a custom-draw handler is called: before or after the control (or an
// item) is painted or its background erased.
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
// The whole-control custom-draw events of an item view, in their order: the
// plain one before painting, the advanced one at every stage. False when a
// handler takes the drawing over.
template <class Sender, class Plain, class Advanced>
bool RunCustomDraw(Sender* sender, const Plain& plain, const Advanced& advanced, const QRect& rect,
                   TCustomDrawStage stage)
{
    bool defaultDraw = true;
    if (stage == cdPrePaint && plain)
        plain(sender, rect, defaultDraw);
    if (advanced)
        advanced(sender, rect, stage, defaultDraw);
    return defaultDraw;
}

// Control style and state.
using TControlStyle = uint32_t;
constexpr TControlStyle csAcceptsControls = 0x0001;
constexpr TControlStyle csCaptureMouse = 0x0002;
constexpr TControlStyle csDesignInteractive = 0x0004;
constexpr TControlStyle csClickEvents = 0x0008;
constexpr TControlStyle csFramed = 0x0010;
constexpr TControlStyle csSetCaption = 0x0020;
constexpr TControlStyle csOpaque = 0x0040;
constexpr TControlStyle csDoubleClicks = 0x0080;
constexpr TControlStyle csFixedWidth = 0x0100;
constexpr TControlStyle csFixedHeight = 0x0200;
constexpr TControlStyle csNoDesignVisible = 0x0400;
constexpr TControlStyle csReplicatable = 0x0800;
constexpr TControlStyle csNoStdEvents = 0x1000;
constexpr TControlStyle csDisplayDragImage = 0x2000;
constexpr TControlStyle csReflector = 0x4000;
constexpr TControlStyle csActionClient = 0x8000;
constexpr TControlStyle csMenuEvents = 0x10000;
constexpr TControlStyle csNeedsBorderPaint = 0x20000;
constexpr TControlStyle csParentBackground = 0x40000;
using TControlState = uint32_t;
constexpr TControlState csLButtonDown = 0x0001;
constexpr TControlState csClicked = 0x0002;
constexpr TControlState csPalette = 0x0004;
constexpr TControlState csReadingState = 0x0008;
constexpr TControlState csAlignmentNeeded = 0x0010;
constexpr TControlState csFocusing = 0x0020;
constexpr TControlState csCreating = 0x0040;
constexpr TControlState csPaintCopy = 0x0080;
constexpr TControlState csCustomPaint = 0x0100;
constexpr TControlState csDestroyingHandle = 0x0200;
constexpr TControlState csDocking = 0x0400;

using MessageHandler = std::function<void(Message&)>;
// A hook before WndProc answers true to consume the message (its result
// stands); a hook after WndProc sees the answer and may change it.
using MessageHook = std::function<bool(Message&)>;
enum class HookStage { Before, After };

using TMouseEvent = std::function<void(QObject* sender, TMouseButton, TShiftState, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, TShiftState, int x, int y)>;
using TKeyEvent = std::function<void(QObject* sender, WORD& key, TShiftState)>;
using TKeyPressEvent = std::function<void(QObject* sender, QChar& key)>;
// A context menu asked for at a client point ((-1, -1) from the keyboard);
// a handler that sets handled shows its own.
using TContextPopupEvent = std::function<void(QObject* sender, POINT mousePos, bool& handled)>;
// A button goes down over a control of a window that is not active.
enum TMouseActivate { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };
using TMouseActivateEvent = std::function<void(QObject* sender, TMouseButton button, TShiftState shift, int x, int y,
                                               int hitTest, TMouseActivate& mouseActivate)>;
// The wheel turned over the control (120 a notch; mousePos in screen
// coordinates); a handler that sets handled keeps it from the control.
using TMouseWheelEvent =
    std::function<void(QObject* sender, TShiftState shift, int wheelDelta, POINT mousePos, bool& handled)>;
using TMouseWheelUpDownEvent = std::function<void(QObject* sender, TShiftState shift, POINT mousePos, bool& handled)>;
// Makes the action link of a control (GetActionLinkClass).
using TControlActionLinkClass = std::unique_ptr<TControlActionLink> (*)(TControl* client);
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
// Dragging one control onto another with the mouse (the class library's
// drag, inside the program): an automatic drag starts with a left press.
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// Over a control (client coordinates); accept starts true when the event is set.
using TDragOverEvent =
    std::function<void(QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(QObject* sender, QObject* source, int x, int y)>;
// The drag ended on target (null when nothing took it), at a point of it.
using TEndDragEvent = std::function<void(QObject* sender, QObject* target, int x, int y)>;
// Docking (dkDock): a dock site asked whether it takes a client at a
// screen point (influenceRect, in screen coordinates, is where it does);
// a client leaving a site for another (null: floating), which may refuse.
using TGetSiteInfoEvent =
    std::function<void(QObject* sender, QObject* dockClient, RECT& influenceRect, POINT mousePos, bool& canDock)>;
using TUnDockEvent = std::function<void(QObject* sender, QObject* client, QObject* newTarget, bool& allow)>;
// A new size asked for: the handler may change it or refuse it; then the
// limits it is kept within, which the handler may change.
using TCanResizeEvent = std::function<void(QObject* sender, int& newWidth, int& newHeight, bool& resize)>;
using TConstrainedResizeEvent =
    std::function<void(QObject* sender, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)>;
// Children aligned alCustom: whether c1 goes before c2, and where control
// goes (alignRect is what is left of the client area, for the next ones).
using TAlignInsertBeforeEvent = std::function<void(QObject* sender, QObject* c1, QObject* c2, bool& insertBefore)>;
using TAlignPositionEvent = std::function<void(QObject* sender, QObject* control, int& newLeft, int& newTop,
                                               int& newWidth, int& newHeight, RECT& alignRect)>;
// The input method of a control that takes text: off (imDisable, imClose),
// Latin letters only (imSAlpha, imAlpha), or the desktop's choice.
enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese,
                imSHanguel, imHanguel };

// The least and largest width and height a control may take (0: no limit).
// A change applies to the control at once.
class TSizeConstraints : public QObject {
    Q_OBJECT
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE SetMaxHeight)
public:
    TSizeConstraints(TControl* control);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int v) { Set(minWidth_, v); }
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int v) { Set(maxWidth_, v); }
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int v) { Set(minHeight_, v); }
    int MaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int v) { Set(maxHeight_, v); }
    // A size within the limits.
    QSize Constrain(QSize size) const { return Constrain(size, minWidth_, minHeight_, maxWidth_, maxHeight_); }
    static QSize Constrain(QSize size, int minWidth, int minHeight, int maxWidth, int maxHeight);
    // The least and the largest size within them, as the window system takes sizes.
    QSize Least() const;
    QSize Largest() const;

private:
    void Set(int& field, int value);
    TControl* control_;
    int minWidth_ = 0, maxWidth_ = 0, minHeight_ = 0, maxHeight_ = 0;
};

// Four sides as form files name them (Padding.Left, IconMargins.Top): each
// side reads and changes the margins its owner keeps.
class TMarginsProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
public:
    using QObject::QObject;
    int Left() const { return Margins().left(); }
    void SetLeft(int v) { SetSide(&QMargins::setLeft, v); }
    int Top() const { return Margins().top(); }
    void SetTop(int v) { SetSide(&QMargins::setTop, v); }
    int Right() const { return Margins().right(); }
    void SetRight(int v) { SetSide(&QMargins::setRight, v); }
    int Bottom() const { return Margins().bottom(); }
    void SetBottom(int v) { SetSide(&QMargins::setBottom, v); }

    virtual QMargins Margins() const = 0;
    virtual void SetMargins(const QMargins& margins) = 0;

private:
    void SetSide(void (QMargins::*side)(int), int v)
    {
        QMargins m = Margins();
        (m.*side)(v);
        SetMargins(m);
    }
};

// The room a windowed control keeps free inside its client area for the
// children it aligns (no side below 0). A change realigns them.
class TPadding : public TMarginsProperties {
    Q_OBJECT
public:
    explicit TPadding(TWinControl* control);
    QMargins Margins() const override { return margins_; }
    void SetMargins(const QMargins& margins) override;

private:
    TWinControl* control_;
    QMargins margins_;
};

class TControl : public QWidget, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
    Q_PROPERTY(Align Align READ GetAlignProp WRITE SetAlignProp)
    Q_PROPERTY(Anchors Anchors READ GetAnchorsProp WRITE SetAnchorsProp)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(BiDiMode BiDiMode READ GetBiDiModeProp WRITE SetBiDiModeProp)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(qlonglong Tag READ GetTag WRITE SetTag)
    Q_PROPERTY(vcl::TBasicAction* Action READ Action WRITE SetAction)
    Q_PROPERTY(DragMode DragMode READ GetDragModeProp WRITE SetDragModeProp)
    Q_PROPERTY(DragKind DragKind READ GetDragKindProp WRITE SetDragKindProp)
    Q_PROPERTY(int DragCursor READ DragCursor WRITE SetDragCursor)
    Q_PROPERTY(vcl::TSizeConstraints* Constraints READ Constraints)
    // Defaults of what the classes publish from the base (form files do not
    // hold a property at its default).
    Q_CLASSINFO("Default.PopupMenu", "")

public:
    // The enumerations as form files name them.
    enum Align { alNone = vcl::alNone, alTop = vcl::alTop, alBottom = vcl::alBottom,
                 alLeft = vcl::alLeft, alRight = vcl::alRight, alClient = vcl::alClient,
                 alCustom = vcl::alCustom };
    Q_ENUM(Align)
    enum AnchorKind { akLeft = vcl::akLeft, akTop = vcl::akTop, akRight = vcl::akRight,
                      akBottom = vcl::akBottom };
    Q_DECLARE_FLAGS(Anchors, AnchorKind)
    Q_FLAG(Anchors)
    enum BiDiMode { bdLeftToRight = vcl::bdLeftToRight, bdRightToLeft = vcl::bdRightToLeft,
                    bdRightToLeftNoAlign = vcl::bdRightToLeftNoAlign,
                    bdRightToLeftReadingOnly = vcl::bdRightToLeftReadingOnly };
    Q_ENUM(BiDiMode)
    enum DragMode { dmManual = vcl::dmManual, dmAutomatic = vcl::dmAutomatic };
    Q_ENUM(DragMode)
    enum DragKind { dkDrag = vcl::dkDrag, dkDock = vcl::dkDock };
    Q_ENUM(DragKind)

    explicit TControl(TComponent* owner);
    ~TControl() override;
    QObject* Object() override { return this; }

    // Messages.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    void Perform(Message& m);
    virtual void WndProc(Message& m);
    void Dispatch(Message& m);
    virtual void DefaultHandler(Message& m);
    void SetHandler(UINT msg, MessageHandler handler);
    template <typename C>
    void OnMessage(UINT msg, void (C::*handler)(Message&))
    {
        SetHandler(msg, [this, handler](Message& m) { (static_cast<C*>(this)->*handler)(m); });
    }
    // Inside a handler: runs the handler it replaced (DefaultHandler at the bottom).
    void Inherited(Message& m);
    int AddHook(HookStage stage, MessageHook hook);
    void RemoveHook(int id);

    // Parent and bounds (logical pixels, relative to the parent's client area).
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    int Left() const;
    int Top() const;
    int Width() const { return geometry().width(); }
    int Height() const { return geometry().height(); }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }
    void SetBoundsRect(const RECT& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
    // The client area: the whole control unless a derived class says otherwise.
    virtual RECT ClientRect() const;
    // Where the client area starts, relative to the control's top left
    // (a form's frame and caption lie before it). Children are placed
    // relative to it.
    virtual POINT ClientOffset() const { return POINT{0, 0}; }
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    POINT ClientOrigin() const;  // screen position of the client area's top left
    POINT ClientToScreen(POINT p) const;
    POINT ScreenToClient(POINT p) const;
    TAlign GetAlign() const { return TAlign(align_); }
    void SetAlign(TAlign a);
    TAnchors GetAnchors() const { return anchors_; }
    void SetAnchors(TAnchors a);

    // Looks.
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool on);
    TFont& Font() { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool on);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    QString Text() const { return caption_; }
    void SetText(const QString& text) { SetCaption(text); }
    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);  // AccessibleNames.cpp
    // ShowHint follows the parent's while ParentShowHint is on (the
    // default); setting ShowHint turns ParentShowHint off.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool on);
    // Reading order and alignment: right to left mirrors the layout of the
    // control and its children (Qt's layout direction). It follows the
    // parent's while ParentBiDiMode is on (the default); setting BiDiMode
    // turns ParentBiDiMode off.
    TBiDiMode GetBiDiMode() const { return bidiMode_; }
    void SetBiDiMode(TBiDiMode mode);
    bool ParentBiDiMode() const { return parentBiDiMode_; }
    void SetParentBiDiMode(bool on);
    bool UseRightToLeftReading() const { return bidiMode_ != vcl::bdLeftToRight; }
    // The least and largest size SetBounds allows (0: no limit).
    TSizeConstraints* Constraints() const { return constraints_; }
    // The action the control shows and runs (null for none): its changes
    // reach the control through ActionChange.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* action);
    // The menu a right click or the menu key shows when OnContextPopup does
    // not handle the request (not owned; null for none).
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    // While it has one, the Qt widgets the control wraps leave the request
    // to the control (no edit menu of their own).
    void SetPopupMenu(TPopupMenu* menu);
    // With AutoSize on the control takes the size CanAutoSize gives it
    // (a windowed control: the size its children need).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // Takes that size now (when AutoSize is on).
    void AdjustSize();
    // Read from a form file: the size AutoSize gives is taken now.
    void Loaded() override;
    // Dragging the control: onto other controls (dkDrag), or, docking
    // (dkDock), into a dock site or off it into a floating window.
    TDragMode GetDragMode() const { return dragMode_; }
    void SetDragMode(TDragMode mode) { dragMode_ = mode; }
    TDragKind GetDragKind() const { return dragKind_; }
    void SetDragKind(TDragKind kind) { dragKind_ = kind; }
    TCursor DragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor cursor) { dragCursor_ = cursor; }
    // Starts a drag of the control with the mouse held: at once, or once
    // the mouse has moved threshold pixels (-1: the platform's distance).
    void BeginDrag(bool immediate, int threshold = -1);
    // The same driven by another control's mouse (a press on a page
    // control's tab drags the control docked there), asked for with the
    // mouse at a screen point.
    void BeginDragBy(TControl* mouse, POINT start, bool immediate = false, int threshold = -1);
    // Whether this control is being dragged.
    bool Dragging() const;
    // Ends the drag of this control: dropped where it is when drop is set
    // and the control under the mouse accepts it (a dock drag dropped on no
    // site floats the control there). Esc ends it without a drop.
    void EndDrag(bool drop);
    // The dock site the control is docked in (null when it is not docked).
    TWinControl* HostDockSite() const { return hostDockSite_; }
    // Docked in a floating window of its own.
    bool Floating() const;
    // Docks the control into site as a drop there would (onto dropOnControl,
    // on its side align, for a site with a dock manager); false when the
    // site or the control's present site refuses.
    bool ManualDock(TWinControl* site, TControl* dropOnControl = nullptr, TAlign align = vcl::alNone);
    // Undocks the control into a floating window of its own whose client
    // area is screenRect; false when its present site refuses.
    bool ManualFloat(const RECT& screenRect);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);
    bool Enabled() const { return enabledFlag_; }
    // Greyed while it has the focus (itself or a widget of it), the control
    // hands the focus on as Tab would.
    void SetEnabled(bool on);
    bool Visible() const { return visibleFlag_; }
    void SetVisible(bool on);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent visible.
    bool Showing() const;
    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle s);
    TControlState ControlState() const { return controlState_; }
    void SetControlState(TControlState s) { controlState_ = s; }
    qlonglong GetTag() const { return Tag; }
    void SetTag(qlonglong t) { Tag = intptr_t(t); }

    // Painting. Invalidate asks for a paint (an invalidation during a paint
    // gives another paint); Repaint and Update paint now.
    void Invalidate();
    void InvalidateRect(const RECT& r);
    void Repaint();
    void Update();
    void Refresh() { Repaint(); }
    // The canvas the control paints on during WM_PAINT (inactive outside).
    TCanvas& Canvas() { return canvas_; }
    // Paints the control (not its children) into another canvas through
    // WM_ERASEBKGND and WM_PAINT with that canvas's handle.
    void PaintTo(TCanvas& canvas, int x, int y);

    // Scaling of bounds and font by m / d (MulDiv), children included.
    void ScaleBy(int m, int d);
    virtual void ChangeScale(int m, int d);

    // Events.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    TContextPopupEvent OnContextPopup;
    TMouseActivateEvent OnMouseActivate;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TNotifyEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    TNotifyEvent OnStartDock;
    TEndDragEvent OnEndDock;
    TCanResizeEvent OnCanResize;
    TConstrainedResizeEvent OnConstrainedResize;

    // A Qt widget the control wraps (a hosted button, the field of an
    // edit, the items of a tree) hands the control its mouse: each press,
    // move and release reaches the control's own mouse handling first, in
    // the control's client coordinates (OnMouseActivate, OnMouseDown,
    // OnMouseMove, OnMouseUp, OnClick and OnDblClick as the control's style
    // has them, an automatic drag), then the widget, unless the control
    // took it (an automatic drag, a press OnMouseActivate eats). The
    // control hears each once, also what the widget leaves. With
    // releaseToWidgetFirst a release reaches the widget before the control
    // (unless the control's drag takes it): a hosted button clicked as the
    // class library clicks, before the release's OnMouseUp.
    void ForwardMouse(QWidget* inner, bool releaseToWidgetFirst = false);
    // A wrapped widget with an edit menu of its own (a line or text edit):
    // a request for a menu over it reaches OnContextPopup first, and the
    // widget's menu follows only when the handler leaves it unhandled
    // (while the control has a PopupMenu, that menu takes its place).
    void ForwardContextPopup(QWidget* field);

    // Which control a widget is (null for other widgets).
    static TControl* FromWidget(QWidget* widget);
    // The control a widget is or lies in (itself or the nearest above; null
    // for none).
    static TControl* Owning(QWidget* widget);

protected:
    // Before the control is shown or hidden by SetVisible (the window is
    // still as it was): a form fades out here before its window goes.
    virtual void VisibleChanging(bool on) {}
    // What a class draws (TGraphicControl, TCustomControl) on Canvas().
    virtual void Paint() {}
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void Resize();
    // The action or one of its properties changed; checkDefaults (when the
    // action is first linked) keeps what the control set for itself.
    virtual void ActionChange(QObject* sender, bool checkDefaults);
    // What links the control to its action.
    virtual TControlActionLinkClass GetActionLinkClass() const;
    // OnContextPopup; true when it handled the request.
    virtual bool DoContextPopup(POINT mousePos);
    // OnMouseWheel, then OnMouseWheelDown or OnMouseWheelUp; true when handled.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos);
    // The drag: its start, a control it passes over (accept false unless
    // OnDragOver is set, which then decides), the drop and the end.
    virtual void DoStartDrag();
    virtual void DragOver(QObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(QObject* source, int x, int y);
    virtual void DoEndDrag(QObject* target, int x, int y);
    // A dock drag's start and end (target: the site it docked in, null when
    // it floats or the drag was cancelled).
    virtual void DoStartDock();
    virtual void DoEndDock(QObject* target, int x, int y);
    // The size AutoSize gives; false keeps the size asked for.
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    // OnCanResize; false refuses the new size.
    virtual bool CanResize(int& newWidth, int& newHeight);
    // OnConstrainedResize with the limits of Constraints (0: none).
    virtual void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // The size a resize to width x height gives (AutoSize, OnCanResize, the
    // limits); false when it is refused.
    bool CheckNewSize(int& width, int& height);
    // Puts the control at the widget rectangle its parent's alignment gives,
    // sized as SetBounds would: a refused size keeps the one it has.
    void PlaceAligned(int left, int top, int width, int height);
    // The mouse of a drag this control drives (its own, or that of a window
    // it was started from) at a screen point: true when it was the drag's.
    bool DragMouseAt(UINT msg, QPoint global);
    // Parent colour and font follow here.
    virtual void ParentChanged();
    // Messages arrive here from Qt.
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Paints through WM_ERASEBKGND and WM_PAINT into canvas.
    void PaintVia(TCanvas& canvas, bool erase);
    virtual bool Windowed() const { return false; }
    virtual HWND MessageHandle() const { return nullptr; }
    // A mouse message outside the client area goes on as its non-client
    // message (WM_NCLBUTTONDOWN ...) and reaches none of the client's
    // handling; true when it did. A graphic control is all client.
    virtual bool NonClientMouse(Message&) { return false; }
    void SetParentWidget(TWinControl* parent);

private:
    void InstallDefaultHandlers();
    void WMPaint(Message& m);
    void WMEraseBkgnd(Message& m);
    // The mouse messages: a press OnMouseActivate eats and what a drag
    // takes answer 1 (a wrapped widget does not see them).
    void MouseMessage(Message& m);
    void WMSize(Message& m);
    void CMColorChanged(Message& m);
    void CMFontChanged(Message& m);
    void CMParentColorChanged(Message& m);
    void CMParentFontChanged(Message& m);
    void CMMouseEnter(Message& m);
    void CMMouseLeave(Message& m);
    void WMContextMenu(Message& m);
    void WMMouseWheel(Message& m);
    void CMParentShowHintChanged(Message& m);
    void CMParentBiDiModeChanged(Message& m);
    // A press in a window that is not active: OnMouseActivate; true when
    // the press is eaten.
    bool MouseActivate(const Message& m);
    void PublishEvents();
    BiDiMode GetBiDiModeProp() const { return BiDiMode(bidiMode_); }
    void SetBiDiModeProp(BiDiMode m) { SetBiDiMode(TBiDiMode(m)); }
    void ApplyBiDiMode(TBiDiMode mode);
    // The source's mouse drives its drag; true when the message was the drag's.
    bool DragMouse(const Message& m);
    // A control that goes while it is dragged ends its drag without a word.
    void AbandonDrag();
    DragMode GetDragModeProp() const { return DragMode(dragMode_); }
    void SetDragModeProp(DragMode m) { dragMode_ = TDragMode(m); }
    DragKind GetDragKindProp() const { return DragKind(dragKind_); }
    void SetDragKindProp(DragKind k) { dragKind_ = TDragKind(k); }
    Align GetAlignProp() const { return Align(align_); }
    void SetAlignProp(Align a) { SetAlign(TAlign(a)); }
    Anchors GetAnchorsProp() const { return Anchors(int(anchors_)); }
    void SetAnchorsProp(Anchors a) { SetAnchors(TAnchors(int(a))); }
    void RunPerform(Message& m);

    struct HookEntry {
        int id;
        HookStage stage;
        MessageHook hook;
    };
    std::map<UINT, std::vector<MessageHandler>> handlers_;
    std::vector<std::pair<UINT, size_t>> dispatching_;
    std::vector<HookEntry> hooks_;
    int nextHook_ = 1;
    TWinControl* parent_ = nullptr;
    int align_ = alNone;
    TAnchors anchors_ = akLeft | akTop;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TFont font_;
    bool parentFont_ = true;
    QString caption_;
    QString hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TBiDiMode bidiMode_ = vcl::bdLeftToRight;
    bool parentBiDiMode_ = true;
    TSizeConstraints* constraints_ = nullptr;
    std::unique_ptr<TControlActionLink> actionLink_;
    QPointer<TPopupMenu> popupMenu_;
    QMetaObject::Connection popupMenuGone_;
    bool autoSize_ = false;
    bool adjustingSize_ = false;
    QPointer<TWinControl> hostDockSite_;
    TDragMode dragMode_ = vcl::dmManual;
    TDragKind dragKind_ = vcl::dkDrag;
    TCursor dragCursor_ = crDrag;
    TCursor cursor_ = crDefault;
    bool enabledFlag_ = true;
    bool visibleFlag_ = true;
    TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState controlState_ = 0;
    TCanvas canvas_;
    bool inPaint_ = false;
    bool inFontFollow_ = false;  // the font changes by following, not by a setting
    bool repaintAfterPaint_ = false;
    QRect anchorBase_;       // bounds when the anchors were last set
    QSize anchorParent_;     // parent client size then
    friend class TWinControl;
    friend class TCustomForm;
    friend class TControlActionLink;
    friend struct DragDriver;
};

class TWinControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE SetParentBackground)
    Q_CLASSINFO("Default.ParentCtl3D", "True")
    Q_CLASSINFO("Default.BorderWidth", "0")
    Q_CLASSINFO("Default.ImeMode", "imDontCare")
    Q_CLASSINFO("Default.ImeName", "")
    Q_CLASSINFO("Default.DockSite", "False")
    Q_CLASSINFO("Default.UseDockManager", "False")

public:
    // The input method modes as form files name them.
    enum ImeMode { imDisable = vcl::imDisable, imClose = vcl::imClose, imOpen = vcl::imOpen,
                   imDontCare = vcl::imDontCare, imSAlpha = vcl::imSAlpha, imAlpha = vcl::imAlpha,
                   imHira = vcl::imHira, imSKata = vcl::imSKata, imKata = vcl::imKata, imChinese = vcl::imChinese,
                   imSHanguel = vcl::imSHanguel, imHanguel = vcl::imHanguel };
    Q_ENUM(ImeMode)

    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The handle in the one handle table (made with the control).
    HWND Handle() const { return handle_; }
    bool HandleAllocated() const { return handle_ != nullptr; }
    static TWinControl* FromHandle(HWND hwnd);

    // Child controls, in the order they were placed.
    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(size_t(index)); }
    bool ContainsControl(const TControl* control) const;
    // Sends m to every child control; stops at the first with a non-zero result.
    void Broadcast(Message& m);
    // Lays out the aligned and anchored children (done on every resize).
    void Realign();
    void DisableAlign() { ++alignLock_; }
    void EnableAlign();

    int TabOrder() const;
    void SetTabOrder(int order);
    // A tab stop takes the focus by Tab. A click gives it only to a control
    // whose class takes it so (Qt::ClickFocus, set by the class: an edit, a
    // list, a button); a panel, a picture or the window's empty space leave
    // the focus where it is.
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool on);
    bool Focused() const;
    bool CanFocus() const;
    void SetFocus();
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }
    bool ParentBackground() const { return (ControlStyle() & csParentBackground) != 0; }
    void SetParentBackground(bool on);

    // Window styles as data (WS_* / WS_EX_*), for the forms and the skin.
    DWORD Style() const { return style_; }
    void SetStyle(DWORD s) { style_ = s; }
    DWORD ExStyle() const { return exStyle_; }
    void SetExStyle(DWORD s) { exStyle_ = s; }

    // The redraw lock: while locked nothing paints (WM_SETREDRAW).
    void LockRedraw();
    void UnlockRedraw();     // repaints when the last lock goes
    bool RedrawLocked() const { return redrawLock_ > 0; }

    void SetBounds(int left, int top, int width, int height) override;

    // The 3-D look; it follows the parent's while ParentCtl3D is on (the
    // default), and setting it turns ParentCtl3D off. A change reaches the
    // control as CM_CTL3DCHANGED.
    bool Ctl3D() const { return ctl3D_; }
    // The width of a border drawn round the control: none, a line, or a
    // sunken 3-D frame of two.
    int BorderFrameWidth(bool bordered) const { return bordered ? (ctl3D_ ? 2 : 1) : 0; }
    void SetCtl3D(bool on);
    bool ParentCtl3D() const { return parentCtl3D_; }
    void SetParentCtl3D(bool on);
    // What aligned children leave free: BorderWidth on every side, then
    // Padding. A new BorderWidth reaches the control as CM_BORDERCHANGED.
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int width);
    TPadding* Padding() const { return padding_; }
    // The input method of the control and the Qt widgets inside it that
    // take text, applied now and whenever the focus comes into the control.
    // The name is kept only: the desktop chooses the input method.
    TImeMode GetImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode mode);
    QString ImeName() const { return imeName_; }
    void SetImeName(const QString& name) { imeName_ = name; }

    // A dock site takes controls dragged onto it with DragKind dkDock. With
    // UseDockManager its dock manager lays them out; without it a control
    // stays where it was dropped, at its size.
    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool on);
    bool UseDockManager() const { return useDockManager_; }
    void SetUseDockManager(bool on);
    TDockTree* DockManager() const { return dockManager_.get(); }
    // The controls docked here, in the order they came.
    int DockClientCount() const { return int(dockClients_.size()); }
    TControl* DockClients(int index) const { return dockClients_.at(size_t(index)); }
    TDragOverEvent OnDockOver;
    TDragDropEvent OnDockDrop;
    TGetSiteInfoEvent OnGetSiteInfo;
    TUnDockEvent OnUnDock;
    TAlignInsertBeforeEvent OnAlignInsertBefore;
    TAlignPositionEvent OnAlignPosition;

    // Keys reach OnKeyDown, OnKeyUp and OnKeyPress before the control
    // handles them; a handler that sets the key to 0 takes it away.
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    // The focus came into the control (or a control inside it) from another
    // control of its window, or left it for one.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Fires the key events for a key message (WM_KEYDOWN, WM_SYSKEYDOWN,
    // WM_KEYUP, WM_SYSKEYUP, WM_CHAR); a changed key is written back into
    // the message. True when a handler took the key away.
    bool DoKeyMessage(Message& m);
    // A control that wraps a Qt widget hands that widget's keys to its own
    // events (the mouse: ForwardMouse).
    void ForwardInput(QWidget* inner);

protected:
    // ImeMode as form files name it.
    ImeMode GetImeModeProp() const { return ImeMode(imeMode_); }
    void SetImeModeProp(ImeMode mode) { SetImeMode(TImeMode(mode)); }
    virtual void DoEnter();
    virtual void DoExit();
    // The rectangle aligned children share: the client rectangle less
    // BorderWidth and Padding.
    virtual void AdjustClientRect(RECT& rect) const;
    // A windowed control takes the size its visible children need.
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    // ParentCtl3D follows here too.
    void ParentChanged() override;
    // Docking, as a dock site. Whether the site takes client at a screen
    // point (OnGetSiteInfo may say no or change where, influenceRect).
    virtual void GetSiteInfo(TControl* client, RECT& influenceRect, POINT mousePos, bool& canDock);
    // Where client would lie when dropped at a screen point: dockRect
    // (screen) comes in as where it would float and goes out as where it
    // docks; with a dock manager also onto which docked control, on which
    // side.
    virtual void PositionDockRect(TControl* client, POINT mousePos, RECT& dockRect, TControl*& dropOn,
                                  TAlign& align);
    // The client passes over the site (client coordinates): OnDockOver may
    // refuse it (accept starts true).
    virtual void DockOver(TControl* source, int x, int y, TDragState state, bool& accept);
    // The client leaves for newTarget (null: floating): OnUnDock, then
    // CM_UNDOCKCLIENT; false when either refuses.
    virtual bool DoUnDock(TWinControl* newTarget, TControl* client);
    // The client was dropped here: CM_DOCKCLIENT docks it (lParam: the
    // drop, a TDockDrop), then OnDockDrop.
    void DockDrop(TControl* source, POINT mousePos, const RECT& dockRect, TControl* dropOn, TAlign align);
    // Records a control as docked here (or no longer): what the
    // CM_DOCKCLIENT and CM_UNDOCKCLIENT handlers of a site call.
    void AddDockClient(TControl* client);
    void RemoveDockClient(TControl* client);
    // The events of a dock site (OnDockOver, OnDockDrop, OnGetSiteInfo,
    // OnUnDock) and of resizing and custom alignment (OnCanResize,
    // OnConstrainedResize, OnAlignInsertBefore, OnAlignPosition), for the
    // classes that publish them.
    void PublishDockSiteEvents();
    void PublishResizeAndAlignEvents();
    bool Windowed() const override { return true; }
    HWND MessageHandle() const override { return handle_; }
    // Anchored and aligned children follow a new client size.
    void ClientSizeChanged();
    // Moves every child by (dx, dy) in the widget: the client area moved
    // inside the control.
    void ShiftChildren(int dx, int dy);
    void ChangeScale(int m, int d) override;
    void resizeEvent(QResizeEvent* e) override;
    void childEvent(QChildEvent* e) override;
    void DefaultHandler(Message& m) override;
    // Where WM_NCHITTEST answers other than HTCLIENT (a button drawn in an
    // edit's border) the mouse is non-client: a press there makes the
    // press, the moves and the release that follow non-client messages in
    // screen coordinates, as the moves over it with no button held are;
    // WM_NCMOUSELEAVE tells that the mouse went on into the client area or
    // left the control.
    bool NonClientMouse(Message& m) override;

private:
    void InstallInputHandlers();
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    void WMSetRedraw(Message& m);
    void CMParentCtl3DChanged(Message& m);
    void CMDockClient(Message& m);
    void CMUnDockClient(Message& m);
    void ApplyCtl3D(bool on);
    void ApplyImeMode(QWidget* widget) const;
    void AlignChildren();
    void AlignCustom(RECT& rect);
    void AnchorChildren();

    HWND handle_ = nullptr;
    std::vector<TControl*> controls_;
    int alignLock_ = 0;
    bool aligning_ = false;
    bool alignAgain_ = false;
    bool tabStop_ = false;
    int tabOrder_ = -1;
    bool doubleBuffered_ = false;
    DWORD style_ = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle_ = 0;
    int redrawLock_ = 0;
    QSize lastClientSize_;
    bool ctl3D_ = true;
    bool parentCtl3D_ = true;
    int borderWidth_ = 0;
    TPadding* padding_ = nullptr;
    TImeMode imeMode_ = vcl::imDontCare;
    QString imeName_;
    bool dockSite_ = false;
    bool useDockManager_ = false;
    std::unique_ptr<TDockTree> dockManager_;
    std::vector<TControl*> dockClients_;
    // The press that began what the buttons now held do: in the client
    // area or outside it (none while no button is held).
    enum class MouseGesture : uint8_t { None, Client, NonClient };
    MouseGesture gesture_ = MouseGesture::None;
    bool inNonClient_ = false;  // the last move was outside the client area
    friend class TControl;
    friend struct DragDriver;
    friend class TDockTree;
};

// lParam of CM_DOCKCLIENT: where a client dropped on a dock site goes.
struct TDockDrop {
    POINT mousePos;        // screen
    RECT dockRect;         // screen: the rectangle it is to take
    TControl* dropOn;      // the docked control it was dropped onto (dock manager)
    TAlign align;          // on which side of it
};

// A windowed control that draws itself: Paint on Canvas.
class TCustomControl : public TWinControl {
    Q_OBJECT
public:
    explicit TCustomControl(TComponent* owner);
};

// A control without a handle that draws itself: Paint on Canvas. Qt paints
// its parent first, so what it leaves unpainted shows the parent.
class TGraphicControl : public TControl {
    Q_OBJECT
public:
    explicit TGraphicControl(TComponent* owner);
};

// The plain containers the forms use.
class TPanelControl : public TCustomControl {
    Q_OBJECT
public:
    explicit TPanelControl(TComponent* owner);
};

// Controls greyed while a piece of work runs (a control that goes grey
// hands its focus on) and enabled again when the object goes, the focus
// given back to the control that had it before.
class TGreyedWhileBusy {
public:
    explicit TGreyedWhileBusy(std::initializer_list<TControl*> controls);
    ~TGreyedWhileBusy();
    TGreyedWhileBusy(const TGreyedWhileBusy&) = delete;
    TGreyedWhileBusy& operator=(const TGreyedWhileBusy&) = delete;

private:
    std::vector<QPointer<TControl>> controls_;
    QPointer<QWidget> focus_;
};

// The hook chain for a wrapped Qt widget (an edit, a list): its input
// arrives as messages at hooks placed before Qt's own handling (a hook that
// answers true takes the event away from the widget) and after it.
class MessageFilter : public QObject {
    Q_OBJECT
public:
    // Watches target and goes with it.
    explicit MessageFilter(QWidget* target);
    int AddHook(HookStage stage, MessageHook hook);
    void RemoveHook(int id);
    QWidget* Target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct HookEntry {
        int id;
        HookStage stage;
        MessageHook hook;
    };
    bool Run(HookStage stage, Message& m);
    QWidget* target_;
    std::vector<HookEntry> hooks_;
    int nextHook_ = 1;
    bool delivering_ = false;
};

// Shift state from the MK_* flags of a mouse message (and the keyboard).
TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);

} // namespace vcl

Q_DECLARE_OPERATORS_FOR_FLAGS(vcl::TControl::Anchors)
