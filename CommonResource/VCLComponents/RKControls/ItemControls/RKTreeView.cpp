/*
 * Wraps a QTreeWidget in a control with its own border, events, check boxes and custom drawing.
 * TTreeWidget decides which clicks and keys may move the current node and how they select,
 * TTreeItemDelegate prepares and paints the nodes, and TSkinCheckStyle draws branch lines and
 * check boxes; all three ask the view for its settings and handlers. Mouse messages of the
 * viewport pass through ViewportMouse before the tree acts and through ViewportMouseAfter once it
 * has. Node pictures, data and check states live in item data roles, so they go with the node. A
 * node made by CreateNode knows its view, which lets the tree's own sorting use the view's
 * Compare.
 */
#include "RKTreeView.h"

#include "SkinEngine.h"
#include "SkinRoutines.h"
#include "SkinScrollBar.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

using namespace vcl;

namespace {

// Each half is read as a signed 16-bit number, since a captured mouse can be left of or above the
// window: 0x000AFFFB gives (-5, 10), where an unsigned reading would give 65531 for x.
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
    // Branches are drawn here whenever the widget belongs to a tree view. A check box goes on to
    // the platform's look when DrawSkinned returns false, and so does every other element.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorBranch && DrawBranch(option, painter, widget))
            return;
        if (element != PE_IndicatorItemViewItemCheck || !DrawSkinned(option, painter))
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // The selection marks the item, not the branch lines beside it,
        // unless RowSelect gives it the whole row.
        if (hint == SH_ItemView_ShowDecorationSelected)
            if (const TRKCustomTreeView* view = ViewOf(widget))
                return view->RowSelect();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    // Climbs from the widget being drawn, which may be the tree or its viewport, to the view
    // around it. Null means the style is used outside such a view, and the callers then keep the
    // platform's behaviour.
    static const TRKCustomTreeView* ViewOf(const QWidget* widget)
    {
        for (; widget; widget = widget->parentWidget())
            if (auto* view = dynamic_cast<const TRKCustomTreeView*>(widget))
                return view;
        return nullptr;
    }

    // Dotted lines between the nodes (ShowLines) and the button of a node
    // with children (ShowButtons, drawn by the platform's look).
    bool DrawBranch(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        const TRKCustomTreeView* view = ViewOf(widget);
        if (!view)
            return false;
        // Called once for each indentation column of a row. State_Item marks the node's own
        // column, which gets the line across to the node; State_Sibling means another node follows
        // below, so the upright line runs to the bottom instead of ending at the middle. An outer
        // column with no later sibling stays empty.
        if (view->ShowLines()) {
            const QRect r = option->rect;
            const int x = r.left() + r.width() / 2, y = r.top() + r.height() / 2;
            painter->save();
            QColor colour = option->palette.color(QPalette::Text);
            colour.setAlpha(120);
            QPen pen(colour, 1, Qt::DotLine);
            pen.setCosmetic(true);
            painter->setPen(pen);
            if (option->state & State_Item)
                painter->drawLine(x, y, r.right(), y);
            if (option->state & (State_Item | State_Sibling))
                painter->drawLine(x, r.top(), x, option->state & State_Sibling ? r.bottom() : y);
            painter->restore();
        }
        if (view->ShowButtons() && (option->state & State_Children)) {
            QStyleOption button = *option;
            // Without these two flags the platform draws only the expand button, not branch lines
            // of its own on top of the dotted ones.
            button.state &= ~(State_Item | State_Sibling);
            QProxyStyle::drawPrimitive(PE_IndicatorBranch, &button, painter, widget);
        }
        // True even when nothing was drawn, so that with ShowLines and ShowButtons off the
        // platform's branch does not appear after all.
        return true;
    }

    static bool DrawSkinned(const QStyleOption* option, QPainter* painter)
    {
        TSkinItemPart* part = SkinEngine().GetPart(u"CheckBox", option->state & State_On ? 0 : 1);
        const int count = part ? part->GetStateCount() : 0;
        if (count == 0)
            return false;
        // Disabled wins over hot. The wanted state is limited to those the part has: with two
        // states a disabled box asks for 3 and gets min(3, 1) = 1.
        const int wanted = !(option->state & State_Enabled) ? 3 : option->state & State_MouseOver ? 1 : 0;
        TSkinItemState* state = part->GetStateByIndex(std::min(wanted, count - 1));
        if (!state)
            return false;
        // The glyph is never larger than the place the item gives it: a 16 by 16 state in a 13 by
        // 13 place is drawn 13 by 13, centred.
        QRect glyph(QPoint(0, 0), state->GetRect().size().boundedTo(option->rect.size()));
        glyph.moveCenter(option->rect.center());
        return state->Draw(*painter, glyph);
    }
};

} // namespace

// QTreeWidget sorts through this operator, and so sortItems ends up in the view's Compare and its
// OnCompare handler. A node that CreateNode has not tied to a view compares as a plain item. The
// casts are there because Compare takes nodes that are not const.
bool TTreeNodeItem::operator<(const QTreeWidgetItem& other) const
{
    if (!view_)
        return QTreeWidgetItem::operator<(other);
    return view_->Compare(const_cast<TTreeNodeItem*>(this), const_cast<QTreeWidgetItem*>(&other)) < 0;
}

