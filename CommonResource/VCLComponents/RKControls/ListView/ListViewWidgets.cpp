/*
 * Puts Qt's item views on top of the list view's own items: a table model maps rows to items and
 * group rows, a selection model reports changes back, and a delegate and a header do the painting.
 * Nothing is copied into the model; data() reads from the view's items, and the row tables exist
 * just while groups are shown. The classes hold a pointer to one view and share state through it,
 * such as mirroring_, editor_, hotColumn_ and pressedColumn_. A cell runs from data() through
 * initStyleOption() to paint(), with custom-draw handlers called before and after the standard
 * drawing.
 */
#include "ListViewWidgets.h"

#include "RKListView.h"
#include "SkinDraw.h"
#include "SkinModel.h"
#include "SkinRoutines.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace listview {

// ---- model

TLVModel::TLVModel(TRKCustomListView* view) : QAbstractTableModel(view), view_(view) {}

int TLVModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    if (parent.isValid())
        return 0;
    // Without groups a row number is the item index itself, so no row table is kept and the count
    // comes straight from the items.
    return grouped_ ? int(rows_.size()) : view_->Items()->Count();
}

int TLVModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

TRKListItem* TLVModel::ItemOfRow(int row) const
{
    // Ungrouped rows go straight to the item list; the range check below covers the grouped table
    // alone. There, header and footer rows give null because their item field is negative.
    if (!grouped_)
        return view_->Items()->Item(row);
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].item < 0)
        return nullptr;
    return view_->Items()->Item(rows_[size_t(row)].item);
}

TRKListGroup* TLVModel::GroupOfRow(int row) const
{
    if (!grouped_ || row < 0 || row >= int(rows_.size()))
        return nullptr;
    // Non-null for header and footer rows alone, so callers use the result to tell group rows from
    // item rows. An item that belongs to a group still gives null here.
    return rows_[size_t(row)].item < 0 ? rows_[size_t(row)].group : nullptr;
}

int TLVModel::RowOfIndex(int itemIndex) const
{
    if (!grouped_)
        return itemIndex >= 0 && itemIndex < view_->Items()->Count() ? itemIndex : -1;
    // The table holds -1 for an item without a row, such as one in a collapsed group, so callers
    // must expect -1 even for an existing item.
    return itemIndex >= 0 && itemIndex < int(rowOfItem_.size()) ? rowOfItem_[size_t(itemIndex)] : -1;
}

// Lays out the rows in two passes: the groups in their order, then the leftover items. With one
// group of id 1 that has a footer, and items of ids 1, 9 and 1, the rows are header, item 0, item
// 2, footer, item 1, and rowOfItem_ becomes {1, 4, 2}. Row numbers shift as a whole, so an
// attached Qt view has to be told, as Reset() does.
void TLVModel::Rebuild()
{
    rows_.clear();
    rowOfItem_.clear();
    TRKListGroups* groups = view_->Groups();
    // Owner data rules grouping out, as the passes below walk the real item list.
    grouped_ = view_->GroupView() && groups->Count() > 0 && !view_->OwnerData();
    // At least one column is kept, so items still have a cell for their caption when no columns
    // are defined.
    columns_ = std::max(1, view_->Columns()->Count());
    if (!grouped_)
        return;
    const auto& items = view_->Items()->List();
    rowOfItem_.assign(items.size(), -1);
    std::vector<bool> placed(items.size(), false);
    for (int g = 0; g < groups->Count(); ++g) {
        TRKListGroup* group = groups->Items(g);
        if (group->Hidden())
            continue;
        rows_.push_back({kHeaderRow, group});
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->GroupID() == group->GroupID()) {
                // Marked before the collapsed test: a collapsed group's items have no row, yet
                // must not turn up among the ungrouped ones at the end.
                placed[i] = true;
                if (!group->Collapsed()) {
                    // The current size is the row that the next push_back fills, so this must come
                    // before it.
                    rowOfItem_[i] = int(rows_.size());
                    rows_.push_back({int(i), group});
                }
            }
        if (!group->Footer().isEmpty() && !group->Collapsed())
            rows_.push_back({kFooterRow, group});
    }
    // Items not placed are added if their id matches no group at all. An item of a hidden group
    // was skipped above but is still found by its id, so it stays without a row.
    for (size_t i = 0; i < items.size(); ++i)
        if (!placed[i] && !groups->FindID(items[i]->GroupID())) {
            rowOfItem_[i] = int(rows_.size());
            rows_.push_back({int(i), nullptr});
        }
}

