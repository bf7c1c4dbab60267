#include "RKComboBox.h"

#include "ControlSkinPart.h"
#include "SkinAnimator.h"
#include "SkinModel.h"
#include "SkinRoutines.h"
#include "SkinEngine.h"
#include "SkinScrollBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyledItemDelegate>

using namespace vcl;

namespace {

constexpr QChar kBackspace(8);
constexpr QChar kTab(9);
constexpr QChar kEscape(27);

bool PlainKey(const QKeyEvent* e)
{
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && e->text().size() == 1;
}

} // namespace

// The grip under the drop-down list's scroll bar: the skin's size box
// ("SizeGrid"), else Qt's own; it tells when it sized the list.
class TListSizeGrip : public QSizeGrip {
public:
    TListSizeGrip(QWidget* parent, std::function<void()> sized) : QSizeGrip(parent), sized_(std::move(sized))
    {
        setObjectName(QStringLiteral("ListSizeGrip"));
        window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == window() && e->type() == QEvent::Resize && sized_)
            sized_();
        return QSizeGrip::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        TSkinItemState* box = GetPartState(SkinEngine().GetItem(u"SizeGrid"), 0, true, false, false);
        if (!box) {
            QSizeGrip::paintEvent(e);
            return;
        }
        QPainter p(this);
        box->Draw(p, rect());
    }

private:
    std::function<void()> sized_;
};

// The wrapped QComboBox: the combo box paints on it and hears its mouse.
class TSkinComboWidget : public TComboWidget {
public:
    explicit TSkinComboWidget(TRKCustomComboBox* owner) : TComboWidget(nullptr), owner_(owner)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }
    void PlaceEdit()
    {
        if (QLineEdit* edit = lineEdit(); edit && edit->geometry() != owner_->InnerRect())
            edit->setGeometry(owner_->InnerRect());
    }

    void showPopup() override
    {
        TComboWidget::showPopup();
        owner_->SizeList();
    }

protected:
    bool event(QEvent* e) override
    {
        const bool r = TComboWidget::event(e);
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Polish:
            PlaceEdit();
            break;
        default:
            break;
        }
        return r;
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (!owner_->SkinItem()) {
            TComboWidget::paintEvent(e);
            return;
        }
        QPainter p(this);
        owner_->PaintCombo(p);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        owner_->SetHot(owner_->ButtonRect().contains(e->position().toPoint()));
        TComboWidget::mouseMoveEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        owner_->SetHot(false);
        TComboWidget::leaveEvent(e);
    }
    // A list style's typed character; the edit styles' reach the edit.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!lineEdit() && PlainKey(e)) {
            QChar key = e->text().at(0);
            if (owner_->KeyPress(key) || key.isNull()) {
                e->accept();
                return;
            }
        }
        TComboWidget::keyPressEvent(e);
    }

private:
    TRKCustomComboBox* owner_;
};

// The edit of the edit styles: typed characters, also those an input
// method commits, go through the combo box's key press first.
class TComboEdit : public QLineEdit {
public:
    explicit TComboEdit(TRKCustomComboBox* owner) : owner_(owner) { setFrame(false); }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (PlainKey(e)) {
            QChar key = e->text().at(0);
            if (owner_->KeyPress(key) || key.isNull()) {
                e->accept();
                return;
            }
        }
        QLineEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        if (isReadOnly() || e->commitString().isEmpty() || !e->preeditString().isEmpty() ||
            e->replacementLength() != 0) {
            QLineEdit::inputMethodEvent(e);
            return;
        }
        const QString commit = e->commitString();
        for (int i = 0; i < commit.size(); ++i) {
            if (commit.at(i).isHighSurrogate() && i + 1 < commit.size() && commit.at(i + 1).isLowSurrogate()) {
                const QString pair = commit.mid(i++, 2);
                if (!owner_->TypeAhead(pair))
                    insert(pair);
                continue;
            }
            QChar key = commit.at(i);
            if (!owner_->KeyPress(key) && !key.isNull())
                insert(QString(key));
        }
        e->accept();
    }

private:
    TRKCustomComboBox* owner_;
};

// The list of the owner-draw styles: each item through DrawItem, its height
// from ItemHeight (and MeasureItem for variable heights).
class TComboItemDelegate : public QStyledItemDelegate {
public:
    TComboItemDelegate(TRKCustomComboBox* owner) : QStyledItemDelegate(owner), owner_(owner) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        unsigned state = 0;
        if (option.state & QStyle::State_Selected)
            state |= TRKCustomComboBox::odSelected | TRKCustomComboBox::odFocused;
        if (!(option.state & QStyle::State_Enabled))
            state |= TRKCustomComboBox::odDisabled;
        p->save();
        p->setClipRect(option.rect);
        p->setFont(owner_->ComboWidget()->font());
        owner_->DrawItem(*p, index.row(), option.rect, state);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int height = owner_->ItemHeight();
        if (owner_->Style() == TRKCustomComboBox::csOwnerDrawVariable)
            owner_->MeasureItem(index.row(), height);
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height);
    }