// The wrapped tree: it lends its item options to the check-box hit test.
class TTreeWidget : public QTreeWidget {
public:
    TTreeWidget(TRKCustomTreeView* view) : QTreeWidget(view), view_(view)
    {
        setHeaderHidden(true);
        setFrameShape(QFrame::NoFrame);
        auto* style = new TSkinCheckStyle;
        // setStyle does not take ownership of the style, so the tree is made its parent and
        // deletes it.
        style->setParent(this);
        setStyle(style);
    }
    // initViewItemOption is protected in the item view; this hands its result to CheckBoxRect,
    // which needs the font, palette and decoration settings the tree would paint with.
    QStyleOptionViewItem ItemOption() const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
    QModelIndex IndexOf(const QTreeWidgetItem* node) const { return indexFromItem(node); }

protected:
    // Without RightClickSelect a right click leaves the selection as it is;
    // a node OnChanging refuses is not selected by the mouse.
    void mousePressEvent(QMouseEvent* e) override
    {
        // Steps in order: refuse the press, note the anchor, let the tree act, then let the view
        // select. A refused press is accepted without reaching the tree, so neither the current
        // node nor the selection changes.
        const QModelIndex at = indexAt(e->position().toPoint());
        if ((e->button() == Qt::RightButton && !view_->RightClickSelect) || !MayBecomeCurrent(at)) {
            e->accept();
            return;
        }
        // A Shift+click ranges from where the current node was last put
        // without Shift, not from the last Shift+click.
        TTreeNode* anchor = anchor_.isValid() ? itemFromIndex(anchor_) : currentItem();
        // Set only while the tree handles the press, so that currentChanged leaves anchor_ alone
        // for a Shift+click. Several Shift+clicks in a row thus range from the same node.
        shiftPress_ = e->modifiers() & Qt::ShiftModifier;
        QTreeWidget::mousePressEvent(e);
        shiftPress_ = false;
        // Runs after the tree's own handling, which has made the node current but, through
        // NoUpdate in selectionCommand, left the selection alone for ranges and sibling clicks.
        if (e->button() == Qt::LeftButton)
            view_->ClickSelect(anchor, itemFromIndex(at), e->modifiers());
    }
    // anchor_ is a persistent index: it follows its node when rows are inserted or removed and
    // turns invalid when the node goes, in which case mousePressEvent falls back on the current
    // item.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTreeWidget::currentChanged(current, previous);
        if (!shiftPress_)
            anchor_ = current;
    }
    // Ctrl and Shift select more only as MultiSelectStyle allows; the
    // clicks the style shapes (ranges, siblings) the view selects itself.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* e) const override
    {
        const QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, e);
        // Selection changes made without an input event, and those in single selection, keep the
        // tree's own command.
        if (!view_->MultiSelect() || !e || !IsInput(e))
            return command;
        const Qt::KeyboardModifiers keys = static_cast<const QInputEvent*>(e)->modifiers();
        const auto style = view_->MultiSelectStyle();
        const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
        if ((ctrl && !(style & TRKCustomTreeView::msControlSelect)) ||
            (shift && !(style & TRKCustomTreeView::msShiftSelect)))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
                           e->type() == QEvent::MouseMove;
        // The mouse only: a Shift range made by the keys still gets the tree's own command, as
        // ClickSelect runs for presses alone.
        if (mouse && (shift || (ctrl && (style & TRKCustomTreeView::msSiblingOnly))))
            return QItemSelectionModel::NoUpdate;
        return command;
    }
    // The control's custom-draw stages round the erasing of the background
    // and the painting of the nodes.
    void paintEvent(QPaintEvent* e) override
    {
        const bool custom = view_->OnCustomDraw || view_->OnAdvancedCustomDraw;
        auto stage = [&](vcl::TCustomDrawStage s) {
            if (!custom)
                return true;
            // This painter must end before the tree paints, because a widget takes only one active
            // painter at a time. It lives just as long as one stage, and the canvas lets go of it
            // before that.
            QPainter p(viewport());
            vcl::TCanvas& canvas = view_->DrawCanvas();
            canvas.BeginOn(&p);
            canvas.Font().Assign(view_->Font());
            canvas.Brush().SetColor(view_->Color());
            const bool result = view_->CustomDraw(viewport()->rect(), s);
            canvas.End();
            return result;
        };
        // A stage that returns false suppresses the default work after it: the filling here, the
        // painting of the nodes below. Without handlers each stage returns true. The results of
        // cdPostErase and cdPostPaint are not used, and cdPostPaint runs even when the nodes were
        // not painted.
        if (stage(vcl::cdPreErase) && !view_->Transparent())
            QPainter(viewport()).fillRect(e->rect(), viewport()->palette().brush(QPalette::Base));
        stage(vcl::cdPostErase);
        if (stage(vcl::cdPrePaint))
            QTreeWidget::paintEvent(e);
        stage(vcl::cdPostPaint);
    }
    // Nor by the keys.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // The base class works out where the key leads; if OnChanging refuses that node, the
        // present index is returned and the cursor stays put.
        const QModelIndex next = QTreeWidget::moveCursor(action, modifiers);
        return MayBecomeCurrent(next) ? next : currentIndex();
    }
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            ShowTip(static_cast<QHelpEvent*>(e));
            return true;
        }
        return QTreeWidget::viewportEvent(e);
    }

