/*
 * Paints a row of buttons and turns mouse and key input into dropped-down menus or clicks.
 * AddButton fills the list, SetMenu replaces it with one button per menu, and SetMainMenu has that
 * done again at each change of the attached main menu. Painting and hit testing both go through
 * ButtonRect, so what is drawn and what reacts agree. Two indexes hold the state, hot_ for the
 * button under the pointer and down_ for the one pressed or with its menu open, with -1 for none.
 */
#include "RKToolBar.h"

#include "SkinRoutines.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>

using namespace vcl;

namespace {

constexpr int kCaptionPadding = 6;

} // namespace

TRKToolBar::TRKToolBar(TComponent* owner) : TCustomControl(owner)
{
    InstallAccessibleControls();
    SetBounds(0, 0, 150, 29);
    setMouseTracking(true);
    OnMessage(WM_ERASEBKGND, &TRKToolBar::OnEraseBkgnd);
    OnMessage(CM_MOUSELEAVE, &TRKToolBar::OnMouseLeft);
    PublishEvent(this, "OnCustomDrawButton", &OnCustomDrawButton);
}

TRKToolBar::~TRKToolBar()
{
    BeginDestroy();
    // The bar does not delete the menus and they may outlive it, so each one still alive loses its
    // connections to the bar and the event filter. The pointer is null for a menu already gone.
    for (Button& b : buttons_)
        if (b.menu) {
            b.menu->disconnect(this);
            b.menu->removeEventFilter(this);
        }
}

int TRKToolBar::AddButton(const QString& caption, QMenu* menu, TNotifyEvent onClick)
{
    buttons_.push_back(Button{caption, menu, std::move(onClick)});
    const int index = ButtonCount() - 1;
    if (menu) {
        menu->installEventFilter(this);  // Left and Right move along the bar
        // The handler captures the index, so it fits only while the buttons keep their places;
        // SetMenu disconnects it before clearing the list.
        QObject::connect(menu, &QMenu::aboutToHide, this, [this, index] {
            // The menu had the mouse: the bar never heard it leave, so the
            // button stays lit only when the pointer is back over it.
            if (down_ == index)
                down_ = -1;
            const QPoint at = mapFromGlobal(QCursor::pos());
            hot_ = rect().contains(at) ? ButtonAt(at) : -1;
            update();
        });
    }
    AddMnemonic(index);
    update();
    return index;
}

// Alt with the underlined letter of a caption drops its menu down with its
// first item chosen, as the keys open a menu bar's menu (or clicks the
// button).
void TRKToolBar::AddMnemonic(int index)
{
    const QKeySequence keys = QKeySequence::mnemonic(buttons_[size_t(index)].caption);
    if (keys.isEmpty())
        return;
    // A caption such as "&File" gives Alt+F; one without a mnemonic has left above. The shortcut
    // is a child of the bar, which is how SetMenu finds and deletes it before its captured index
    // could point into a new list.
    auto* s = new QShortcut(keys, this, nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(s, &QShortcut::activated, this, [this, index] {
        if (ButtonMenu(index))
            OpenMenuByKeys(index);
        else if (buttons_[size_t(index)].onClick)
            buttons_[size_t(index)].onClick(this);
    });
}

void TRKToolBar::OpenMenuByKeys(int index)
{
    OpenMenu(index);
    QMenu* menu = ButtonMenu(index);
    // popup does not wait for the menu to close, so the item can be chosen while it is open. Where
    // no item qualifies, the menu opens without a choice.
    for (QAction* item : menu ? menu->actions() : QList<QAction*>())
        if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
            menu->setActiveAction(item);
            break;
        }
}

void TRKToolBar::SetMenu(const std::vector<QMenu*>& menus)
{
    for (Button& b : buttons_)
        if (b.menu) {
            b.menu->disconnect(this);
            b.menu->removeEventFilter(this);
        }
    buttons_.clear();
    hot_ = down_ = -1;
    for (QObject* child : children())
        if (auto* s = qobject_cast<QShortcut*>(child))
            delete s;
    for (QMenu* m : menus)
        AddButton(m->title(), m);
}

void TRKToolBar::SetMainMenu(TMainMenu* menu)
{
    if (menu == mainMenu_)
        return;
    // The old menu's connections go first; otherwise its later changes or its end would rebuild or
    // empty a bar that shows another menu.
    disconnect(menuChanged_);
    disconnect(menuGone_);
    mainMenu_ = menu;
    if (!menu) {
        SetMenu({});
        return;
    }
    menuChanged_ = connect(menu, &TMainMenu::Changed, this, [this] { SetMenu(mainMenu_->Items()); });
    menuGone_ = connect(menu, &QObject::destroyed, this, [this] { SetMenu({}); });
    SetMenu(menu->Items());
}

QRect TRKToolBar::ButtonRect(int index) const
{
    // No positions are stored: the widths of the buttons before this one are added up each time.
    // Without captions, at 23 by 22, button 2 starts at x = 46; with captions a text 40 pixels
    // wide needs 40 + 2 * 6 = 52. An index out of range gives an empty rectangle.
    int x = 0;
    for (int i = 0; i <= index && i < ButtonCount(); ++i) {
        int w = buttonWidth_;
        if (showCaptions_) {
            const QString text = QString(buttons_[size_t(i)].caption).remove('&');
            w = std::max(w, QFontMetrics(const_cast<TRKToolBar*>(this)->Font().ToQFont()).horizontalAdvance(text) + 2 * kCaptionPadding);
        }
        if (i == index)
            return QRect(x, 0, w, buttonHeight_);
        x += w;
    }
    return {};
}

int TRKToolBar::ButtonAt(const QPoint& p) const
{
    for (int i = 0; i < ButtonCount(); ++i)
        if (ButtonRect(i).contains(p))
            return i;
    return -1;
}

