/*
 * Turns a form's window messages into a skin-drawn frame. IsSkinPainting is the gate: most
 * handlers pass the message to the inherited code while it is false, and otherwise work from the
 * skin's metrics and caption buttons. A press, a release or a system command ends at a button,
 * whose click handler goes straight to the default system command, so menu and buttons share one
 * path. Size keeping depends on order: SaveSizes records the client and window size before a frame
 * change, and KeepFormSize later resizes the window by the difference. The window shape and the
 * button positions are refreshed after size and state changes.
 */
#include "BaseForm.h"

#include "Application.h"
#include "SkinEngine.h"
#include "SkinRoutines.h"
#include "Hints.h"
#include "Modal.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>

using namespace vcl;

// ---- construction ----------------------------------------------------------------------

TBaseForm::TBaseForm(TComponent* owner) : TForm(owner)
{
    ncScrollBar_ = std::make_unique<formkit::TNCScrollBar>(this, &SkinEngine());
    CreateButtons();
    // Only the skin's metrics get these callbacks. ReadSystemMetrics writes to systemMetrics_
    // instead, so the call below sets up the system values without touching the frame.
    ncMetrics_.OnChanging = [this](QObject*) { MetricsChanging(); };
    ncMetrics_.OnChange = [this](QObject*) { MetricsChanged(); };
    ReadSystemMetrics();
    SetShowHint(true);
    InstallHandlers();
    if (!Designing())
        ncScrollBar_->AttachControl(this, true);
}

TBaseForm::~TBaseForm()
{
    // Comes first because FrameChanged, RedrawForm, resizeEvent and UpdateFormRegion return early
    // once Destroying() holds, so the teardown below cannot start new frame work.
    BeginDestroy();
    SetDockTimer(false);
    ncScrollBar_.reset();  // unhooks while the whole form is still there
}

void TBaseForm::SetTaskIcon(bool on)
{
    if (on == taskIcon_)
        return;
    // In the designer the wish is stored and nothing else happens: neither the window style nor
    // the task bar changes.
    taskIcon_ = on;
    if (Designing())
        return;
    SetExStyle(on ? ExStyle() | WS_EX_APPWINDOW : ExStyle() & ~DWORD(WS_EX_APPWINDOW));
    if (on)
        HideApplicationTaskButton();
    ShowTaskbarEntry();
}

// The task bar lists a form with TaskIcon and skips one without it; a
// hidden form carries the wish to its next show.
void TBaseForm::ShowTaskbarEntry()
{
    if (!Designing())
        taskIcon_ ? Services().TaskbarAddTab(Handle()) : Services().TaskbarDeleteTab(Handle());
}

// Creates the buttons, which the form owns, and wires their clicks. Maximise and restore share the
// hit code HTMAXBUTTON, so visibility, not the code, tells them apart.
void TBaseForm::CreateButtons()
{
    auto make = [this](int hit, UINT cmd) {
        auto b = std::make_unique<TCaptionButton>(this);
        b->SetHitCode(hit);
        b->SetSystemCommand(cmd);
        return b;
    };
    sysMenuIcon_ = make(HTSYSMENU, 0);
    sysMenuIcon_->SetBounds(RECT{12, 10, 16, 16});
    minButton_ = make(HTMINBUTTON, SC_MINIMIZE);
    maxButton_ = make(HTMAXBUTTON, SC_MAXIMIZE);
    restoreButton_ = make(HTMAXBUTTON, SC_RESTORE);
    closeButton_ = make(HTCLOSE, SC_CLOSE);
    customButton_ = make(HTOBJECT, 0);
    customButton_->SetVisible(false);
    // The click handlers use DefaultSysCommand rather than Perform. SysCommand answers SC_MINIMIZE
    // by clicking this same button, so sending the message through the handlers again would go
    // round in a circle.
    minButton_->OnClick = [this](QObject*) { DefaultSysCommand(SC_MINIMIZE); };
    maxButton_->OnClick = [this](QObject*) {
        // The button also works as a toggle: on a maximised form its click restores.
        DefaultSysCommand(WindowState() == wsMaximized ? SC_RESTORE : SC_MAXIMIZE);
    };
    restoreButton_->OnClick = [this](QObject*) { DefaultSysCommand(SC_RESTORE); };
    closeButton_->OnClick = [this](QObject*) { Close(); };
}

void TBaseForm::DefaultSysCommand(UINT cmd)
{
    // Calls the base class's default handler directly and so bypasses the WM_SYSCOMMAND handler
    // installed below.
    Message m{WM_SYSCOMMAND, cmd, 0, 0};
    TCustomForm::DefaultHandler(m);
}