private:
    static bool IsInput(const QEvent* e)
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
            return true;
        default:
            return false;
        }
    }
    bool MayBecomeCurrent(const QModelIndex& index)
    {
        // OnChanging is not asked for a click on empty space or on the node that is current
        // already, as neither is a change to another node.
        return !index.isValid() || index == currentIndex() || view_->AllowChange(itemFromIndex(index));
    }
    // A node's text that the view cuts off shows whole beside the pointer.
    void ShowTip(QHelpEvent* e)
    {
        QTreeWidgetItem* node = itemAt(e->pos());
        if (!view_->ToolTips || !node) {
            QToolTip::hideText();
            return;
        }
        const QRect shown = visualItemRect(node);
        // Cut off means past the viewport's right edge or narrower than the node's wanted width.
        // An item 80 wide at x = 60 ends at 139, so in a viewport 100 wide its tip shows. The
        // rectangle passed to showText makes the tip go when the pointer leaves the node.
        const int needed = sizeHintForIndex(indexFromItem(node)).width();
        if (shown.right() < viewport()->width() && shown.width() >= needed) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(e->globalPos(), node->text(0), viewport(), shown);
    }
    TRKCustomTreeView* view_;
    QPersistentModelIndex anchor_;
    bool shiftPress_ = false;
};