void TRKToolBar::OpenMenu(int index)
{
    QMenu* menu = ButtonMenu(index);
    if (!menu)
        return;
    down_ = index;
    update();
    // QRect's bottom is the last row inside the button, 21 for a height of 22, so one more pixel
    // puts the menu just below it.
    menu->popup(mapToGlobal(ButtonRect(index).bottomLeft() + QPoint(0, 1)));
}

bool TRKToolBar::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress)
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && MoveAlongBar(menu, static_cast<QKeyEvent*>(e)))
            return true;
    return TCustomControl::eventFilter(watched, e);
}

// Left and Right in an open menu of the bar open the menu of the button
// before or after it, round the ends, as a menu bar does, with its first
// item chosen; Right on an item with a submenu opens that submenu (Left
// and Right swap places right to left).
bool TRKToolBar::MoveAlongBar(QMenu* menu, const QKeyEvent* key)
{
    const bool left = key->key() == Qt::Key_Left, right = key->key() == Qt::Key_Right;
    if ((!left && !right) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const bool forward = right != (layoutDirection() == Qt::RightToLeft);
    if (QAction* item = menu->activeAction(); forward && item && item->menu() && item->isEnabled())
        return false;
    int index = -1;
    for (int i = 0; i < ButtonCount(); ++i)
        if (ButtonMenu(i) == menu)
            index = i;
    if (index < 0)
        return false;
    // Going back adds ButtonCount() - 1 to keep the remainder from turning negative: with four
    // buttons, back from 0 is (0 + 3) % 4 = 3. Buttons without a menu are stepped over.
    int next = index;
    do
        next = (next + (forward ? 1 : ButtonCount() - 1)) % ButtonCount();
    while (!ButtonMenu(next) && next != index);
    // No other button has a menu: the key is used up and the open menu stays.
    if (next == index)
        return true;
    // Hiding comes first, so that the old menu's handler has cleared down_ before OpenMenu sets it
    // to the new button.
    menu->hide();
    OpenMenuByKeys(next);
    return true;
}

void TRKToolBar::SetTransparent(bool on)
{
    SetParentBackground(on);
    update();
}

void TRKToolBar::SetList(bool on)
{
    list_ = on;
    update();
}

void TRKToolBar::SetShowCaptions(bool on)
{
    showCaptions_ = on;
    update();
}

void TRKToolBar::SetButtonWidth(int w)
{
    buttonWidth_ = std::max(1, w);
    update();
}

void TRKToolBar::SetButtonHeight(int h)
{
    buttonHeight_ = std::max(1, h);
    update();
}

// With Transparent on and visual themes off the parent shows through;
// otherwise the bar erases in its colour. At design time a dashed frame
// marks the bar.
void TRKToolBar::OnEraseBkgnd(Message& m)
{
    QPainter* p = Canvas().Painter();
    if (!Transparent() || Services().ThemesEnabled()) {
        if (p)
            p->fillRect(rect(), vcl::ToQColor(Color()));
    } else if (p) {
        DrawParentBackground(this, *p);
    }
    if (p && Designing())
        DrawDesignFrame(this, *p);
    m.result = 1;
}

void TRKToolBar::Paint()
{
    QPainter& p = *Canvas().Painter();
    for (int i = 0; i < ButtonCount(); ++i)
        DrawButton(p, i);
}

void TRKToolBar::DrawButton(QPainter& p, int index)
{
    TCustomDrawState state = 0;
    if (index == hot_)
        state |= cdsHot;
    if (index == down_)
        state |= cdsSelected;
    if (!isEnabled())
        state |= cdsDisabled;
    bool defaultDraw = true;
    if (OnCustomDrawButton) {
        Canvas().BeginOn(&p);
        OnCustomDrawButton(this, index, state, defaultDraw);
        Canvas().End();
    }
    if (!defaultDraw)
        return;
    const QRect r = ButtonRect(index);
    if (state & (cdsHot | cdsSelected)) {
        const QColor face = vcl::ToQColor(clHighlight);
        p.fillRect(r.adjusted(1, 1, -1, -1), (state & cdsSelected) ? face.darker(120) : face);
    }
    if (!showCaptions_)
        return;
    p.setFont(Font().ToQFont());
    p.setPen(vcl::ToQColor((state & (cdsHot | cdsSelected)) ? clHighlightText
                                                           : (state & cdsDisabled) ? clGrayText : Font().Color()));
    const int align = list_ ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    p.drawText(r.adjusted(kCaptionPadding, 0, -kCaptionPadding, 0), align | Qt::TextShowMnemonic,
               buttons_[size_t(index)].caption);
}

void TRKToolBar::SetHot(int index)
{
    if (index == hot_)
        return;
    hot_ = index;
    update();
}

void TRKToolBar::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    SetHot(ButtonAt(QPoint(x, y)));
}

void TRKToolBar::OnMouseLeft(Message& m)
{
    Inherited(m);
    SetHot(-1);
}

void TRKToolBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    const int index = ButtonAt(QPoint(x, y));
    if (button != mbLeft || index < 0)
        return;
    if (ButtonMenu(index)) {
        OpenMenu(index);
        return;
    }
    down_ = index;
    update();
}

void TRKToolBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    // A button with a menu stays down until the menu hides. For the others a release anywhere ends
    // the press, but only one over the same button clicks.
    if (button != mbLeft || down_ < 0 || ButtonMenu(down_))
        return;
    const int index = down_;
    down_ = -1;
    update();
    if (ButtonAt(QPoint(x, y)) == index && buttons_[size_t(index)].onClick)
        buttons_[size_t(index)].onClick(this);
}
