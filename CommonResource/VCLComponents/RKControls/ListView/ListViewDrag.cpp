// Dragging out of, over and within a list view: the drag cursors, the drop
// highlight, the insert mark the view paints between items, the insert
// position under the mouse and scrolling while a drag is held near an edge.
#include "ListViewWidgets.h"
#include "RKListView.h"
#include "NCScrollBar.h"

#include <QBitmap>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <set>

using namespace vcl;

// Runs drags of list rows in both directions and draws the insert mark. An outgoing drag goes from
// BeginDrag through StartItemDrag, which calls DoStartDrag, packs the selection with DragData,
// waits in the drag loop and finishes in DoEndDrag. Events arriving at the viewport enter
// ViewDragEvent, which passes them to DragOver or DragDrop and so to the handlers; DragOver also
// starts and stops the timer that scrolls near an edge. The insert mark is separate state, an
// index and a side, and InsertMarkRect derives its place for both repainting and painting.
const char kListItemsMimeType[] = "application/x-reelpress-listitems";

namespace {

constexpr int kAutoScrollZone = 40;
constexpr int kAutoScrollPeriodMs = 25;

// A 32 x 32 two-colour cursor drawn in black with a white outline.
QCursor MakeCursor(const std::function<void(QPainter&)>& draw, int hotX, int hotY)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    draw(p);
    p.end();
    return QCursor(pixmap, hotX, hotY);
}

void Triangle(QPainter& p, QPoint a, QPoint b, QPoint c)
{
    p.drawPolygon(QPolygon({a, b, c}));
}

void Dot(QPainter& p, QPoint c)
{
    // The outline pen adds a pixel to each dimension, so the 3 x 3 rectangle covers 4 x 4 pixels:
    // a black core of 2 x 2 inside the white outline.
    p.drawRect(QRect(c.x() - 1, c.y() - 1, 3, 3));
}

} // namespace

// The drag cursors, once for the program.
void RegisterListViewCursors()
{
    // The initialiser of a function's static variable runs once, so further calls register nothing
    // again.
    static const bool done = [] {
        CursorTable& table = CursorTable::Instance();
        table.SetCursor(crDragMulti, MakeCursor([](QPainter& p) {
            Triangle(p, {0, 0}, {0, 14}, {9, 9});
            // Counts down so that the farthest sheet, at (16, 18), is painted first and the
            // nearest, at (10, 12), ends up on top.
            for (int i = 2; i >= 0; --i)
                p.drawRect(QRect(10 + 3 * i, 12 + 3 * i, 11, 13));
        }, 0, 0));
        table.SetCursor(crAutoScrollUp, MakeCursor([](QPainter& p) {
            Triangle(p, {14, 0}, {6, 8}, {22, 8});
            Dot(p, {14, 14});
        }, 14, 7));
        table.SetCursor(crAutoScrollDown, MakeCursor([](QPainter& p) {
            Dot(p, {15, 15});
            Triangle(p, {15, 29}, {7, 21}, {23, 21});
        }, 15, 22));
        table.SetCursor(crAutoScrollLeft, MakeCursor([](QPainter& p) {
            Triangle(p, {0, 7}, {8, -1}, {8, 15});
            Dot(p, {14, 7});
        }, 14, 7));
        table.SetCursor(crAutoScrollRight, MakeCursor([](QPainter& p) {
            Dot(p, {14, 7});
            Triangle(p, {28, 7}, {20, -1}, {20, 15});
        }, 14, 7));
        return true;
    }();
    (void)done;
}

// ---- starting and ending a drag

void TRKCustomListView::BeginDrag()
{
    StartItemDrag(Qt::MoveAction | Qt::CopyAction);
}

void TRKCustomListView::DoStartDrag()
{
    dragCursor_ = GetSelCount() < 2 ? crDrag : crDragMulti;
    // Kept as the cursor to go back to: CheckAutoScroll and a drag leaving the view both restore
    // dragCursor_ from it.
    startDragCursor_ = dragCursor_;
    if (OnStartDrag)
        OnStartDrag(this);
    rememberedDropTarget_ = nullptr;
}