// Item heights, check-box places, and no toggling of a check box by the
// mouse: the tree view reports the click instead.
class TTreeItemDelegate : public QStyledItemDelegate {
public:
    TTreeItemDelegate(TRKCustomTreeView* owner) : QStyledItemDelegate(owner), owner_(owner) {}
    // The option comes by value because initStyleOption changes it. That call also runs the
    // picture handlers, so a hit test sees the layout the painting has. A node without a check
    // state gives an empty rectangle, which contains no point.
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
        // A height of 0 or less leaves the natural one, which follows the font and the pictures.
        if (owner_->ItemHeight() > 0)
            s.setHeight(owner_->ItemHeight());
        return s;
    }
    // The custom-draw handlers' colours, the platform's drawing, and the
    // focus frame (the platform's own focus cue hardly shows on a
    // selection).
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TTreeNode* node = owner_->Tree()->itemFromIndex(index);
        const vcl::TCustomDrawState state = owner_->DrawStateOf(node, option.state & QStyle::State_MouseOver);
        QStyleOptionViewItem opt = option;
        // The option is filled before the handlers run, so that what CustomDraw changes in it has
        // the last word. When a handler drew the node itself, the default drawing, the focus frame
        // and the cdPostPaint stage are all left out.
        initStyleOption(&opt, index);
        opt.state &= ~QStyle::State_HasFocus;
        if ((owner_->OnCustomDrawItem || owner_->OnAdvancedCustomDrawItem) && !CustomDraw(p, node, state, opt))
            return;
        const QWidget* view = opt.widget ? opt.widget : owner_->Tree();
        view->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, view);
        if (state & vcl::cdsFocused)
            DrawFocusRectangle(*p, option.rect);
        if (owner_->OnAdvancedCustomDrawItem) {
            vcl::TCanvas& canvas = owner_->drawCanvas_;
            // Whatever the handler does to the painter is undone afterwards, so it does not carry
            // over into the nodes painted next.
            p->save();
            canvas.BeginOn(p);
            bool paintImages = true;
            owner_->CustomDrawItem(node, state, vcl::cdPostPaint, paintImages);
            canvas.End();
            p->restore();
        }
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // A null editor keeps the edit from opening; this is where ReadOnly and OnEditing take
        // effect.
        if (!owner_->AllowEdit(owner_->Tree()->itemFromIndex(index)))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* field = qobject_cast<QLineEdit*>(editor);
        TTreeNode* node = owner_->Tree()->itemFromIndex(index);
        if (!field || !node)
            return QStyledItemDelegate::setModelData(editor, model, index);
        // OnEdited is called before the node takes the text, so the node still holds its old text
        // during the handler. An editor that is not a line edit is stored by the base class
        // without the event.
        QString text = field->text();
        if (owner_->OnEdited)
            owner_->OnEdited(owner_, node, text);
        node->setText(0, text);
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress ||
            e->type() == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(e);
            // Taking the event keeps the base class from toggling the box. Keys pass on to it, so
            // Space can still toggle.
            if (CheckRect(option, index, option.widget).contains(me->position().toPoint()))
                return true;
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class goes first because the code below reads the selected state and replaces
        // the icon. Painting, sizing and CheckRect all come through here, so the picture handlers
        // run often and not only for painting.
        QStyledItemDelegate::initStyleOption(option, index);
        TTreeNode* node = owner_->Tree()->itemFromIndex(index);
        const bool selected = option->state & QStyle::State_Selected;
        // The handlers may set the node's pictures now.
        if (node && !selected && owner_->OnGetImageIndex)
            owner_->OnGetImageIndex(owner_, node);
        if (node && selected && owner_->OnGetSelectedIndex)
            owner_->OnGetSelectedIndex(owner_, node);
        if (owner_->HotTrack() && (option->state & QStyle::State_MouseOver))
            option->font.setUnderline(true);
        const QPixmap picture = owner_->NodePicture(node, selected);
        if (picture.isNull())
            return;
        // As the list gives it, selected or not.
        QIcon icon(picture);
        // Given the same picture for the selected mode, QIcon does not make a tinted one of its
        // own for selected nodes.
        icon.addPixmap(picture, QIcon::Selected);
        option->icon = icon;
        // The size in logical pixels: a picture of 32 pixels with a device pixel ratio of 2 takes
        // 16.
        option->decorationSize = picture.deviceIndependentSize().toSize();
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    // Runs the handlers before the item is painted; false when they drew
    // it themselves. A brush they set fills the item in place of the
    // selection, a font they set writes the text; without its pictures
    // the item keeps their room.
    bool CustomDraw(QPainter* p, TTreeNode* node, vcl::TCustomDrawState state, QStyleOptionViewItem& opt) const
    {
        vcl::TCanvas& canvas = owner_->drawCanvas_;
        p->save();
        canvas.BeginOn(p);
        canvas.Font().Assign(owner_->Font());
        canvas.Brush().SetColor(owner_->Color());
        // The canvas starts with the view's own colours and font, and these copies are compared
        // with it after the handlers. Only a difference reaches the option, so a handler that sets
        // the colour already there changes nothing.
        const vcl::TColor brush = canvas.Brush().Color();
        const vcl::TColor fontColor = canvas.Font().Color();
        const QFont font = canvas.Font().ToQFont();
        bool paintImages = true;
        const bool defaultDraw = owner_->CustomDrawItem(node, state, vcl::cdPrePaint, paintImages);
        if (canvas.Brush().Color() != brush) {
            opt.backgroundBrush = vcl::ToQColor(canvas.Brush().Color());
            opt.state &= ~QStyle::State_Selected;
        }
        if (canvas.Font().Color() != fontColor) {
            opt.palette.setColor(QPalette::Text, vcl::ToQColor(canvas.Font().Color()));
            // Both text roles are set, because a node that stays selected is written in
            // HighlightedText.
            opt.palette.setColor(QPalette::HighlightedText, vcl::ToQColor(canvas.Font().Color()));
        }
        if (canvas.Font().ToQFont() != font)
            opt.font = canvas.Font().ToQFont();
        // No pictures: the room they take stays, left empty.
        if (!paintImages)
            opt.icon = QIcon();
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
    ForwardInput(tree_);
    changeTimer_ = new QTimer(this);
    // Used by FireChange when there is a ChangeDelay: starting the timer again puts the time off,
    // so a run of changes ends in one OnChange for the node current by then.
    changeTimer_->setSingleShot(true);
    connect(changeTimer_, &QTimer::timeout, this, [this] {
        if (OnChange)
            OnChange(this, Selected());
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TRKCustomTreeView::CurrentChanged);
    connect(tree_, &QTreeWidget::itemExpanded, this, &TRKCustomTreeView::NodeExpanded);
    connect(tree_, &QTreeWidget::itemCollapsed, this, &TRKCustomTreeView::NodeCollapsed);
    // Every node that goes is told, children first, however it goes.
    auto deleted = [this](TTreeNode* node) {
        std::function<void(TTreeNode*)> tell = [&](TTreeNode* n) {
            for (int i = 0; i < n->childCount(); ++i)
                tell(n->child(i));
            if (OnDeletion)
                OnDeletion(this, n);
        };
        tell(node);
    };
    // The signal comes while the rows still exist, so the handlers can read the nodes. Rows are
    // given relative to their parent; an invalid parent means the top level.
    connect(tree_->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, deleted](const QModelIndex& parent, int first, int last) {
                TTreeNode* owner = parent.isValid() ? tree_->itemFromIndex(parent) : nullptr;
                for (int row = first; row <= last; ++row)
                    deleted(owner ? owner->child(row) : tree_->topLevelItem(row));
            });
    // Clearing the tree resets the model instead of removing rows, so without this handler clear()
    // would drop nodes without an OnDeletion.
    connect(tree_->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this, deleted] {
        for (int row = 0; row < tree_->topLevelItemCount(); ++row)
            deleted(tree_->topLevelItem(row));
    });
    ApplyEditTriggers();
    ApplySelectionLook();
    TSkinScrollBar::Install(tree_);
    tree_->setUniformRowHeights(false);
    setFocusProxy(tree_);
    setFocusPolicy(Qt::ClickFocus);  // a click focuses the tree
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
    ForwardMouse(tree_->viewport());
    auto* filter = new MessageFilter(tree_->viewport());
    // The first hook can stop a click by returning true, as it does for check boxes; the second
    // always returns false and acts once the tree has handled the click.
    filter->AddHook(HookStage::Before, [this](Message& m) { return ViewportMouse(m); });
    filter->AddHook(HookStage::After, [this](Message& m) {
        ViewportMouseAfter(m);
        return false;
    });
    SetHandler(CM_COLORCHANGED, [this](Message& m) {
        Inherited(m);
        ApplyColours();
    });
    // Both messages can change the width of the edge, so the tree is given its place again as well
    // as the border repainted.
    for (UINT msg : {CM_CTL3DCHANGED, CM_BORDERCHANGED})
        SetHandler(msg, [this](Message& m) {
            PlaceTree();
            update();
            Inherited(m);
        });
    ApplyColours();
    PlaceTree();
    tree_->show();
}

TRKCustomTreeView::~TRKCustomTreeView()
{
    // The nodes that go with the view tell no one: the handlers may be gone.
    tree_->model()->disconnect(this);
    // The tree is a child widget, destroyed by the base class after this class's members are gone;
    // a signal it sent then would reach handlers that no longer exist.
    tree_->disconnect(this);
}