void TLVModel::Reset()
{
    // The tables may change only between these two calls, because Qt drops its indexes, selection
    // and current item on a reset and reads the counts again afterwards.
    beginResetModel();
    Rebuild();
    endResetModel();
}

void TLVModel::ColumnsReset()
{
    // columns_ is the count Qt was last told. If it still holds, captions or alignment may have
    // changed and a header update is enough, which spares the selection; a new count needs the
    // full reset.
    const int wanted = std::max(1, view_->Columns()->Count());
    if (wanted == columns_) {
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
        return;
    }
    Reset();
}

void TLVModel::RowChanged(int row)
{
    // RowOfIndex() gives -1 for an item that is not shown, and such a change needs no repaint.
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

QVariant TLVModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (TRKListGroup* group = GroupOfRow(index.row())) {
        // Group rows carry their text in column 0 alone. GroupRole hands the delegate the group
        // itself, and FooterRole tells which of the two row kinds it is.
        const bool footer = rows_[size_t(index.row())].item == kFooterRow;
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? (footer ? group->Footer() : group->Header()) : QString();
        if (role == GroupRole)
            return QVariant::fromValue<void*>(group);
        if (role == FooterRole)
            return footer;
        return {};
    }
    TRKListItem* item = ItemOfRow(index.row());
    if (!item)
        return {};
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The caption is column 0 and the sub items start at column 1, so column 3 reads sub item
        // 2.
        return col == 0 ? item->Caption() : item->SubItems().Strings(col - 1);
    case Qt::DecorationRole: {
        const QPixmap pixmap = view_->ItemPicture(item, col);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    case Qt::CheckStateRole:
        // State images take the place of the check box. An empty value, unlike Unchecked, makes Qt
        // leave out the box altogether.
        if (col == 0 && view_->Checkboxes() && !view_->StateImages() && item->ShowCheckBox())
            return item->Checked() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        if (col == 0 || view_->ViewStyle() != rvsReport)
            return {};
        // Alignment codes are 0 left, 1 right and 2 centred. Column 0 was sent off above with no
        // value and so keeps the default alignment.
        const int a = view_->Column(col) ? view_->Column(col)->GetAlignment() : 0;
        const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        return int(h | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

bool TLVModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TRKListItem* item = ItemOfRow(index.row());
    if (!item)
        return false;
    if (role == Qt::CheckStateRole) {
        // Anything but Checked, a partial check included, unchecks the item. Text does not pass
        // through here: it is committed by the delegate's setModelData().
        item->SetChecked(value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

Qt::ItemFlags TLVModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area, which accepts drops too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Enabled but not selectable, so selecting a range passes over group rows.
    if (GroupOfRow(index.row()))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0 && !view_->ReadOnly())
        f |= Qt::ItemIsEditable;
    if (index.column() == 0 && view_->Checkboxes())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TLVModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    TRKListColumn* column = view_->Column(section);
    if (!column)
        return {};
    if (role == Qt::DisplayRole)
        return column->Caption();
    if (role == Qt::TextAlignmentRole) {
        // The first section is left aligned whatever its column says, to agree with the cells
        // below it.
        const int a = section == 0 ? 0 : column->GetAlignment();
        return int((a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

// ---- selection model

TLVSelectionModel::TLVSelectionModel(TRKCustomListView* view, QAbstractItemModel* model)
    : QItemSelectionModel(model, view), view_(view)
{
}

// Lets Qt apply the change first, so the view finds the new selection when it is told. While
// mirroring_ is set the view itself is the source, and reporting back would answer its own change.
void TLVSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel::select(selection, command);
    if (!view_->mirroring_)
        view_->SelectionChangedByView();
}

void TLVSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // The focus bit moves to a single item: it is cleared on all of them, then set on the new one.
    // An invalid index leaves no item focused. This precedes the base call, which may itself
    // select and so call back into the view, where the bit should already be right.
    if (!view_->mirroring_ && !view_->OwnerData()) {
        for (TRKListItem* item : view_->Items()->List())
            item->stateBits_ &= ~LVIS_FOCUSED;
        if (TRKListItem* item = view_->ItemOfRow(index.row()); item && index.isValid())
            item->stateBits_ |= LVIS_FOCUSED;
    }
    QItemSelectionModel::setCurrentIndex(index, command);
}

void TLVSelectionModel::Mirror(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    // The qualified call goes past the override above, so the view is not notified.
    QItemSelectionModel::select(selection, command);
}

// ---- delegate

TLVDelegate::TLVDelegate(TRKCustomListView* view) : QStyledItemDelegate(view), view_(view) {}

namespace {

// An icon's wrapped label: at its words over the lines its place holds (a
// word wider than the place is broken), and the last of those lines, when
// the rest does not fit on it, cut at a letter with "…". Two labels that
// begin alike thus stay apart ("Phone portrait sq…", "Phone rotated ta…");
// Qt's own wrapping cuts such a line after its last whole word ("Phone …").
// The lines go to the style as they are, no longer wrapped by it.
//
// The text cut to the width with "…" after a letter: where the cut falls
// just after a space, the space goes ("Harbour…", not "Harbour …", which
// reads as a whole word).
QString CutAtALetter(const QFontMetrics& metrics, const QString& text, int width)
{
    // Qt returns the text unchanged when it fits, and the comparison below then leaves alone a
    // label that ends in "…" by itself.
    QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    if (cut != text && cut.endsWith(QChar(0x2026))) {
        // Starts at the "…" and steps back over spaces: "Harbour …" has 9 characters, end goes
        // from 8 to 7, and the first 7 letters get a new "…". If nothing but spaces came before
        // it, the cut stays as it was.
        qsizetype end = cut.size() - 1;
        while (end > 0 && cut[end - 1].isSpace())
            --end;
        if (end > 0)
            cut = cut.left(end) + QChar(0x2026);
    }
    return cut;
}

void FitIconLabel(QStyleOptionViewItem* opt)
{
    const QWidget* widget = opt->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect place = style->subElementRect(QStyle::SE_ItemViewItemText, opt, widget);
    // The common Qt style insets item text by this margin on both sides, so the lines must be
    // measured against the narrower width or they would not fit when drawn.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int width = place.width() - 2 * margin;
    if (width <= 0 || place.height() <= 0)
        return;
    const QFontMetrics metrics(opt->font);
    QTextLayout layout(opt->text, opt->font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    QStringList lines;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        const bool more = start + line.textLength() < opt->text.size();
        // The last line the place holds takes the rest of the label.
        if (more && height + 2 * line.height() > place.height()) {
            lines << CutAtALetter(metrics, opt->text.mid(start), width);
            break;
        }
        lines << opt->text.mid(start, line.textLength()).trimmed();
        height += line.height();
    }
    layout.endLayout();
    // Qt's text layout breaks at a line separator even without wrapping, so the style keeps
    // exactly these lines.
    opt->text = lines.join(QChar::LineSeparator);
    opt->features &= ~QStyleOptionViewItem::WrapText;
}

} // namespace

void TLVDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Report cells are left to Qt. Since painting and editor placement both come through here,
    // they work from the same fitted label.
    if (view_->ViewStyle() != rvsReport && (option->features & QStyleOptionViewItem::WrapText) &&
        !option->text.isEmpty())
        FitIconLabel(option);
}

void TLVDelegate::PaintGroupHeader(QPainter* p, const QStyleOptionViewItem& option, TRKListGroup* group) const
{
    const QRect r = option.rect.adjusted(4, 0, -4, 0);
    QFont font = view_->Font().ToQFont();
    font.setBold(true);
    p->save();
    p->setFont(font);
    p->setPen(vcl::ToQColor(view_->Font().Color()));
    const int a = group->HeaderAlign();
    const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    QRect textRect;
    // The title picture leads the header, the extended one ends it.
    QRect text = r.adjusted(0, 0, 0, -3);
    // Each picture drawn also takes its width plus a gap of 4 from the text's rectangle, so the
    // header text is aligned within what is left between them.
    if (vcl::TImageList* images = view_->GroupHeaderImages()) {
        const QPixmap title = images->Image(group->TitleImage());
        const QPixmap extended = images->Image(group->ExtendedImage());
        const int top = text.top() + (text.height() - images->Size.height()) / 2;
        if (!title.isNull()) {
            p->drawPixmap(text.left(), top, title);
            text.setLeft(text.left() + images->Size.width() + 4);
        }
        if (!extended.isNull()) {
            // QRect's right() is the last pixel inside, hence the + 1: with right() at 99, a
            // picture 16 wide starts at 84 and covers 84 to 99, and the text then ends at 79.
            p->drawPixmap(text.right() + 1 - images->Size.width(), top, extended);
            text.setRight(text.right() - images->Size.width() - 4);
        }
    }
    p->drawText(text, int(h | Qt::AlignVCenter | Qt::TextSingleLine), group->Header(), &textRect);
    QColor line = vcl::ToQColor(view_->LinesColor());
    p->setPen(line);
    // The text area ends 3 pixels above the bottom, which keeps this line clear of it.
    const int y = r.bottom() - 1;
    p->drawLine(r.left(), y, r.right(), y);
    p->restore();
}

void TLVDelegate::PaintGroupFooter(QPainter* p, const QStyleOptionViewItem& option, TRKListGroup* group) const
{
    const QRect r = option.rect.adjusted(4, 3, -4, 0);
    p->save();
    p->setFont(view_->Font().ToQFont());
    p->setPen(vcl::ToQColor(view_->Font().Color()));
    const int a = group->FooterAlign();
    const Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    p->drawText(r, int(h | Qt::AlignVCenter | Qt::TextSingleLine), group->Footer());
    p->restore();
}

void TLVDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Item rows have no GroupRole value, so the pointer is null for them. Of a group's row, column
    // 0 alone is painted.
    if (auto* group = static_cast<TRKListGroup*>(index.data(TLVModel::GroupRole).value<void*>())) {
        if (index.column() == 0 && index.data(TLVModel::FooterRole).toBool())
            PaintGroupFooter(p, option, group);
        else if (index.column() == 0)
            PaintGroupHeader(p, option, group);
        return;
    }
    TRKListItem* item = view_->ItemOfRow(index.row());
    if (!item)
        return;
    const int col = index.column();
    TCustomDrawState state = view_->DrawStateOf(item);
    if (option.state & QStyle::State_MouseOver)
        state |= cdsHot;
    // The owner draws from column 0, once a row; the other columns return without any drawing,
    // custom or standard.
    if (view_->OwnerDraw() && view_->ViewStyle() == rvsReport) {
        if (col == 0) {
            view_->drawCanvas_.BeginOn(p);
            view_->DrawItem(item, option.rect, state);
            view_->drawCanvas_.End();
        }
        return;
    }
    view_->drawRect_ = option.rect;
    vcl::TCanvas& canvas = view_->drawCanvas_;
    bool defaultDraw = true;
    bool changed = false;
    const TCustomDrawTarget target = col == 0 ? dtItem : dtSubItem;
    // The canvas starts from the view's font and colour, noted before the handler runs, so that a
    // difference afterwards shows what the handler changed. If it returns false, the standard
    // drawing is skipped.
    if (view_->IsCustomDrawn(target, cdPrePaint)) {
        p->save();
        canvas.BeginOn(p);
        canvas.Font().Assign(view_->Font());
        canvas.Brush().SetColor(view_->Color());
        const vcl::TColor fontColor = canvas.Font().Color();
        const vcl::TColor brushColor = canvas.Brush().Color();
        const QFont font = canvas.Font().ToQFont();
        defaultDraw = col == 0 ? view_->CustomDrawItem(item, state, cdPrePaint)
                               : view_->CustomDrawSubItem(item, col, state, cdPrePaint);
        changed = canvas.Font().Color() != fontColor || canvas.Brush().Color() != brushColor ||
                  canvas.Font().ToQFont() != font;
        canvas.End();
        p->restore();
    }
    if (defaultDraw) {
        // The option passed in is const and shared with later steps, so the changes go to a copy.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // An icon without a caption (a thumbnail alone) has no caption's
        // place to light when chosen; a report's row is lit whole.
        if (opt.text.isEmpty() && view_->ViewStyle() != rvsReport)
            opt.features &= ~QStyleOptionViewItem::HasDisplay;
        // Applied only after a real change, since a background brush set for every cell would
        // cover the view's own background. All three values are taken together, even if just one
        // of them differs.
        if (changed) {
            opt.font = canvas.Font().ToQFont();
            opt.palette.setColor(QPalette::Text, vcl::ToQColor(canvas.Font().Color()));
            opt.backgroundBrush = vcl::ToQColor(canvas.Brush().Color());
        }
        if (const TListHotTrackStyles styles = view_->HotTrackStyles()) {
            const bool hot = option.state & QStyle::State_MouseOver;
            if ((hot && (styles & htUnderlineHot)) || (!hot && (styles & htUnderlineCold)))
                opt.font.setUnderline(true);
        }
        // The order of these three tests matters. A drop target is lit even if not selected, and
        // stays lit when HideSelection clears the others in an unfocused view. Without RowSelect,
        // the last test still confines the light to column 0 of a report.
        if (item->StateBits() & LVIS_DROPHILITED)
            opt.state |= QStyle::State_Selected;
        if (view_->HideSelection() && !view_->ItemView()->hasFocus() && !(item->StateBits() & LVIS_DROPHILITED))
            opt.state &= ~QStyle::State_Selected;
        if (!view_->RowSelect() && view_->ViewStyle() == rvsReport && col > 0)
            opt.state &= ~QStyle::State_Selected;
        // The focus frame is ours: the platform's own cue hardly shows on a
        // selection, and not at all until a key has been pressed.
        const bool focusFrame = (opt.state & QStyle::State_HasFocus) && col == 0;
        // Cleared once focusFrame has read it, so the style does not draw a second cue.
        opt.state &= ~QStyle::State_HasFocus;
        p->save();
        // The half opacity of cut items ends with the restore below, so the focus frame is drawn
        // at full strength.
        if (item->StateBits() & LVIS_CUT)
            p->setOpacity(0.5);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, widget);
        p->restore();
        if (focusFrame && IsFocusCueVisible(view_->window()))
            DrawFocusRectangle(*p, option.rect);
    }
    // Runs even when the handler replaced the standard drawing.
    if (view_->IsCustomDrawn(target, cdPostPaint)) {
        canvas.BeginOn(p);
        if (col == 0)
            view_->CustomDrawItem(item, state, cdPostPaint);
        else
            view_->CustomDrawSubItem(item, col, state, cdPostPaint);
        canvas.End();
    }
}

QSize TLVDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(TLVModel::GroupRole).value<void*>()) {
        const int h = QFontMetrics(view_->Font().ToQFont()).height() + 10;
        // In a report the width hint is only 1, so a long group title does not widen the first
        // column.
        if (view_->ViewStyle() == rvsReport)
            return QSize(1, h);
        // In the icon views a group's row asks for nearly the whole width, which keeps icons from
        // sitting beside it: a viewport of 400 with spacing 5 gives 388.
        const int room = view_->Viewport()->width() - 2 * view_->iconView_->spacing() - 2;
        return QSize(std::max(1, room), h);
    }
    const QSize cell = view_->IconCellSize();
    // An invalid cell size means none is set, and Qt measures the item instead.
    if (cell.isValid() && view_->ViewStyle() != rvsReport)
        return cell;
    return QStyledItemDelegate::sizeHint(option, index);
}