void TRKCustomListView::StartItemDrag(Qt::DropActions actions)
{
    // The drag loop below processes events while it waits, so a second request can arrive before
    // the first has ended; it is refused here, as is a drag with nothing selected.
    if (dragging_ || GetSelCount() == 0)
        return;
    // Set before DoStartDrag so that an OnStartDrag handler asking for a drag again is turned
    // away.
    dragging_ = true;
    DoStartDrag();
    QDrag drag(this);
    // The drag takes ownership of the data object that DragData allocates.
    drag.setMimeData(DragData());
    if (GetSelCount() == 1) {
        const QPixmap picture = ItemPicture(Selected(), 0);
        if (!picture.isNull())
            drag.setPixmap(picture);
    }
    // A cursor without a pixmap, such as a standard shape, leaves Qt's own drag cursor in place.
    // The pixmap is set for moving only, so a copy keeps Qt's cursor as well.
    const QCursor cursor = CursorTable::Instance().Cursor(dragCursor_);
    if (!cursor.pixmap().isNull())
        drag.setDragCursor(cursor.pixmap(), Qt::MoveAction);
    // Blocks until the drag is over. Qt::IgnoreAction means it was cancelled or not accepted,
    // which DoEndDrag reports as not dropped.
    const Qt::DropAction result = drag.exec(actions, Qt::MoveAction);
    // Cleared before DoEndDrag, so an OnEndDrag handler may begin another drag.
    dragging_ = false;
    DoEndDrag(result != Qt::IgnoreAction);
}

void TRKCustomListView::DoEndDrag(bool dropped)
{
    rememberedDropTarget_ = nullptr;
    SetAutoScrolling(false);
    if (OnEndDrag)
        OnEndDrag(this, dropped);
}

// The views of the program, by which a drag's data names its source.
static std::set<const TRKCustomListView*>& LiveViews()
{
    static std::set<const TRKCustomListView*> views;
    return views;
}

// DragSource recognises only the views in this set, so a view must be added while it lives and
// removed before its memory goes. Adding twice or removing an unknown view changes nothing.
void RegisterLiveView(const TRKCustomListView* view, bool alive)
{
    if (alive)
        LiveViews().insert(view);
    else
        LiveViews().erase(view);
}

// "<view> <index> <index> ...": the source view and the dragged items.
QMimeData* TRKCustomListView::DragData() const
{
    auto* data = new QMimeData;
    // The address is written in hexadecimal and the indices in decimal: a view at 0x7f10a0 with
    // rows 2 and 5 selected gives "7f10a0 2 5". DragSource must parse the first field with the
    // same base.
    QByteArray text = QByteArray::number(quintptr(this), 16);
    for (TRKListItem* item : Items()->List())
        if (item->StateBits() & LVIS_SELECTED)
            text += ' ' + QByteArray::number(Items()->IndexOf(item));
    data->setData(QString::fromLatin1(kListItemsMimeType), text);
    return data;
}

TRKCustomListView* TRKCustomListView::DragSource(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kListItemsMimeType)))
        return nullptr;
    const QByteArray text = data->data(QString::fromLatin1(kListItemsMimeType));
    bool ok = false;
    // An empty or malformed first field makes ok false, and the result is then null.
    const auto id = text.split(' ').value(0).toULongLong(&ok, 16);
    // The number is only compared with the registered addresses; the pointer is not followed here,
    // since the view may have gone.
    auto* view = reinterpret_cast<const TRKCustomListView*>(quintptr(id));
    return ok && LiveViews().count(view) ? const_cast<TRKCustomListView*>(view) : nullptr;
}

