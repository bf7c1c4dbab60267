/*
 * Helper routines for laying out, painting and placing widgets, joined by the small internal
 * functions between them. Layout and size-text routines are plain arithmetic on their arguments.
 * CenterWindow and MoveInWorkArea both end in PlaceFrame, which keeps the frame inside a screen's
 * work area. The check box and button painters build a Qt style option from ButtonState and hand
 * it to the style StyleOf picks, after laying down the parent's background if asked. Nothing is
 * stored here: cursors, forms and the task button style live in the shared objects of the vcl
 * layer.
 */
#include "SkinRoutines.h"

#include "Application.h"
#include "Controls.h"
#include "Forms.h"
#include "RKCustomCombo.h"
#include "Services.h"
#include "WinSystem.h"
#include "WindowHints.h"

#include <QImage>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {
// Under the default rounding mode a tie goes to the even number: 62.5 gives 62 and 63.5 gives 64.
int RoundEven(double v) { return int(std::nearbyint(v)); }
int Half(int v) { return v / 2; }  // rounds towards zero
} // namespace

// Sizes are written for 96 pixels per inch: at 144, a size of 10 becomes 15.
int ScaleByDPI(int n) { return MulDiv(n, vcl::ScreenPixelsPerInch(), 96); }

// L places the glyph: 0 left of the text, 1 right, 2 above, 3 below. A aligns across (0 left, 1
// right, 2 centre) and V down (0 top, 1 bottom, 2 centre). M is the margin at the edges, S the gap
// between glyph and text, and D shifts both by the same amount. A value outside these ranges
// leaves the matching fields of o as the caller set them.
void CalcButtonLayout(int L, int A, int V, int W, int H, int GW, int GH, int TW, int TH, int D, int M, int S,
                      ButtonLayoutResult& o)
{
    if (L == 0 || L == 1) {
        if (V == 0) { o.GlyphY = M + D; o.TextY = M + D; }
        else if (V == 1) { o.GlyphY = H - GH - M + D; o.TextY = H - TH - M + D; }
        else if (V == 2) { o.GlyphY = Half(H - GH) + D; o.TextY = Half(H - TH) + D; }
        // Start of glyph, gap and text centred as one block; the margin plays no part. With W=100,
        // TW=40, GW=16, S=4 and D=0, e is 20, so for L=0 the glyph starts at 20 and the text at
        // 40, leaving 20 free on the right. A block wider than the button gives a negative e and
        // overhangs on both sides.
        const int e = Half(W - TW - GW - S);
        if (L == 0) {
            if (A == 0) { o.GlyphX = M + D; o.TextX = M + GW + S + D; }
            else if (A == 1) { o.GlyphX = W - TW - GW - M - S + D; o.TextX = W - TW - M + D; }
            else if (A == 2) { o.GlyphX = e + D; o.TextX = e + GW + S + D; }
        } else {
            if (A == 0) { o.GlyphX = M + TW + S + D; o.TextX = M + D; }
            else if (A == 1) { o.GlyphX = W - GW - M + D; o.TextX = W - TW - GW - M - S + D; }
            else if (A == 2) { o.GlyphX = e + TW + S + D; o.TextX = e + D; }
        }
    } else if (L == 2 || L == 3) {
        if (A == 0) { o.GlyphX = M + D; o.TextX = M + D; }
        else if (A == 1) { o.GlyphX = W - M - GW + D; o.TextX = W - M - TW + D; }
        else if (A == 2) { o.GlyphX = Half(W - GW) + D; o.TextX = Half(W - TW) + D; }
        // The same block centring, now downwards; across, glyph and text were aligned separately
        // above, since neither takes width from the other when stacked.
        const int e = Half(H - TH - GH - S);
        if (L == 2) {
            if (V == 0) { o.GlyphY = M + D; o.TextY = M + GH + S + D; }
            else if (V == 1) { o.GlyphY = H - GH - TH - M - S + D; o.TextY = H - TH - M + D; }
            else if (V == 2) { o.GlyphY = e + D; o.TextY = e + GH + S + D; }
        } else {
            if (V == 0) { o.GlyphY = M + TH + S + D; o.TextY = M + D; }
            else if (V == 1) { o.GlyphY = H - GH - M + D; o.TextY = H - TH - GH - S - M + D; }
            else if (V == 2) { o.GlyphY = e + TH + S + D; o.TextY = e + D; }
        }
    }
}

