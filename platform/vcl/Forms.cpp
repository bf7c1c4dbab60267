/*
 * Implements the top-level form: a frameless Qt window that draws its own frame and speaks Windows
 * messages. Mouse events enter through event() and MouseEvent(), which ask WM_NCHITTEST where the
 * point lies; frame hits travel as WM_NC messages through DefaultHandler() to SysCommand(), and
 * from there to dragging, state changes or closing, while client hits go on to TWinControl in
 * client coordinates. Changes of position meet in PlaceWindow(), which lets handlers adjust them
 * first. All forms share one activation order, most recently active first, which serves popup
 * lookup, ownership and the choice of a modal form's owner.
 */
#include "Forms.h"

#include "Hints.h"
#include "Modal.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace vcl {

// ---- the system menu -------------------------------------------------------------

TSystemMenu::TSystemMenu()
{
    // Id 0 marks the separator. TrackSystemMenu() builds the popup from this list in this order,
    // and the other ids are the system commands sent when an item is chosen.
    items_ = {{SC_RESTORE, QStringLiteral("&Restore")},   {SC_MOVE, QStringLiteral("&Move")},
              {SC_SIZE, QStringLiteral("&Size")},         {SC_MINIMIZE, QStringLiteral("Mi&nimize")},
              {SC_MAXIMIZE, QStringLiteral("Ma&ximize")}, {0, QString()},
              {SC_CLOSE, QStringLiteral("&Close\tAlt+F4")}};
}

// Returns the state the item had before the call, MF_ENABLED or MF_GRAYED, or -1 when no item has
// the id. Either MF_GRAYED or MF_DISABLED in state disables the item. Id 0 is refused, so the
// separator cannot be switched.
int TSystemMenu::EnableItem(UINT id, UINT state)
{
    for (Item& i : items_)
        if (i.id == id && id != 0) {
            const int previous = i.enabled ? int(MF_ENABLED) : int(MF_GRAYED);
            i.enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
            return previous;
        }
    return -1;
}

bool TSystemMenu::ItemEnabled(UINT id) const
{
    for (const Item& i : items_)
        if (i.id == id)
            return i.enabled;
    return false;
}

// ---- the activation order ------------------------------------------------------------

namespace {

// The front is the form activated last. New forms join at the back, and a form stays listed until
// its destructor removes it, whether it is showing or not.
std::vector<TCustomForm*>& Order()
{
    static std::vector<TCustomForm*> order;
    return order;
}

// True for indirect ownership too, but a form does not own itself here. The walk ends because
// SetOwnerWindow() refuses an owner that would close a circle.
bool OwnedBy(const TCustomForm* form, const TCustomForm* owner)
{
    for (const TCustomForm* o = form->OwnerWindow(); o; o = o->OwnerWindow())
        if (o == owner)
            return true;
    return false;
}

// The sizing edge of a hit-test code (0 for none).
WPARAM SizingEdge(LRESULT hit)
{
    // The sizing hit codes and the WMSZ codes run in the same order, so a shift converts them:
    // HTTOPLEFT is 13, HTLEFT 10 and WMSZ_LEFT 1, which gives 13 - 10 + 1 = 4, WMSZ_TOPLEFT.
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? WPARAM(hit - HTLEFT + WMSZ_LEFT) : 0;
}

// A corner yields two edges, a side one, and 0 (a move) none.
Qt::Edges EdgesOf(WPARAM edge)
{
    Qt::Edges e;
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
        e |= Qt::LeftEdge;
    if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
        e |= Qt::RightEdge;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
        e |= Qt::TopEdge;
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
        e |= Qt::BottomEdge;
    return e;
}

// Packs the point into two 16-bit halves. GET_X_LPARAM and GET_Y_LPARAM read them back with their
// sign, so points on a monitor left of or above the primary one survive.
LPARAM ScreenParam(QPoint p)
{
    return MAKELPARAM(p.x(), p.y());
}

// The program becoming active or inactive reaches every form as
// WM_ACTIVATEAPP (wParam TRUE when it became active), once per change.
void WatchProgramActivation()
{
    // Each form's constructor calls this, but the connection must be made once, or every form
    // would hear of a change several times.
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    static bool wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        // Qt reports more than two states. A step between two inactive ones, such as inactive to
        // hidden, is no change for the forms.
        if (active == wasActive)
            return;
        wasActive = active;
        // A handler may destroy other forms, so the walk uses guarded pointers instead of the live
        // list.
        std::vector<QPointer<TCustomForm>> forms;
        for (TCustomForm* f : FormActivation::Forms())
            forms.emplace_back(f);
        for (const QPointer<TCustomForm>& f : forms)
            if (f && !f->Destroying())
                f->Perform(WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    });
}

} // namespace

// Returns a copy, so a caller can walk it while forms are added, removed or reordered. The
// pointers themselves are not guarded.
std::vector<TCustomForm*> FormActivation::Forms()
{
    return Order();
}

// Null when the active window belongs to no listed form, for instance one whose destructor has
// already taken it off the list.
TCustomForm* FormActivation::ActiveForm()
{
    TCustomForm* f = TCustomForm::FromWidget(QApplication::activeWindow());
    return f && std::find(Order().begin(), Order().end(), f) != Order().end() ? f : nullptr;
}

// The most recently active visible form that owner owns, directly or through others, disabled ones
// included; null when there is none.
TCustomForm* FormActivation::FindOwnedPopup(const TCustomForm* owner)
{
    for (TCustomForm* f : Order())
        if (f != owner && f->isVisible() && OwnedBy(f, owner))
            return f;
    return nullptr;
}