QStringList TRKCustomListView::DroppedFileNames(const QMimeData* data)
{
    // Addresses that are not local files, such as web links, are left out, so the list can be
    // empty even when the data holds URLs.
    QStringList files;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

// ---- over the view

static QObject* DragSourceView(const QMimeData* data)
{
    return TRKCustomListView::DragSource(data);
}

void TRKCustomListView::ViewDragEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(e);
        // Drag events carry viewport coordinates, while DragOver, GetItemAt and the handlers work
        // in client coordinates.
        const QPoint client = FromViewport(move->position().toPoint());
        // Starts as refused, so a view without an OnDragOver handler takes no drops.
        bool accept = false;
        DragOver(DragSourceView(move->mimeData()), move->mimeData(), client.x(), client.y(),
                 e->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove, accept);
        // The item under the point becomes the drop target.
        TRKListItem* item = GetItemAt(client.x(), client.y());
        // The mask is a shifted TRKItemState, here 1 << 2 = 4, and not the LVIS_DROPHILITED bit,
        // which is 8.
        TRKListItem* current = GetNextItem(nullptr, sdAll, 1u << isDropHilited);
        // Nothing is touched while the mouse stays on the highlighted row and the drag is
        // accepted. If the handler refuses, the old highlight goes and no new one is set, even
        // over the same row.
        if (item != current || (item && !accept)) {
            rememberedDropTarget_ = nullptr;
            if (current)
                current->SetDropTarget(false);
            if (item && accept)
                item->SetDropTarget(true);
        }
        if (accept)
            move->acceptProposedAction();
        else
            move->ignore();
        break;
    }
    case QEvent::DragLeave: {
        bool accept = false;
        // Leaving has no position or data, so the handler gets nulls and (-1, -1), and its answer
        // in accept is not used.
        DragOver(nullptr, nullptr, -1, -1, dsDragLeave, accept);
        if (TRKListItem* current = GetNextItem(nullptr, sdAll, 1u << isDropHilited)) {
            current->SetDropTarget(false);
            // The row that lost its highlight is remembered until the highlight next changes, a
            // drop arrives, or a drag of this view's items starts or ends.
            rememberedDropTarget_ = current;
        }
        e->accept();
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        const QPoint client = FromViewport(drop->position().toPoint());
        // Qt sends no leave event after a drop, so the scrolling and the highlight have to be
        // ended here. Both are done before DragDrop, whose handler may change the rows.
        SetAutoScrolling(false);
        rememberedDropTarget_ = nullptr;
        if (TRKListItem* current = GetNextItem(nullptr, sdAll, 1u << isDropHilited))
            current->SetDropTarget(false);
        DragDrop(DragSourceView(drop->mimeData()), drop->mimeData(), client.x(), client.y());
        drop->acceptProposedAction();
        break;
    }
    default:
        break;
    }
}

void TRKCustomListView::DragOver(QObject* source, const QMimeData* data, int x, int y, TDragState state,
                                 bool& accept)
{
    if (OnDragOver)
        OnDragOver(this, source, data, x, y, state, accept);
    // The state is tested first because the (-1, -1) of a leave event would otherwise count as
    // lying in the top or left scroll zone.
    const bool inZone = state != dsDragLeave && CheckAutoScroll(x, y);
    if (state == dsDragLeave)
        dragCursor_ = startDragCursor_;
    SetAutoScrolling(inZone);
}

void TRKCustomListView::DragDrop(QObject* source, const QMimeData* data, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, data, x, y);
}

// ---- auto-scroll

bool TRKCustomListView::CheckAutoScroll(int x, int y)
{
    // Starts from the normal cursor, so every return of false leaves that one selected.
    dragCursor_ = startDragCursor_;
    const QPoint p = ToViewport(QPoint(x, y));
    const QSize client = Viewport()->size();
    // Report views and icons arranged from the top scroll vertically, the others horizontally.
    // Only that one direction is tried, and only if its scroll bar has a range.
    const bool vertical = iconOptions_.Arrangement == iaTop || viewStyle_ == rvsReport;
    if (vertical && ItemView()->verticalScrollBar()->maximum() > 0) {
        // Each zone is 40 pixels deep. A point below the viewport is in neither zone, whereas one
        // above it still counts as the upper.
        const bool inZone = p.y() < kAutoScrollZone || (p.y() < client.height() && client.height() - p.y() < kAutoScrollZone);
        if (!inZone)
            return false;
        if (p.y() >= kAutoScrollZone) {
            dragCursor_ = crAutoScrollDown;
            // The step grows with the depth in the zone: in a viewport 300 high, y = 261 gives 1
            // pixel and y = 290 gives 30. The upper branch mirrors this, with y = 10 giving -30.
            // No point inside a zone gives a step of 0.
            autoScrollStep_ = QPoint(0, p.y() - client.height() + kAutoScrollZone);
        } else {
            dragCursor_ = crAutoScrollUp;
            autoScrollStep_ = QPoint(0, p.y() - kAutoScrollZone);
        }
        return true;
    }
    if (!vertical && ItemView()->horizontalScrollBar()->maximum() > 0) {
        const bool inZone = p.x() < kAutoScrollZone || (p.x() < client.width() && client.width() - p.x() < kAutoScrollZone);
        if (!inZone)
            return false;
        // In a viewport narrower than 80 pixels the zones overlap, and x = 40 is the dividing
        // line: from there on it scrolls right, before it left.
        if (p.x() >= kAutoScrollZone) {
            dragCursor_ = crAutoScrollRight;
            autoScrollStep_ = QPoint(p.x() - client.width() + kAutoScrollZone, 0);
        } else {
            dragCursor_ = crAutoScrollLeft;
            autoScrollStep_ = QPoint(p.x() - kAutoScrollZone, 0);
        }
        return true;
    }
    return false;
}