QTreeWidget* TRKCustomTreeView::Tree() const
{
    return tree_;
}

// With a sort type the node goes in from the end: it moves up while it compares less than the one
// before. Adding c to b, d, f passes f and d and lands at 1; a node equal to others lands after
// them. This expects the siblings to be in order already. OnAddition comes last, when the node has
// its place and its check box.
TTreeNode* TRKCustomTreeView::AddChild(TTreeNode* parent, const QString& text)
{
    TTreeNodeItem* node = CreateNode(text);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
    int at = count;
    if (sortType_ != stNone)
        while (at > 0 && Compare(node, parent ? parent->child(at - 1) : tree_->topLevelItem(at - 1)) < 0)
            --at;
    if (parent)
        parent->insertChild(at, node);
    else
        tree_->insertTopLevelItem(at, node);
    if (checkboxes_)
        node->setCheckState(0, Qt::Unchecked);
    if (OnAddition)
        OnAddition(this, node);
    return node;
}

// A node of the class OnCreateNodeClass names, or of the view's own.
TTreeNodeItem* TRKCustomTreeView::CreateNode(const QString& text)
{
    // The handler may replace this default maker. If it leaves an empty one, or the maker returns
    // null, a plain TTreeNodeItem is used, so the result is never null.
    TTreeNodeClass nodeClass = [] { return new TTreeNodeItem; };
    if (OnCreateNodeClass)
        OnCreateNodeClass(this, nodeClass);
    TTreeNodeItem* node = nodeClass ? nodeClass() : nullptr;
    if (!node)
        node = new TTreeNodeItem;
    node->view_ = this;
    node->setText(0, text);
    return node;
}

// Deleting an item takes it out of its tree, and the rows-removed handler set up in the
// constructor then tells OnDeletion about its children and itself. Null does nothing.
void TRKCustomTreeView::Delete(TTreeNode* node)
{
    delete node;
}