// The view may refuse the edit (OnEditing).
QWidget* TLVDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Returning no editor is how a delegate tells Qt that the edit does not take place.
    if (!ViewHooks::MayEdit(view_, index))
        return nullptr;
    QWidget* editor = view_->OnGetEditControl ? view_->OnGetEditControl(view_) : nullptr;
    // Set for both kinds of editor, because eventFilter() reads it to decide whether a loss of
    // focus commits.
    view_->replacementEditor_ = editor != nullptr;
    if (editor) {
        editor->setParent(parent);
        // The focus may sit on a child of the editor: the edit ends when it
        // goes anywhere else.
        auto* self = const_cast<TLVDelegate*>(this);
        // The editor is the connection's context, so the watch ends with it. A null now means that
        // no widget of the application has the focus, and the edit then goes on.
        connect(qApp, &QApplication::focusChanged, editor, [self, editor](QWidget*, QWidget* now) {
            if (now && now != editor && !editor->isAncestorOf(now) && !(now->windowFlags() & Qt::Popup))
                emit self->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        });
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(true);
        editor = line;
    }
    view_->editor_ = editor;
    editor->setFont(view_->Font().ToQFont());
    editor->setObjectName(QStringLiteral("LabelEditor"));
    return editor;
}

namespace {

// The editor's text: its user property (a line edit's text).
QMetaProperty TextProperty(const QWidget* editor)
{
    // Editors of other classes may declare no user property; their "text" property is tried
    // instead.
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user : editor->metaObject()->property(editor->metaObject()->indexOfProperty("text"));
}

} // namespace

void TLVDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Qt calls this again when the item's data changes during an edit, and text already typed into
    // a line edit must not be overwritten.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (TRKListItem* item = view_->ItemOfRow(index.row()); item && !(line && line->isModified()))
        TextProperty(editor).write(editor, item->Caption());
}

void TLVDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The text goes to the view, not to the model, whose setData() takes check states only.
    if (TRKListItem* item = view_->ItemOfRow(index.row()))
        view_->FinishEdit(item, TextProperty(editor).read(editor).toString());
}

// A replacement editor is not committed when the focus leaves it: the
// focus watch made with it ends the edit without its text.
bool TLVDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The base class would commit and close here. False lets the event go on to the editor as
    // usual.
    if (event->type() == QEvent::FocusOut && object == view_->editor_ && view_->replacementEditor_)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

// The editor covers the item's label, at least a line high.
void TLVDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int h = editor->sizeHint().height();
    // A label 24 wide and 14 high, with an editor that asks for a height of 22, gets an editor of
    // 60 by 22.
    if (r.height() < h)
        r.setHeight(h);
    r.setWidth(std::max(r.width(), 60));
    editor->setGeometry(r);
}

void TLVDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The view is told while the editor still exists and replacementEditor_ still describes it.
    // The base class deletes the editor later, from the event loop, so it is hidden at once.
    view_->EditorClosed();
    view_->replacementEditor_ = false;
    editor->hide();
    QStyledItemDelegate::destroyEditor(editor, index);
}