// Like FindOwnedPopup(), but a disabled form is passed over and the answer falls back to owner
// itself, so it is null only for a null owner.
TCustomForm* FormActivation::LastActivePopup(TCustomForm* owner)
{
    for (TCustomForm* f : Order())
        if (f != owner && f->isVisible() && f->isEnabled() && OwnedBy(f, owner))
            return f;
    return owner;
}

void FormActivation::Add(TCustomForm* form)
{
    Order().push_back(form);
}

void FormActivation::Remove(TCustomForm* form)
{
    auto& o = Order();
    o.erase(std::remove(o.begin(), o.end(), form), o.end());
}

void FormActivation::Activated(TCustomForm* form)
{
    // Moves the form to the front and keeps the others in their order: with A, B, C, activating C
    // gives C, A, B. A form that is not listed changes nothing.
    auto& o = Order();
    auto it = std::find(o.begin(), o.end(), form);
    if (it != o.end())
        std::rotate(o.begin(), it, it + 1);
}

// ---- TCustomForm: construction ---------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    // The window system draws no frame; paintEvent() paints one inside the widget, and HitTest()
    // finds its parts.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The form takes the keys when none of its controls has the focus, but
    // is no stop on the tab chain, and a click on its empty space leaves
    // the focus where it is (the windowed control's policy).
    SetStyle(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    SetVisible(false);
    // The earlier handling runs first. Only a widget that is still not showing is then shown,
    // raised and activated, so one already on screen keeps its place.
    SetHandler(CM_VISIBLECHANGED, [this](Message& m) {
        Inherited(m);
        if (m.wParam && !QWidget::isVisible()) {
            QWidget::show();
            raise();
            activateWindow();
        }
    });
    // The starting point for NonClientChanged(), which moves the children by the difference from
    // this offset. It has to match the frame the form begins with.
    lastOffset_ = ClientOffset();
    FormActivation::Add(this);
    THintManager::Instance();  // hints follow the mouse over every form
    WatchProgramActivation();
}

TCustomForm::~TCustomForm()
{
    BeginDestroy();
    FormActivation::Remove(this);
    // A form destroyed inside its own ShowModal() ends the loop here. ShowModal() then finds its
    // guarded pointer null and returns mrCancel without touching the form.
    if (modalLoop_)
        modalLoop_->End(mrCancel);
    // The menu is a child widget, so the base class would delete it only after this class's part
    // of the form is gone, although its aboutToHide handler calls back into the form.
    if (menuPopup_)
        delete menuPopup_.data();
}

// ---- frame and client area -------------------------------------------------------------

void TCustomForm::SetBorderStyle(TFormBorderStyle s)
{
    if (s == borderStyle_)
        return;
    // Stored before the calls below, since the margins and the size limits are worked out from it.
    borderStyle_ = s;
    // The frame styles changed: the form re-reads the system's frame for them.
    Perform(WM_STYLECHANGED, WPARAM(GWL_STYLE), 0);
    // Another style can change frame width and caption height, so the children have to move with
    // the client area's corner.
    NonClientChanged();
    LimitWindowSystemSize(false);
}

void TCustomForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == borderIcons_)
        return;
    // No NonClientChanged() is needed: the margins do not depend on the icons.
    borderIcons_ = icons;
    // The icons are frame styles too (system menu, minimise and maximise boxes).
    Perform(WM_STYLECHANGED, WPARAM(GWL_STYLE), 0);
}

// Widths of the frame alone, without scroll bars. The style picks the border: sizing frame for the
// two sizeable styles, dialog frame for the rest. The caption height is kept apart from top, so
// the client area starts at top + caption.
NonClientMetrics TCustomForm::NonClientMargins() const
{
    NonClientMetrics m;
    const bool tool = borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin;
    switch (borderStyle_) {
    case bsNone: return m;
    case bsSizeable:
    case bsSizeToolWin:
        m.left = m.right = GetSystemMetrics(SM_CXFRAME);
        m.top = m.bottom = GetSystemMetrics(SM_CYFRAME);
        break;
    default:
        m.left = m.right = GetSystemMetrics(SM_CXDLGFRAME);
        m.top = m.bottom = GetSystemMetrics(SM_CYDLGFRAME);
        break;
    }
    m.caption = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    return m;
}

// The frame plus the scroll bars the window style asks for. A vertical bar on the left also moves
// the client origin, because ClientOffset() uses these margins.
NonClientMetrics TCustomForm::ClientMargins() const
{
    NonClientMetrics m = NonClientMargins();
    if (Style() & WS_VSCROLL)
        ((ExStyle() & WS_EX_LEFTSCROLLBAR) ? m.left : m.right) += GetSystemMetrics(SM_CXVSCROLL);
    if (Style() & WS_HSCROLL)
        m.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return m;
}

// Starts at 0,0 and never has a negative size: a window 20 high with 4 above, a caption of 19 and
// 4 below would give -7, which becomes 0.
RECT TCustomForm::ClientRect() const
{
    const NonClientMetrics m = ClientMargins();
    return RECT{0, 0, std::max(0, width() - m.left - m.right),
                std::max(0, height() - m.top - m.caption - m.bottom)};
}

// Where client point 0,0 lies inside the widget. With a frame of 4 and a caption of 19 it is 4,23.
POINT TCustomForm::ClientOffset() const
{
    const NonClientMetrics m = ClientMargins();
    return POINT{m.left, m.top + m.caption};
}

void TCustomForm::NonClientChanged()
{
    const POINT now = ClientOffset();
    // Children are placed in widget coordinates, so they move by the change of the offset: if it
    // goes from 4,23 to 0,0 they move by -4,-23 and keep their client positions. The new offset
    // must be stored afterwards, or the next change would shift them by this distance again.
    ShiftChildren(now.x - lastOffset_.x, now.y - lastOffset_.y);
    lastOffset_ = now;
    ClientSizeChanged();
    update();
}