// Answers where to draw an image of IW by IH, centred in the box. A 200x160 image fitted
// proportionally into 100x50 first gets width 100 and height 80, which is too high, so it becomes
// 50 high and 62 wide (62.5 rounded to even), starting 19 from the left edge.
QRect FitImageRect(const QRect& box, int IW, int IH, bool stretch, bool proportional)
{
    const int BW = box.width(), BH = box.height();
    int w = IW, h = IH;
    // Proportional alone only shrinks: an image that already fits keeps its size unless stretch is
    // set. With neither flag an oversized image also keeps its size, and the returned rectangle
    // reaches outside the box.
    if (stretch || (proportional && (IW > BW || IH > BH))) {
        // An empty image has no ratio to divide by, so when it is to be stretched it takes the
        // whole box.
        if (proportional && IW > 0 && IH > 0) {
            const double r = double(IW) / IH;
            // The longer side is fitted to the box first; if the other side then overflows, the
            // fit is redone from that side, so the result exceeds the box in neither direction.
            if (IH < IW) {
                h = RoundEven(BW / r); w = BW;
                if (h > BH) { w = RoundEven(BH * r); h = BH; }
            } else {
                w = RoundEven(BH * r); h = BH;
                if (w > BW) { h = RoundEven(BW / r); w = BW; }
            }
        } else {
            w = BW; h = BH;
        }
    }
    return QRect(box.left() + (BW - w) / 2, box.top() + (BH - h) / 2, w, h);
}

// Units step by 1024 and at most the given number of decimals is kept: 1536 with two digits gives
// "1.5KB", 2048 gives "2KB". Sizes under 1024 are whole bytes.
QString FormatFileSizeEx(int digits, int64_t size)
{
    if (size == 0)
        return QStringLiteral("0");
    if (size < 1024)
        return QString::number(size) + u'B';
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    long double value = size;
    int unit = 0;
    value /= 1024;
    // The bound on unit keeps the index inside kUnits, so anything beyond stays in the last unit,
    // as in "2048TB".
    while (unit < 3 && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    QString text = QString::number(double(value), 'f', digits);
    // QString::number writes a point whatever the locale, so this search is reliable. With no
    // decimals there is no point, and the zeros of a number such as 100 must not be trimmed.
    const int dot = text.indexOf(u'.');
    if (dot >= 0) {
        int end = text.size();
        while (end > dot + 1 && (text[end - 1] == u'0' || text[end - 1] == u' '))
            --end;
        // When only zeros followed the point, the point goes too: "2.00" is cut to "2", while
        // "1.50" becomes "1.5".
        text.truncate(end == dot + 1 ? dot : end);
    }
    return text + QLatin1String(kUnits[unit]);
}

// Draws up to two nested one-pixel frames, the outer on the edge of r and the inner one pixel
// further in. clNone leaves a frame out, and clWindowFrame leaves out the inner one as well.
void DrawBorderFrame(QPainter& p, const QRect& r, TColor inner, TColor outer, bool highlight)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    if (outer != clNone) {
        p.setPen(ToQColor(outer));
        // A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and
        // height, hence the shrinking by one to stay inside r.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (inner != clNone && inner != clWindowFrame) {
        const QRect in = r.adjusted(1, 1, -1, -1);
        p.setPen(ToQColor(inner));
        p.drawRect(in.adjusted(0, 0, -1, -1));
        // The highlight doubles the inner frame along its left and top. For r of 20x10 at the
        // origin the extra lines run at x=2 from y=7 up to 2 and at y=2 from x=2 to 17, just short
        // of the inner frame's far sides.
        if (highlight) {
            const int l = in.left(), t = in.top(), ri = in.left() + in.width(), b = in.top() + in.height();
            p.drawLine(l + 1, b - 2, l + 1, t + 1);
            p.drawLine(l + 1, t + 1, ri - 2, t + 1);
        }
    }
    p.restore();
}