// ---- header

TLVHeader::TLVHeader(TRKCustomListView* view) : QHeaderView(Qt::Horizontal), view_(view)
{
    // Without tracking, moves arrive only while a button is down, and hotColumn_ would not follow
    // the pointer.
    setMouseTracking(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets a column be narrowed to nothing.
    setMinimumSectionSize(0);
}

int TLVHeader::Height() const
{
    // A set height wins, 0 included; a negative one means automatic. Then comes the height of the
    // skin's first section state, and last Qt's own.
    if (view_->HeaderHeight() >= 0)
        return view_->HeaderHeight();
    if (view_->OwnerDrawHeader() && view_->HeaderSkinItem()) {
        if (TSkinItemPart* part = view_->HeaderSkinItem()->GetPartByIndex(0); part && part->HasStates())
            return part->States[0]->GetHeight();
    }
    // Must name the base class: sizeHint() here calls Height(), and the two would call each other
    // without end.
    return QHeaderView::sizeHint().height();
}

QSize TLVHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(Height());
    return s;
}

void TLVHeader::PaintFace(QPainter* p, const QRect& rect, bool hot, bool pressed) const
{
    // Gives null when the header is not skinned or has no matching state, and the platform style
    // then draws the face.
    TSkinItemState* state = view_->OwnerDrawHeader()
                                ? GetPartState(view_->HeaderSkinItem(), 0, isEnabled(), hot, pressed)
                                : nullptr;
    if (state) {
        state->Draw(*p, rect);
        return;
    }
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.state |= hot ? QStyle::State_MouseOver : QStyle::State_None;
    // Drawn sunken only while the pointer is also over the section, so dragging off it raises it
    // again.
    if (hot && pressed)
        opt.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
}