std::vector<TCaptionButton*> TBaseForm::Buttons() const
{
    // The order matters to NCHitTest, which stops at the first button that takes the point. The
    // pointers stay owned by the form.
    return {sysMenuIcon_.get(), minButton_.get(), maxButton_.get(),
            restoreButton_.get(), closeButton_.get(), customButton_.get()};
}

void TBaseForm::InstallHandlers()
{
    OnMessage(WM_NCHITTEST, &TBaseForm::NCHitTest);
    OnMessage(WM_NCPAINT, &TBaseForm::NCPaint);
    OnMessage(WM_NCACTIVATE, &TBaseForm::NCActivate);
    OnMessage(WM_NCLBUTTONDOWN, &TBaseForm::NCLButtonDown);
    OnMessage(WM_NCLBUTTONUP, &TBaseForm::NCLButtonUp);
    OnMessage(WM_NCLBUTTONDBLCLK, &TBaseForm::NCLButtonDblClk);
    OnMessage(WM_NCMOUSEMOVE, &TBaseForm::NCMouseMove);
    OnMessage(WM_NCMOUSELEAVE, &TBaseForm::NCMouseLeave);
    OnMessage(WM_GETMINMAXINFO, &TBaseForm::GetMinMaxInfo);
    OnMessage(WM_SYSCOMMAND, &TBaseForm::SysCommand);
    OnMessage(WM_INITMENUPOPUP, &TBaseForm::InitMenuPopup);
    OnMessage(WM_UNINITMENUPOPUP, &TBaseForm::UninitMenuPopup);
    OnMessage(WM_WINDOWPOSCHANGING, &TBaseForm::WindowPosChanging);
    OnMessage(CM_VISIBLECHANGED, &TBaseForm::VisibleChanged);
    OnMessage(CM_HINTSHOW, &TBaseForm::HintShow);
    OnMessage(WM_PRINT, &TBaseForm::Print);
    // A drag by the user ends the docked state at once. userMoving_ stays set until Resizing
    // clears it.
    SetHandler(WM_MOVING, [this](Message& m) {
        userMoving_ = true;
        dockPos_ = dpNone;
        Inherited(m);
    });
    SetHandler(WM_ACTIVATE, [this](Message& m) {
        Inherited(m);
        const bool active = LOWORD(m.wParam) != WA_INACTIVE;
        // Activating a form that is hidden at a screen edge brings it back, unless a slide is
        // already under way.
        if (active && dockHidden_ && !docking_)
            DockSlide(false);
        // wasActive_ limits this to a real loss of activation; a second deactivation in a row does
        // not look for a dialog again.
        if (!active && wasActive_)
            CentreStandardDialog(QApplication::activeWindow());
        wasActive_ = active;
    });
    // The system's frame metrics or the window's styles changed: re-read
    // them and keep the size the form wants.
    SetHandler(WM_STYLECHANGED, [this](Message& m) {
        Inherited(m);
        ReadSystemMetrics();
        // The new system metrics are read first; KeepFormSize then resizes from the sizes saved
        // before the change.
        if (IsSkinPainting())
            KeepFormSize(kfsMetricsChanged);
        // The border's caption buttons follow its style and icons.
        if (skinEnabled_ && skinActive_) {
            UpdateCaptionButtons();
            AlignCaptionButtons();
        }
    });
    SetHandler(WM_SETTINGCHANGE, [this](Message& m) {
        Inherited(m);
        ReadSystemMetrics();
        if (IsSkinPainting()) {
            KeepFormSize(kfsMetricsChanged);
            RedrawForm();
        }
    });
    SetHandler(WM_SIZING, [this](Message& m) {
        userMoving_ = true;
        // Saves the sizes while the user drags the border, so that a later frame change does not
        // go back to the size from before the drag.
        SaveSizes();
        Inherited(m);
    });
}

// A standard dialog of this form (a message box, a file dialog) is centred
// over it when it takes the activation from it, once: Qt places a dialog
// before the dialog knows its final size.
void TBaseForm::CentreStandardDialog(QWidget* activated)
{
    // A null widget or one that is no QDialog ends here. centredDialog_ is a QPointer and becomes
    // null when its dialog is deleted, so a new dialog at the same address is not taken for the
    // old one. It remembers just the latest dialog: after B was centred, A is centred again at its
    // next activation.
    auto* dialog = qobject_cast<QDialog*>(activated);
    if (!dialog || dialog == centredDialog_)
        return;
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const QWindow* transientOwner = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
    // The dialog belongs to this form through its widget parent or through its native transient
    // parent. The null test is needed because a form without a window handle would otherwise match
    // a dialog without a transient parent.
    if (owner != this && (!transientOwner || transientOwner != windowHandle()))
        return;
    CenterWindow(this, dialog);
    centredDialog_ = dialog;
}