private:
    TRKCustomComboBox* owner_;
};

// ---- the combo box --------------------------------------------------------------

TRKCustomComboBox::TRKCustomComboBox(TComponent* owner)
    : TRKCustomCombo(owner, new TSkinComboWidget(this)), widget_(static_cast<TSkinComboWidget*>(ComboWidget()))
{
    OnMessage(CM_SKINCHANGED, &TRKCustomComboBox::OnSkinMessage);
    OnMessage(WM_ERASEBKGND, &TRKCustomComboBox::OnEraseBkgnd);
    for (UINT msg : {CM_COLORCHANGED, CM_FONTCHANGED, CM_PARENTFONTCHANGED})
        SetHandler(msg, [this](Message& m) {
            Inherited(m);
            ApplyEditLook();
            widget_->update();
        });
    SkinEngine().AddListener(this);
    focusHidden_ = Services().SystemParameter(SPI_GETKEYBOARDCUES) == 0;
    TSkinScrollBar::Install(widget_->view());
    // The edit part leaves a request for a menu to the combo, which shows
    // the edit's own menu.
    ForwardContextPopup(widget_);
    // The keys going down and up reach OnKeyDown and OnKeyUp before the
    // widget takes them; a typed character reaches OnKeyPress once, through
    // KeyPress (the edit's, or the list's own).
    (new MessageFilter(widget_))->AddHook(HookStage::Before, [this](Message& m) {
        return m.msg != WM_CHAR && widget_->hasFocus() && DoKeyMessage(m);
    });
    MakeEdit();
    ReadSkin();
}

QWidget* TRKCustomComboBox::DropDownList() const
{
    QWidget* list = widget_->view()->window();
    return list && list != widget_->window() && list->isVisible() ? list : nullptr;
}

void TRKCustomComboBox::SizeList()
{
    QAbstractItemView* view = widget_->view();
    QSizeGrip* grip = view->findChild<QSizeGrip*>(QStringLiteral("ListSizeGrip"));
    view->setVerticalScrollBarPolicy(enableResizing_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    if (enableResizing_ && !grip) {
        grip = new TListSizeGrip(view, [this] { FitListHeight(); });
        const int side = view->verticalScrollBar()->sizeHint().width();
        grip->setFixedSize(side, side);
        view->addScrollBarWidget(grip, Qt::AlignBottom);
    } else if (!enableResizing_) {
        delete grip;
    }
    if (QWidget* list = DropDownList())
        listFrame_ = list->height() - view->viewport()->height();
    FitListHeight();
}

// Without NoIntegralHeight the list shows whole items only: its height is
// brought down to the last item that fits.
void TRKCustomComboBox::FitListHeight()
{
    QWidget* list = DropDownList();
    QAbstractItemView* view = widget_->view();
    const int row = view->sizeHintForRow(0);
    if (noIntegralHeight_ || fittingList_ || !list || row <= 0)
        return;
    const int height = qMax(1, (list->height() - listFrame_) / row) * row + listFrame_;
    if (height == list->height())
        return;
    fittingList_ = true;
    list->resize(list->width(), height);
    fittingList_ = false;
}

TRKCustomComboBox::~TRKCustomComboBox()
{
    SkinEngine().RemoveListener(this);
}

void TRKCustomComboBox::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    if (kind != 1)
        return;
    // The item goes with the old skin: forget it now, read the new one once
    // the reload is done.
    item_ = nullptr;
    QMetaObject::invokeMethod(this, [this] { ReadSkin(); }, Qt::QueuedConnection);
}

void TRKCustomComboBox::OnSkinMessage(Message& m)
{
    Inherited(m);
    ReadSkin();
}

// The skin's frame covers the control: nothing is erased beneath it, so
// its rounded corners show the parent.
void TRKCustomComboBox::OnEraseBkgnd(Message& m)
{
    if (Transparent() && Canvas().Painter())
        DrawParentBackground(this, *Canvas().Painter());
    if (GetPartStateAt(item_, 0, 0) || Transparent()) {
        m.result = 1;
        return;
    }
    Inherited(m);
}