void TLVHeader::paintEvent(QPaintEvent* e)
{
    if (!view_->OwnerDrawHeader()) {
        QHeaderView::paintEvent(e);
        return;
    }
    QPainter p(viewport());
    // Sections can be moved, so the last one on screen is looked up by its visual position. If it
    // starts at 150 and is 100 wide in a viewport of 400, the face fills 250 to 399.
    const int last = count() > 0 ? logicalIndex(count() - 1) : -1;
    const int right = last >= 0 ? sectionViewportPosition(last) + sectionSize(last) : 0;
    if (right < viewport()->width())
        PaintFace(&p, QRect(right, 0, viewport()->width() - right, viewport()->height()), false, false);
    // Two painters may not be active on one widget, and the base class opens its own on the
    // viewport.
    p.end();
    QHeaderView::paintEvent(e);
}

void TLVHeader::paintSection(QPainter* p, const QRect& rect, int logical) const
{
    if (!view_->OwnerDrawHeader()) {
        QHeaderView::paintSection(p, rect, logical);
        return;
    }
    const bool hot = view_->hotColumn_ == logical;
    const bool pressed = view_->pressedColumn_ == logical;
    p->save();
    PaintFace(p, rect, hot, pressed);
    QFont font = view_->Font().ToQFont();
    QColor color = vcl::ToQColor(view_->Font().Color());
    if (TSkinItemState* state = GetPartState(view_->HeaderSkinItem(), 0, isEnabled(), hot, pressed)) {
        // clNone marks that the skin gave no colour, in which case the view's font colour stays.
        vcl::TColor c = vcl::clNone;
        state->Font.AssignToFont(font, &c);
        if (c != vcl::clNone)
            color = vcl::ToQColor(c);
    }
    p->setFont(font);
    p->setPen(color);
    TRKListColumn* column = view_->Column(logical);
    const QString caption = column ? column->Caption() : QString();
    const int a = logical == 0 || !column ? 0 : column->GetAlignment();
    QRect text = rect;
    Qt::Alignment h = Qt::AlignLeft;
    if (a == 0)
        text.setLeft(text.left() + 5);
    else if (a == 1) {
        text.setRight(text.right() - 5);
        h = Qt::AlignRight;
    } else
        h = Qt::AlignHCenter;
    p->drawText(text, int(h | Qt::AlignVCenter | Qt::TextSingleLine),
                QFontMetrics(font).elidedText(caption, Qt::ElideRight, text.width()));
    if (TSkinItemState* divider = GetPartStateAt(view_->HeaderSkinItem(), 1, 0)) {
        // A divider lies in the last pixels of the section to its left, drawn by the section that
        // follows; the last section adds its own at its right end. With sections 0 to 99 and 100
        // to 179 and a width of 2, the second draws at 98 and at 178.
        const int w = divider->GetWidth();
        if (visualIndex(logical) > 0)
            divider->Draw(*p, QRect(rect.left() - w, rect.top(), w, rect.height()));
        if (visualIndex(logical) == count() - 1)
            divider->Draw(*p, QRect(rect.right() + 1 - w, rect.top(), w, rect.height()));
    }
    p->restore();
}