// One line per node in tree order, led by one tab for each level, collapsed branches included.
// SetItemLines reads the same form back.
QStringList TRKCustomTreeView::ItemLines() const
{
    QStringList lines;
    std::function<void(TTreeNode*, int)> add = [&](TTreeNode* node, int level) {
        lines << QString(level, '\t') + node->text(0);
        for (int i = 0; i < node->childCount(); ++i)
            add(node->child(i), level + 1);
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        add(tree_->topLevelItem(i), 0);
    return lines;
}

// Replaces all nodes; clear() and AddChild fire the deletion and addition events on the way, and a
// sort type still decides the order among siblings.
void TRKCustomTreeView::SetItemLines(const QStringList& lines)
{
    tree_->clear();
    std::vector<TTreeNode*> levels;  // the last node of each level
    for (const QString& line : lines) {
        int level = 0;
        while (level < line.size() && line[level] == '\t')
            ++level;
        const QString text = line.mid(level).trimmed();
        if (text.isEmpty())
            continue;
        // A line deeper than one below the last goes one below it.
        level = std::min<int>(level, int(levels.size()));
        // Cutting the list to the line's level leaves its parent last. For A, one tab and B, three
        // tabs and C: the list is A, B when C arrives, its level drops from 3 to 2, and C goes
        // below B.
        levels.resize(size_t(level));
        levels.push_back(AddChild(level > 0 ? levels.back() : nullptr, text));
    }
}

namespace {
// Must stay apart from the picture roles further down, UserRole + 20 to + 22, which are kept on
// the same items.
constexpr int kDataRole = Qt::UserRole + 23;
}

// Gives 0 for a null node and for one whose data was never set, so a stored 0 cannot be told from
// none.
intptr_t TRKCustomTreeView::NodeData(const TTreeNode* node)
{
    return node ? intptr_t(node->data(0, kDataRole).toLongLong()) : 0;
}

void TRKCustomTreeView::SetNodeData(TTreeNode* node, intptr_t data)
{
    if (node)
        node->setData(0, kDataRole, qlonglong(data));
}

// Less than zero puts a before b. A handler that leaves the result alone makes the nodes equal, as
// it starts at 0. AddChild and the tree's sorting both rely on this one order.
int TRKCustomTreeView::Compare(TTreeNode* a, TTreeNode* b) const
{
    if (OnCompare) {
        int result = 0;
        OnCompare(const_cast<TRKCustomTreeView*>(this), a, b, 0, result);
        return result;
    }
    return QString::localeAwareCompare(a->text(0), b->text(0));
}

void TRKCustomTreeView::AlphaSort()
{
    // In place: the nodes keep their state, the view its current node.
    tree_->sortItems(0, Qt::AscendingOrder);
}

void TRKCustomTreeView::SetSortType(TSortType type)
{
    if (type == sortType_)
        return;
    // Going to stNone leaves the nodes as they lie; only nodes added later are no longer sorted
    // in.
    sortType_ = type;
    if (type != stNone)
        AlphaSort();
}

// ---- buttons, lines, selection and editing ----

void TRKCustomTreeView::SetShowButtons(bool on)
{
    // The flag is read by the branch drawing each time, so a repaint is enough.
    showButtons_ = on;
    tree_->viewport()->update();
}

void TRKCustomTreeView::SetShowLines(bool on)
{
    showLines_ = on;
    tree_->viewport()->update();
}

void TRKCustomTreeView::SetShowRoot(bool on)
{
    showRoot_ = on;
    tree_->setRootIsDecorated(on);
}

void TRKCustomTreeView::SetChangeDelay(int ms)
{
    changeDelay_ = std::max(0, ms);
}

void TRKCustomTreeView::SetHideSelection(bool on)
{
    hideSelection_ = on;
    ApplySelectionLook();
}

void TRKCustomTreeView::SetHotTrack(bool on)
{
    hotTrack_ = on;
    // The hover attribute makes the viewport repaint as the pointer moves over it, which the
    // underline set in initStyleOption depends on.
    tree_->viewport()->setAttribute(Qt::WA_Hover, on);
    tree_->viewport()->update();
}

void TRKCustomTreeView::SetMultiSelect(bool on)
{
    multiSelect_ = on;
    tree_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TRKCustomTreeView::SetReadOnly(bool on)
{
    readOnly_ = on;
    ApplyEditTriggers();
}

void TRKCustomTreeView::ApplyEditTriggers()
{
    // Unless ReadOnly is on, a click on a node already selected or the platform's edit key opens
    // the editor; AllowEdit is still asked then.
    tree_->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void TRKCustomTreeView::SetRowSelect(bool on)
{
    rowSelect_ = on;
    tree_->viewport()->update();
}

int TRKCustomTreeView::Indent() const
{
    return tree_->indentation();
}

void TRKCustomTreeView::SetIndent(int pixels)
{
    tree_->setIndentation(std::max(0, pixels));
}

// HideSelection: a view without the focus shows no selection.
void TRKCustomTreeView::ApplySelectionLook()
{
    QPalette pal = tree_->palette();
    const QPalette active = pal;
    // Only the inactive colour group changes. Hidden, the highlight turns transparent and its text
    // takes the normal text colour; otherwise both copy the active group, so the selection looks
    // the same with and without the focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 hideSelection_ ? QColor(Qt::transparent) : active.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 hideSelection_ ? active.color(QPalette::Inactive, QPalette::Text)
                                : active.color(QPalette::Active, QPalette::HighlightedText));
    tree_->setPalette(pal);
}

// Without a handler, or for a null node, the change is allowed.
bool TRKCustomTreeView::AllowChange(TTreeNode* node)
{
    bool allow = true;
    if (OnChanging && node)
        OnChanging(this, node, allow);
    return allow;
}

bool TRKCustomTreeView::AllowEdit(TTreeNode* node)
{
    // A read-only view refuses without calling OnEditing.
    if (readOnly_ || !node)
        return false;
    bool allow = true;
    if (OnEditing)
        OnEditing(this, node, allow);
    return allow;
}

void TRKCustomTreeView::CurrentChanged(TTreeNode* current, TTreeNode* previous)
{
    if (AutoExpand && current) {
        // The branch left closes up to where it meets the new one.
        auto holdsCurrent = [current](TTreeNode* n) {
            for (TTreeNode* c = current; c; c = c->parent())
                if (c == n)
                    return true;
            return false;
        };
        // With A holding A1 and A2, and x below A1, going from x to A2 collapses x and A1 and
        // stops at A, which holds the new node too. Each collapse still goes through OnCollapsing,
        // which may refuse it.
        for (TTreeNode* n = previous; n && !holdsCurrent(n); n = n->parent())
            n->setExpanded(false);
        current->setExpanded(true);
    }
    FireChange();
}

void TRKCustomTreeView::FireChange()
{
    // With a delay of 200 ms, changes at 0, 100 and 150 give one OnChange at about 350. Without a
    // delay, a timer still pending from an earlier setting is stopped so that it does not report a
    // second time.
    if (changeDelay_ > 0) {
        changeTimer_->start(changeDelay_);
        return;
    }
    changeTimer_->stop();
    if (OnChange)
        OnChange(this, Selected());
}

// Expansion and collapse are offered to the handlers as they happen; a
// refused one goes back at once.
void TRKCustomTreeView::NodeExpanded(TTreeNode* node)
{
    if (reverting_)
        return;
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    if (!allow) {
        // The tree has expanded the node already when this runs. Putting it back sends the
        // collapse signal at once, and the flag keeps NodeCollapsed from offering that to the
        // handlers as a user's action.
        reverting_ = true;
        node->setExpanded(false);
        reverting_ = false;
        return;
    }
    if (OnExpanded)
        OnExpanded(this, node);
}

void TRKCustomTreeView::NodeCollapsed(TTreeNode* node)
{
    if (reverting_)
        return;
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, node, allow);
    if (!allow) {
        // The same the other way round: opening the node again sends the expand signal, which
        // NodeExpanded ignores while the flag is set.
        reverting_ = true;
        node->setExpanded(true);
        reverting_ = false;
        return;
    }
    if (OnCollapsed)
        OnCollapsed(this, node);
}

bool TRKCustomTreeView::CustomDraw(const QRect& rect, TCustomDrawStage stage)
{
    return RunCustomDraw(this, OnCustomDraw, OnAdvancedCustomDraw, rect, stage);
}

bool TRKCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                                       bool& paintImages)
{
    bool defaultDraw = true;
    // The plain handler knows only the stage before painting; the advanced one runs after it, at
    // both stages, and so has the last word on defaultDraw.
    if (stage == cdPrePaint && OnCustomDrawItem)
        OnCustomDrawItem(this, node, state, defaultDraw);
    if (OnAdvancedCustomDrawItem)
        OnAdvancedCustomDrawItem(this, node, state, stage, paintImages, defaultDraw);
    return defaultDraw;
}