void TRKCustomComboBox::SetSkinName(const QString& name)
{
    QString item, oldItem;
    int32_t id = 0;
    ParseSkinName(name, item, id);
    ParseSkinName(skinName_, oldItem, id);
    if (item == oldItem)
        return;
    skinName_ = item;
    ReadSkin();
}

// The skin parts are found by their ids: the layout with the button face
// first ("Button", more than two states, and a part 2) holds the frame in
// part 2; otherwise the frame is part 0.
void TRKCustomComboBox::ReadSkin()
{
    item_ = skinName_.isEmpty() ? nullptr : SkinEngine().GetItem(skinName_.toStdU16String());
    frameLayout_ = false;
    TSkinItemPart* candidate = item_ ? item_->GetPart(0) : nullptr;
    TSkinItemPart* third = item_ ? item_->GetPart(2) : nullptr;
    if (candidate && third && candidate->GetStateCount() > 2 && candidate->Name == u"Button") {
        candidate = third;
        frameLayout_ = third->GetStateCount() < 3 || third->Name == u"Frame";
    }
    if (candidate) {
        SetParentBackground(candidate->IsTransparent());
        candidate->ApplyToControl(this);
        if (Transparent())
            SetDoubleBuffered(true);
    }
    ApplyEditLook();
    widget_->update();
}

void TRKCustomComboBox::SetTransparent(bool on)
{
    SetParentBackground(on);
    widget_->update();
}

QRect TRKCustomComboBox::ButtonRect() const
{
    const int cx = GetSystemMetrics(SM_CXHSCROLL), edge = GetSystemMetrics(SM_CXEDGE);
    const QRect r = rect();
    return QRect(r.right() + 1 - cx - edge, r.top() + edge, cx, r.height() - 2 * edge);
}

QRect TRKCustomComboBox::InnerRect() const
{
    const int cx = style_ == csSimple ? 0 : GetSystemMetrics(SM_CXHSCROLL);
    const int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
    return rect().adjusted(ex, ey, -ex - cx, -ey);
}

bool TRKCustomComboBox::HotLookShown() const
{
    return fade_ && fade_->Hot() == hot_ && !fade_->Animating();
}

void TRKCustomComboBox::SetHot(bool on)
{
    if (on == hot_)
        return;
    hot_ = on;
    if (style_ == csDropDown)
        widget_->update(ButtonRect());
    else
        widget_->update();
}

// ---- style and edit ----

void TRKCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style == style_)
        return;
    const QString text = ComboText();
    const int index = ItemIndex();
    style_ = style;
    MakeEdit();
    if (!plainDelegate_) {
        plainDelegate_ = widget_->itemDelegate();
        ownerDrawDelegate_ = new TComboItemDelegate(this);
    }
    widget_->setItemDelegate(OwnerDrawStyle() ? ownerDrawDelegate_ : plainDelegate_);
    SelectQuietly(index);
    if (EditStyle())
        widget_->setEditText(text);
    widget_->PlaceEdit();
    widget_->update();
}

void TRKCustomComboBox::MakeEdit()
{
    if (EditStyle() == widget_->isEditable())
        return;
    if (!EditStyle()) {
        widget_->setEditable(false);
        return;
    }
    widget_->setEditable(true);
    auto* edit = new TComboEdit(this);
    widget_->setLineEdit(edit);
    widget_->setCompleter(nullptr);
    QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        FixEditCase();
        // Text the user changed away from the selected item selects none.
        if (ItemIndex() >= 0 && Items().Get(ItemIndex()).compare(text, Qt::CaseInsensitive) != 0)
            SelectQuietly(-1);
        Change();
    });
    edit->setReadOnly(readOnly_);
    SetMaxLength(MaxLength());
    ApplyEditLook();
    widget_->PlaceEdit();
}

// With a skin and no colour of its own the edit shows the skin's frame
// behind its text; otherwise it has a plain background in Color.
void TRKCustomComboBox::ApplyEditLook()
{
    QLineEdit* edit = widget_->lineEdit();
    if (!edit)
        return;
    QPalette pal = edit->palette();
    const bool seeThrough = item_ && Color() == clNone;
    pal.setColor(QPalette::Base, seeThrough ? QColor(Qt::transparent) : vcl::ToQColor(Color()));
    pal.setColor(QPalette::Text, vcl::ToQColor(Font().Color()));
    edit->setPalette(pal);
    edit->setAutoFillBackground(!seeThrough);
    edit->setFont(Font().ToQFont());
}

void TRKCustomComboBox::SetCharCase(TEditCharCase c)
{
    charCase_ = c;
    FixEditCase();
}