// ---- metrics ---------------------------------------------------------------------------

void TBaseForm::ReadSystemMetrics()
{
    // Keeps the values from before this read for PrevSystemNCMetrics, so it has to run before
    // systemMetrics_ is filled.
    prevSystemMetrics_.Assign(systemMetrics_);
    dlgFrameW_ = GetSystemMetrics(SM_CXDLGFRAME);
    dlgFrameH_ = GetSystemMetrics(SM_CYDLGFRAME);
    sizeFrameW_ = GetSystemMetrics(SM_CXFRAME);
    sizeFrameH_ = GetSystemMetrics(SM_CYFRAME);
    menuHeight_ = GetSystemMetrics(SM_CYMENU);
    captionHeight_ = GetSystemMetrics(SM_CYCAPTION);
    smallCaptionHeight_ = GetSystemMetrics(SM_CYSMCAPTION);
    // The effective border style: a tool window's styles count as tool styles.
    TFormBorderStyle style = BorderStyle();
    // The extended style decides between tool and normal frame, and the border style between fixed
    // and sizing. For example, bsSizeable with WS_EX_TOOLWINDOW becomes bsSizeToolWin: small
    // caption height, but still the sizing frame widths.
    const bool toolEx = (ExStyle() & WS_EX_TOOLWINDOW) != 0;
    if (toolEx && (style == bsSingle || style == bsDialog))
        style = bsToolWindow;
    else if (toolEx && style == bsSizeable)
        style = bsSizeToolWin;
    else if (!toolEx && style == bsToolWindow)
        style = bsDialog;
    else if (!toolEx && style == bsSizeToolWin)
        style = bsSizeable;
    const bool tool = style == bsToolWindow || style == bsSizeToolWin;
    if (style == bsNone)
        captionHeight_ = 0;
    // The caption height and the four sides change as one update, closed by EndUpdate below.
    systemMetrics_.BeginUpdate();
    systemMetrics_.SetCaptionHeight(style == bsNone ? 0 : tool ? smallCaptionHeight_ : captionHeight_);
    if (style == bsNone) {
        systemMetrics_.SetLeft(0);
        systemMetrics_.SetRight(0);
        systemMetrics_.SetTop(0);
        systemMetrics_.SetBottom(0);
    } else {
        const bool sizing = style == bsSizeable || style == bsSizeToolWin;
        systemMetrics_.SetLeft(sizing ? sizeFrameW_ : dlgFrameW_);
        systemMetrics_.SetRight(sizing ? sizeFrameW_ : dlgFrameW_);
        systemMetrics_.SetTop(sizing ? sizeFrameH_ : dlgFrameH_);
        systemMetrics_.SetBottom(sizing ? sizeFrameH_ : dlgFrameH_);
    }
    systemMetrics_.EndUpdate();
}

bool TBaseForm::IsSkinPainting() const
{
    return WindowState() != wsMinimized && skinEnabled_ && skinActive_;
}

NonClientMetrics TBaseForm::NonClientMargins() const
{
    // A borderless form keeps the inherited margins even while the skin paints.
    if (BorderStyle() == bsNone || !IsSkinPainting())
        return TForm::NonClientMargins();
    return NonClientMetrics{ncMetrics_.Left(), ncMetrics_.Top(), ncMetrics_.Right(), ncMetrics_.Bottom(),
                            ncMetrics_.CaptionHeight()};
}

void TBaseForm::MetricsChanging()
{
    // Runs before the skin's metrics change, while the old client size can still be measured.
    // MetricsChanged then applies the new frame but does not resize the window; that is left to
    // KeepFormSize.
    SaveSizes();
}

void TBaseForm::MetricsChanged()
{
    FrameChanged(true);
    RedrawForm();
}

void TBaseForm::FrameChanged(bool withFrame)
{
    if (Destroying())
        return;
    if (withFrame)
        NonClientChanged();  // schedules the repaint; nothing paints now
    else
        RedrawNonClient();
}

