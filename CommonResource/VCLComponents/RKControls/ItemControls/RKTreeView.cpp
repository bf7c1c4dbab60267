#include "RKTreeView.h"

#include "SkinEngine.h"
#include "SkinRoutines.h"
#include "SkinScrollBar.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>

using namespace vcl;

namespace {

QPoint PointOf(LPARAM l)
{
    return QPoint(int16_t(l & 0xFFFF), int16_t((l >> 16) & 0xFFFF));
}

// The items' check boxes drawn from the skin's "CheckBox" item (part 0
// checked, 1 unchecked; states normal, hot, down, disabled), as the check
// box control draws them, so they read on the skin's fields; the
// platform's look where the skin has no such item.
class TSkinCheckStyle : public QProxyStyle {
public:
    // As the platform's tree: the selection marks the item, not the
    // branch lines beside it.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_ItemView_ShowDecorationSelected)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorItemViewItemCheck || !DrawSkinned(option, painter))
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static bool DrawSkinned(const QStyleOption* option, QPainter* painter)
    {
        TSkinItemPart* part = SkinEngine().GetPart(u"CheckBox", option->state & State_On ? 0 : 1);
        const int count = part ? part->GetStateCount() : 0;
        if (count == 0)
            return false;
        const int wanted = !(option->state & State_Enabled) ? 3 : option->state & State_MouseOver ? 1 : 0;
        TSkinItemState* state = part->GetStateByIndex(std::min(wanted, count - 1));
        if (!state)
            return false;
        QRect glyph(QPoint(0, 0), state->GetRect().size().boundedTo(option->rect.size()));
        glyph.moveCenter(option->rect.center());
        return state->Draw(*painter, glyph);
    }
};

} // namespace

// The wrapped tree: it lends its item options to the check-box hit test.
class TTreeWidget : public QTreeWidget {
public:
    explicit TTreeWidget(QWidget* parent) : QTreeWidget(parent)
    {
        setHeaderHidden(true);
        setFrameShape(QFrame::NoFrame);
        auto* style = new TSkinCheckStyle;
        style->setParent(this);
        setStyle(style);
    }
    QStyleOptionViewItem ItemOption() const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
    QModelIndex IndexOf(const QTreeWidgetItem* node) const { return indexFromItem(node); }
};

// Item heights, check-box places, and no toggling of a check box by the
// mouse: the tree view reports the click instead.
class TTreeItemDelegate : public QStyledItemDelegate {
public:
    TTreeItemDelegate(TRKCustomTreeView* owner) : QStyledItemDelegate(owner), owner_(owner) {}
    QRect CheckRect(QStyleOptionViewItem option, const QModelIndex& index, const QWidget* view) const
    {
        initStyleOption(&option, index);
        if (!(option.features & QStyleOptionViewItem::HasCheckIndicator))
            return {};
        return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (owner_->ItemHeight() > 0)
            s.setHeight(owner_->ItemHeight());
        return s;
    }
    // The custom-draw handler's colours, the platform's drawing, and the
    // focus frame (the platform's own focus cue hardly shows on a
    // selection).
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TTreeNode* node = owner_->Tree()->itemFromIndex(index);
        const vcl::TCustomDrawState state = owner_->DrawStateOf(node, option.state & QStyle::State_MouseOver);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.state &= ~QStyle::State_HasFocus;
        if (owner_->OnCustomDrawItem && !CustomDraw(p, node, state, opt))
            return;
        const QWidget* view = opt.widget ? opt.widget : owner_->Tree();
        view->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, view);
        if (state & vcl::cdsFocused)
            DrawFocusRectangle(*p, option.rect);
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress ||
            e->type() == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(e);
            if (CheckRect(option, index, option.widget).contains(me->position().toPoint()))
                return true;
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QPixmap picture = owner_->NodePicture(owner_->Tree()->itemFromIndex(index),
                                                    option->state & QStyle::State_Selected);
        if (picture.isNull())
            return;
        // As the list gives it, selected or not.
        QIcon icon(picture);
        icon.addPixmap(picture, QIcon::Selected);
        option->icon = icon;
        option->decorationSize = picture.deviceIndependentSize().toSize();
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    // Runs the handler; false when it drew the item itself. A brush it set
    // fills the item in place of the selection, a font it set writes the text.
    bool CustomDraw(QPainter* p, TTreeNode* node, vcl::TCustomDrawState state, QStyleOptionViewItem& opt) const
    {
        vcl::TCanvas& canvas = owner_->drawCanvas_;
        p->save();
        canvas.BeginOn(p);
        canvas.Font().Assign(owner_->Font());
        canvas.Brush().SetColor(owner_->Color());
        const vcl::TColor brush = canvas.Brush().Color();
        const vcl::TColor fontColor = canvas.Font().Color();
        const QFont font = canvas.Font().ToQFont();
        bool defaultDraw = true;
        owner_->OnCustomDrawItem(owner_, node, state, defaultDraw);
        if (canvas.Brush().Color() != brush) {
            opt.backgroundBrush = vcl::ToQColor(canvas.Brush().Color());
            opt.state &= ~QStyle::State_Selected;
        }
        if (canvas.Font().Color() != fontColor) {
            opt.palette.setColor(QPalette::Text, vcl::ToQColor(canvas.Font().Color()));
            opt.palette.setColor(QPalette::HighlightedText, vcl::ToQColor(canvas.Font().Color()));
        }
        if (canvas.Font().ToQFont() != font)
            opt.font = canvas.Font().ToQFont();
        canvas.End();
        p->restore();
        return defaultDraw;
    }

    TRKCustomTreeView* owner_;
};