void TRKCustomListView::SetAutoScrolling(bool on)
{
    if (on) {
        if (!autoScrollTimer_) {
            // Created at the first need and owned by the view, which deletes it.
            autoScrollTimer_ = new QTimer(this);
            autoScrollTimer_->setInterval(kAutoScrollPeriodMs);
            connect(autoScrollTimer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
        }
        // A running timer is left alone, because restarting it on each drag move would keep
        // putting off the next tick.
        if (!autoScrollTimer_->isActive())
            autoScrollTimer_->start();
        autoScrollOn_ = true;
        return;
    }
    if (autoScrollTimer_)
        autoScrollTimer_->stop();
    autoScrollOn_ = false;
}

void TRKCustomListView::AutoScrollTick()
{
    // When Scroll returns false the timer stops; a later drag move within a zone starts it again.
    if (!Scroll(autoScrollStep_.x(), autoScrollStep_.y()))
        SetAutoScrolling(false);
}

// ---- insert position and mark

int TRKCustomListView::GetInsertPosition(int x, int y, bool& after) const
{
    after = false;
    const bool horizontalFlow =
        (viewStyle_ == rvsIcon || viewStyle_ == rvsSmallIcon) && iconOptions_.Arrangement == iaTop;
    if (!model_->Grouped()) {
        // The insertion point nearest the point: before or after the
        // nearest item, by the side of its centre in the flow's direction.
        TRKListItem* item = GetItemAt(x, y);
        const int index = item ? Items()->IndexOf(item) : FindNearestIndex(x, y, 0);
        if (index < 0)
            return -1;
        const QPoint c = ItemRect(Items()->Item(index), drBounds).center();
        // With a centre at x = 140 in a horizontal flow, x = 150 gives after and x = 130 before; a
        // point exactly on the centre counts as before.
        after = horizontalFlow ? x > c.x() : y > c.y();
        return index;
    }
    TRKListItem* item = GetItemAt(x, y);
    int result = item ? Items()->IndexOf(item) : -1;
    const int nearest = FindNearestIndex(x, y, 0);
    if (nearest == -1)
        return result;
    // In a grouped view the nearest index wins, with the mark after it, if the point is on no item
    // or that index is lower than the item's. Otherwise the item under the point is kept, with the
    // mark before it.
    if (!item || nearest < result) {
        after = true;
        result = nearest;
    }
    return result > GetCount() - 1 ? -1 : result;
}

void TRKCustomListView::ShowInsertMark(int index, int flags)
{
    // Only the lowest bit of flags is read: set puts the mark after the item, clear before it.
    const bool after = (flags & 1) != 0;
    if (index == markIndex_ && after == markAfter_)
        return;
    // The old rectangle must be taken before the fields change, or the previous mark would stay on
    // screen.
    const QRect old = InsertMarkRect();
    markIndex_ = index;
    markAfter_ = after;
    QWidget* vp = Viewport();
    // FromViewport of the origin is the offset between the two coordinate systems; subtracting it
    // turns client into viewport coordinates.
    vp->update(old.translated(-FromViewport(QPoint(0, 0))).adjusted(-2, -2, 2, 2));
    vp->update(InsertMarkRect().translated(-FromViewport(QPoint(0, 0))).adjusted(-2, -2, 2, 2));
}

// The mark: a bar with tapered ends, 8 pixels across, on the side of the
// item given (client coordinates; empty without a mark).
QRect TRKCustomListView::InsertMarkRect() const
{
    TRKListItem* item = markIndex_ >= 0 ? Items()->Item(markIndex_) : nullptr;
    const QRect r = item ? ItemRect(item, drBounds) : QRect();
    if (r.isEmpty())
        return QRect();
    const QRect client = Viewport()->rect().translated(FromViewport(QPoint(0, 0)));
    const bool horizontalFlow =
        (viewStyle_ == rvsIcon || viewStyle_ == rvsSmallIcon) && iconOptions_.Arrangement == iaTop;
    if (horizontalFlow) {
        // The bar straddles the item's edge. For an item at x = 100 and 80 wide, right() is 179,
        // so the mark after it starts at 176 and covers 176 to 183; before it, the mark covers 96
        // to 103.
        int x = markAfter_ ? r.right() + 1 - 4 : r.left() - 4;
        // Pushes the mark inward at the view's borders so that all 8 pixels stay visible: with
        // right() at 299 it starts no later than 292.
        x = std::clamp(x, client.left(), client.right() - 7);
        return QRect(x, r.top(), 8, r.height());
    }
    int y = markAfter_ ? r.bottom() + 1 - 4 : r.top() - 4;
    y = std::clamp(y, client.top(), client.bottom() - 7);
    return QRect(r.left(), y, r.width(), 8);
}

void TRKCustomListView::SetInsertMarkColor(vcl::TColor color)
{
    if (color == markColor_)
        return;
    markColor_ = color;
    if (markIndex_ >= 0)
        Viewport()->update();
}

void TRKCustomListView::PaintInsertMark(QPainter& p)
{
    const QRect mark = InsertMarkRect().translated(-FromViewport(QPoint(0, 0)));
    if (mark.isEmpty())
        return;
    p.save();
    // Without a pen the rectangles fill exactly their given size; an outline would add a pixel
    // each way.
    p.setPen(Qt::NoPen);
    p.setBrush(markColor_ == vcl::clDefault ? Viewport()->palette().color(QPalette::Highlight)
                                            : vcl::ToQColor(markColor_));
    // The direction is read back from the shape InsertMarkRect returns, so its thickness of 8 and
    // this test must change together. A mark of 8 x 8 is painted as horizontal.
    const bool vertical = mark.width() == 8 && mark.height() != 8;
    const int len = vertical ? mark.height() : mark.width();
    // Each end narrows from 8 to 6 to 4 pixels over three lines, then meets the 2 pixel bar. A
    // mark 80 long has a bar of 74, starting 3 pixels in.
    for (int i = 0; i < 3; ++i) {
        // The tapered ends, then the bar between them.
        if (vertical) {
            p.drawRect(QRect(mark.left() + i, mark.top() + i, 8 - 2 * i, 1));
            p.drawRect(QRect(mark.left() + i, mark.top() + len - i - 1, 8 - 2 * i, 1));
        } else {
            p.drawRect(QRect(mark.left() + i, mark.top() + i, 1, 8 - 2 * i));
            p.drawRect(QRect(mark.left() + len - i - 1, mark.top() + i, 1, 8 - 2 * i));
        }
    }
    if (vertical)
        p.drawRect(QRect(mark.left() + 3, mark.top() + 3, 2, len - 6));
    else
        p.drawRect(QRect(mark.left() + 3, mark.top() + 3, len - 6, 2));
    p.restore();
}

// ---- info tips

void TRKCustomListView::ShowInfoTip(QPoint viewportPoint, QPoint globalPoint)
{
    const QModelIndex index = ItemView()->indexAt(viewportPoint);
    TRKListItem* item = index.isValid() ? ItemOfRow(index.row()) : nullptr;
    if (!item) {
        QToolTip::hideText();
        return;
    }
    // The caption is the starting text handed to DoInfoTip.
    QString tip = item->Caption();
    DoInfoTip(item, tip);
    // The tip disappears once the mouse leaves the viewport's rectangle, and Qt shows none for an
    // empty text.
    QToolTip::showText(globalPoint, tip, Viewport(), Viewport()->rect());
}