namespace {

// A window's frame margins as the window system reports them, when they are
// plausible: while a window manager is still framing a window, the frame
// can be reported around a size the window no longer has.
QMargins FrameMargins(const QWidget* window)
{
    // A widget without a native window has no handle and counts as frameless. One margin out of
    // range discards all four, as they come from the same report.
    const QWindow* handle = window->windowHandle();
    const QMargins m = handle ? handle->frameMargins() : QMargins();
    const auto plausible = [](int v) { return v >= 0 && v <= 64; };
    return plausible(m.left()) && plausible(m.top()) && plausible(m.right()) && plausible(m.bottom()) ? m
                                                                                                      : QMargins();
}

// A window's frame, worked out from its own geometry and its margins.
QRect FrameRect(const QWidget* window)
{
    return window->geometry().marginsAdded(FrameMargins(window));
}

// What a window given no parent is centred over: its owner, else the
// program's main window, when shown; the screen (null) otherwise.
QWidget* CentringReference(QWidget* window)
{
    auto* form = vcl::TCustomForm::FromWidget(window);
    auto shown = [](QWidget* w) { return w->isVisible() && !w->isMinimized(); };
    if (form && form->OwnerWindow() && shown(form->OwnerWindow()))
        return form->OwnerWindow();
    QWidget* main = vcl::Application().MainForm();
    // The main window is taken only while it is in the list of forms, and that is checked before
    // its visibility is asked for. It is also never the reference for itself.
    const std::vector<vcl::TCustomForm*> forms = vcl::FormActivation::Forms();
    if (main && main != window && std::find(forms.begin(), forms.end(), main) != forms.end() && shown(main))
        return main;
    return nullptr;
}

// Places a window's frame, of the given size and margins, at (x, y) within
// the work area of its screen. A window already made is placed by its own
// area inside the frame, not through the frame the window system last
// reported, which may be stale while the window is being framed; one not
// yet made has no frame, and Qt keeps the point for it.
void PlaceFrame(QWidget* window, int x, int y, QSize frame, QMargins margins)
{
    const RECT area = vcl::MonitorFromRect(RECT{x, y, x + frame.width(), y + frame.height()}).workArea;
    // The far edge is applied first and the near edge last, so a frame larger than the work area
    // keeps its top left corner on screen: 2000 wide on an area from 0 to 1920 gives -80, then 0.
    x = std::max(std::min(x, int(area.right) - frame.width()), int(area.left));
    y = std::max(std::min(y, int(area.bottom) - frame.height()), int(area.top));
    if (!window->testAttribute(Qt::WA_WState_Created))
        window->move(x, y);
    else
        window->setGeometry(QRect(QPoint(x + margins.left(), y + margins.top()), window->size()));
}

} // namespace

// x, y, width and height describe the frame, not the client area. The size only serves to keep the
// frame within the work area; the window is not resized.
void MoveInWorkArea(QWidget* window, int x, int y, int width, int height)
{
    if (window)
        PlaceFrame(window, x, y, QSize(width, height), FrameMargins(window));
}