TRKCustomTreeView::TRKCustomTreeView(TComponent* owner)
    : TWinControl(owner), tree_(new TTreeWidget(this)), delegate_(new TTreeItemDelegate(this))
{
    tree_->setItemDelegate(delegate_);
    TSkinScrollBar::Install(tree_);
    tree_->setUniformRowHeights(false);
    setFocusProxy(tree_);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
    auto* filter = new MessageFilter(tree_->viewport());
    filter->AddHook(HookStage::Before, [this](Message& m) { return ViewportMouse(m); });
    filter->AddHook(HookStage::After, [this](Message& m) {
        ViewportMouseAfter(m);
        return false;
    });
    SetHandler(CM_COLORCHANGED, [this](Message& m) {
        Inherited(m);
        ApplyColours();
    });
    ApplyColours();
    PlaceTree();
    tree_->show();
}

TRKCustomTreeView::~TRKCustomTreeView() = default;

QTreeWidget* TRKCustomTreeView::Tree() const
{
    return tree_;
}

TTreeNode* TRKCustomTreeView::AddChild(TTreeNode* parent, const QString& text)
{
    auto* node = parent ? new QTreeWidgetItem(parent, QStringList{text}) : new QTreeWidgetItem(tree_, QStringList{text});
    if (checkboxes_)
        node->setCheckState(0, Qt::Unchecked);
    return node;
}

TTreeNode* TRKCustomTreeView::Selected() const
{
    return tree_->currentItem();
}

vcl::TCustomDrawState TRKCustomTreeView::DrawStateOf(const TTreeNode* node, bool hot) const
{
    vcl::TCustomDrawState state = 0;
    if (node && node->isSelected())
        state |= vcl::cdsSelected;
    if (node && node == tree_->currentItem() && tree_->hasFocus())
        state |= vcl::cdsFocused;
    if (hot)
        state |= vcl::cdsHot;
    if (!tree_->isEnabled())
        state |= vcl::cdsDisabled;
    return state;
}

// ---- border and colours ----

int TRKCustomTreeView::BorderWidth() const
{
    if (borderStyle_ == bsNone)
        return 0;
    return ctl3D_ ? 2 : 1;
}

void TRKCustomTreeView::PlaceTree()
{
    const int b = BorderWidth();
    tree_->setGeometry(rect().adjusted(b, b, -b, -b));
}

void TRKCustomTreeView::resizeEvent(QResizeEvent* e)
{
    TWinControl::resizeEvent(e);
    PlaceTree();
}

void TRKCustomTreeView::SetBorderColor(TColor c)
{
    if (c == borderColor_)
        return;
    borderColor_ = c;
    update();
}

void TRKCustomTreeView::SetBorderStyle(TBorderStyle b)
{
    borderStyle_ = b;
    PlaceTree();
    update();
}

void TRKCustomTreeView::SetCtl3D(bool on)
{
    ctl3D_ = on;
    PlaceTree();
    update();
}

void TRKCustomTreeView::SetTransparent(bool on)
{
    SetParentBackground(on);
    ApplyColours();
}

void TRKCustomTreeView::ApplyColours()
{
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, Transparent() ? QColor(Qt::transparent) : vcl::ToQColor(Color()));
    pal.setColor(QPalette::Text, vcl::ToQColor(Font().Color()));
    tree_->setPalette(pal);
    tree_->viewport()->setAutoFillBackground(!Transparent());
    update();
}