QString TRKCustomComboBox::ApplyCase(const QString& text) const
{
    switch (charCase_) {
    case ecUpperCase:
        return text.toUpper();
    case ecLowerCase:
        return text.toLower();
    default:
        return text;
    }
}

void TRKCustomComboBox::FixEditCase()
{
    QLineEdit* edit = widget_->lineEdit();
    if (!edit || fixingCase_ || charCase_ == ecNormal || ApplyCase(edit->text()) == edit->text())
        return;
    fixingCase_ = true;
    const int pos = edit->cursorPosition();
    edit->setText(ApplyCase(edit->text()));
    edit->setCursorPosition(pos);
    fixingCase_ = false;
}

void TRKCustomComboBox::SetBorderStyle(TBorderStyle b)
{
    borderStyle_ = b;
    widget_->update();
}

void TRKCustomComboBox::SetReadOnly(bool on)
{
    readOnly_ = on;
    if (QLineEdit* edit = widget_->lineEdit())
        edit->setReadOnly(on);
}

// ---- painting ----

// Through the fade animator: the hot look fades in and out.
void TRKCustomComboBox::PaintCombo(QPainter& target)
{
    if (!fade_)
        fade_ = std::make_unique<TControlSkinFadeAnimator>(widget_, true);
    fade_->SetControlState(isEnabled(), hot_, DroppedDown(), ComboFocused());
    QPainter* p = fade_->BeginPaint(target, rect());
    if (!p)
        return;
    PaintContent(*p);
    fade_->EndPaint(true);
}

void TRKCustomComboBox::PaintContent(QPainter& p)
{
    const bool enabled = isEnabled();
    const bool down = DroppedDown();
    const QRect all = rect();
    if (TSkinItemState* frame = GetPartState(item_, FramePartId(), enabled, hot_, down)) {
        frame->Draw(p, all);
    } else {
        p.fillRect(all, vcl::ToQColor(Color()));
        p.setPen(borderStyle_ == bsSingle ? QColor(Qt::black) : vcl::ToQColor(Color()));
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(0, 0, -1, -1));
    }
    if (style_ != csSimple) {
        const QRect button = ButtonRect();
        if (TSkinItemState* face = GetPartState(item_, FacePartId(), enabled, hot_, down))
            face->Draw(p, button);
        if (TSkinItemState* arrow = GetPartState(item_, ArrowPartId(), enabled, hot_, down)) {
            const int x = std::max(button.left(), button.left() + (button.width() - arrow->GetWidth()) / 2);
            arrow->DrawAt(p, x, button.top() + (button.height() - arrow->GetHeight()) / 2);
        }
    }
    const QRect inner = InnerRect();
    if (style_ == csDropDownList) {
        p.setFont(Font().ToQFont());
        p.setPen(vcl::ToQColor(Font().Color()));
        p.drawText(inner.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ComboText());
        if (!focusHidden_ && !down && ComboFocused()) {
            p.setPen(QPen(vcl::ToQColor(Font().Color()), 1, Qt::DotLine));
            p.drawRect(inner.adjusted(0, 0, -1, -1));
        }
    } else if (OwnerDrawStyle()) {
        unsigned state = odComboBoxEdit;
        if (!enabled)
            state |= odDisabled;
        if (ComboFocused() && !down)
            state |= odSelected | odFocused;
        const QRect r = inner.adjusted(1, 1, 0, 0);
        p.save();
        p.setClipRect(r);
        DrawItem(p, ItemIndex(), r, state);
        p.restore();
    }
}

void TRKCustomComboBox::DrawItem(QPainter& p, int index, const QRect& rect, unsigned state)
{
    if (OnDrawItem) {
        Canvas().BeginOn(&p);
        OnDrawItem(this, index, rect, state);
        Canvas().End();
        return;
    }
    const bool selected = (state & odSelected) && !(state & odComboBoxEdit && item_);
    if (selected)
        p.fillRect(rect, vcl::ToQColor(clHighlight));
    else if (!item_)
        p.fillRect(rect, vcl::ToQColor(Color()));
    if (index < 0)
        return;
    p.setPen(vcl::ToQColor(selected ? clHighlightText : Font().Color()));
    const int spare = rect.height() - p.fontMetrics().height();
    p.drawText(QPoint(rect.left() + 2, rect.top() + spare / 2 + p.fontMetrics().ascent()), Items().Get(index));
}

void TRKCustomComboBox::MeasureItem(int index, int& height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

// ---- type-ahead ----

bool TRKCustomComboBox::KeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (key.isNull())
        return false;
    return TypeAhead(QString(key));
}