void CenterWindow(QWidget* parent, QWidget* window)
{
    if (!window)
        return;
    if (!parent)
        parent = CentringReference(window);
    // A window not framed yet is taken to get the frame its parent has.
    QMargins margins = FrameMargins(window);
    if (margins.isNull() && parent)
        margins = FrameMargins(parent);
    const QRect g = window->geometry().marginsAdded(margins);
    // QRect's right and bottom are the last pixels inside, while a RECT's lie just past them,
    // hence the + 1. Without a parent the window is centred on the whole monitor, and PlaceFrame
    // then holds it to the work area.
    const QRect ref = parent ? FrameRect(parent)
                             : vcl::ToQRect(vcl::MonitorFromRect(RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1}).bounds);
    PlaceFrame(window, ref.left() + (ref.width() - g.width()) / 2, ref.top() + (ref.height() - g.height()) / 2,
               g.size(), margins);
}

// Copies that part of the screen to the canvas's top left corner; when the screen can't be read it
// answers false and leaves the canvas untouched.
bool CopyScreenRect(vcl::TCanvas& canvas, const RECT& rect)
{
    const QImage screen = vcl::ReadScreen(vcl::ToQRect(rect));
    if (screen.isNull())
        return false;
    canvas.Draw(0, 0, screen);
    return true;
}

namespace {

// Edits, combo boxes and the skinned combo box show the window colour.
bool TakesWindowColour(vcl::TControl* control)
{
    // Only direct children are searched: a deeper search would also match a panel that merely
    // holds an edit somewhere inside it.
    return dynamic_cast<TRKCustomCombo*>(control) ||
           control->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly) ||
           control->findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Works down the whole tree below parent, leaving parent itself alone. A widget in exceptions is
// skipped together with everything inside it, and so are child windows.
void EnableChildControls(QWidget* parent, bool enabled, const std::vector<QWidget*>& exceptions)
{
    if (!parent)
        return;
    for (QObject* o : parent->children()) {
        QWidget* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || std::find(exceptions.begin(), exceptions.end(), w) != exceptions.end())
            continue;
        w->setEnabled(enabled);
        if (auto* control = dynamic_cast<vcl::TControl*>(w); control && TakesWindowColour(control)) {
            auto* parentControl = dynamic_cast<vcl::TControl*>(parent);
            // A disabled edit blends into its parent by taking the parent's colour. This happens
            // before the recursion, so controls nested inside see the colour already changed.
            control->SetColor(enabled ? vcl::clWindow : parentControl ? parentControl->Color() : vcl::clBtnFace);
        }
        EnableChildControls(w, enabled, exceptions);
    }
}

// Expects a painter whose origin is the control's top left corner. Without a control or a parent
// it draws nothing.
void DrawParentBackground(QWidget* control, QPainter& painter)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return;
    // Through a picture of its own: rendering the parent straight onto a
    // painter that is painting a window's backing store can land at the
    // window's origin instead of the control's place.
    const QRect area = control->geometry();
    const qreal ratio = control->devicePixelRatioF();
    // The picture is sized in device pixels, so 100x30 at a ratio of 1.5 needs 150x45; with the
    // ratio set on it, it still draws at 100x30.
    QImage picture(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // DrawChildren is left out on purpose: with it the parent would paint its children too, this
    // control among them, while the control is itself being painted.
    parent->render(&picture, QPoint(0, 0), QRegion(area), QWidget::DrawWindowBackground);
    painter.drawImage(QPoint(0, 0), picture);
}

