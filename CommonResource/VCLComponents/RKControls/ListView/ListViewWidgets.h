// The Qt side of the list view: the model over the view's items, the
// selection model that lets the view refuse changes, the delegate that
// draws and edits items, the skinned header and the two item views.
#pragma once
#include "ListViewTypes.h"

#include <QAbstractTableModel>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <vector>

class TRKCustomListView;
class TRKListGroup;

namespace listview {

// Rows: the items in order; with groups shown, each group's header row
// followed by its items (items of no group last, without a header).
class TLVModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int GroupRole = Qt::UserRole + 1;
    static constexpr int FooterRole = Qt::UserRole + 2;

    explicit TLVModel(TRKCustomListView* view);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int kHeaderRow = -1, kFooterRow = -2;
    bool Grouped() const { return grouped_; }
    TRKListItem* ItemOfRow(int row) const;
    TRKListGroup* GroupOfRow(int row) const;
    int RowOfIndex(int itemIndex) const;
    // Rebuilds the rows (group view).
    void Rebuild();
    void Reset();
    void RowChanged(int row);
    void BeginInsert(int row) { beginInsertRows({}, row, row); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int row) { beginRemoveRows({}, row, row); }
    void EndRemove() { endRemoveRows(); }
    void ColumnsReset();

private:
    TRKCustomListView* view_;
    bool grouped_ = false;
    struct Row {
        int item;  // item index, kHeaderRow or kFooterRow for a group's rows
        TRKListGroup* group;
    };
    std::vector<Row> rows_;
    std::vector<int> rowOfItem_;
    int columns_ = 1;
};

// Selection changes go through the view, which may refuse them.
class TLVSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    TLVSelectionModel(TRKCustomListView* view, QAbstractItemModel* model);
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    // Changes the Qt side only (mirroring the items' states).
    void Mirror(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command);

private:
    TRKCustomListView* view_;
};

class TLVDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TLVDelegate(TRKCustomListView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;
    // Fills an item's style option as paint does.
    void InitOption(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }

protected:
    // An icon's wrapped label as the platform's list views show it (see
    // FitIconLabel in the source).
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void PaintGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, TRKListGroup* group) const;
    void PaintGroupFooter(QPainter* painter, const QStyleOptionViewItem& option, TRKListGroup* group) const;
    bool PaintProgress(QPainter* painter, const QRect& rect, const QString& text) const;
    TRKCustomListView* view_;
};

// The report view's header: painted from the skin item "Header" (part 0 the
// sections with normal, hot and pressed states, part 1 the divider), with a
// settable height.
class TLVHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TLVHeader(TRKCustomListView* view);
    QSize sizeHint() const override;
    int Height() const;
    int ContentWidth(int logical) const { return sectionSizeFromContents(logical).width(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void PaintFace(QPainter* painter, const QRect& rect, bool hot, bool pressed) const;
    TRKCustomListView* view_;
};

// What both item views hand to the list view.
struct ViewHooks {
    static bool PrePaint(TRKCustomListView* view, QWidget* viewport);
    static void Paint(TRKCustomListView* view, QWidget* viewport);
    static bool MousePress(TRKCustomListView* view, QMouseEvent* e);
    static bool MayEdit(TRKCustomListView* view, const QModelIndex& index);
    static void StartDrag(TRKCustomListView* view, Qt::DropActions actions);
    static void Drag(TRKCustomListView* view, QEvent* e);
    static bool ViewportEvent(TRKCustomListView* view, QEvent* e);
    static void Scrolled(TRKCustomListView* view);
    static bool KeyboardSearch(TRKCustomListView* view, const QString& text);
};

template <class Base>
class TLVViewT : public Base {
public:
    explicit TLVViewT(TRKCustomListView* view) : view_(view) {}
    using Base::edit;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (ViewHooks::PrePaint(view_, this->viewport()))
            Base::paintEvent(e);
        ViewHooks::Paint(view_, this->viewport());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        swallowRelease_ = ViewHooks::MousePress(view_, e);
        if (!swallowRelease_)
            Base::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!swallowRelease_)
            Base::mouseReleaseEvent(e);
        swallowRelease_ = false;
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (!ViewHooks::MousePress(view_, e))
            Base::mouseDoubleClickEvent(e);
    }
    void startDrag(Qt::DropActions actions) override { ViewHooks::StartDrag(view_, actions); }
    void dragEnterEvent(QDragEnterEvent* e) override { ViewHooks::Drag(view_, e); }
    void dragMoveEvent(QDragMoveEvent* e) override { ViewHooks::Drag(view_, e); }
    void dragLeaveEvent(QDragLeaveEvent* e) override { ViewHooks::Drag(view_, e); }
    void dropEvent(QDropEvent* e) override { ViewHooks::Drag(view_, e); }
    bool viewportEvent(QEvent* e) override { return ViewHooks::ViewportEvent(view_, e) || Base::viewportEvent(e); }
    void keyboardSearch(const QString& text) override
    {
        if (!ViewHooks::KeyboardSearch(view_, text))
            Base::keyboardSearch(text);
    }
    void scrollContentsBy(int dx, int dy) override
    {
        Base::scrollContentsBy(dx, dy);
        ViewHooks::Scrolled(view_);
    }
    // Reached by the keys, the view always has a current item (the first
    // when it had none, or lost it), where its focus shows and the arrows
    // start; Qt gives one only to a view that never had one.
    void focusInEvent(QFocusEvent* e) override
    {
        Base::focusInEvent(e);
        if (e->reason() != Qt::MouseFocusReason && !this->currentIndex().isValid() && this->model() &&
            this->model()->rowCount(this->rootIndex()) > 0 && this->selectionModel())
            this->selectionModel()->setCurrentIndex(this->moveCursor(Base::MoveHome, Qt::NoModifier),
                                                    QItemSelectionModel::NoUpdate);
    }

public:
    // The style option of an item as the view draws it.
    QStyleOptionViewItem ItemOption(const QModelIndex& index) const
    {
        QStyleOptionViewItem opt;
        this->initViewItemOption(&opt);
        opt.rect = this->visualRect(index);
        return opt;
    }
    void Relayout() { this->updateGeometries(); }

private:
    TRKCustomListView* view_;
    bool swallowRelease_ = false;
};

class TLVIconView : public TLVViewT<QListView> {
public:
    using TLVViewT<QListView>::TLVViewT;
    using QListView::rectForIndex;
};

class TLVReportView : public TLVViewT<QTreeView> {
public:
    using TLVViewT<QTreeView>::TLVViewT;
};

} // namespace listview