void TBaseForm::RedrawForm()
{
    if (Destroying())
        return;
    update();
    // findChildren searches recursively, so nested controls are invalidated too, not just the
    // direct children.
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

int TBaseForm::CaptionButtonsWidth() const
{
    // The buttons the skin draws in the right half of the window, wherever
    // it put them; a button without a part draws nothing.
    int left = width();
    for (TCaptionButton* b : {minButton_.get(), maxButton_.get(), restoreButton_.get(), closeButton_.get(),
                              customButton_.get()})
        if (b->Visible() && b->Part() && !b->Bounds().isEmpty() && b->Bounds().center().x() > width() / 2)
            left = std::min(left, b->Bounds().left());
    // With a width of 400 and the leftmost counted button starting at 310 the result is 90. If no
    // button counts, left is still the width and the result is 0.
    return width() - left;
}

RECT TBaseForm::GetSystemClientRect() const
{
    const TNCMetrics& s = systemMetrics_;
    // Window coordinates. With sides of 4 and a caption of 19, a 300 by 200 window gives left 4,
    // top 23, right 296 and bottom 196.
    return RECT{s.Left(), s.Top() + s.CaptionHeight(), width() - s.Right(), height() - s.Bottom()};
}

bool TBaseForm::SkinFrameThinner() const
{
    const TNCMetrics& s = systemMetrics_;
    const TNCMetrics& m = ncMetrics_;
    // One thinner side is enough. At the top the side and the caption count together: a skin with
    // 3 + 25 = 28 is not thinner than a system frame with 4 + 19 = 23.
    return m.Left() < s.Left() || m.Right() < s.Right() || m.Bottom() < s.Bottom() ||
           m.Top() + m.CaptionHeight() < s.Top() + s.CaptionHeight();
}

POINT TBaseForm::ScreenToWindow(POINT screen) const
{
    const QPoint p = mapFromGlobal(QPoint(screen.x, screen.y));
    return POINT{p.x(), p.y()};
}

POINT TBaseForm::WindowToScreen(POINT window) const
{
    const QPoint p = mapToGlobal(QPoint(window.x, window.y));
    return POINT{p.x(), p.y()};
}

POINT TBaseForm::WindowToClient(POINT window) const
{
    // Window coordinates start at the outer corner of the frame, client coordinates at
    // ClientOffset. With an offset of (4, 30) the window point (10, 50) is the client point (6,
    // 20); ClientToWindow is the inverse.
    const POINT o = ClientOffset();
    return POINT{window.x - o.x, window.y - o.y};
}

POINT TBaseForm::ClientToWindow(POINT client) const
{
    const POINT o = ClientOffset();
    return POINT{client.x + o.x, client.y + o.y};
}

// ---- size keeping --------------------------------------------------------------------

void TBaseForm::SaveSizes()
{
    // While a form loads at run time its sizes are not final, so nothing is recorded and the
    // earlier values stay.
    if (Loading() && !Designing())
        return;
    const RECT c = ClientRect();
    savedClient_ = QSize(c.right - c.left, c.bottom - c.top);
    savedClientValid_ = true;
    savedWindow_ = size();
}

void TBaseForm::KeepFormSize(int reason)
{
    // A maximised form keeps its size whatever the frame does, and reasons above kfsMetricsChanged
    // are ignored.
    if (WindowState() == wsMaximized || reason > kfsMetricsChanged)
        return;
    const QRect g = geometry();
    if (keepingSize_ == kstWindow) {
        // Calls the base SetBounds directly, as does the branch below, because this class's own
        // version would save the sizes again and push a modal form into the work area.
        TCustomForm::SetBounds(g.x(), g.y(), savedWindow_.width(), savedWindow_.height());
    } else if (savedClientValid_) {
        const RECT c = ClientRect();
        // The window grows or shrinks by what the client area lost or gained: a saved client width
        // of 300 and a present one of 290 give dw = 10, so the window becomes 10 wider.
        // kstUndefine takes this path like kstClient.
        const int dw = savedClient_.width() - (c.right - c.left);
        const int dh = savedClient_.height() - (c.bottom - c.top);
        if (dw || dh)
            TCustomForm::SetBounds(g.x(), g.y(), g.width() + dw, g.height() + dh);
    }
    // The result becomes the starting point for the next frame change, also when no client size
    // had been saved yet.
    SaveSizes();
}

void TBaseForm::KeepInWorkArea(QRect& r) const
{
    // The work area of the screen the form is on, not the primary one.
    const RECT wa = MonitorFromRect(FromQRect(geometry())).workArea;
    // QRect::right() is left + width - 1, hence the + 1. The left and top checks come after the
    // right and bottom ones and so win for a form larger than the area: 1200 wide at 100 in a work
    // area from 0 to 1000 moves first to -200, then to 0.
    if (r.right() + 1 > wa.right)
        r.moveLeft(wa.right - r.width());
    if (r.left() < wa.left)
        r.moveLeft(wa.left);
    if (r.bottom() + 1 > wa.bottom)
        r.moveTop(wa.bottom - r.height());
    if (r.top() < wa.top)
        r.moveTop(wa.top);
}

void TBaseForm::SetBounds(int left, int top, int width, int height)
{
    const bool sizeChanges = width != this->width() || height != this->height();
    // Evaluated before the bounds change, since sizeChanges compares with the old size. A pure
    // move skips the button and region work below.
    const bool record = IsSkinPainting() && !Loading() && sizeChanges;
    if (record)
        SaveSizes();
    QRect r(left, top, width, height);
    if (FormState() & fsModal)
        KeepInWorkArea(r);
    TCustomForm::SetBounds(r.x(), r.y(), r.width(), r.height());
    if (record) {
        AlignCaptionButtons();
        UpdateFormRegion(true);
    }
}

void TBaseForm::resizeEvent(QResizeEvent* e)
{
    TForm::resizeEvent(e);
    if (Destroying())
        return;
    // The size the form now has is the one a later frame change keeps.
    SaveSizes();
    AlignCaptionButtons();
    UpdateFormRegion(false);
}

// ---- skin hooks ----------------------------------------------------------------------

void TBaseForm::SetSkinEnabled(bool on)
{
    if (on == skinEnabled_)
        return;
    skinEnabled_ = on;
    // With no active skin, or during loading, the flag alone is stored and the frame stays as it
    // is.
    if (!skinActive_ || Loading())
        return;
    // The sizes are saved before FrameChanged because KeepFormSize works from the saved ones.
    SaveSizes();
    FrameChanged(true);
    KeepFormSize(on ? kfsSkinOn : kfsSkinOff);
    UpdateFormRegion(true);
    RedrawForm();
}

void TBaseForm::LoadSkin()
{
    if (skinEnabled_ && skinActive_) {
        UpdateCaptionButtons();
        customButton_->UpdateSkin();
    }
}

void TBaseForm::UpdateCaptionButtons()
{
    const TBorderIcons icons = BorderIcons();
    const bool framed = BorderStyle() == bsSingle || BorderStyle() == bsSizeable;
    // This can hide the icon but not show it again, since the present visibility is part of the
    // condition.
    sysMenuIcon_->SetVisible(sysMenuIcon_->Visible() && (icons & biSystemMenu));
    minButton_->SetVisible((icons & biMinimize) && framed);
    // These lines build on each other: maximise follows minimise, and restore depends on whether
    // maximise is shown. A bsSizeable form with biSystemMenu and biMinimize shows minimise, a
    // disabled maximise and close, but no restore.
    maxButton_->SetVisible(minButton_->Visible() && framed);
    maxButton_->SetEnabled(maxButton_->Visible() && (icons & biMaximize));
    // Restoring is for a form that can be maximised: a dialog with the
    // system menu alone shows no restore button.
    restoreButton_->SetVisible(!maxButton_->Visible() && framed && (icons & biMaximize));
    closeButton_->SetVisible((icons & biSystemMenu) != 0);
}

void TBaseForm::AlignCaptionButtons()
{
    const QRect window(0, 0, width(), height());
    for (TCaptionButton* b : {sysMenuIcon_.get(), minButton_.get(), restoreButton_.get(), maxButton_.get(),
                              closeButton_.get(), customButton_.get()})
        if (b->Part()) {
            // The skin part works out the place from the current window size. A button without a
            // part keeps its old bounds, and unchanged bounds are not set again.
            const QRect r = b->PartRect(window);
            if (r != b->Bounds())
                b->SetBoundsRect(r);
        }
}

void TBaseForm::UpdateFormRegion(bool redraw)
{
    if (inRegionUpdate_ || Destroying())
        return;
    // Guards against re-entry: if setting the shape leads back here, the nested call returns at
    // once.
    inRegionUpdate_ = true;
    if (WindowState() != wsMinimized) {
        const TRegion region = CreateFormRegion();
        // An empty region means no shape, so it is passed on just to remove a shape that is
        // already set.
        if (!region.Empty() || HasWindowShape())
            SetWindowShape(region);
        if (redraw)
            update();
    } else if (HasWindowShape()) {
        // A minimised form drops its shape; the next update in another state builds it again.
        SetWindowShape(TRegion());
        if (redraw)
            update();
    }
    inRegionUpdate_ = false;
}

void TBaseForm::Resizing(TWindowState state)
{
    // Cleared before the skin check, so the user's drag ends here for unskinned forms as well.
    userMoving_ = false;
    if (!skinEnabled_)
        return;
    const bool maximisable =
        (BorderStyle() == bsSingle || BorderStyle() == bsSizeable) && (BorderIcons() & biMaximize);
    switch (state) {
    case wsNormal:
        if (maximisable) {
            // Shown for a form that can maximise, the button works too.
            maxButton_->SetVisible(true);
            maxButton_->SetEnabled(true);
        }
        restoreButton_->SetVisible(false);
        break;
    case wsMinimized:
        // The maximise button is left as it was, so a minimised form can have both buttons
        // visible.
        if (maximisable)
            restoreButton_->SetVisible(true);
        break;
    case wsMaximized:
        maxButton_->SetVisible(false);
        if (maximisable)
            restoreButton_->SetVisible(true);
        break;
    }
    if (state != wsMinimized && !Loading()) {
        AlignCaptionButtons();
        UpdateFormRegion(true);
    }
}

// ---- non-client messages --------------------------------------------------------------

void TBaseForm::NCHitTest(Message& m)
{
    // Later steps override earlier ones: the inherited result, the caption band, a child control,
    // the caption buttons, then the sizing edges. A button that takes the point ends the search,
    // so it also wins over an edge it overlaps.
    Inherited(m);
    if (!IsSkinPainting())
        return;
    // The macros extract signed coordinates, which matters on screens left of or above the primary
    // one, where they are negative.
    const POINT p = ScreenToWindow(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    const int x = p.x, y = p.y, w = width(), h = height();
    const TNCMetrics& nc = ncMetrics_;
    // The whole caption band below the top frame side drags the form.
    if (y >= nc.Top() && y < nc.Top() + nc.CaptionHeight())
        m.result = HTCAPTION;
    if (auto* child = dynamic_cast<TControl*>(childAt(x, y)))
        if (child->isVisible() && child->isEnabled())
            m.result = HTCLIENT;
    // The inherited code reports buttons where the system frame would have them. Those places are
    // plain caption here, and the loop below asks the skin's buttons instead.
    if (m.result == HTSYSMENU || m.result == HTMINBUTTON || m.result == HTMAXBUTTON || m.result == HTCLOSE ||
        m.result == HTHELP)
        m.result = HTCAPTION;
    const bool framed = BorderStyle() == bsSingle || BorderStyle() == bsSizeable;
    for (TCaptionButton* b : Buttons()) {
        if (b == sysMenuIcon_.get() && !framed)
            continue;
        if (b->NCHitTest(m))
            return;
    }
    // A fixed or maximised form has no sizing edges, so the result so far stands.
    if ((BorderStyle() != bsSizeable && BorderStyle() != bsSizeToolWin) || WindowState() == wsMaximized)
        return;
    const int L = nc.Left(), T = nc.Top(), R = nc.Right(), B = nc.Bottom();
    // Corners are tested before sides because a corner point meets both side conditions. With L =
    // T = 4, the point (2, 2) gives HTTOPLEFT, while (2, 50) falls through to HTLEFT.
    if (x < L && y < T)
        m.result = HTTOPLEFT;
    else if (x > w - R && y < T)
        m.result = HTTOPRIGHT;
    else if (x > w - R && y > h - B)
        m.result = HTBOTTOMRIGHT;
    else if (x < L && y > h - B)
        m.result = HTBOTTOMLEFT;
    else if (x < L)
        m.result = HTLEFT;
    else if (y < T)
        m.result = HTTOP;
    else if (x > w - R)
        m.result = HTRIGHT;
    else if (y > h - B)
        m.result = HTBOTTOM;
}

void TBaseForm::NCPaint(Message& m)
{
    if (!IsSkinPainting()) {
        Inherited(m);
        return;
    }
    // wParam carries the device context to paint on. If it maps to no canvas, nothing is painted,
    // but the message still counts as handled.
    if (TCanvas* c = TCanvas::FromHandle(HDC(m.wParam)))
        PaintNCContents(*c);
    m.result = 0;
}

void TBaseForm::NCActivate(Message& m)
{
    // Recorded even when the skin does not paint, so the caption state is right once it does.
    activeCaption_ = m.wParam != 0;
    if (!IsSkinPainting()) {
        Inherited(m);
        return;
    }
    RedrawNonClient();
    // A nonzero result lets the change of activation go ahead.
    m.result = 1;
}

void TBaseForm::StartDragMove(LPARAM at)
{
    // A widget that still holds the mouse grab would keep the mouse from the move loop.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The low four bits carry the hit code: 0xF010 | 2 = 0xF012. SysCommand masks them off, finds
    // none of its own cases and passes the message to the inherited handler.
    Perform(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, at);
}

void TBaseForm::NCLButtonDown(Message& m)
{
    if (!IsSkinPainting()) {
        Inherited(m);
        return;
    }
    // The result is ignored on purpose of the flow below: a press on the icon must still reach the
    // HTSYSMENU case, which opens the menu.
    sysMenuIcon_->NCPress(m);
    for (TCaptionButton* b : {minButton_.get(), maxButton_.get(), restoreButton_.get(), closeButton_.get(),
                              customButton_.get()})
        if (b->NCPress(m))
            return;
    switch (LRESULT(m.wParam)) {
    case HTCAPTION:
        // A press on the caption of a maximised form raises it but starts no move.
        raise();
        if (WindowState() != wsMaximized)
            StartDragMove(m.lParam);
        m.result = 0;
        return;
    case HTSYSMENU:
        if (!sysMenuOpen_) {
            // Flag and time are set before the menu opens because UninitMenuPopup reads them when
            // it closes.
            sysMenuOpen_ = true;
            sysMenuOpenTime_ = GetTickCount32();
            TrackSystemMenuAt(WindowToScreen(POINT{12, 26}));
        }
        m.result = 0;
        return;
    case HTMENU:
        Inherited(m);
        RedrawNonClient();
        return;
    default:
        Inherited(m);
    }
}

void TBaseForm::NCLButtonUp(Message& m)
{
    if (!IsSkinPainting()) {
        Inherited(m);
        return;
    }
    const LRESULT hit = LRESULT(m.wParam);
    // The system's button codes are replaced before the message goes on, so the inherited handler
    // does not carry out a frame button's action by itself.
    if (hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE || hit == HTHELP)
        m.wParam = HTOBJECT;
    const bool framed = BorderStyle() == bsSingle || BorderStyle() == bsSizeable;
    if (framed && sysMenuIcon_->NCRelease(m))
        return;
    for (TCaptionButton* b : {minButton_.get(), maxButton_.get(), restoreButton_.get(), closeButton_.get(),
                              customButton_.get()})
        if (b->NCRelease(m))
            return;
    Inherited(m);
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

void TBaseForm::NCLButtonDblClk(Message& m)
{
    if (!IsSkinPainting() || LRESULT(m.wParam) != HTCAPTION) {
        Inherited(m);
        return;
    }
    // A form that is not in its normal state is restored. A normal one is maximised if its button
    // is visible and enabled; otherwise the double click is swallowed.
    if (WindowState() != wsNormal)
        DefaultSysCommand(SC_RESTORE);
    else if (maxButton_->Visible() && maxButton_->Enabled())
        DefaultSysCommand(SC_MAXIMIZE);
    m.result = 0;
}

void TBaseForm::NCMouseMove(Message& m)
{
    Inherited(m);
    if (IsSkinPainting())
        for (TCaptionButton* b : Buttons())
            b->NCMove(m);
    mouseWasInside_ = true;
    // Moving the mouse over the part of a docked form that is still reachable slides it back in.
    if (dockHidden_)
        DockSlide(false);
}

void TBaseForm::NCMouseLeave(Message& m)
{
    Inherited(m);
    // Done without asking IsSkinPainting, so the buttons learn of the leave even if the skin was
    // switched off meanwhile.
    for (TCaptionButton* b : Buttons())
        b->NCLeave();
}

void TBaseForm::GetMinMaxInfo(Message& m)
{
    Inherited(m);
    if (!IsSkinPainting())
        return;
    // The maximised window reaches past the work area of the form's own
    // screen by the system frame on each side; its size is the work area's
    // size, not its right and bottom coordinates.
    auto* mmi = reinterpret_cast<MINMAXINFO*>(m.lParam);
    const RECT wa = MonitorFromRect(NormalBounds()).workArea;
    const TNCMetrics& s = systemMetrics_;
    // With a work area of 1920 by 1040 and system sides of 4, the position is (-4, -4) and the
    // size 1928 by 1048.
    mmi->ptMaxPosition = POINT{-s.Left(), -s.Top()};
    mmi->ptMaxSize = POINT{(wa.right - wa.left) + 2 * s.Right(), (wa.bottom - wa.top) + 2 * s.Bottom()};
    m.result = 0;
}

void TBaseForm::Print(Message& m)
{
    TCanvas* canvas = TCanvas::FromHandle(HDC(m.wParam));
    if (!canvas || !canvas->Painter()) {
        Inherited(m);
        return;
    }
    // Printed whether shown or not. A shaped form clips to its shape; what
    // lies outside shows the screen under the window, or stays as the
    // target had it where the screen cannot be read.
    const LPARAM flags = m.lParam;
    // Saves the canvas state for the whole print; the RestoreDC at the end undoes the shape clip,
    // the moved origin and the client clip.
    canvas->SaveDC();
    const TRegion region = CreateFormRegion();
    if (!region.Empty()) {
        const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
        CopyScreenRect(*canvas, FromQRect(onScreen));
        canvas->SelectClipRegion(&region);
    }
    const POINT o = ClientOffset();
    const RECT c = ClientRect();
    if (flags & PRF_NONCLIENT) {
        // A nested save: the client area is cut out while the frame is painted, and RestoreDC
        // opens it again for the steps below.
        canvas->SaveDC();
        canvas->ExcludeClipRect(RECT{o.x, o.y, o.x + c.right, o.y + c.bottom});
        if (IsSkinPainting())
            PaintNCContents(*canvas);
        else
            PaintDefaultFrame(*canvas);
        canvas->RestoreDC(-1);
    }
    // From here the canvas works in client coordinates, so the client rectangle can clip it
    // without being shifted.
    canvas->MoveWindowOrg(-o.x, -o.y);
    canvas->IntersectClipRect(c);
    if (flags & PRF_ERASEBKGND)
        Perform(WM_ERASEBKGND, m.wParam, m.wParam);
    if (flags & PRF_CLIENT)
        Perform(WM_PAINT, m.wParam, 0);
    // Children come after the form's background and client painting, so that they lie on top.
    // Hidden children and objects that are no TControl are skipped.
    if (flags & PRF_CHILDREN)
        for (QObject* o : children())
            if (auto* child = dynamic_cast<TControl*>(o); child && child->isVisible())
                child->PaintTo(*canvas, child->Left(), child->Top());
    canvas->RestoreDC(-1);
    m.result = 1;
}

// ---- the system menu ------------------------------------------------------------------

void TBaseForm::TrackSystemMenuAt(POINT screen)
{
    TrackSystemMenu(screen);
}

void TBaseForm::SysCommand(Message& m)
{
    if (Designing()) {
        Inherited(m);
        return;
    }
    // The low four bits of the command are not part of its number and must be masked off before
    // comparing.
    switch (m.wParam & 0xFFF0) {
    case SC_MINIMIZE: minButton_->Click(); break;
    case SC_MAXIMIZE: maxButton_->Click(); break;
    case SC_RESTORE: restoreButton_->Click(); break;
    case SC_CLOSE: closeButton_->Click(); break;
    case SC_KEYMENU:
        // Alt+Space opens the menu below the icon; Alt alone or with a letter does nothing.
        if (m.lParam == ' ')
            TrackSystemMenuAt(WindowToScreen(POINT{12, 26}));
        break;
    default: Inherited(m); return;
    }
    m.result = 0;
}

void TBaseForm::InitMenuPopup(Message& m)
{
    // Nonzero in the high word marks the window menu. The skin flags are tested directly instead
    // of through IsSkinPainting, which is false for a minimised form, whose menu still needs its
    // items set.
    if (!HIWORD(m.lParam) || !skinEnabled_ || !skinActive_) {
        Inherited(m);
        return;
    }
    const TWindowState ws = WindowState();
    const bool sizeable = BorderStyle() == bsSizeable || BorderStyle() == bsSizeToolWin;
    TSystemMenu& menu = SystemMenu();
    auto set = [&menu](UINT id, bool on) { menu.EnableItem(id, on ? MF_ENABLED : MF_GRAYED); };
    set(SC_MINIMIZE, ws != wsMinimized && minButton_->Visible() && minButton_->Enabled());
    set(SC_SIZE, ws == wsNormal && sizeable);
    set(SC_MOVE, ws == wsNormal);
    set(SC_RESTORE, ws != wsNormal && restoreButton_->Enabled());
    set(SC_MAXIMIZE, ws != wsMaximized && maxButton_->Visible() && maxButton_->Enabled());
    menu.SetDefaultItem(ws == wsNormal ? SC_MAXIMIZE : SC_RESTORE);
}

void TBaseForm::HintShow(Message& m)
{
    auto* info = reinterpret_cast<THintInfo*>(m.lParam);
    // Hints for other controls go to the inherited handler; just the form's own hint is looked up
    // among the caption buttons.
    if (!info || info->HintControl != this) {
        Inherited(m);
        return;
    }
    m.result = 0;
    for (TCaptionButton* b : {customButton_.get(), minButton_.get(), maxButton_.get(), restoreButton_.get(),
                              closeButton_.get()}) {
        QString text;
        QRect r;
        if (b->HintAt(info->CursorPos, text, r)) {
            info->HintStr = text;
            // Ties the hint to the button's rectangle, so that moving to another button asks for a
            // new hint.
            info->CursorRect = FromQRect(r);
            return;
        }
    }
    // Not over a button with a hint: the form's own hint.
}

void TBaseForm::UninitMenuPopup(Message& m)
{
    Inherited(m);
    if (!sysMenuOpen_)
        return;
    sysMenuOpen_ = false;
    const QPoint c = QCursor::pos();
    // The first click on the icon opens the menu and the second one closes it, so a menu that
    // closes within the double-click time with the pointer on the icon counts as a double click.
    // Opened at 10000 and closed at 10300 with a limit of 500, the form closes. The unsigned
    // difference stays right when the tick counter wraps.
    if (GetTickCount32() - sysMenuOpenTime_ <= GetDoubleClickTime() && sysMenuIcon_->HitTest(POINT{c.x(), c.y()}))
        Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
}