// In tree order, with selected nodes in collapsed branches included. The list is a copy, so
// callers can change the selection while they walk it.
QList<TTreeNode*> TRKCustomTreeView::Selections() const
{
    QList<TTreeNode*> nodes;
    for (QTreeWidgetItemIterator it(tree_, QTreeWidgetItemIterator::Selected); *it; ++it)
        nodes << *it;
    return nodes;
}

// Ctrl+click toggles the node and, with msSiblingOnly, lets go of the
// nodes that are not its siblings. Shift+click selects the nodes from the
// anchor to the node in the tree's order (without Ctrl in place of the
// selection): with msVisibleOnly only those shown, with msSiblingOnly only
// the node's siblings.
void TRKCustomTreeView::ClickSelect(TTreeNode* anchor, TTreeNode* node, Qt::KeyboardModifiers keys)
{
    const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
    if (!multiSelect_ || !node || (!shift && !(ctrl && (multiSelectStyle_ & msSiblingOnly))))
        return;
    // A Ctrl or Shift the style does not allow makes a plain click.
    if ((shift && !(multiSelectStyle_ & msShiftSelect)) || (ctrl && !(multiSelectStyle_ & msControlSelect)))
        return;
    // Looks at the ancestors only: a top-level node counts as shown, and so does a node scrolled
    // out of sight.
    auto shown = [](TTreeNode* n) {
        for (TTreeNode* p = n->parent(); p; p = p->parent())
            if (!p->isExpanded())
                return false;
        return true;
    };
    auto allowed = [&](TTreeNode* n) {
        if ((multiSelectStyle_ & msSiblingOnly) && n->parent() != node->parent())
            return false;
        return !(multiSelectStyle_ & msVisibleOnly) || shown(n);
    };
    if (!shift) {
        // The tree left the selection alone for this click, so isSelected still tells the state
        // before it and its opposite is the toggled one.
        const bool on = !node->isSelected();
        for (TTreeNode* n : Selections())
            if (n->parent() != node->parent())
                n->setSelected(false);
        node->setSelected(on);
        return;
    }
    if (!ctrl)
        tree_->clearSelection();
    // Whichever of anchor and node comes first in the tree opens the range and the other closes
    // it, so both directions work: in a, b, c, d with anchor c and node a the walk starts at a and
    // ends with c. If both are the same node, the walk stops after it. Nodes that allowed()
    // refuses are passed over without ending the range.
    bool inside = false;
    if (!anchor)
        anchor = node;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        const bool end = *it == anchor || *it == node;
        if (end && !inside) {
            inside = true;
        } else if (end) {
            if (allowed(*it))
                (*it)->setSelected(true);
            break;
        }
        if (inside && allowed(*it))
            (*it)->setSelected(true);
        if (inside && anchor == node)
            break;
    }
}

// The current node, which need not be selected: a Ctrl+click that deselects a node still makes it
// current.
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

int TRKCustomTreeView::FrameWidth() const
{
    return BorderFrameWidth(borderStyle_ != bsNone);
}

void TRKCustomTreeView::PlaceTree()
{
    // A frame of 2 and a BorderWidth of 1 take 3 pixels from each side, so where the bevel leaves
    // 121 by 97 the tree gets 115 by 91.
    const int b = FrameWidth() + BorderWidth();
    tree_->setGeometry(bevel_.InnerRect(rect()).adjusted(b, b, -b, -b));
}

void TRKCustomTreeView::BevelChanged()
{
    PlaceTree();
    update();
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

void TRKCustomTreeView::SetTransparent(bool on)
{
    SetParentBackground(on);
    ApplyColours();
}

void TRKCustomTreeView::ApplyColours()
{
    // Starts from the tree's present palette and replaces only the background and text, so the
    // highlight colours set by ApplySelectionLook stay.
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Base, Transparent() ? QColor(Qt::transparent) : vcl::ToQColor(Color()));
    pal.setColor(QPalette::Text, vcl::ToQColor(Font().Color()));
    tree_->setPalette(pal);
    // The tree erases its background itself, between the custom-draw stages.
    tree_->viewport()->setAutoFillBackground(false);
    update();
}

// The bevel outside; with a single flat border inside it one line in
// BorderColor and one in Color; with Ctl3D a sunken edge.
void TRKCustomTreeView::Paint()
{
    QPainter& p = *Canvas().Painter();
    // The parent is drawn here and the tree leaves its own background unfilled, so it shows
    // through between the nodes.
    if (Transparent())
        DrawParentBackground(this, p);
    bevel_.Paint(p, rect(), Ctl3D());
    const QRect bounds = bevel_.InnerRect(rect());
    if (borderStyle_ != bsSingle)
        return;
    if (!Ctl3D()) {
        DrawBorderFrame(p, bounds, Color(), borderColor_, false);
        return;
    }
    const QRect r = bounds.adjusted(0, 0, -1, -1);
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
    // A box exists just where the node has a check state. Switching on gives one to nodes without
    // it and leaves the others as they are; switching off removes the states, so earlier checks do
    // not come back.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (on && !(*it)->data(0, Qt::CheckStateRole).isValid())
            (*it)->setCheckState(0, Qt::Unchecked);
        else if (!on)
            (*it)->setData(0, Qt::CheckStateRole, QVariant());
    }
}