void TCustomForm::RedrawNonClient()
{
    const POINT o = ClientOffset();
    const RECT c = ClientRect();
    QRegion frame(rect());
    // Only the strip around the client area is invalidated, so a change of the caption does not
    // repaint the contents.
    update(frame.subtracted(QRect(o.x, o.y, c.right, c.bottom)));
}

void TCustomForm::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setClipRegion(e->region());
    TCanvas& canvas = Canvas();
    canvas.BeginOn(&p);
    inPaint_ = true;
    const POINT o = ClientOffset();
    const RECT c = ClientRect();
    const QRect client(o.x, o.y, c.right, c.bottom);
    // Skipped when the damage lies wholly within the client area. The client is clipped out, so
    // frame painting cannot overwrite it.
    if (!client.contains(e->region().boundingRect())) {
        // The frame: a canvas over the whole window without the client area.
        canvas.SaveDC();
        canvas.ExcludeClipRect(FromQRect(client));
        // The canvas travels as a handle in wParam; the default handler turns it back into a
        // canvas and calls PaintDefaultFrame(). A form that handles WM_NCPAINT can draw its own
        // frame instead.
        Perform(WM_NCPAINT, WPARAM(canvas.Handle()), 0);
        canvas.RestoreDC(-1);
    }
    if (e->region().intersects(client)) {
        // From here 0,0 is the client's corner and nothing can be drawn onto the frame. Save and
        // restore keep both settings from leaking out.
        canvas.SaveDC();
        canvas.IntersectClipRect(FromQRect(client));
        canvas.MoveWindowOrg(-o.x, -o.y);
        PaintVia(canvas, true);
        canvas.RestoreDC(-1);
    }
    inPaint_ = false;
    canvas.End();
    // Acted on only after the canvas has ended. The flag is cleared before update(), so one
    // request leads to one further pass.
    if (repaintAfterPaint_) {
        repaintAfterPaint_ = false;
        update();
    }
}

void TCustomForm::PaintDefaultFrame(TCanvas& canvas)
{
    canvas.SaveDC();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBtnFace);
    // Fills the whole window; when called from paintEvent() the clip keeps the client area out of
    // it.
    canvas.FillRect(RECT{0, 0, width(), height()});
    const NonClientMetrics m = NonClientMargins();
    if (m.caption > 0) {
        RECT band{m.left, m.top, width() - m.right, m.top + m.caption};
        canvas.Brush().SetColor(Active() ? clActiveCaption : clInactiveCaption);
        canvas.FillRect(band);
        // A clear brush lets the caption colour show behind the text. DT_NOPREFIX below draws an
        // ampersand in the caption as it is.
        canvas.Brush().SetStyle(bsClear);
        canvas.Font().Assign(Font());
        canvas.Font().SetColor(Active() ? clCaptionText : clInactiveCaptionText);
        band.left += 4;
        canvas.DrawText(Caption(), band, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    canvas.RestoreDC(-1);
}

// ---- shape -----------------------------------------------------------------------------

void TCustomForm::SetWindowShape(const TRegion& shape)
{
    // An empty region means no shape: the mask goes and the window is a full rectangle again.
    hasShape_ = !shape.Empty();
    if (hasShape_)
        setMask(shape.ToQRegion());
    else
        clearMask();
}

TRegion TCustomForm::WindowShape() const
{
    return TRegion(mask());
}

// ---- mouse -------------------------------------------------------------------------------

bool TCustomForm::event(QEvent* e)
{
    // The mouse is taken before the base class sees it, because its position still counts from the
    // frame's corner. MouseEvent() passes client events on itself.
    if (!Destroying()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (MouseEvent(static_cast<QMouseEvent*>(e)))
                return true;
            break;
        case QEvent::Leave:
            if (inNonClient_)
                LeaveNonClient();
            break;
        // The order is updated before the base class and OnActivate run, so code they call already
        // finds this form at the front.
        case QEvent::ActivationChange:
            if (isActiveWindow())
                FormActivation::Activated(this);
            break;
        default:
            break;
        }
    }
    const bool handled = TWinControl::event(e);
    // Destroying() is asked again, since what ran in the base class may have begun the form's end.
    if (e->type() == QEvent::ActivationChange && !Destroying()) {
        if (isActiveWindow() && OnActivate)
            OnActivate(this);
        else if (!isActiveWindow() && OnDeactivate)
            OnDeactivate(this);
    }
    return handled;
}