// Black dots over a solid white line leave a pattern of both colours, which shows on light and
// dark backgrounds alike.
void DrawFocusRectangle(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

// Looks from -3 down to -32768, then from 1 upwards, for an index whose cursor is still the
// default; 0, -1 and -2 are never handed out. Finding an index does not reserve it, so it must be
// filled before the next search, as RegisterCursor does. If nothing is free the answer is 1.
int FindFreeCursorIndex()
{
    const vcl::CursorTable& table = vcl::CursorTable::Instance();
    for (int i = -3; i >= -32768; --i) {
        if (table.IsDefault(i))
            return i;
    }
    for (int i = 1; i < 0x7FFFFFFF; ++i) {
        if (table.IsDefault(i))
            return i;
    }
    return 1;
}

int RegisterCursor(const QCursor& cursor)
{
    const int index = FindFreeCursorIndex();
    vcl::CursorTable::Instance().SetCursor(index, cursor);
    return index;
}

void HideApplicationTaskButton()
{
    vcl::TApplication& app = vcl::Application();
    // Both bits have to change: WS_EX_APPWINDOW asks for a taskbar button and WS_EX_TOOLWINDOW
    // keeps a window off the taskbar. The other style bits are kept.
    app.SetExStyle((app.ExStyle() & ~DWORD(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW);
}

namespace {

QStyle* StyleOf(QWidget* control)
{
    return control ? control->style() : QApplication::style();
}

// A disabled control shows neither hot nor pressed, whatever the caller passes, and is drawn
// raised.
QStyle::State ButtonState(bool enabled, bool hot, bool pressed)
{
    QStyle::State state = QStyle::State_None;
    if (enabled)
        state |= QStyle::State_Enabled;
    if (enabled && hot)
        state |= QStyle::State_MouseOver;
    if (enabled && pressed)
        state |= QStyle::State_Sunken;
    else
        state |= QStyle::State_Raised;
    return state;
}

} // namespace

void DrawCheckBoxGlyph(QWidget* control, QPainter& painter, const QRect& rect, bool enabled, bool hot, bool pressed,
                       bool checked, bool transparent)
{
    if (transparent)
        DrawParentBackground(control, painter);
    QStyleOptionButton option;
    option.rect = rect;
    option.state = ButtonState(enabled, hot, pressed) | (checked ? QStyle::State_On : QStyle::State_Off);
    StyleOf(control)->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, control);
}

// rect goes in as the whole button and comes back as the area inside the bevel, so a caller that
// needs the outer rectangle afterwards must keep a copy.
void DrawThemedButtonFace(QWidget* control, QPainter& painter, QRect& rect, bool enabled, bool hot, bool pressed,
                          bool focused, bool isDefault, bool transparent)
{
    if (transparent)
        DrawParentBackground(control, painter);
    QStyleOptionButton option;
    option.rect = rect;
    option.state = ButtonState(enabled, hot, pressed);
    // The default look is for a button at rest; hot and pressed take its place. A default button
    // without the focus gets the look but not the focus state.
    if (enabled && !pressed && !hot && (focused || isDefault)) {
        option.features |= QStyleOptionButton::DefaultButton;
        if (focused)
            option.state |= QStyle::State_HasFocus;
    }
    QStyle* style = StyleOf(control);
    style->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, control);
    rect = style->subElementRect(QStyle::SE_PushButtonContents, &option, control);
}

bool IsFocusCueVisible(QWidget*) { return true; }

bool IsAccelCueVisible(QWidget* window)
{
    // A null window is allowed and asks the application's style, which is how GetKeyboardCues gets
    // its answer.
    return StyleOf(window)->styleHint(QStyle::SH_UnderlineShortcut, nullptr, window) != 0;
}

bool GetKeyboardCues()
{
    return IsAccelCueVisible(nullptr);
}

// ---- windows and their frames -------------------------------------------

namespace {

// Where a window's client area starts inside the window: a form's frame,
// nothing for other widgets.
QPoint ClientOrigin(QWidget* window)
{
    if (auto* control = dynamic_cast<vcl::TControl*>(window)) {
        const POINT offset = control->ClientOffset();
        return QPoint(offset.x, offset.y);
    }
    return QPoint(0, 0);
}

bool IsToolWindow(QWidget* window)
{
    if (auto* control = dynamic_cast<vcl::TWinControl*>(window))
        if (control->ExStyle() & WS_EX_TOOLWINDOW)
            return true;
    // The window type is a value, not a single flag: Qt::Tool shares bits with Qt::Popup and
    // Qt::Dialog, so the masked type is compared as a whole.
    return (window->windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

} // namespace

// Moves the rectangle without resizing it: with a client area starting at (4, 24), a rectangle at
// (10, 10) ends up at (14, 34).
bool ClientToWindowRect(QWidget* window, QRect& rect)
{
    if (!window)
        return false;
    rect.translate(ClientOrigin(window));
    return true;
}

// The inverse of WindowToScreenPoint: for a window whose origin is at (300, 200), the screen point
// (310, 220) becomes (10, 20). Without a window the point stays as it was.
void ScreenToWindowPoint(QWidget* window, QPoint& point)
{
    if (window)
        point -= window->mapToGlobal(QPoint(0, 0));
}

void WindowToScreenPoint(QWidget* window, QPoint& point)
{
    if (window)
        point += window->mapToGlobal(QPoint(0, 0));
}

// The search starts above the window itself and falls back to the main form, which must not be a
// tool window either. The answer can be null.
QWidget* FindNonToolParent(QWidget* window)
{
    for (QWidget* p = window ? window->parentWidget() : nullptr; p; p = p->parentWidget())
        if (!IsToolWindow(p))
            return p;
    QWidget* main = vcl::Application().MainForm();
    return main && !IsToolWindow(main) ? main : nullptr;
}

QWidget* GetActivePopup()
{
    // Qt reports no active window while another program has the focus; the last active popup of
    // the main form then stands in.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    auto* main = dynamic_cast<vcl::TCustomForm*>(vcl::Application().MainForm());
    return main ? vcl::FormActivation::LastActivePopup(main) : nullptr;
}

// Schedules a repaint of what lies in a but not in b; the part only in b is not touched. With a
// 100x50 and b 100x30 at the same corner, the lower 20 rows are repainted.
bool RedrawRectDifference(QWidget* window, const QRect& a, const QRect& b)
{
    if (!window)
        return false;
    window->update(QRegion(a).subtracted(QRegion(b)));
    return true;
}

int QueryUIState(QWidget* window)
{
    auto* control = dynamic_cast<vcl::TControl*>(window);
    return control ? int(control->Perform(WM_QUERYUISTATE)) : 0;
}

void DrawDesignFrame(QWidget* control, QPainter& painter)
{
    auto* component = dynamic_cast<vcl::TControl*>(control);
    if (!component || !component->Designing())
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(QRect(0, 0, control->width(), control->height()).adjusted(0, 0, -1, -1));
    painter.restore();
}

void DrawWindowBorder(QWidget* window, QPainter& painter, TColor innerColor, TColor outerColor, bool highlight)
{
    if (!window || (innerColor == clNone && outerColor == clNone))
        return;
    DrawBorderFrame(painter, QRect(QPoint(0, 0), window->size()), innerColor, outerColor, highlight);
}

// Paints the children but not the form's own background. Of the flags only PRF_CHECKVISIBLE
// counts; without it hidden children are painted too.
void PrintChildControls(QWidget* form, QPainter& painter, unsigned flags)
{
    if (!form)
        return;
    for (QObject* o : form->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        // isHidden is asked rather than !isVisible, because children of a form not yet shown are
        // not visible and would all be left out.
        if (!child || child->isWindow() || ((flags & PRF_CHECKVISIBLE) && child->isHidden()))
            continue;
        painter.save();
        painter.translate(child->pos());
        // The clip is set after the translation, so it is in the child's coordinates; intersecting
        // keeps any clip the caller had set.
        painter.setClipRect(QRect(QPoint(0, 0), child->size()), Qt::IntersectClip);
        child->render(&painter, QPoint(0, 0), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.restore();
    }
}

// The largest size by area, so 16x16, 32x32 and 48x48 give 48x48. An icon that lists no sizes
// gives 0x0, which also keeps max_element from being dereferenced on an empty list.
QSize GetIconSize(const QIcon& icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return QSize(0, 0);
    return *std::max_element(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return a.width() * a.height() < b.width() * b.height();
    });
}