bool TRKCustomTreeView::NodeChecked(const TTreeNode* node)
{
    // A node without a box and one partly checked both count as not checked.
    return node && node->data(0, Qt::CheckStateRole).isValid() && node->checkState(0) == Qt::Checked;
}

void TRKCustomTreeView::SetNodeChecked(TTreeNode* node, bool checked)
{
    if (node)
        node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// In the viewport's coordinates, as ViewportMouse needs them. It is empty for a node that is not
// in the tree or has no box.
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

// The -1 stands for an index never set, and for a null node.
int IndexOf(const TTreeNode* node, int role)
{
    const QVariant v = node ? node->data(0, role) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

} // namespace

int TRKCustomTreeView::NodeImageIndex(const TTreeNode* node) { return IndexOf(node, kImageIndexRole); }
// Unlike SetNodeData, the three index setters need a node that is not null.
void TRKCustomTreeView::SetNodeImageIndex(TTreeNode* node, int index) { node->setData(0, kImageIndexRole, index); }
int TRKCustomTreeView::NodeSelectedIndex(const TTreeNode* node) { return IndexOf(node, kSelectedIndexRole); }
void TRKCustomTreeView::SetNodeSelectedIndex(TTreeNode* node, int index)
{
    node->setData(0, kSelectedIndexRole, index);
}
int TRKCustomTreeView::NodeStateIndex(const TTreeNode* node) { return IndexOf(node, kStateIndexRole); }
void TRKCustomTreeView::SetNodeStateIndex(TTreeNode* node, int index) { node->setData(0, kStateIndexRole, index); }

// A selected node shows its selected index, with no fallback to the image index when that was not
// set. The result is null when neither list gives a picture, and initStyleOption then reserves no
// room.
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
    // The callback is handed over for later changes of the list; the call after it covers the
    // exchange itself.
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
    // Pictures can change the size of the nodes, so the items are laid out again before the
    // repaint.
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
    // The double click counts too: a quick second click on a box arrives as one and would
    // otherwise go on to the tree.
    if ((m.msg != WM_LBUTTONDOWN && m.msg != WM_LBUTTONDBLCLK) || !checkboxes_)
        return false;
    const QPoint at = PointOf(m.lParam);
    QTreeWidgetItem* node = tree_->itemAt(at);
    if (!node || !CheckBoxRect(node).contains(at))
        return false;
    // The state passed is the one before the click. A handler that wants the box to change calls
    // SetNodeChecked itself.
    if (OnCheckItem)
        OnCheckItem(this, node, NodeChecked(node));
    return true;
}

void TRKCustomTreeView::ViewportMouseAfter(Message& m)
{
    // Any of the three buttons toggles the node. For an item starting at x = 40, a click at 45
    // toggles it here and one at 25 is left to the branch button.
    if (!ClickExpand || (m.msg != WM_LBUTTONDOWN && m.msg != WM_RBUTTONDOWN && m.msg != WM_MBUTTONDOWN))
        return;
    const QPoint at = PointOf(m.lParam);
    QTreeWidgetItem* node = tree_->itemAt(at);
    // The branch indicator left of the item toggles by itself.
    if (node && at.x() >= tree_->visualItemRect(node).left())
        node->setExpanded(!node->isExpanded());
}

TRKTreeView::TRKTreeView(TComponent* owner) : TRKCustomTreeView(owner)
{
    // Handlers name the node class by its name.
    static const int named = qRegisterMetaType<TTreeNodeClass>("TTreeNodeClass");
    (void)named;
    // The events live in the base class, but their names are published here; a new one needs a
    // line of its own, with the name and the member matching.
    PublishEvent(this, "OnChange", &OnChange);
    PublishEvent(this, "OnChanging", &OnChanging);
    PublishEvent(this, "OnExpanding", &OnExpanding);
    PublishEvent(this, "OnExpanded", &OnExpanded);
    PublishEvent(this, "OnCollapsing", &OnCollapsing);
    PublishEvent(this, "OnCollapsed", &OnCollapsed);
    PublishEvent(this, "OnAddition", &OnAddition);
    PublishEvent(this, "OnDeletion", &OnDeletion);
    PublishEvent(this, "OnCompare", &OnCompare);
    PublishEvent(this, "OnEditing", &OnEditing);
    PublishEvent(this, "OnEdited", &OnEdited);
    PublishEvent(this, "OnGetImageIndex", &OnGetImageIndex);
    PublishEvent(this, "OnGetSelectedIndex", &OnGetSelectedIndex);
    PublishEvent(this, "OnCheckItem", &OnCheckItem);
    PublishEvent(this, "OnCustomDraw", &OnCustomDraw);
    PublishEvent(this, "OnAdvancedCustomDraw", &OnAdvancedCustomDraw);
    PublishEvent(this, "OnCustomDrawItem", &OnCustomDrawItem);
    PublishEvent(this, "OnAdvancedCustomDrawItem", &OnAdvancedCustomDrawItem);
    PublishEvent(this, "OnCreateNodeClass", &OnCreateNodeClass);
}

void TRKTreeView::DefineProperties(formkit::TXmlFiler& filer)
{
    // The nodes come from the form as tab-indented lines and replace those present, with
    // SetItemLines building the levels.
    filer.DefineProperty(
        QStringLiteral("Items"), [this](const formkit::XmlCustomValue& value) { SetItemLines(value.items); }, true);
}