// A character (a surrogate pair whole) against the items; true when taken.
// Nothing here waits: whole characters arrive at once.
bool TRKCustomComboBox::TypeAhead(const QString& typedChar)
{
    if (!AutoComplete || typedChar.isEmpty())
        return false;
    const QString key = ApplyCase(typedChar);
    const QChar first = key.at(0);
    QLineEdit* edit = widget_->lineEdit();
    if (!EditStyle()) {
        // The clock of the platform services: a pause starts a new search.
        const DWORD now = GetTickCount32();
        if (DWORD(now - lastKeyTick_) >= DWORD(std::max(0, AutoCompleteDelay)))
            typed_.clear();
        lastKeyTick_ = now;
    } else if (edit) {
        typed_ = edit->text();
    }
    if (first == kBackspace)
        return Backspace();
    if (first == kTab) {
        if (AutoDropDown && DroppedDown())
            SetDroppedDown(false);
        return false;
    }
    if (first == kEscape || first.unicode() < 0x20)
        return false;
    if (AutoDropDown && !DroppedDown())
        SetDroppedDown(true);
    if (EditStyle() && edit) {
        if (edit->isReadOnly())
            return false;
        // Completes only at the end of the text: typing inside it edits.
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
        if (end != edit->text().size())
            return false;
        return SelectItemByText(edit->text().left(start) + key);
    }
    if (SelectItemByText(typed_ + key))
        return true;
    // No item goes on with the typed text: the character alone starts a
    // new search. A list without an edit takes every character.
    SelectItemByText(key);
    return true;
}

bool TRKCustomComboBox::Backspace()
{
    QLineEdit* edit = widget_->lineEdit();
    if (EditStyle() && edit) {
        if (edit->isReadOnly())
            return true;
        QString text = edit->text();
        int caret = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            caret = edit->selectionStart();
            text.remove(caret, edit->selectedText().size());
        } else if (caret > 0) {
            const int n = caret >= 2 && text.at(caret - 1).isLowSurrogate() && text.at(caret - 2).isHighSurrogate() ? 2 : 1;
            caret -= n;
            text.remove(caret, n);
        }
        SelectQuietly(-1);
        edit->setText(text);
        edit->setCursorPosition(caret);
        typed_ = text;
    } else if (!typed_.isEmpty()) {
        const int n = typed_.size() >= 2 && typed_.back().isLowSurrogate() ? 2 : 1;
        typed_.chop(n);
    }
    Change();
    return true;
}

bool TRKCustomComboBox::SelectItemByText(const QString& text)
{
    if (text.isEmpty()) {
        SelectQuietly(-1);
        Change();
        return false;
    }
    int found = -1;
    for (int i = 0; i < Items().Count() && found < 0; ++i)
        if (Items().Get(i).startsWith(text, Qt::CaseInsensitive))
            found = i;
    if (found < 0)
        return false;
    if (AutoCloseUp && Items().IndexOf(text) >= 0)
        SetDroppedDown(false);
    const int old = ItemIndex();
    SetItemIndex(found);
    if (EditStyle()) {
        if (QLineEdit* edit = widget_->lineEdit()) {
            const QString item = Items().Get(found);
            edit->setText(text + item.mid(text.size()));
            edit->setSelection(text.size(), item.size() - text.size());
        }
    } else {
        typed_ = text;
    }
    widget_->update();
    if (found != old) {
        Click();
        Select();
    }
    return true;
}

void TRKCustomComboBox::CloseUp()
{
    TRKCustomCombo::CloseUp();
    widget_->update();
}

void TRKCustomComboBox::ItemChosen(int index)
{
    typed_.clear();
    TRKCustomCombo::ItemChosen(index);
    widget_->update();
}

// ---- published ----

TRKComboBox::TRKComboBox(TComponent* owner) : TRKCustomComboBox(owner)
{
    // What the combo box does not publish of every control's events.
    for (const char* event : {"OnMouseDown", "OnMouseUp", "OnMouseMove", "OnMouseWheel", "OnMouseWheelUp",
                              "OnMouseWheelDown", "OnMouseActivate", "OnResize"})
        UnpublishEvent(this, event);
    PublishEvent(this, "OnChange", &OnChange);
    PublishEvent(this, "OnSelect", &OnSelect);
    PublishEvent(this, "OnDropDown", &OnDropDown);
    PublishEvent(this, "OnCloseUp", &OnCloseUp);
    PublishEvent(this, "OnDrawItem", &OnDrawItem);
    PublishEvent(this, "OnMeasureItem", &OnMeasureItem);
}

void TRKComboBox::SetItemTexts(const QStringList& texts)
{
    Items().BeginUpdate();
    Items().Clear();
    Items().AddStrings(texts);
    Items().EndUpdate();
}