LRESULT TCustomForm::HitTest(POINT screen) const
{
    const QPoint p = mapFromGlobal(QPoint(screen.x, screen.y));
    const int x = p.x();
    const int y = p.y();
    const int w = width();
    const int h = height();
    // The right and bottom limits are exclusive: in a window 300 wide, x = 299 is the last column
    // inside.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return HTNOWHERE;
    const NonClientMetrics m = NonClientMargins();
    const POINT o = ClientOffset();
    const RECT c = ClientRect();
    if (x >= o.x && x < o.x + c.right && y >= o.y && y < o.y + c.bottom)
        return HTCLIENT;
    // A maximised or minimised form offers no sizing edges, whatever its style.
    const bool sizeable = (borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin) && windowState_ == wsNormal;
    if (sizeable) {
        const bool left = x < m.left;
        const bool right = x >= w - m.right;
        const bool top = y < m.top;
        const bool bottom = y >= h - m.bottom;
        // Corners come before sides, as a corner point satisfies both tests. In a window 300 wide
        // with a frame of 4, the point 298,2 is right and top, so it gives HTTOPRIGHT and not
        // HTRIGHT.
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // Tests the height only. On a form that cannot be sized, the side frame beside the caption
    // therefore counts as caption too.
    if (y >= m.top && y < m.top + m.caption)
        return HTCAPTION;
    // What remains is the frame of a form that cannot be sized now, and the strips ClientMargins()
    // reserves for scroll bars.
    return HTBORDER;
}

// Handles one mouse event in three steps: a running drag takes it, else a hit on the frame becomes
// a WM_NC message, else it goes to the client area. It returns true on every path, so event() does
// not deliver it twice.
bool TCustomForm::MouseEvent(QMouseEvent* e)
{
    const QPoint global = e->globalPosition().toPoint();
    if (drag_.active && e->type() == QEvent::MouseButtonDblClick) {
        // The second press of a double click: no drag but the double click.
        EndDrag();
    } else if (drag_.active) {
        if (e->type() == QEvent::MouseMove) {
            DragTo(global);
        } else if (e->button() == Qt::LeftButton) {
            // A release ends a drag by the mouse; a click ends one from the keyboard.
            DragTo(global);
            EndDrag();
        }
        return true;
    }
    // A press begun in the client area keeps the mouse there until the buttons are up, so dragging
    // a selection across the caption does not turn into frame messages.
    const LRESULT hit =
        clientPress_ ? HTCLIENT : Perform(WM_NCHITTEST, 0, ScreenParam(global));
    if (hit != HTCLIENT) {
        SendNonClientMouse(e, hit);
        return true;
    }
    if (inNonClient_)
        LeaveNonClient();
    // The hold ends only when no button is left down; releasing one of two keeps it.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
        clientPress_ = true;
    else if (e->type() == QEvent::MouseButtonRelease && e->buttons() == Qt::NoButton)
        clientPress_ = false;
    // The client area's messages carry client coordinates.
    const POINT o = ClientOffset();
    // Only the local position is shifted: with an offset of 4,23 a press at 10,30 arrives as 6,7.
    // The scene and global positions stay as they were.
    QMouseEvent shifted(e->type(), e->position() - QPointF(o.x, o.y), e->scenePosition(), e->globalPosition(),
                        e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
    // Called on the base class by name. The form's own event() would lead back into this method
    // and shift the point again.
    TWinControl::event(&shifted);
    e->setAccepted(shifted.isAccepted());
    return true;
}

void TCustomForm::SendNonClientMouse(QMouseEvent* e, LRESULT hit)
{
    const LPARAM at = ScreenParam(e->globalPosition().toPoint());
    const Qt::MouseButton b = e->button();
    // The cursor is settled first, for every kind of event, so the sizing arrows follow the edge
    // under the mouse.
    Perform(WM_SETCURSOR, WPARAM(Handle()), MAKELPARAM(WORD(hit), WM_MOUSEMOVE));
    UINT msg = 0;
    switch (e->type()) {
    case QEvent::MouseMove:
        // Remembered so that LeaveNonClient() runs once the mouse reaches the client area or
        // leaves the window.
        inNonClient_ = true;
        msg = WM_NCMOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
        msg = b == Qt::LeftButton ? WM_NCLBUTTONDOWN : b == Qt::RightButton ? WM_NCRBUTTONDOWN
            : b == Qt::MiddleButton ? WM_NCMBUTTONDOWN : 0;
        break;
    case QEvent::MouseButtonDblClick:
        msg = b == Qt::LeftButton ? WM_NCLBUTTONDBLCLK : b == Qt::RightButton ? WM_NCRBUTTONDBLCLK
            : b == Qt::MiddleButton ? WM_NCMBUTTONDBLCLK : 0;
        break;
    case QEvent::MouseButtonRelease:
        msg = b == Qt::LeftButton ? WM_NCLBUTTONUP : b == Qt::RightButton ? WM_NCRBUTTONUP
            : b == Qt::MiddleButton ? WM_NCMBUTTONUP : 0;
        break;
    default:
        break;
    }
    // Buttons other than left, right and middle have no message here and send nothing.
    if (msg)
        Perform(msg, WPARAM(hit), at);
}

void TCustomForm::LeaveNonClient()
{
    // Puts back the form's own cursor, as the frame may have left a sizing arrow, before telling
    // the form that the mouse has left.
    inNonClient_ = false;
    if (Cursor() == crDefault)
        unsetCursor();
    else
        setCursor(CursorTable::Instance().Cursor(Cursor()));
    Perform(WM_NCMOUSELEAVE);
}

// ---- default handling -----------------------------------------------------------------

void TCustomForm::DefaultHandler(Message& m)
{
    // Many cases answer a message by sending the next one: a press on the caption becomes
    // WM_SYSCOMMAND, which starts the move. A form can thus step in at each stage. Messages not
    // listed go to TWinControl.
    switch (m.msg) {
    case WM_NCHITTEST:
        m.result = HitTest(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        return;
    case WM_NCACTIVATE:
        RedrawNonClient();  // the caption shows whether the form is active
        m.result = TRUE;
        return;
    case WM_NCPAINT:
        if (TCanvas* c = TCanvas::FromHandle(HDC(m.wParam)))
            PaintDefaultFrame(*c);
        return;
    case WM_NCLBUTTONDOWN:
        // The low four bits of the command carry the place. The caption gives SC_MOVE | 2, the
        // left edge SC_SIZE | 1; SysCommand() masks them off to find the command and reads the
        // edge from them.
        if (m.wParam == WPARAM(HTCAPTION))
            Perform(WM_SYSCOMMAND, SC_MOVE | WPARAM(HTCAPTION), m.lParam);
        else if (const WPARAM edge = SizingEdge(LRESULT(m.wParam)))
            Perform(WM_SYSCOMMAND, SC_SIZE | edge, m.lParam);
        else if (m.wParam == WPARAM(HTSYSMENU))
            TrackSystemMenu(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        return;
    case WM_NCLBUTTONDBLCLK:
        // Maximises a normal form and restores any other; without the maximise icon a double click
        // does nothing.
        if (m.wParam == WPARAM(HTCAPTION) && (borderIcons_ & biMaximize))
            Perform(WM_SYSCOMMAND, windowState_ == wsNormal ? SC_MAXIMIZE : SC_RESTORE, m.lParam);
        return;
    case WM_NCRBUTTONUP:
        Perform(WM_CONTEXTMENU, WPARAM(Handle()), m.lParam);
        return;
    case WM_CONTEXTMENU: {
        const POINT at{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // The place is hit-tested again, so a right click on the sizing frame or plain border
        // opens no menu.
        const LRESULT hit = Perform(WM_NCHITTEST, 0, m.lParam);
        if (hit == HTCAPTION || hit == HTSYSMENU)
            TrackSystemMenu(at);
        return;
    }
    case WM_SETCURSOR: {
        const LRESULT hit = LOWORD(m.lParam);
        TCursor c = Cursor();
        // Sizing edges override the form's own cursor. For the client area the handler returns
        // without setting a cursor or a result.
        if (hit == HTLEFT || hit == HTRIGHT)
            c = crSizeWE;
        else if (hit == HTTOP || hit == HTBOTTOM)
            c = crSizeNS;
        else if (hit == HTTOPLEFT || hit == HTBOTTOMRIGHT)
            c = crSizeNWSE;
        else if (hit == HTTOPRIGHT || hit == HTBOTTOMLEFT)
            c = crSizeNESW;
        else if (hit == HTCLIENT)
            return;
        if (c == crDefault)
            unsetCursor();
        else
            setCursor(CursorTable::Instance().Cursor(c));
        m.result = TRUE;
        return;
    }
    case WM_SYSCOMMAND:
        SysCommand(m);
        return;
    case WM_SYSCHAR:
        if (m.wParam == ' ')
            Perform(WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return;
    case WM_SYSKEYDOWN:
        // VK_F1 + 3 is F4, and WM_SYSKEYDOWN comes with Alt held, so this is Alt+F4. It goes
        // through SC_CLOSE like the menu item.
        if (m.wParam == VK_F1 + 3)
            Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    // System command ids start at 0xF000, hence the limit 0xEFFF. The command is posted, so it
    // runs after the menu's own handler has returned.
    case WM_COMMAND:
        // Items of the system menu go back as system commands.
        if (LOWORD(m.wParam) > 0xEFFF)
            PostMessage(Handle(), WM_SYSCOMMAND, LOWORD(m.wParam), 0);
        return;
    case WM_INITMENUPOPUP:
        // A non-zero high word marks the system menu; other popups are left alone. The items are
        // set afresh at each opening, so they match the current state, style and icons.
        if (HIWORD(m.lParam)) {
            const bool normal = windowState_ == wsNormal;
            const bool sizeable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
            auto set = [this](UINT id, bool on) { systemMenu_.EnableItem(id, on ? MF_ENABLED : MF_GRAYED); };
            set(SC_RESTORE, !normal);
            set(SC_MOVE, normal);
            set(SC_SIZE, normal && sizeable);
            set(SC_MINIMIZE, windowState_ != wsMinimized && (borderIcons_ & biMinimize));
            set(SC_MAXIMIZE, windowState_ != wsMaximized && (borderIcons_ & biMaximize));
            set(SC_CLOSE, (borderIcons_ & biSystemMenu) != 0);
            systemMenu_.SetDefaultItem(normal ? SC_MAXIMIZE : SC_RESTORE);
        }
        return;
    case WM_CLOSE:
        Close();
        return;
    case CM_RELEASE:
        // Not deleted at once, because this code is still running inside the form's own message
        // handling.
        deleteLater();
        return;
    default:
        TWinControl::DefaultHandler(m);
    }
}

void TCustomForm::SysCommand(Message& m)
{
    m.result = 0;
    // The low four bits hold the edge or hit code and are no part of the command.
    switch (m.wParam & 0xFFF0) {
    case SC_MINIMIZE: SetWindowState(wsMinimized); break;
    case SC_MAXIMIZE: SetWindowState(wsMaximized); break;
    case SC_RESTORE:
        // A form minimised while maximised returns to maximised; a second restore then makes it
        // normal.
        SetWindowState(windowState_ == wsMinimized ? stateBeforeMinimize_ : wsNormal);
        break;
    case SC_CLOSE: Perform(WM_CLOSE); break;
    case SC_MOVE:
    case SC_SIZE: {
        const bool move = (m.wParam & 0xFFF0) == SC_MOVE;
        // With no position in lParam, as for a command from the menu, the drag is measured from
        // where the cursor is now.
        if (m.lParam)
            drag_.startCursor = QPoint(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
        else
            drag_.startCursor = QCursor::pos();
        StartDrag(move, move ? 0 : (m.wParam & 0xF));
        break;
    }
    case SC_KEYMENU:
        if (m.lParam == ' ') {
            const NonClientMetrics nc = NonClientMargins();
            const QPoint at = mapToGlobal(QPoint(nc.left, nc.top + nc.caption));
            TrackSystemMenu(POINT{at.x(), at.y()});
        }
        break;
    default: break;
    }
}

// ---- moving and sizing ------------------------------------------------------------------

void TCustomForm::StartDrag(bool move, WPARAM edge)
{
    // Only a normal window can be moved or sized here, and sizing needs an edge: without one
    // nothing starts.
    if (windowState_ != wsNormal || (!move && edge == 0))
        return;
    const Qt::Edges edges = EdgesOf(edge);
    QWindow* w = windowHandle();
    // The window system is asked only when systemDrag_ is on and a native window exists. If it
    // accepts, it runs the drag itself, and neither drag_ nor WM_ENTERSIZEMOVE is used here.
    const bool accepted = systemDrag_ && w && (move ? w->startSystemMove() : w->startSystemResize(edges));
    // Recorded whether or not the system accepted, with a count that tells one request from the
    // next.
    dragRequest_ = SystemDragRequest{move, edges, accepted, dragRequest_.count + 1};
    if (accepted)
        return;
    // The window system cannot: follow the mouse here and tell the form each step.
    drag_.active = true;
    drag_.move = move;
    drag_.edge = edge;
    // Each step is worked out from this rectangle and the total mouse distance, so limits or
    // handler changes in one step do not add up in the next.
    drag_.startRect = geometry();
    Perform(WM_ENTERSIZEMOVE);
}

void TCustomForm::DragTo(QPoint cursor)
{
    const QPoint d = cursor - drag_.startCursor;
    RECT r = FromQRect(drag_.startRect);
    if (drag_.move) {
        r = RECT{r.left + d.x(), r.top + d.y(), r.right + d.x(), r.bottom + d.y()};
        // The handler gets a pointer to r and may change it, for instance to snap to a screen
        // edge; the window is placed by what it leaves there.
        Perform(WM_MOVING, 0, LPARAM(&r));
    } else {
        const Qt::Edges e = EdgesOf(drag_.edge);
        const int minW = GetSystemMetrics(SM_CXMIN);
        const int minH = GetSystemMetrics(SM_CYMIN);
        // The opposite edge stays put at the minimum. With left 100, right 300, a minimum of 112
        // and the mouse 150 to the right, left becomes min(250, 188) = 188.
        if (e & Qt::LeftEdge)
            r.left = std::min<LONG>(r.left + d.x(), r.right - minW);
        if (e & Qt::RightEdge)
            r.right = std::max<LONG>(r.right + d.x(), r.left + minW);
        if (e & Qt::TopEdge)
            r.top = std::min<LONG>(r.top + d.y(), r.bottom - minH);
        if (e & Qt::BottomEdge)
            r.bottom = std::max<LONG>(r.bottom + d.y(), r.top + minH);
        Perform(WM_SIZING, drag_.edge, LPARAM(&r));
    }
    PlaceWindow(ToQRect(r));
}

void TCustomForm::EndDrag()
{
    // Cleared before the message, so a handler that changes the window state does not end the same
    // drag twice.
    drag_.active = false;
    Perform(WM_EXITSIZEMOVE);
}

void TCustomForm::SetBounds(int left, int top, int width, int height)
{
    // Outside a placement every change of bounds takes the route with the position messages.
    // During one, a nested call goes straight to the base class, or it would start another round
    // inside the first.
    if (placing_)
        TWinControl::SetBounds(left, top, width, height);
    else
        PlaceWindow(QRect(left, top, width, height));
}

void TCustomForm::PlaceWindow(QRect r)
{
    const QRect now = geometry();
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (r.topLeft() == now.topLeft())
        flags |= SWP_NOMOVE;
    if (r.size() == now.size())
        flags |= SWP_NOSIZE;
    WINDOWPOS wp{Handle(), nullptr, r.x(), r.y(), r.width(), r.height(), flags};
    // Handlers may rewrite the position and size in wp. What they leave there is applied, not r.
    Perform(WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    placing_ = true;
    // A form without a sizing frame has its present size as both minimum and maximum, so Qt would
    // refuse the new size. The limits are loosened first and fixed to the result afterwards.
    LimitWindowSystemSize(true);
    TWinControl::SetBounds(wp.x, wp.y, wp.cx, wp.cy);
    LimitWindowSystemSize(false);
    placing_ = false;
    // Sent after placing_ is off, so a handler that moves the form again goes through the full
    // route.
    Perform(WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
}

// A form without a sizing frame has its own size as its least and largest
// one for the window system too, so that a window manager offers neither to
// maximise nor to size it (its window menu, its keys); the form itself still
// places and sizes itself: meanwhile only its constraints hold.
void TCustomForm::LimitWindowSystemSize(bool placing)
{
    // A form that is not a window of its own has no window manager to limit.
    if (!isWindow())
        return;
    const bool sizeable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
    // A fixed form of 300 by 200 gets 300 by 200 as both least and largest size; a sizeable one,
    // or one being placed, has only its constraints.
    const QSize least = sizeable || placing ? Constraints()->Least() : size();
    const QSize largest = sizeable || placing ? Constraints()->Largest() : size();
    if (minimumSize() != least)
        setMinimumSize(least);
    if (maximumSize() != largest)
        setMaximumSize(largest);
}

// ---- window state -----------------------------------------------------------------------

RECT TCustomForm::NormalBounds() const
{
    return FromQRect(windowState_ == wsNormal || !normalRect_.isValid() ? geometry() : normalRect_);
}

RECT TCustomForm::MaximizedBounds()
{
    // The monitor is chosen by the normal bounds, so the form maximises on the screen it was
    // placed on.
    const Monitor mon = MonitorFromRect(NormalBounds());
    const RECT wa = mon.workArea;
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{wa.right - wa.left, wa.bottom - wa.top};
    mmi.ptMaxPosition = POINT{0, 0};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    Perform(WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    // ptMaxPosition counts from the work area's corner: on a work area from 1920,0 to 3840,1040
    // the default 0,0 gives left 1920, width 1920 and height 1040. Of what handlers put in mmi,
    // only this position and ptMaxSize are used.
    return Bounds(wa.left + mmi.ptMaxPosition.x, wa.top + mmi.ptMaxPosition.y, mmi.ptMaxSize.x,
                  mmi.ptMaxSize.y);
}

void TCustomForm::SetWindowState(TWindowState state)
{
    if (state == windowState_)
        return;
    const TWindowState old = windowState_;
    // Must be read before ApplyState() moves the window; it is the place a maximised form goes
    // back to.
    if (old == wsNormal)
        normalRect_ = geometry();
    // A drag still running would put the window back near its starting rectangle at the next mouse
    // move.
    if (drag_.active)
        EndDrag();
    ApplyState(state);
    if (old == wsMinimized)
        HideOwned(false);
    Resizing(state);
}

void TCustomForm::ApplyState(TWindowState state)
{
    const TWindowState old = windowState_;
    // Set before Qt is told, so that changeEvent() finds the state already matching and does not
    // take the form's own change for one by the window system.
    windowState_ = state;
    if (state == wsMinimized) {
        stateBeforeMinimize_ = old;
        HideOwned(true);
        QWidget::setWindowState(QWidget::windowState() | Qt::WindowMinimized);
        Perform(WM_SIZE, SIZE_MINIMIZED, 0);
        return;
    }
    if (old == wsMinimized)
        QWidget::setWindowState(QWidget::windowState() & ~Qt::WindowMinimized);
    if (state == wsMaximized) {
        PlaceWindow(ToQRect(MaximizedBounds()));
        Perform(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width(), height()));
    } else {
        // Only a form leaving the maximised state needs its old place; a minimised one has kept
        // its geometry.
        if (old == wsMaximized && normalRect_.isValid())
            PlaceWindow(normalRect_);
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
    }
    NonClientChanged();
}

void TCustomForm::changeEvent(QEvent* e)
{
    TWinControl::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || Destroying())
        return;
    // The window system minimised or restored the window on its own.
    if (isMinimized() && windowState_ != wsMinimized) {
        // Repeats the bookkeeping of SetWindowState() for a change made from outside, without
        // placing the window or sending WM_SIZE.
        if (windowState_ == wsNormal)
            normalRect_ = geometry();
        stateBeforeMinimize_ = windowState_;
        windowState_ = wsMinimized;
        HideOwned(true);
        Resizing(wsMinimized);
    } else if (!isMinimized() && windowState_ == wsMinimized) {
        windowState_ = stateBeforeMinimize_;
        HideOwned(false);
        Resizing(windowState_);
    }
}

// ---- owner ----------------------------------------------------------------------------

void TCustomForm::SetOwnerWindow(TCustomForm* owner)
{
    if (owner == this || owner == ownerWindow_)
        return;
    // Walks up from the new owner. Meeting this form would close a circle, in which OwnedBy()
    // would never end. The exception comes before anything has changed.
    for (TCustomForm* o = owner; o; o = o->OwnerWindow())
        if (o == this)
            throw EInvalidOperation("A window cannot own its owner");
    // Without this, the end of a former owner would still hide the form.
    QObject::disconnect(ownerConnection_);
    ownerWindow_ = owner;
    // Done before the native windows are fetched, because changing the window flags can replace
    // the native window.
    FollowOwnerKind();
    // Asking for the id creates the native window, so windowHandle() is not null below even for a
    // form never shown; the owner needs the same.
    winId();
    if (owner) {
        owner->winId();
        windowHandle()->setTransientParent(owner->windowHandle());
        ownerConnection_ = connect(owner, &QObject::destroyed, this, [this] { OwnerGone(); });
    } else {
        windowHandle()->setTransientParent(nullptr);
    }
}

// An owned form is a window of the transient kind (a dialog's): the window
// system keeps it above its owner, which it names as the window it is
// transient for when it is shown. A form without an owner is a normal
// window again. Kinds other than these two stay as they are.
void TCustomForm::FollowOwnerKind()
{
    const Qt::WindowType kind = ownerWindow_ ? Qt::Dialog : Qt::Window;
    const Qt::WindowType now = windowType();
    if (now == kind || (now != Qt::Window && now != Qt::Dialog))
        return;
    // Qt hides a widget whose window flags are set, so one that was showing is shown again.
    const bool shown = QWidget::isVisible();
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | kind);
    if (shown)
        QWidget::show();
}

// Direct ownership only, most recently active first.
std::vector<TCustomForm*> TCustomForm::OwnedWindows() const
{
    std::vector<TCustomForm*> out;
    for (TCustomForm* f : Order())
        if (f->OwnerWindow() == this)
            out.push_back(f);
    return out;
}

void TCustomForm::HideOwned(bool hide)
{
    if (hide) {
        for (TCustomForm* f : OwnedWindows())
            if (f->isVisible()) {
                // Hidden at widget level and remembered, so that only forms hidden along with
                // their owner come back, and not those that were already hidden.
                hiddenWithOwner_.emplace_back(f);
                f->QWidget::hide();
            }
        return;
    }
    // Taken out of the member first, so code that runs while the forms are shown cannot change the
    // list being walked. A form gone, or no longer Visible(), is skipped.
    const auto hidden = std::move(hiddenWithOwner_);
    hiddenWithOwner_.clear();
    for (const QPointer<TCustomForm>& f : hidden)
        if (f && f->Visible())
            f->QWidget::show();
}

void TCustomForm::OwnerGone()
{
    // An owned window does not outlive its owner on screen.
    ownerWindow_ = nullptr;
    if (windowHandle())
        windowHandle()->setTransientParent(nullptr);
    if (!Destroying()) {
        QWidget::hide();  // at once: no hide animation while the owner goes
        SetVisible(false);
    }
}

// ---- showing, closing, modal ------------------------------------------------------------

void TCustomForm::Show()
{
    // The property can be true while the widget is hidden, as after HideOwned(); this branch
    // brings such a form back as well as raising one on screen.
    if (Visible()) {
        QWidget::show();
        raise();
        activateWindow();
    } else {
        SetVisible(true);
    }
}

bool TCustomForm::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(this, can);
    return can;
}

void TCustomForm::Close()
{
    // A modal form only gets its result here. Hiding it is left to ShowModal() once the loop ends,
    // and OnClose is not called.
    if (formState_ & fsModal) {
        if (CloseQuery())
            SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    // Hiding is the default; OnClose may choose another action, and caNone leaves the form open.
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caHide: SetVisible(false); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
    }
}

void TCustomForm::Release()
{
    // Posted, so the form's handlers now on the stack finish before CM_RELEASE schedules the
    // deletion.
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::SetModalResult(TModalResult r)
{
    modalResult_ = r;
    // mrNone resets the result but does not end the loop; any other value does.
    if (r != mrNone && modalLoop_)
        modalLoop_->End(r);
}

TModalResult TCustomForm::ShowModal()
{
    if (isVisible() || !Enabled() || (formState_ & fsModal))
        throw EInvalidOperation("Cannot make a visible window modal");
    // Without an owner the active form becomes it, else the most recently active one that is
    // visible and enabled. A form owned by this one is passed over, since SetOwnerWindow() would
    // throw.
    if (!ownerWindow_) {
        TCustomForm* active = FormActivation::ActiveForm();
        if (!active)
            for (TCustomForm* f : Order())
                if (f != this && f->isVisible() && f->isEnabled()) {
                    active = f;
                    break;
                }
        if (active && active != this && !OwnedBy(active, this))
            SetOwnerWindow(active);
    }
    // A widget that still grabs the mouse would keep receiving it and starve the modal form.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The form, its owner and the focused widget can all be destroyed while the loop runs, so each
    // is held by a guarded pointer.
    const QPointer<TCustomForm> self(this);
    const QPointer<TCustomForm> owner(ownerWindow_.data());
    const QPointer<QWidget> wasActive(QApplication::activeWindow());
    // Disabling the owner takes its focus away; it comes back afterwards.
    const QPointer<QWidget> ownerFocus(owner ? owner->focusWidget() : nullptr);
    // An owner that was disabled before must stay so afterwards, as with modal forms opened on top
    // of each other.
    const bool ownerWasEnabled = owner && owner->Enabled();
    formState_ |= fsModal;
    modalResult_ = mrNone;
    ModalLoop loop(owner.data());
    // The loop lives on this stack frame, so the pointer is cleared on each way out on which the
    // form still exists.
    modalLoop_ = &loop;
    TModalResult result = mrCancel;
    // Modal to its owner as the window system sees it too: a click on the
    // owner brings the form forward instead of burying it.
    if (owner)
        setWindowModality(Qt::WindowModal);
    try {
        Show();
        // Only the owner is disabled: other top-level windows stay usable.
        if (owner && ownerWasEnabled)
            owner->SetEnabled(false);
        Perform(CM_ACTIVATE);
        result = loop.Run([this] { return modalResult_; });
    } catch (...) {
        // The same undoing as on the normal way out, so an exception does not leave the owner
        // disabled or the form marked modal.
        if (owner && ownerWasEnabled)
            owner->SetEnabled(true);
        if (self) {
            modalLoop_ = nullptr;
            formState_ &= ~fsModal;
            setWindowModality(Qt::NonModal);
        }
        throw;
    }
    // The owner is enabled before the form hides, so it can take focus and activation back. This
    // comes before the check of self, as the owner needs it even when the form is gone.
    if (owner && ownerWasEnabled)
        owner->SetEnabled(true);
    if (ownerFocus && ownerFocus->isEnabled() && ownerFocus->isVisible())
        ownerFocus->setFocus(Qt::OtherFocusReason);
    if (!self)
        return mrCancel;  // the form went inside its own loop
    modalLoop_ = nullptr;
    modalResult_ = result;
    Perform(CM_DEACTIVATE);
    SetVisible(false);
    setWindowModality(Qt::NonModal);
    if (wasActive)
        wasActive->activateWindow();
    // Cleared after hiding, so a Close() called from a handler meanwhile still takes the modal
    // path.
    formState_ &= ~fsModal;
    return result;
}

// ---- the system menu ---------------------------------------------------------------------

void TCustomForm::TrackSystemMenu(POINT screen)
{
    // One menu at a time: an open one is closed before its successor is built.
    if (menuPopup_)
        menuPopup_->close();
    const HMENU handle = systemMenu_.Handle();
    Perform(WM_INITMENU, WPARAM(handle), 0);
    // Sent before the items are read, since the default handler enables and greys them in answer.
    // TRUE in the high word marks the system menu.
    Perform(WM_INITMENUPOPUP, WPARAM(handle), MAKELPARAM(0, TRUE));
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, and the guarded menuPopup_ then becomes null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const TSystemMenu::Item& item : systemMenu_.Items()) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(item.text);
        a->setEnabled(item.enabled);
        a->setData(uint(item.id));
        if (item.id == systemMenu_.DefaultItem())
            menu->setDefaultAction(a);
        const UINT id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { MenuChosen(id); });
    }
    connect(menu, &QMenu::aboutToHide, this, [this, handle] {
        Perform(WM_UNINITMENUPOPUP, WPARAM(handle), 0);
    });
    menuPopup_ = menu;
    // Returns at once with the menu open; the choice arrives later through MenuChosen().
    menu->popup(QPoint(screen.x, screen.y));
}

QMenu* TCustomForm::SystemMenuPopup() const
{
    return menuPopup_.data();
}

void TCustomForm::MenuChosen(UINT id)
{
    // The choice goes out as WM_COMMAND, which the default handler posts back as WM_SYSCOMMAND. A
    // form can catch its own ids at the first step.
    Perform(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

} // namespace vcl