void TLVHeader::mouseMoveEvent(QMouseEvent* e)
{
    QHeaderView::mouseMoveEvent(e);
    const int hot = logicalIndexAt(e->position().toPoint());
    // Repaints only when the pointer enters another section. Past the last one logicalIndexAt()
    // gives -1, the same value that stands for no hot column.
    if (hot != view_->hotColumn_) {
        view_->hotColumn_ = hot;
        viewport()->update();
    }
}

void TLVHeader::mousePressEvent(QMouseEvent* e)
{
    QHeaderView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        view_->pressedColumn_ = logicalIndexAt(e->position().toPoint());
        viewport()->update();
    }
}

void TLVHeader::mouseReleaseEvent(QMouseEvent* e)
{
    QHeaderView::mouseReleaseEvent(e);
    // Cleared on the release of any button, wherever the pointer is, so no section stays pressed.
    view_->pressedColumn_ = -1;
    viewport()->update();
}

void TLVHeader::leaveEvent(QEvent* e)
{
    QHeaderView::leaveEvent(e);
    view_->hotColumn_ = -1;
    viewport()->update();
}

void TLVHeader::contextMenuEvent(QContextMenuEvent* e)
{
    const int logical = logicalIndexAt(e->pos());
    if (TRKListColumn* column = view_->Column(logical)) {
        // The handler gets the point in the list view's coordinates, not the header's. Clicks
        // beside the columns take Qt's usual path.
        const QPoint client = view_->mapFromGlobal(e->globalPos());
        view_->ColRightClick(column, client);
        e->accept();
        return;
    }
    QHeaderView::contextMenuEvent(e);
}

} // namespace listview