// With a single flat border: one line in BorderColor round the control and
// one in Color inside it; with Ctl3D a sunken edge.
void TRKCustomTreeView::Paint()
{
    QPainter& p = *Canvas().Painter();
    if (Transparent())
        DrawParentBackground(this, p);
    if (borderStyle_ != bsSingle)
        return;
    if (!ctl3D_) {
        DrawBorderFrame(p, rect(), Color(), borderColor_, false);
        return;
    }
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(vcl::ToQColor(clBtnShadow));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(vcl::ToQColor(clBtnHighlight));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// ---- check boxes ----

void TRKCustomTreeView::SetCheckboxes(bool on)
{
    if (on == checkboxes_)
        return;
    checkboxes_ = on;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (on && !(*it)->data(0, Qt::CheckStateRole).isValid())
            (*it)->setCheckState(0, Qt::Unchecked);
        else if (!on)
            (*it)->setData(0, Qt::CheckStateRole, QVariant());
    }
}

bool TRKCustomTreeView::NodeChecked(const TTreeNode* node)
{
    return node && node->data(0, Qt::CheckStateRole).isValid() && node->checkState(0) == Qt::Checked;
}

void TRKCustomTreeView::SetNodeChecked(TTreeNode* node, bool checked)
{
    if (node)
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QRect TRKCustomTreeView::CheckBoxRect(const TTreeNode* node) const
{
    const QModelIndex index = tree_->IndexOf(node);
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option = tree_->ItemOption();
    option.rect = tree_->visualRect(index);
    return delegate_->CheckRect(option, index, tree_);
}

// ---- pictures ----

namespace {

constexpr int kImageIndexRole = Qt::UserRole + 20;
constexpr int kSelectedIndexRole = Qt::UserRole + 21;
constexpr int kStateIndexRole = Qt::UserRole + 22;

int IndexOf(const TTreeNode* node, int role)
{
    const QVariant v = node ? node->data(0, role) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

} // namespace

int TRKCustomTreeView::NodeImageIndex(const TTreeNode* node) { return IndexOf(node, kImageIndexRole); }
void TRKCustomTreeView::SetNodeImageIndex(TTreeNode* node, int index) { node->setData(0, kImageIndexRole, index); }
int TRKCustomTreeView::NodeSelectedIndex(const TTreeNode* node) { return IndexOf(node, kSelectedIndexRole); }
void TRKCustomTreeView::SetNodeSelectedIndex(TTreeNode* node, int index)
{
    node->setData(0, kSelectedIndexRole, index);
}
int TRKCustomTreeView::NodeStateIndex(const TTreeNode* node) { return IndexOf(node, kStateIndexRole); }
void TRKCustomTreeView::SetNodeStateIndex(TTreeNode* node, int index) { node->setData(0, kStateIndexRole, index); }

QPixmap TRKCustomTreeView::NodePicture(const TTreeNode* node, bool selected) const
{
    if (!node)
        return {};
    const QPixmap image =
        Images() ? Images()->Image(selected ? NodeSelectedIndex(node) : NodeImageIndex(node)) : QPixmap();
    const QPixmap state = StateImages() ? StateImages()->Image(NodeStateIndex(node)) : QPixmap();
    return vcl::JoinPictures(state, image);
}

void TRKCustomTreeView::SetImages(vcl::TImageList* list)
{
    images_.Set(this, list, [this] { ImagesChanged(); });
    ImagesChanged();
}

void TRKCustomTreeView::SetStateImages(vcl::TImageList* list)
{
    stateImages_.Set(this, list, [this] { ImagesChanged(); });
    ImagesChanged();
}

void TRKCustomTreeView::ImagesChanged()
{
    tree_->doItemsLayout();
    tree_->viewport()->update();
}

void TRKCustomTreeView::SetItemHeight(int height)
{
    if (height == itemHeight_)
        return;
    itemHeight_ = height;
    tree_->doItemsLayout();
}

// A click on a check box is reported with the node's present state and
// goes no further: the box does not change by itself.
bool TRKCustomTreeView::ViewportMouse(Message& m)
{
    if ((m.msg != WM_LBUTTONDOWN && m.msg != WM_LBUTTONDBLCLK) || !checkboxes_)
        return false;
    const QPoint at = PointOf(m.lParam);
    QTreeWidgetItem* node = tree_->itemAt(at);
    if (!node || !CheckBoxRect(node).contains(at))
        return false;
    if (OnCheckItem)
        OnCheckItem(this, node, NodeChecked(node));
    return true;
}

void TRKCustomTreeView::ViewportMouseAfter(Message& m)
{
    if (!ClickExpand || (m.msg != WM_LBUTTONDOWN && m.msg != WM_RBUTTONDOWN && m.msg != WM_MBUTTONDOWN))
        return;
    const QPoint at = PointOf(m.lParam);
    QTreeWidgetItem* node = tree_->itemAt(at);
    // The branch indicator left of the item toggles by itself.
    if (node && at.x() >= tree_->visualItemRect(node).left())
        node->setExpanded(!node->isExpanded());
}

TRKTreeView::TRKTreeView(TComponent* owner) : TRKCustomTreeView(owner) {}
