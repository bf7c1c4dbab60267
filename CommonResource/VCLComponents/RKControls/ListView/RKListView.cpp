/*
 * Shows one list of item objects through two Qt views, an icon view and a tree view for the report
 * style, which share one model and one selection model. Changes made on the items go down to the
 * views as row inserts, removals, resets and Mirror calls; changes made in the views come back
 * through SelectionChangedByView, the header handlers and ViewHooks, and are told to the
 * application through the On... events. Outside owner-data mode the items' stateBits_ decide what
 * is selected; in owner-data mode Qt's selection decides and ownerSelected_ remembers what was
 * last reported. mirroring_, readingOrder_ and syncingBars_ are raised while this class itself
 * changes the selection, the columns or the bars. Call CancelEdit before replacing rows or views,
 * and ApplyViewStyle after changing anything it reads.
 */
#include "RKListView.h"

#include "SkinRoutines.h"

#include "ListViewWidgets.h"
#include "NCScrollBar.h"
#include "SkinDraw.h"
#include "SkinEngine.h"
#include "ScrollBars.h"
#include "WinSystem.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

using namespace listview;
using namespace vcl;

void RegisterListViewCursors();
void RegisterLiveView(const TRKCustomListView* view, bool alive);

// The order of the steps matters: the collections must exist before BuildViews, because its last
// step, ApplyViewStyle, already reads the columns. ColumnsChanged uses model_ without a test, so
// columns can be added only once BuildViews has run.
TRKCustomListView::TRKCustomListView(TComponent* owner) : TWinControl(owner)
{
    RegisterListViewCursors();
    RegisterLiveView(this, true);
    setFocusPolicy(Qt::ClickFocus);  // a click focuses the list
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    columns_ = new TRKListColumns(this);
    columns_->setParent(this);
    columns_->OnUpdate = [this](TCollection*, TCollectionItem*) { ColumnsChanged(); };
    groups_ = new TRKListGroups(this);
    groups_->setParent(this);
    groups_->OnUpdate = [this](TCollection*, TCollectionItem*) { GroupsChanged(); };
    workAreas_ = new TCollection(TCollection::Of<TRKWorkArea>(), this);
    iconOptionsProperties_ = new TRKIconOptionsProperties(this);
    BuildViews();
    OnMessage(CM_SKINCHANGED, &TRKCustomListView::OnSkinChanged);
    OnMessage(WM_VSCROLL, &TRKCustomListView::OnScroll);
    OnMessage(WM_HSCROLL, &TRKCustomListView::OnScroll);
    // The skinned bars are made after the views. While scrollBar_ is still null, the
    // AttachScrollBars call made inside BuildViews returns at once, which is why it is called
    // again below.
    scrollBar_ = std::make_unique<formkit::TNCScrollBar>(this, &SkinEngine());
    scrollBar_->AttachControl(this, true);
    AttachScrollBars();
    ReadHeaderSkin();
    // The first size is set last, when the views and columns that Resize lays out exist.
    SetBounds(0, 0, 250, 150);
}

// Takes things down in the order of their dependence: callbacks first, then the views, then the
// items the views draw, and the columns and groups at the end.
TRKCustomListView::~TRKCustomListView()
{
    RegisterLiveView(this, false);
    // Without a handler, an update raised while the collections are being torn down cannot reach
    // ColumnsChanged or GroupsChanged, which work on views that are gone by then.
    columns_->OnUpdate = nullptr;
    groups_->OnUpdate = nullptr;
    SetAutoScrolling(false);
    // The field is tested rather than calling Items(), which would create the collection just to
    // destroy it.
    if (items_) {
        // Items go without telling the views, which go first.
        ++items_->noNotify_;
        items_->view_ = nullptr;
    }
    // Left to Qt's parent-child cleanup, the views would be deleted in the base class destructor,
    // after the items they show.
    delete iconView_;
    delete reportView_;
    iconView_ = nullptr;
    reportView_ = nullptr;
    items_.reset();
    spareItem_.reset();
    delete columns_;
    delete groups_;
}

// The collection is made on the first call, even from a const getter, so the other methods go
// through Items() and not through items_ directly.
TRKListItems* TRKCustomListView::Items() const
{
    if (!items_)
        items_.reset(const_cast<TRKCustomListView*>(this)->CreateListItems());
    return items_.get();
}

TRKListItems* TRKCustomListView::CreateListItems()
{
    return new TRKListItems(this, true);
}

// Makes an item that has the collection as its owner but does not add it to the list here;
// SetOwnerData gets its spare item this way.
TRKListItem* TRKCustomListView::CreateListItem()
{
    return new TRKListItem(Items());
}

// ---- the Qt side

template <class V>
static void SetUpView(V* v, TRKCustomListView* owner, QAbstractItemModel* model, QItemSelectionModel* selection,
                      QAbstractItemDelegate* delegate)
{
    v->setParent(owner);
    v->setFrameShape(QFrame::NoFrame);
    v->setModel(model);
    // setModel gives the view a selection model of its own, and setSelectionModel does not delete
    // the one it replaces. It is fetched first and deleted afterwards, so that both views end up
    // sharing one selection and nothing is left over.
    QItemSelectionModel* own = v->selectionModel();
    v->setSelectionModel(selection);
    delete own;
    v->setItemDelegate(delegate);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setDragEnabled(true);
    v->setAcceptDrops(true);
    v->viewport()->setAcceptDrops(true);
    v->setDragDropMode(QAbstractItemView::DragDrop);
    v->setDefaultDropAction(Qt::MoveAction);
    v->setAutoScroll(false);
    // Qt emits entered and viewportEntered without a pressed button only when mouse tracking is
    // on, and HotItemChanged depends on both signals.
    v->setMouseTracking(true);
    // With per-pixel scrolling the bar values are pixels. ViewOrigin and PaintWorkAreas use them
    // as such.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The control draws skinned bars around the view from the view's own ranges.
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both views start hidden; ApplyViewStyle shows the one the style needs.
    v->hide();
}

// Creates the shared model and selection, then the two views and the header, then the signal
// links, and at the end pushes the current field values into the views. The Apply... calls come
// last because they use both views, the header and the model.
void TRKCustomListView::BuildViews()
{
    model_ = new TLVModel(this);
    selection_ = new TLVSelectionModel(this, model_);
    // Each view gets its own delegate. A delegate shared by two views sends closeEditor to both of
    // them, and the view that did not open the editor would then act on it too.
    iconDelegate_ = new TLVDelegate(this);
    reportDelegate_ = new TLVDelegate(this);
    iconView_ = new TLVIconView(this);
    SetUpView(iconView_, this, model_, selection_, iconDelegate_);
    iconView_->setResizeMode(QListView::Adjust);
    iconView_->setMovement(QListView::Static);
    reportView_ = new TLVReportView(this);
    header_ = new TLVHeader(this);
    reportView_->setHeader(header_);
    SetUpView(reportView_, this, model_, selection_, reportDelegate_);
    reportView_->setRootIsDecorated(false);
    reportView_->setItemsExpandable(false);
    // The tree view measures one row and uses that height for the rest, so a delegate must not
    // give single rows, group titles included, a height of their own.
    reportView_->setUniformRowHeights(true);
    // The tree view sets the header up its own way: the view's settings go last.
    header_->setSectionsClickable(columnClick_);
    SetFullDrag(fullDrag_);
    header_->setStretchLastSection(false);
    connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) { HeaderSectionClicked(logical); });
    connect(header_, &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { HeaderSectionResized(logical, size); });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { HeaderSectionMoved(); });
    hoverTimer_ = new QTimer(this);
    // One rest of the pointer gives one selection; the timer starts again when another item is
    // entered.
    hoverTimer_->setSingleShot(true);
    connect(hoverTimer_, &QTimer::timeout, this, [this] { HoverSelect(); });
    for (QAbstractItemView* v : ItemViews()) {
        // The views' keys and mouse are the list's first (its key and mouse
        // events), items or none.
        ForwardInput(v);
        ForwardMouse(v->viewport());
        v->viewport()->setAttribute(Qt::WA_Hover);
        connect(v, &QAbstractItemView::entered, this, [this, v](const QModelIndex& index) { HotItemChanged(v, index); });
        // Over the empty area an invalid index is passed, which clears the hand cursor and the
        // hover row.
        connect(v, &QAbstractItemView::viewportEntered, this, [this, v] { HotItemChanged(v, {}); });
    }
    ApplySelectionMode();
    ApplyEditTriggers();
    ApplyViewStyle();
}

// The report style uses the tree view and the other styles share the icon view. Anything that must
// survive a change of style has to be set on both views, through ItemViews().
QAbstractItemView* TRKCustomListView::ItemView() const
{
    return viewStyle_ == rvsReport ? static_cast<QAbstractItemView*>(reportView_) : iconView_;
}

std::array<QAbstractItemView*, 2> TRKCustomListView::ItemViews() const
{
    return {iconView_, reportView_};
}

QWidget* TRKCustomListView::Viewport() const
{
    return ItemView()->viewport();
}

QHeaderView* TRKCustomListView::Header() const
{
    return header_;
}

// The cell of the icon style: the icon plus margins and two text lines, never narrower than 76.
// With the 32 by 32 default and a line height of 16, this gives max(60, 76) = 76 wide and 32 + 32
// + 10 = 74 high. In other styles the returned size is invalid, and UpdateItemSpacing tests for
// that.
QSize TRKCustomListView::IconCellSize() const
{
    if (viewStyle_ != rvsIcon)
        return QSize();
    const QSize icon = largeImages_.List() ? largeImages_.List()->Size : QSize(32, 32);
    const int line = QFontMetrics(const_cast<TRKCustomListView*>(this)->Font().ToQFont()).height();
    return QSize(std::max(icon.width() + 28, 76), icon.height() + 2 * line + 10);
}

// Brings the views in line with the style, the icon options and the image lists; it can be called
// again whenever one of these changes. The icon view is configured before it is shown, and the
// bars are attached only after the shown view has its geometry.
void TRKCustomListView::ApplyViewStyle()
{
    const bool report = viewStyle_ == rvsReport;
    if (!report) {
        const QSize small = smallImages_.List() ? smallImages_.List()->Size : QSize(16, 16);
        iconView_->setWordWrap(iconOptions_.WrapText);
        if (viewStyle_ == rvsIcon) {
            // The mode is set before the flow, icon size and spacing, because setViewMode puts its
            // own defaults on properties that were not set explicitly.
            iconView_->setViewMode(QListView::IconMode);
            iconView_->setMovement(QListView::Static);
            // With iaTop the icons fill rows from left to right and the list grows downwards;
            // otherwise they fill columns and it grows sideways.
            iconView_->setFlow(iconOptions_.Arrangement == iaTop ? QListView::LeftToRight : QListView::TopToBottom);
            iconView_->setIconSize(largeImages_.List() ? largeImages_.List()->Size : QSize(32, 32));
            iconView_->setSpacing(2);
        } else {
            iconView_->setViewMode(QListView::ListMode);
            // Small icons run in rows, the list style in columns.
            iconView_->setFlow(viewStyle_ == rvsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
            iconView_->setIconSize(small);
            iconView_->setSpacing(1);
        }
        iconView_->setWrapping(true);
        iconView_->setResizeMode(QListView::Adjust);
        // The view modes switch Qt's own item dragging; the view's is used.
        iconView_->setDragEnabled(true);
        iconView_->setAcceptDrops(true);
        iconView_->viewport()->setAcceptDrops(true);
    }
    QAbstractItemView* shown = ItemView();
    QAbstractItemView* hidden = report ? static_cast<QAbstractItemView*>(iconView_) : reportView_;
    // Read before hide(), since hiding a focused widget takes the focus away from it.
    const bool hadFocus = hidden->hasFocus();
    hidden->hide();
    shown->setGeometry(ToQRect(ClientRect()));
    shown->show();
    // Focus given to the control goes on to the view that is shown, so the proxy has to follow
    // each change of style.
    setFocusProxy(shown);
    AttachScrollBars();
    if (hadFocus)
        shown->setFocus();
    header_->setVisible(showColumnHeaders_);
    reportView_->setHeaderHidden(!showColumnHeaders_);
    if (report) {
        ApplyColumnWidths();
        // Group titles run across all columns. The tree view forgets its spans on a model reset,
        // which is why ItemsReset comes back here in report style.
        for (int row = 0; row < model_->rowCount(); ++row)
            reportView_->setFirstColumnSpanned(row, {}, model_->GroupOfRow(row) != nullptr);
    }
    UpdateItemSpacing();
}

void TRKCustomListView::ApplySelectionMode()
{
    const auto mode = multiSelect_ ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    iconView_->setSelectionMode(mode);
    reportView_->setSelectionMode(mode);
}

// Triggers cover only edits started by the user, with the edit key or by a click on a selected
// item. EditItem opens the editor directly and therefore tests readOnly_ itself.
void TRKCustomListView::ApplyEditTriggers()
{
    const auto triggers = readOnly_ ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;
    iconView_->setEditTriggers(triggers);
    reportView_->setEditTriggers(triggers);
}

// Inside the border, leaving room for the skinned bars the style shows.
RECT TRKCustomListView::ClientRect() const
{
    // The bars' style bits decide how much room is taken, so the result changes as soon as a bar
    // comes or goes. For a 250 by 150 control with a border and a vertical bar 17 wide, the right
    // edge is 250 - 1 - 17 = 232 and the bottom 149. A control too small for its bars gives an
    // empty rectangle instead of a reversed one.
    const int b = borderSingle_ ? 1 : 0;
    const int v = (Style() & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int h = (Style() & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    return RECT{b, b, std::max(b, Width() - b - v), std::max(b, Height() - b - h)};
}

// The shown view's Qt bars are the window's scroll model; the skinned bars
// draw it and send the scroll messages, which move the Qt bars.
void TRKCustomListView::AttachScrollBars()
{
    // Runs on each ApplyViewStyle. During construction the bars or a view may not exist yet, and
    // then there is nothing to attach.
    if (!scrollBar_ || !iconView_ || !reportView_)
        return;
    // The links to the bars of the view shown before are cut; otherwise a hidden view would go on
    // driving the skinned bars.
    for (auto& link : barLinks_)
        disconnect(link);
    QAbstractItemView* v = ItemView();
    int i = 0;
    for (int bar : {SB_HORZ, SB_VERT}) {
        QScrollBar* qt = bar == SB_HORZ ? v->horizontalScrollBar() : v->verticalScrollBar();
        AttachScrollBar(Handle(), bar, qt);
        // Four links are kept, two signals for each of the two bars, and barLinks_ must have room
        // for them.
        barLinks_[i++] = connect(qt, &QScrollBar::rangeChanged, this, [this, bar] { SyncScrollBar(bar); });
        barLinks_[i++] = connect(qt, &QScrollBar::valueChanged, this, [this, bar] { SyncScrollBar(bar); });
        SyncScrollBar(bar);
    }
}

// Copies range, page and position of one Qt bar into the window's scroll information. Showing or
// hiding a bar can resize the view and so change the Qt range again; syncingBars_ stops that echo
// from entering here a second time. With noScroll_ set nothing is copied, so hidden bars stay
// hidden.
void TRKCustomListView::SyncScrollBar(int bar)
{
    if (syncingBars_ || noScroll_)
        return;
    QAbstractItemView* v = ItemView();
    QScrollBar* qt = bar == SB_HORZ ? v->horizontalScrollBar() : v->verticalScrollBar();
    // Showing or hiding a bar changes the style bits that ClientRect reads, so a differing style
    // afterwards means the view must be fitted again.
    const DWORD before = Style();
    const int page = std::max(1, qt->pageStep());
    // Icons that wrap in rows never scroll sideways.
    const bool wrapsRows = v == iconView_ && iconView_->isWrapping() && iconView_->flow() == QListView::LeftToRight;
    if (bar == SB_HORZ && wrapsRows && qt->maximum() > qt->minimum()) {
        syncingBars_ = true;
        vcl::ShowScrollBar(Handle(), SB_HORZ, FALSE);
        syncingBars_ = false;
        if (Style() != before)
            FitViewToBars();
        return;
    }
    // The window's maximum counts the last visible unit, while Qt's is the last position of the
    // thumb, so a page less one is added. A Qt range of 0 to 300 with a page of 100 becomes 0 to
    // 399, whose last position is again 399 - 100 + 1 = 300. A bar without range gets equal ends.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, qt->minimum(),
                  qt->maximum() > qt->minimum() ? qt->maximum() + page - 1 : qt->minimum(), UINT(page), qt->value(), 0};
    syncingBars_ = true;
    vcl::SetScrollInfo(Handle(), bar, &si, TRUE);
    syncingBars_ = false;
    if (Style() != before)
        FitViewToBars();
    update();
}

// A bar came or went: the view takes the room left, and icons that wrap in
// rows lay themselves out again in it (once the layout that moved the bar
// has returned), so that no column lies under the bar.
void TRKCustomListView::FitViewToBars()
{
    QAbstractItemView* v = ItemView();
    v->setGeometry(ToQRect(ClientRect()));
    scrollBar_->Layout();
    if (v == iconView_ && iconView_->isWrapping())
        QMetaObject::invokeMethod(
            iconView_, [view = QPointer<QListView>(iconView_)] {
                if (view)
                    view->doItemsLayout();
            },
            Qt::QueuedConnection);
}

// One handler serves both bars, because the Windows codes for left and right have the same values
// as those for up and down. The Qt bar limits each move to its range, and its valueChanged signal
// then brings the skinned bar up to date through SyncScrollBar.
void TRKCustomListView::OnScroll(Message& m)
{
    QAbstractItemView* v = ItemView();
    QScrollBar* qt = m.msg == WM_HSCROLL ? v->horizontalScrollBar() : v->verticalScrollBar();
    switch (LOWORD(m.wParam)) {
    case SB_LINEUP: qt->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: qt->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: qt->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: qt->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: qt->setValue(qt->minimum()); break;
    case SB_BOTTOM: qt->setValue(qt->maximum()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message carries only 16 bits of the thumb's position, so the full value is fetched.
        // Position 70000 would otherwise arrive as 4464.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        vcl::GetScrollInfo(Handle(), m.msg == WM_HSCROLL ? SB_HORZ : SB_VERT, &si);
        qt->setValue(si.nTrackPos);
        break;
    }
    default: break;
    }
    CancelEdit();
    m.result = 0;
}

// Only the shown view gets the new geometry; the other one receives it in ApplyViewStyle when it
// is shown. The auto-size columns come last, because they share the width of the report viewport.
void TRKCustomListView::Resize()
{
    TWinControl::Resize();
    ItemView()->setGeometry(ToQRect(ClientRect()));
    if (animation_)
        animation_->move((Width() - animation_->width()) / 2, (Height() - animation_->height()) / 2);
    ResizeAutoSizeColumns();
}

void TRKCustomListView::resizeEvent(QResizeEvent* e)
{
    TWinControl::resizeEvent(e);
    Resize();
}

void TRKCustomListView::paintEvent(QPaintEvent* e)
{
    TWinControl::paintEvent(e);
    QPainter p(this);
    PaintBorder(p);
}

// drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height, so 1
// is taken off to keep the right and bottom lines inside the control.
void TRKCustomListView::PaintBorder(QPainter& p)
{
    if (!borderSingle_ || borderColor_ == clNone)
        return;
    p.setPen(vcl::ToQColor(borderColor_));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, Width() - 1, Height() - 1));
}

// Client points count from the control's corner, viewport points from the corner of the shown
// view's drawing area, which in report style lies below the header. Qt's indexAt and visualRect
// use viewport points; the public methods here take and return client points.
QPoint TRKCustomListView::ToViewport(QPoint client) const
{
    return Viewport()->mapFrom(this, client);
}

QPoint TRKCustomListView::FromViewport(QPoint viewport) const
{
    return Viewport()->mapTo(this, viewport);
}

// A row is not the same as an item's index: with groups shown, title rows stand between the items.
// The answer is -1 for a null item and for one not in the view, and callers test for it.
int TRKCustomListView::RowOf(const TRKListItem* item) const
{
    if (!item || !item->inView_)
        return -1;
    return model_->RowOfIndex(Items()->IndexOf(item));
}

TRKListItem* TRKCustomListView::ItemOfRow(int row) const
{
    return model_->ItemOfRow(row);
}

// ---- properties

void TRKCustomListView::SetViewStyle(TRKViewStyle style)
{
    if (style == viewStyle_ || style > rvsReport)
        return;
    CancelEdit();
    viewStyle_ = style;
    ResetRows();
    ApplyViewStyle();
}

// When multiple selection is switched off, the first selected item in list order stays: of items
// 2, 5 and 7 only 2 is kept. The items are put in order before the Qt views change their mode.
void TRKCustomListView::SetMultiSelect(bool on)
{
    if (multiSelect_ == on)
        return;
    multiSelect_ = on;
    if (!on) {
        // One selected item stays.
        bool first = true;
        for (TRKListItem* item : Items()->List())
            if (item->stateBits_ & LVIS_SELECTED) {
                if (!first)
                    item->SetSelected(false);
                first = false;
            }
    }
    ApplySelectionMode();
}

void TRKCustomListView::SetReadOnly(bool on)
{
    readOnly_ = on;
    ApplyEditTriggers();
}

void TRKCustomListView::SetCheckboxes(bool on)
{
    if (checkboxes_ == on)
        return;
    checkboxes_ = on;
    model_->RowChanged(-1);
    // A check box takes room inside the item, so the views are told to lay themselves out again
    // and not only to repaint.
    emit model_->layoutChanged();
}

void TRKCustomListView::SetRowSelect(bool on)
{
    rowSelect_ = on;
    reportView_->setAllColumnsShowFocus(on);
    Viewport()->update();
}

void TRKCustomListView::SetGridLines(bool on)
{
    gridLines_ = on;
    Viewport()->update();
}

// Switching it off also stops a wait already running, so that a rest begun earlier selects
// nothing.
void TRKCustomListView::SetHotTrack(bool on)
{
    hotTrack_ = on;
    if (!on)
        hoverTimer_->stop();
}

void TRKCustomListView::SetHideSelection(bool on)
{
    hideSelection_ = on;
    Viewport()->update();
}

void TRKCustomListView::SetColumnClick(bool on)
{
    columnClick_ = on;
    header_->setSectionsClickable(on);
}

void TRKCustomListView::SetShowColumnHeaders(bool on)
{
    showColumnHeaders_ = on;
    reportView_->setHeaderHidden(!on);
}

void TRKCustomListView::SetAllowColumnResize(bool on)
{
    allowColumnResize_ = on;
    header_->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// Every column moves by the mouse, the first too (the tree view under the
// report style holds its first column in place by default).
void TRKCustomListView::SetFullDrag(bool on)
{
    fullDrag_ = on;
    header_->setSectionsMovable(on);
    header_->setFirstSectionMovable(on);
}

void TRKCustomListView::SetColLines(bool on)
{
    colLines_ = on;
    Viewport()->update();
}

void TRKCustomListView::SetRowLines(bool on)
{
    rowLines_ = on;
    Viewport()->update();
}

void TRKCustomListView::SetLinesColor(TColor c)
{
    linesColor_ = c;
    Viewport()->update();
}

void TRKCustomListView::SetLinesWidth(int w)
{
    linesWidth_ = w;
    Viewport()->update();
}

// Column 0 holds the caption and cannot show a bar, so any value below 1 is stored as -1, which
// means no progress column. Column 2 takes its number from the second sub-item.
void TRKCustomListView::SetProgressColumn(int column)
{
    progressColumn_ = column < 1 ? -1 : column;
    Viewport()->update();
}

void TRKCustomListView::SetProgLabelCenter(bool on)
{
    progLabelCenter_ = on;
    Viewport()->update();
}

void TRKCustomListView::SetOwnerDraw(bool on)
{
    ownerDraw_ = on;
    Viewport()->update();
}

void TRKCustomListView::SetOwnerDrawHeader(bool on)
{
    ownerDrawHeader_ = on;
    UpdateHeaderHeight();
}

void TRKCustomListView::SetHeaderHeight(int h)
{
    if (headerHeight_ == h)
        return;
    headerHeight_ = h;
    UpdateHeaderHeight();
}

// Uses the header and the report view without testing them, so in the constructor ReadHeaderSkin
// has to come after BuildViews.
void TRKCustomListView::UpdateHeaderHeight()
{
    header_->updateGeometry();
    reportView_->Relayout();
    header_->viewport()->update();
    Viewport()->update();
}

void TRKCustomListView::SetHeaderSkinName(const QString& name)
{
    headerSkinName_ = name;
    ReadHeaderSkin();
}

// headerSkin_ keeps what the engine returned for the name, so it is looked up again when the name
// changes and when the skin does.
void TRKCustomListView::ReadHeaderSkin()
{
    headerSkin_ = SkinEngine().GetItem(headerSkinName_.toStdU16String());
    UpdateHeaderHeight();
}

void TRKCustomListView::OnSkinChanged(Message& m)
{
    Inherited(m);
    ReadHeaderSkin();
}

void TRKCustomListView::SetGroupView(bool on)
{
    if (groupView_ == on)
        return;
    groupView_ = on;
    GroupsChanged();
}

void TRKCustomListView::SetShowWorkAreas(bool on)
{
    showWorkAreas_ = on;
    Viewport()->update();
}

// Setting the type already held does nothing, except while an update is open or finishing, when it
// sorts again. stData sorts only with an OnCompare handler, since the built-in comparison looks at
// captions and not at data.
void TRKCustomListView::SetSortType(TSortType t)
{
    const TSortType was = sortType_;
    sortType_ = t;
    if (t == was && Items()->UpdateCount() == 0 && !Items()->Finishing())
        return;
    if (t == stText || t == stBoth || ((t == stData || t == stBoth) && OnCompare))
        AlphaSort();
}

void TRKCustomListView::SetIconOptions(const TRKIconOptions& options)
{
    if (options == iconOptions_)
        return;
    iconOptions_ = options;
    ApplyViewStyle();
}

void TRKCustomListView::SetBorderColor(TColor c)
{
    borderColor_ = c;
    update();
}

// The border narrows ClientRect by one pixel on each side, so the view is fitted again before the
// repaint.
void TRKCustomListView::SetBorderSingle(bool on)
{
    borderSingle_ = on;
    Resize();
    update();
}

// With checkDefaults the list's own values come first: the action's images are taken only if no
// small images are set, and its index only if an item is selected. Without it both are taken over.
// Only a TStaticListAction supplies images.
void TRKCustomListView::ActionChange(QObject* sender, bool checkDefaults)
{
    TWinControl::ActionChange(sender, checkDefaults);
    auto* list = qobject_cast<vcl::TCustomListAction*>(sender);
    if (!list)
        return;
    if (auto* fixed = qobject_cast<vcl::TStaticListAction*>(list); fixed && (!checkDefaults || !SmallImages()))
        SetSmallImages(fixed->Images());
    if (!checkDefaults || GetItemIndex() >= 0)
        SetItemIndex(list->ItemIndex());
}

void TRKCustomListView::PublishListViewEvents()
{
    vcl::PublishEvent(this, "OnAdvancedCustomDraw", &OnAdvancedCustomDraw);
    vcl::PublishEvent(this, "OnAdvancedCustomDrawItem", &OnAdvancedCustomDrawItem);
    vcl::PublishEvent(this, "OnAdvancedCustomDrawSubItem", &OnAdvancedCustomDrawSubItem);
    vcl::PublishEvent(this, "OnChange", &OnChange);
    vcl::PublishEvent(this, "OnChanging", &OnChanging);
    vcl::PublishEvent(this, "OnColumnClick", &OnColumnClick);
    vcl::PublishEvent(this, "OnColumnDragged", &OnColumnDragged);
    vcl::PublishEvent(this, "OnColumnRightClick", &OnColumnRightClick);
    vcl::PublishEvent(this, "OnCompare", &OnCompare);
    vcl::PublishEvent(this, "OnCustomDraw", &OnCustomDraw);
    vcl::PublishEvent(this, "OnCustomDrawItem", &OnCustomDrawItem);
    vcl::PublishEvent(this, "OnCustomDrawSubItem", &OnCustomDrawSubItem);
    vcl::PublishEvent(this, "OnData", &OnData);
    vcl::PublishEvent(this, "OnDataFind", &OnDataFind);
    vcl::PublishEvent(this, "OnDataHint", &OnDataHint);
    vcl::PublishEvent(this, "OnDataStateChange", &OnDataStateChange);
    vcl::PublishEvent(this, "OnDeletion", &OnDeletion);
    vcl::PublishEvent(this, "OnDrawItem", &OnDrawItem);
    vcl::PublishEvent(this, "OnEdited", &OnEdited);
    vcl::PublishEvent(this, "OnEditing", &OnEditing);
    vcl::PublishEvent(this, "OnGetImageIndex", &OnGetImageIndex);
    vcl::PublishEvent(this, "OnGetSubItemImage", &OnGetSubItemImage);
    vcl::PublishEvent(this, "OnGetEditControl", &OnGetEditControl);
    vcl::PublishEvent(this, "OnInfoTip", &OnInfoTip);
    vcl::PublishEvent(this, "OnInsert", &OnInsert);
    vcl::PublishEvent(this, "OnSelectItem", &OnSelectItem);
    vcl::PublishEvent(this, "OnEmptyLabelClick", &OnEmptyLabelClick);
    vcl::PublishEvent(this, "OnStartDrag", &OnStartDrag);
    vcl::PublishEvent(this, "OnDragOver", &OnDragOver);
    vcl::PublishEvent(this, "OnDragDrop", &OnDragDrop);
    vcl::PublishEvent(this, "OnEndDrag", &OnEndDrag);
}

vcl::TControlActionLinkClass TRKCustomListView::GetActionLinkClass() const
{
    return &TRKListViewActionLink::Make;
}

// The cast holds because TRKCustomListView itself hands out this function in GetActionLinkClass;
// do not register it for another kind of control.
std::unique_ptr<vcl::TControlActionLink> TRKListViewActionLink::Make(vcl::TControl* client)
{
    return std::make_unique<TRKListViewActionLink>(static_cast<TRKCustomListView*>(client));
}

void TRKListViewActionLink::AddItem(vcl::TListControlItem* item)
{
    TRKListItem* added = view_->Items()->Add();
    added->SetCaption(item->Caption());
    added->SetImageIndex(item->ImageIndex());
    added->SetData(intptr_t(item->Data()));
}

void TRKListViewActionLink::SetImages(vcl::TImageList* images)
{
    if (IsImagesLinked())
        view_->SetSmallImages(images);
}

void TRKCustomListView::SetBorderSelect(bool on)
{
    borderSelect_ = on;
    Viewport()->update();
}

// Both the view and its viewport would paint a background over the parent's, so filling is
// switched off on the two of them, and on the hidden view as well so that a change of style keeps
// the effect.
void TRKCustomListView::SetTransparent(bool on)
{
    SetParentBackground(on);
    for (QAbstractItemView* v : ItemViews()) {
        v->viewport()->setAutoFillBackground(!on);
        v->setAutoFillBackground(!on);
    }
    update();
}

// The flag is changed before the bars are touched. SyncScrollBar returns early while it is set, so
// hiding the bars does not bring them back, and once it is cleared the two calls can restore them.
void TRKCustomListView::SetNoScroll(bool on)
{
    noScroll_ = on;
    if (on) {
        vcl::ShowScrollBar(Handle(), SB_HORZ, FALSE);
        vcl::ShowScrollBar(Handle(), SB_VERT, FALSE);
        ItemView()->setGeometry(ToQRect(ClientRect()));
    } else {
        SyncScrollBar(SB_HORZ);
        SyncScrollBar(SB_VERT);
    }
    update();
}

// The bar is made on the first use and afterwards only shown and hidden. It is raised each time
// because it lies over the item view, which is a sibling.
void TRKCustomListView::SetShowAnimate(bool on)
{
    if (showAnimate_ == on)
        return;
    showAnimate_ = on;
    if (on && !animation_) {
        auto* busy = new QProgressBar(this);
        // Equal ends turn the bar into a moving busy indicator with no percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->resize(80, 12);
        animation_ = busy;
    }
    if (!animation_)
        return;
    animation_->move((Width() - animation_->width()) / 2, (Height() - animation_->height()) / 2);
    animation_->setVisible(on);
    if (on)
        animation_->raise();
}

// The items are cleared while the old mode still holds, so their removal runs by the rules they
// were added under. A count given earlier through SetAllocBy takes effect now: with allocBy_ at
// 500, switching on yields 500 rows.
void TRKCustomListView::SetOwnerData(bool on)
{
    if (ownerData_ == on)
        return;
    Items()->Clear();
    ownerData_ = on;
    if (on && !spareItem_) {
        spareItem_.reset(CreateListItem());
        spareItem_->owner_ = Items();
    }
    if (on && allocBy_ > 0)
        Items()->SetCount(allocBy_);
    ItemsReset();
}

// Outside owner-data mode the count only reserved room in the window; the
// model grows as items come.
void TRKCustomListView::SetAllocBy(int n)
{
    allocBy_ = n;
    if (ownerData_ && n > 0)
        Items()->SetCount(n);
}

// The item under the pointer: the hand over it with htHandPoint; with
// HotTrack it is selected once the pointer rested on it for HoverTime.
void TRKCustomListView::HotItemChanged(QAbstractItemView* view, const QModelIndex& index)
{
    // A group title has a valid index but no item, so it counts as empty space here.
    const bool onItem = index.isValid() && ItemOfRow(index.row());
    if (onItem && (hotTrackStyles_ & htHandPoint))
        view->viewport()->setCursor(Qt::PointingHandCursor);
    else
        view->viewport()->unsetCursor();
    hoverRow_ = onItem ? index.row() : -1;
    // With a button down the user is dragging or selecting, so no wait is started. A negative
    // hoverTime_ stands for the default, and entering another item starts the wait from zero.
    if (hotTrack_ && onItem && QApplication::mouseButtons() == Qt::NoButton)
        hoverTimer_->start(hoverTime_ < 0 ? kDefaultHoverTime : hoverTime_);
    else
        hoverTimer_->stop();
}

// The list may have scrolled or changed during the wait, so the row now under the pointer must
// still be the one the wait began on. A row already selected is left alone, which also keeps a
// larger selection from shrinking to one row.
void TRKCustomListView::HoverSelect()
{
    QAbstractItemView* view = ItemView();
    const QModelIndex at = view->indexAt(view->viewport()->mapFromGlobal(QCursor::pos()));
    if (!hotTrack_ || hoverRow_ < 0 || !at.isValid() || at.row() != hoverRow_ || selection_->isRowSelected(hoverRow_))
        return;
    const QModelIndex index = model_->index(hoverRow_, 0);
    selection_->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current item without touching the selection just made.
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// The cursor is taken off both views at once; otherwise the hand would stay until the pointer
// reached another item.
void TRKCustomListView::SetHotTrackStyles(TListHotTrackStyles s)
{
    hotTrackStyles_ = s;
    if (!(s & htHandPoint))
        for (QAbstractItemView* v : ItemViews())
            v->viewport()->unsetCursor();
    Viewport()->update();
}

void TRKCustomListView::SetDragAutomatic(bool on)
{
    dragAutomatic_ = on;
}

void TRKCustomListView::SetSmallImages(vcl::TImageList* list)
{
    LinkImages(smallImages_, list);
}

void TRKCustomListView::SetLargeImages(vcl::TImageList* list)
{
    LinkImages(largeImages_, list);
}

void TRKCustomListView::SetStateImages(vcl::TImageList* list)
{
    LinkImages(stateImages_, list);
}

void TRKCustomListView::SetGroupHeaderImages(vcl::TImageList* list)
{
    LinkImages(groupHeaderImages_, list);
}

// Setting a list, even the one held, shows it as it is now.
void TRKCustomListView::LinkImages(vcl::TImageLink& link, vcl::TImageList* list)
{
    link.Set(this, list, [this] { ImagesChanged(); });
    ImagesChanged();
}

// The size of the pictures comes from the lists, so the view settings are applied again before the
// layout is redone.
void TRKCustomListView::ImagesChanged()
{
    ApplyViewStyle();
    emit model_->layoutChanged();
}

// ---- the object model tells the views

void TRKCustomListView::ItemInserted(TRKListItem* item, int index)
{
    if (model_->Grouped() || ownerData_) {
        ResetRows();
    } else {
        model_->BeginInsert(index);
        model_->EndInsert();
    }
    if (!Items()->NotificationsSuppressed())
        InsertItem(item);
}

// First half of a removal: it must be followed by ItemRemoved once the item has left the list,
// with the grouping unchanged in between, because only an ungrouped list opens a model removal
// here. References to the item are dropped and OnDeletion is raised while it still exists.
void TRKCustomListView::ItemRemoving(TRKListItem* item, int index)
{
    if (editItem_ == item)
        CancelEdit();
    if (rememberedDropTarget_ == item)
        rememberedDropTarget_ = nullptr;
    Delete(item);
    if (!model_->Grouped())
        model_->BeginRemove(index);
}

void TRKCustomListView::ItemRemoved()
{
    if (model_->Grouped()) {
        ResetRows();
    } else {
        model_->EndRemove();
    }
}

void TRKCustomListView::ItemChanged(TRKListItem* item, TItemChange change)
{
    model_->RowChanged(RowOf(item));
    if (change == ctText && viewStyle_ == rvsReport) {
        // One column that fits its content is enough, because ApplyColumnWidths measures all of
        // them. Columns of fixed width are not measured on each change of text.
        for (int i = 0; i < columns_->Count(); ++i)
            if (columns_->Items(i)->StoredWidth() == ColumnAutoSizeContent) {
                ApplyColumnWidths();
                break;
            }
    }
}

// In report style the view settings are applied again to set group spans and content widths for
// the new rows.
void TRKCustomListView::ItemsReset()
{
    ResetRows();
    if (viewStyle_ == rvsReport)
        ApplyViewStyle();
}

// The groups can report a change during construction, before there is a model.
void TRKCustomListView::GroupsChanged()
{
    if (!model_)
        return;
    CancelEdit();
    ItemsReset();
}

// The calls nest: only the first lock freezes the view and only the last unlock frees it. After
// off, off, on the view is still frozen. An unlock without a lock is ignored.
void TRKCustomListView::SetRedraw(bool on)
{
    if (!on) {
        if (redrawLock_++ == 0)
            ItemView()->setUpdatesEnabled(false);
        return;
    }
    if (redrawLock_ > 0 && --redrawLock_ == 0) {
        ItemView()->setUpdatesEnabled(true);
        Viewport()->update();
    }
}

// Qt's selection changed (the mouse, the keyboard, a rubber band): each
// item whose state differs is asked; a refused change goes back.
void TRKCustomListView::SelectionChangedByView()
{
    if (ownerData_) {
        OwnerDataSelectionChanged();
        return;
    }
    // The states of all changed items are settled first and the events follow, lost items before
    // gained ones, so a handler that asks for the selection sees it as it will stay and not half
    // changed.
    std::vector<TRKListItem*> lost, gained;
    const int rows = model_->rowCount();
    for (int row = 0; row < rows; ++row) {
        TRKListItem* item = model_->ItemOfRow(row);
        if (!item)
            continue;
        const bool now = selection_->isRowSelected(row, {});
        const bool was = (item->stateBits_ & LVIS_SELECTED) != 0;
        if (now == was)
            continue;
        // OnChanging can refuse. The item keeps its bit, and Qt's row is put back under
        // mirroring_, since this is the list correcting the view and not a new choice by the user.
        if (!CanChange(item, ctState)) {
            mirroring_ = true;
            // The range covers all columns because isRowSelected is true only when the whole row
            // is selected.
            selection_->Mirror(QItemSelection(model_->index(row, 0), model_->index(row, model_->columnCount() - 1)),
                               was ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
            mirroring_ = false;
            continue;
        }
        item->stateBits_ = now ? (item->stateBits_ | LVIS_SELECTED) : (item->stateBits_ & ~LVIS_SELECTED);
        (now ? gained : lost).push_back(item);
    }
    for (TRKListItem* item : lost) {
        Change(item, ctState);
        if (OnSelectItem)
            OnSelectItem(this, item, false);
    }
    for (TRKListItem* item : gained) {
        Change(item, ctState);
        if (OnSelectItem)
            OnSelectItem(this, item, true);
    }
}

// Owner data keeps no items: the rows whose selection changed are told in
// runs, a single row as a change of its item (OnChange, OnSelectItem), a
// longer run through OnDataStateChange.
void TRKCustomListView::OwnerDataSelectionChanged()
{
    // If rows 3 to 6 become selected together, one OnDataStateChange tells the run 3 to 6; if only
    // row 3 does, OnChange and OnSelectItem are raised for its item.
    const int count = model_->rowCount();
    // Rows added since the last report start as not selected; the remaining ones keep what was
    // reported for them.
    ownerSelected_.resize(size_t(count), false);
    const TRKItemStates selected = 1u << isSelected;
    for (int row = 0; row < count;) {
        const bool now = selection_->isRowSelected(row, {});
        if (now == ownerSelected_[size_t(row)]) {
            ++row;
            continue;
        }
        int last = row;
        // A run goes on only while the next row changed too, and in the same direction. If rows 3
        // to 5 are gained and row 6 is lost, 3 to 5 is one run and 6 is told on its own.
        while (last + 1 < count && ownerSelected_[size_t(last + 1)] != now && selection_->isRowSelected(last + 1, {}) == now)
            ++last;
        // Recorded before the handlers run, so that a selection change made inside a handler does
        // not report this run again.
        std::fill(ownerSelected_.begin() + row, ownerSelected_.begin() + last + 1, now);
        if (last > row) {
            OwnerDataStateChange(row, last, now ? 0 : selected, now ? selected : 0);
        } else if (TRKListItem* item = Items()->Item(row)) {
            Change(item, ctState);
            if (OnSelectItem)
                OnSelectItem(this, item, now);
        }
        row = last + 1;
    }
}

// The way by which code changes an item's state. OnChanging is asked first, then the bit is
// changed, then Qt is brought into line, and OnChange and OnSelectItem are raised last, when both
// sides agree. Setting a state the item already has raises nothing.
void TRKCustomListView::SetItemStateBits(TRKListItem* item, uint32_t bit, bool on)
{
    if (((item->stateBits_ & bit) != 0) == on)
        return;
    // In single selection the others are cleared by calling this method for each, so that they
    // raise their own events. The recursion ends there, since clearing never selects.
    if (bit == LVIS_SELECTED && on && !multiSelect_)
        for (TRKListItem* other : Items()->List())
            if (other != item && (other->stateBits_ & LVIS_SELECTED))
                SetItemStateBits(other, LVIS_SELECTED, false);
    if (!CanChange(item, ctState))
        return;
    item->stateBits_ = on ? (item->stateBits_ | bit) : (item->stateBits_ & ~bit);
    // An item without a row still changes its bits; only the Qt side is left out, and
    // MirrorSelection shows the state when a row exists.
    const int row = RowOf(item);
    mirroring_ = true;
    if (row >= 0 && bit == LVIS_SELECTED)
        selection_->Mirror(QItemSelection(model_->index(row, 0), model_->index(row, model_->columnCount() - 1)),
                           on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    if (bit == LVIS_FOCUSED) {
        // One item at most has the focus. The others lose the bit without events, and NoUpdate
        // keeps the move of Qt's current item from changing the selection.
        for (TRKListItem* other : Items()->List())
            if (other != item)
                other->stateBits_ &= ~LVIS_FOCUSED;
        selection_->setCurrentIndex(on && row >= 0 ? model_->index(row, 0) : QModelIndex(),
                                    QItemSelectionModel::NoUpdate);
    }
    mirroring_ = false;
    model_->RowChanged(row);
    Change(item, ctState);
    if (bit == LVIS_SELECTED && OnSelectItem)
        OnSelectItem(this, item, on);
}

// Rebuilds the rows; Qt's selection then shows the items' states again.
void TRKCustomListView::ResetRows()
{
    // A model reset empties Qt's selection, so the record of reported rows is emptied with it. The
    // items' own bits are untouched, and from them the selection is restored.
    ownerSelected_.clear();
    mirroring_ = true;
    model_->Reset();
    mirroring_ = false;
    MirrorSelection();
}

// The items' states shown again by Qt (after the rows were rebuilt).
void TRKCustomListView::MirrorSelection()
{
    // Owner data has no items whose bits could be read, so nothing is restored in that mode.
    if (ownerData_)
        return;
    QItemSelection selection;
    QModelIndex current;
    const int lastColumn = model_->columnCount() - 1;
    const auto& items = Items()->List();
    for (size_t i = 0; i < items.size(); ++i) {
        const int row = model_->RowOfIndex(int(i));
        if (row < 0)
            continue;
        if (items[i]->stateBits_ & LVIS_SELECTED)
            selection.select(model_->index(row, 0), model_->index(row, lastColumn));
        if (items[i]->stateBits_ & LVIS_FOCUSED)
            current = model_->index(row, 0);
    }
    mirroring_ = true;
    // The collected selection replaces Qt's in one call, so rows left over from before are cleared
    // by the same step.
    selection_->Mirror(selection, QItemSelectionModel::ClearAndSelect);
    selection_->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    mirroring_ = false;
}

// ---- the list control's operations

int TRKCustomListView::GetCount() const
{
    return Items()->Count();
}

// Qt does not promise an order for the selected rows, so the smallest is looked for: rows 7, 3 and
// 9 give 3. With nothing selected the result is -1 in both modes.
int TRKCustomListView::GetItemIndex() const
{
    if (ownerData_) {
        const auto rows = selection_->selectedRows();
        int first = -1;
        for (const QModelIndex& i : rows)
            first = first < 0 ? i.row() : std::min(first, i.row());
        return first;
    }
    TRKListItem* item = Selected();
    return item ? Items()->IndexOf(item) : -1;
}

// A negative index deselects the first selected item only; use ClearSelection to clear several.
void TRKCustomListView::SetItemIndex(int index)
{
    if (index >= 0) {
        if (TRKListItem* item = Items()->Item(index))
            item->SetSelected(true);
    } else if (TRKListItem* item = Selected()) {
        item->SetSelected(false);
    }
}

void TRKCustomListView::AddItem(const QString& caption, intptr_t data)
{
    TRKListItem* item = Items()->Add();
    item->SetCaption(caption);
    item->SetData(data);
}

void TRKCustomListView::Clear()
{
    Items()->BeginUpdate();
    Items()->Clear();
    Items()->EndUpdate();
}

void TRKCustomListView::ClearSelection()
{
    // The list is copied first, because deselecting can raise events, and a handler that adds or
    // removes an item would break a loop over the live list.
    for (TRKListItem* item : std::vector<TRKListItem*>(Items()->List()))
        item->SetSelected(false);
}

void TRKCustomListView::SelectAll()
{
    if (!multiSelect_)
        return;
    for (TRKListItem* item : std::vector<TRKListItem*>(Items()->List()))
        item->SetSelected(true);
}

// Works on a copy and from the end, because each Delete changes the list, and removing a later
// item leaves the indexes of those before it as they were.
void TRKCustomListView::DeleteSelected()
{
    Items()->BeginUpdate();
    const std::vector<TRKListItem*> items = Items()->List();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->stateBits_ & LVIS_SELECTED)
            (*it)->Delete();
    Items()->EndUpdate();
}

int TRKCustomListView::GetSelCount() const
{
    if (ownerData_)
        return int(selection_->selectedRows().size());
    int n = 0;
    for (TRKListItem* item : Items()->List())
        n += (item->stateBits_ & LVIS_SELECTED) ? 1 : 0;
    return n;
}

// Copies caption and data only; sub-items, images and check marks do not go along. The copies are
// added at the destination without clearing it first.
void TRKCustomListView::CopySelection(TRKCustomListView* destination) const
{
    for (TRKListItem* item : Items()->List())
        if (item->stateBits_ & LVIS_SELECTED)
            destination->AddItem(item->Caption(), item->Data());
}

// With several items selected this is the first in list order, not the one selected last.
TRKListItem* TRKCustomListView::Selected() const
{
    return GetNextItem(nullptr, sdAll, 1u << isSelected);
}

void TRKCustomListView::SetSelected(TRKListItem* item)
{
    if (item) {
        item->SetSelected(true);
        return;
    }
    ClearSelection();
}

TRKListItem* TRKCustomListView::ItemFocused() const
{
    return GetNextItem(nullptr, sdAll, 1u << isFocused);
}

void TRKCustomListView::SetItemFocused(TRKListItem* item)
{
    if (item)
        item->SetFocused(true);
    else if (TRKListItem* f = ItemFocused())
        f->SetFocused(false);
}

// A highlighted item comes first, then the remembered one. ItemRemoving forgets the latter when
// its item goes, so this does not return a deleted item.
TRKListItem* TRKCustomListView::DropTarget() const
{
    TRKListItem* item = GetNextItem(nullptr, sdAll, 1u << isDropHilited);
    return item ? item : rememberedDropTarget_;
}

// Null takes away the highlight only; rememberedDropTarget_ stays as it is.
void TRKCustomListView::SetDropTarget(TRKListItem* item)
{
    if (item) {
        item->SetDropTarget(true);
        return;
    }
    if (TRKListItem* current = GetNextItem(nullptr, sdAll, 1u << isDropHilited))
        current->SetDropTarget(false);
}

TRKListItem* TRKCustomListView::GetItemAt(int x, int y) const
{
    const QModelIndex index = ItemView()->indexAt(ToViewport(QPoint(x, y)));
    return index.isValid() ? ItemOfRow(index.row()) : nullptr;
}

// All states asked for must be present, so an empty set matches every item. The set counts by enum
// position while the item holds LVIS_ bits, hence the separate test for each; a state other than
// these four is ignored.
static bool HasStates(const TRKListItem* item, TRKItemStates states)
{
    const uint32_t bits = item->StateBits();
    if ((states & (1u << isCut)) && !(bits & LVIS_CUT))
        return false;
    if ((states & (1u << isDropHilited)) && !(bits & LVIS_DROPHILITED))
        return false;
    if ((states & (1u << isFocused)) && !(bits & LVIS_FOCUSED))
        return false;
    if ((states & (1u << isSelected)) && !(bits & LVIS_SELECTED))
        return false;
    return true;
}

// With sdAll or no start, items are searched in list order, beginning after the start. With a
// direction they are compared by their place on screen, where the nearest one wins.
TRKListItem* TRKCustomListView::GetNextItem(TRKListItem* start, TSearchDirection direction,
                                            TRKItemStates states) const
{
    const auto& items = Items()->List();
    if (direction == sdAll || !start) {
        const int from = start ? Items()->IndexOf(start) + 1 : 0;
        for (size_t i = size_t(std::max(0, from)); i < items.size(); ++i)
            if (HasStates(items[i], states))
                return items[i];
        return nullptr;
    }
    const QRect s = ItemRect(start, drBounds);
    TRKListItem* best = nullptr;
    long long bestDistance = 0;
    for (TRKListItem* item : items) {
        if (item == start || !HasStates(item, states))
            continue;
        const QRect r = ItemRect(item, drBounds);
        // An item that is not laid out has no place on screen and cannot be a neighbour.
        if (r.isEmpty())
            continue;
        const QPoint d = r.center() - s.center();
        // A neighbour's centre must lie on the asked side and its rectangle must share part of the
        // start's row or column band, so that a move to the right does not jump to another line.
        const bool ok = (direction == sdLeft && d.x() < 0 && r.bottom() >= s.top() && r.top() <= s.bottom()) ||
                        (direction == sdRight && d.x() > 0 && r.bottom() >= s.top() && r.top() <= s.bottom()) ||
                        (direction == sdAbove && d.y() < 0 && r.right() >= s.left() && r.left() <= s.right()) ||
                        (direction == sdBelow && d.y() > 0 && r.right() >= s.left() && r.left() <= s.right());
        // Distances are compared squared and in 64 bits, since an offset of 50000 pixels squared
        // no longer fits in an int. At equal distance the earlier item stays.
        const long long distance = (long long)d.x() * d.x() + (long long)d.y() * d.y();
        if (ok && (!best || distance < bestDistance)) {
            best = item;
            bestDistance = distance;
        }
    }
    return best;
}

TRKListItem* TRKCustomListView::GetNearestItem(QPoint point, TSearchDirection direction) const
{
    // Indexed by the direction's enum value, so the order here must follow TSearchDirection.
    // FindNearestIndex takes 0x25 as left, 0x27 as right, 0x26 as above, 0x28 as below and 0 as no
    // limit.
    static const int keys[] = {0x25, 0x27, 0x26, 0x28, 0};
    return Items()->Item(FindNearestIndex(point.x(), point.y(), keys[direction]));
}

// The shown item nearest a client point, among those lying in the arrow
// key's direction (0: any).
int TRKCustomListView::FindNearestIndex(int x, int y, int direction) const
{
    // The side is judged by an item's centre but the distance by its nearest edge, so large items
    // are not put at a disadvantage. From point (10, 10) to a rectangle whose corner is at (40,
    // 50), the offsets are 30 and 40 and the squared distance is 2500. A point inside a rectangle
    // has distance 0. Without a match the result is -1.
    const QPoint p(x, y);
    const auto& items = Items()->List();
    int best = -1;
    long long bestDistance = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const QRect r = ItemRect(items[i], drBounds);
        if (r.isEmpty())
            continue;
        const QPoint c = r.center();
        if ((direction == 0x25 && c.x() >= x) || (direction == 0x27 && c.x() <= x) ||
            (direction == 0x26 && c.y() >= y) || (direction == 0x28 && c.y() <= y))
            continue;
        const int dx = x < r.left() ? r.left() - x : x > r.right() ? x - r.right() : 0;
        const int dy = y < r.top() ? r.top() - y : y > r.bottom() ? y - r.bottom() : 0;
        const long long distance = (long long)dx * dx + (long long)dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    (void)p;
    return best;
}

// The probe sits two pixels inside the viewport, to get past the spacing of 1 that the list style
// sets. The icon styles have no top item and give null, and so does a group title in that place.
TRKListItem* TRKCustomListView::TopItem() const
{
    if (viewStyle_ != rvsList && viewStyle_ != rvsReport)
        return nullptr;
    const QModelIndex index = ItemView()->indexAt(QPoint(2, 2));
    return index.isValid() ? ItemOfRow(index.row()) : nullptr;
}

QPoint TRKCustomListView::ViewOrigin() const
{
    return QPoint(ItemView()->horizontalScrollBar()->value(), ItemView()->verticalScrollBar()->value());
}

// In list and report style this is the number of rows that fit: a height of 300 with rows of 18
// gives 16. In the icon styles it is the number of cells along the flow, so a width of 400 with
// cells of 80 gives 5. The result is at least 1, so callers can divide by it.
int TRKCustomListView::ItemsPerLine() const
{
    const QSize vp = Viewport()->size();
    if (viewStyle_ == rvsList || viewStyle_ == rvsReport) {
        const int h = ItemView()->sizeHintForRow(0);
        return std::max(1, h > 0 ? vp.height() / h : 1);
    }
    const QSize s = itemSpacing_;
    const int n = iconOptions_.Arrangement == iaTop ? vp.width() / std::max(1, s.width())
                                                     : vp.height() / std::max(1, s.height());
    return std::max(1, n);
}

// A code other than left or top keeps the arrangement and just lays the icons out again. In list
// and report style the call has no effect.
void TRKCustomListView::Arrange(TListArrangement code)
{
    if (viewStyle_ == rvsIcon || viewStyle_ == rvsSmallIcon) {
        TRKIconOptions o = iconOptions_;
        if (code == arAlignLeft)
            o.Arrangement = iaLeft;
        else if (code == arAlignTop)
            o.Arrangement = iaTop;
        SetIconOptions(o);
        iconView_->doItemsLayout();
    }
}

// Both ends are included, and the range is cut to the items there are, so (-3, 2) updates items 0
// to 2.
void TRKCustomListView::UpdateItems(int first, int last)
{
    for (int i = std::max(0, first); i <= last && i < GetCount(); ++i)
        model_->RowChanged(model_->RowOfIndex(i));
}

void TRKCustomListView::AlphaSort()
{
    CustomSort(nullptr);
}

// The given function comes first, then OnCompare, then the captions in the user's language. A
// negative result puts the first item ahead, and 0 means neither goes before the other, so a
// handler must answer consistently for swapped arguments. Owner data is sorted by its owner, so
// nothing happens in that mode.
void TRKCustomListView::CustomSort(const std::function<int(TRKListItem*, TRKListItem*)>& compare)
{
    if (ownerData_)
        return;
    Items()->Sort([&](TRKListItem* a, TRKListItem* b) {
        if (compare)
            return compare(a, b) < 0;
        int result = 0;
        if (OnCompare)
            OnCompare(this, a, b, 0, result);
        else
            result = QString::localeAwareCompare(a->Caption(), b->Caption());
        return result < 0;
    });
    ItemsSorted();
}

// Waits while an update is open, so that filling a list does not sort it after each item. stText
// reacts to captions, stData to data and stBoth to either.
void TRKCustomListView::SortIfNeeded(bool textChanged, bool dataChanged)
{
    if (Items()->UpdateCount() > 0)
        return;
    if ((textChanged && (sortType_ == stText || sortType_ == stBoth)) ||
        (dataChanged && (sortType_ == stData || sortType_ == stBoth)))
        AlphaSort();
}

// The bars limit the move, so the result is false when the list already stood at the end in both
// directions.
bool TRKCustomListView::Scroll(int dx, int dy)
{
    QScrollBar* h = ItemView()->horizontalScrollBar();
    QScrollBar* v = ItemView()->verticalScrollBar();
    const int h0 = h->value(), v0 = v->value();
    h->setValue(h0 + dx);
    v->setValue(v0 + dy);
    return h->value() != h0 || v->value() != v0;
}

// In icon style with a 76 by 74 cell and a spacing of 2, the gap is 4 and the result 80 by 78.
// Small icons of 16 by 16 with a spacing of 1 give 116 by 18. ItemsPerLine relies on these
// numbers, but not in list and report style, where it measures the row instead.
void TRKCustomListView::UpdateItemSpacing()
{
    if (viewStyle_ == rvsList || viewStyle_ == rvsReport) {
        itemSpacing_ = QSize(1, 1);
    } else {
        const QSize cell = IconCellSize();
        const int gap = 2 * iconView_->spacing();
        itemSpacing_ = cell.isValid() ? cell + QSize(gap, gap)
                                      : QSize(iconView_->iconSize().width() + 100, iconView_->iconSize().height() + gap);
    }
}

// The result is in client coordinates, and empty when the item has no row or is not laid out; the
// searches above skip such items.
QRect TRKCustomListView::ItemRect(const TRKListItem* item, TDisplayCode code) const
{
    const int row = RowOf(item);
    if (row < 0)
        return QRect();
    const QModelIndex index = model_->index(row, 0);
    QRect r = ItemView()->visualRect(index);
    if (r.isEmpty())
        return QRect();
    if (viewStyle_ == rvsReport && (code == drBounds || (code == drSelectBounds && rowSelect_))) {
        // The last logical column is also the rightmost one, since HeaderSectionMoved puts the
        // sections back in order after each drag. That is why first and last together span the
        // row.
        const QRect last = reportView_->visualRect(model_->index(row, model_->columnCount() - 1));
        r = r.united(last);
    } else if (code == drIcon || code == drLabel) {
        QStyleOptionViewItem opt = viewStyle_ == rvsReport ? reportView_->ItemOption(index) : iconView_->ItemOption(index);
        // The style is asked with the options the delegate itself prepares, so the rectangles
        // match what is painted, with check box and picture taken into account.
        Delegate()->InitOption(&opt, index);
        const QWidget* widget = ItemView();
        r = widget->style()->subElementRect(code == drIcon ? QStyle::SE_ItemViewItemDecoration
                                                           : QStyle::SE_ItemViewItemText,
                                            &opt, widget);
    }
    return r.translated(FromViewport(QPoint(0, 0)));
}

QRect TRKCustomListView::SubItemRect(const TRKListItem* item, int subItem) const
{
    const int row = RowOf(item);
    if (row < 0 || viewStyle_ != rvsReport)
        return QRect();
    // The number counts as a column here: 0 is the caption and 1 the first sub-item.
    return reportView_->visualRect(model_->index(row, subItem)).translated(FromViewport(QPoint(0, 0)));
}

// ---- columns

TRKListColumn* TRKCustomListView::Column(int index) const
{
    return index >= 0 && index < columns_->Count() ? columns_->Items(index) : nullptr;
}

TRKListColumn* TRKCustomListView::GetColumnFromTag(int tag) const
{
    for (int i = 0; i < columns_->Count(); ++i)
        if (columns_->Items(i)->OrderTag() == tag)
            return columns_->Items(i);
    return nullptr;
}

void TRKCustomListView::ColumnsChanged()
{
    // While readingOrder_ is up, columns are being moved or sized one by one, and the method doing
    // so applies the result itself at the end.
    if (readingOrder_)
        return;
    // The tags are numbered anew on each change of the collection, so a tag looked up with
    // GetColumnFromTag does not outlive such a change.
    for (int i = 0; i < columns_->Count(); ++i)
        columns_->Items(i)->orderTag_ = i;
    model_->ColumnsReset();
    ResizeAutoSizeColumns();
    ApplyColumnWidths();
    // Selected ranges reach to the last column, so they are rebuilt for the new number of columns.
    MirrorSelection();
}

void TRKCustomListView::ColumnChanged(TRKListColumn* column)
{
    if (readingOrder_)
        return;
    emit model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    ApplyColumnWidths();
    header_->viewport()->update();
    Viewport()->update();
    (void)column;
}

void TRKCustomListView::ApplyColumnWidths()
{
    if (!header_ || readingOrder_)
        return;
    // With signals on, resizeSection would end in HeaderSectionResized, which stores the pixels in
    // width_ and so turns a column that fits its content into one of fixed width.
    const QSignalBlocker block(header_);
    for (int i = 0; i < columns_->Count() && i < header_->count(); ++i) {
        TRKListColumn* c = columns_->Items(i);
        int w = c->StoredWidth();
        if (w == ColumnAutoSizeContent || w == ColumnAutoSizeHeader) {
            // The content measure is used alone or compared with the header's own. With content 80
            // and header 95, a column set to content gets 80 and one set to header gets 95. The
            // cast reaches the method where the base class has it public.
            int content = static_cast<QAbstractItemView*>(reportView_)->sizeHintForColumn(i);
            if (w == ColumnAutoSizeHeader)
                content = std::max(content, header_->ContentWidth(i));
            w = std::max(content, 0);
        }
        c->realWidth_ = w;
        header_->resizeSection(i, w);
    }
    header_->setSectionResizeMode(allowColumnResize_ ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TRKCustomListView::ResizeAutoSizeColumns()
{
    if (columns_)
        ResizeAutoSizeColumnsTo(reportView_ ? reportView_->viewport()->width() : Width());
}

// Shares what the fixed columns leave among the auto-size ones, the first taking the remainder:
// 300 wide with 100 fixed leaves 200, and three columns get 68, 66 and 66.
void TRKCustomListView::ResizeAutoSizeColumnsTo(int clientWidth)
{
    int rest = clientWidth;
    std::vector<TRKListColumn*> set;
    for (int i = 0; i < columns_->Count(); ++i) {
        TRKListColumn* c = columns_->Items(i);
        if (c->AutoSize())
            set.push_back(c);
        else
            rest -= c->Width();
    }
    if (set.empty())
        return;
    readingOrder_ = true;
    size_t before;
    // A column whose limits change its share leaves the set, its real width is taken off the rest,
    // and the others are dealt out again. If the second of three allows at most 50 of 200, the
    // first pass leaves 150 and the next gives the other two 75 each. The loop ends when a pass
    // drops no column or none is left.
    do {
        before = set.size();
        const int n = int(set.size());
        std::vector<TRKListColumn*> keep;
        for (int i = 0; i < n; ++i) {
            const int given = rest / n + (i == 0 ? rest % n : 0);
            set[size_t(i)]->SetWidth(given);
            if (set[size_t(i)]->Width() != given)
                rest -= set[size_t(i)]->Width();
            else
                keep.push_back(set[size_t(i)]);
        }
        set = keep;
    } while (set.size() < before && !set.empty());
    // Cleared before the call below, because ApplyColumnWidths does nothing while it is set.
    readingOrder_ = false;
    ApplyColumnWidths();
}

// The mark turns from ascending to descending, and from anything else to ascending. It is set
// before OnColumnClick is raised, so the handler can read the new direction; the sorting itself is
// left to the handler.
void TRKCustomListView::HeaderSectionClicked(int logical)
{
    TRKListColumn* column = Column(logical);
    if (!column || !columnClick_)
        return;
    CancelEdit();
    columns_->ClearSortMarks(column);
    column->SetSortMark(column->GetSortMark() == smsAsc ? smsDesc : smsAsc);
    ColClick(column);
}

// The width dragged is held to the column's limits. With a minimum of 50 and a maximum of 200, 30
// becomes 50 and 260 becomes 200; a maximum of 0 means no upper limit. The result replaces an
// automatic width stored before.
void TRKCustomListView::HeaderSectionResized(int logical, int size)
{
    TRKListColumn* column = Column(logical);
    if (!column)
        return;
    CancelEdit();
    int w = size;
    if (w <= column->MinWidth())
        w = column->MinWidth();
    else if (column->MaxWidth() > 0 && w >= column->MaxWidth())
        w = column->MaxWidth();
    column->width_ = w;
    column->realWidth_ = w;
    if (w != size) {
        // Puts the limited width back into the header without coming through this handler again.
        const QSignalBlocker block(header_);
        header_->resizeSection(logical, w);
    }
    if (colLines_ || rowLines_)
        Viewport()->update();
}

// A header drag moved a section: the collection takes the shown order.
void TRKCustomListView::HeaderSectionMoved()
{
    std::vector<TRKListColumn*> order;
    for (int p = 0; p < header_->count(); ++p)
        if (TRKListColumn* c = Column(header_->logicalIndex(p)))
            order.push_back(c);
    readingOrder_ = true;
    // The base class version is called by name, so no override in the column class runs.
    // readingOrder_ keeps each single move from rebuilding the model.
    for (size_t p = 0; p < order.size(); ++p)
        order[p]->vcl::TCollectionItem::SetIndex(int(p));
    readingOrder_ = false;
    {
        // The collection now holds the new order, so the header's own order is undone; otherwise
        // the move would show twice. With columns A, B, C and C dragged to the front, the
        // collection becomes C, A, B and the sections return to 0, 1, 2, which shows C, A, B. The
        // signals are blocked because these moves would call this method again.
        const QSignalBlocker block(header_);
        for (int p = 0; p < header_->count(); ++p)
            header_->moveSection(header_->visualIndex(p), p);
    }
    ColumnsChanged();
    if (OnColumnDragged)
        OnColumnDragged(this);
}

// ---- drawing

TCustomDrawState TRKCustomListView::DrawStateOf(const TRKListItem* item) const
{
    TCustomDrawState s = 0;
    const uint32_t bits = item->StateBits();
    if (bits & LVIS_SELECTED)
        s |= cdsSelected;
    if (bits & LVIS_FOCUSED)
        s |= cdsFocused;
    if (bits & LVIS_DROPHILITED)
        s |= cdsMarked;
    if (item->Checked())
        s |= cdsChecked;
    if (!Enabled())
        s |= cdsDisabled;
    return s;
}

// Before painting, a wider target also answers yes for handlers of the narrower ones, so a list
// with only OnCustomDrawSubItem set is custom drawn as a control and as an item too. In the other
// stages fewer handlers count.
bool TRKCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) const
{
    bool result;
    if (stage == cdPrePaint) {
        switch (target) {
        case dtSubItem: result = OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem; break;
        case dtItem:
            result = OnCustomDrawItem || OnAdvancedCustomDrawItem || OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem;
            break;
        default:
            result = OnCustomDraw || OnAdvancedCustomDraw || OnCustomDrawItem || OnAdvancedCustomDrawItem ||
                     OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem;
        }
    } else {
        switch (target) {
        case dtSubItem: result = OnAdvancedCustomDrawSubItem || OnCustomDrawSubItem; break;
        case dtItem: result = OnAdvancedCustomDrawItem || OnCustomDrawItem; break;
        default: result = OnAdvancedCustomDraw || OnAdvancedCustomDrawItem || OnAdvancedCustomDrawSubItem;
        }
    }
    // The progress bar is painted in CustomDrawSubItem, so this column needs the custom route even
    // without any handler.
    if (target == dtSubItem && viewStyle_ == rvsReport && progressColumn_ != -1)
        result = true;
    if (stage == cdPrePaint && (colLines_ || rowLines_))
        result = true;
    return result;
}

bool TRKCustomListView::CustomDraw(const QRect& rect, TCustomDrawStage stage)
{
    return RunCustomDraw(this, OnCustomDraw, OnAdvancedCustomDraw, rect, stage);
}

// The result says whether the default drawing goes on. The simple handler runs only before
// painting, the advanced one in each stage; both get the same flag, so the advanced handler,
// called second, has the last word.
bool TRKCustomListView::CustomDrawItem(TRKListItem* item, TCustomDrawState state, TCustomDrawStage stage)
{
    if (!item)
        return true;
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawItem)
        OnCustomDrawItem(this, item, state, defaultDraw);
    if (OnAdvancedCustomDrawItem)
        OnAdvancedCustomDrawItem(this, item, state, stage, defaultDraw);
    return defaultDraw;
}

// The leading number of a text ("45%" gives 45); false without one.
static bool LeadingNumber(const QString& text, int& value)
{
    // Nine digits at most are read, because 999999999 still fits in an int. A sign or a space in
    // front means there is no number.
    int n = 0;
    while (n < text.size() && n < 9 && text[n].isDigit())
        ++n;
    if (n == 0)
        return false;
    value = text.left(n).toInt();
    return true;
}

bool TRKCustomListView::CustomDrawSubItem(TRKListItem* item, int subItem, TCustomDrawState state,
                                          TCustomDrawStage stage)
{
    if (!item)
        return true;
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawSubItem)
        OnCustomDrawSubItem(this, item, subItem, state, defaultDraw);
    if (OnAdvancedCustomDrawSubItem)
        OnAdvancedCustomDrawSubItem(this, item, subItem, state, stage, defaultDraw);
    int value = 0;
    // Sub-item n is string n - 1, so there must be at least n strings. If the text starts with a
    // number, the bar replaces the default drawing whatever the handlers answered. Values above
    // 100 fill the bar: "250%" is drawn as 100.
    if (stage == cdPrePaint && subItem == progressColumn_ && item->SubItems().Count() >= subItem &&
        LeadingNumber(item->SubItems().Strings(subItem - 1), value) && drawCanvas_.Painter()) {
        QPainter& p = *drawCanvas_.Painter();
        p.save();
        DrawSkinProgress(p, drawRect_.adjusted(1, 1, -1, -1), nullptr, std::min(value, 100), 0, 100,
                         progLabelCenter_);
        p.restore();
        return false;
    }
    return defaultDraw;
}

// A handler takes over the drawing completely. The fallback paints on drawCanvas_, so it may run
// only while a painter is bound to it.
void TRKCustomListView::DrawItem(TRKListItem* item, const QRect& rect, TCustomDrawState state)
{
    if (OnDrawItem) {
        OnDrawItem(this, item, rect, state);
        return;
    }
    QPainter& p = *drawCanvas_.Painter();
    p.fillRect(rect, vcl::ToQColor(Color()));
    p.setPen(vcl::ToQColor(Font().Color()));
    p.setFont(Font().ToQFont());
    p.drawText(rect.adjusted(2, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter), item->Caption());
}

// Tells the owner which rows are about to be painted, so that it can fetch them together. It runs
// before each paint and speaks up only when the range differs from the last one. With rows of 20
// in a view 100 high, scrolled to row 40, the range is 40 to 44.
void TRKCustomListView::HintShownItems()
{
    const int count = ownerData_ ? Items()->Count() : 0;
    if (count == 0)
        return;
    QAbstractItemView* view = ItemView();
    const QRect area = view->viewport()->rect();
    const QModelIndex top = view->indexAt(area.topLeft());
    int first = top.isValid() ? top.row() : 0;
    // If the corner lies between items the search starts at row 0, and this loop steps on to the
    // first row in sight.
    while (first < count && !view->visualRect(model_->index(first, 0)).intersects(area))
        ++first;
    if (first >= count)
        return;
    int last = first;
    while (last + 1 < count) {
        const QRect r = view->visualRect(model_->index(last + 1, 0));
        if (r.top() > area.bottom())
            break;
        ++last;
    }
    if (hintedRange_ == std::make_pair(first, last))
        return;
    hintedRange_ = {first, last};
    OwnerDataHint(first, last);
}

// The answer is true in owner-data mode even if nothing matched. False leaves the search to the
// caller, as is the case for lists that hold their own items.
bool TRKCustomListView::FindTypedItem(const QString& text)
{
    if (!ownerData_)
        return false;
    // Keys typed in quick succession search together.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - typedAt_ > QApplication::keyboardInputInterval())
        typedFind_.clear();
    typedAt_ = now;
    typedFind_ += text;
    QAbstractItemView* view = ItemView();
    const int current = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    // A single key starts after the current row, so pressing it again goes to the next match. A
    // longer text starts at the current row, which may still match. With row 4 current, "b" starts
    // at 5 and "ba" at 4.
    const int start = typedFind_.size() > 1 ? qMax(current, 0) : current + 1;
    const int found = OwnerDataFind(ifPartialString, typedFind_, QPoint(), nullptr, start, sdAll, true);
    // The row comes from the application's handler, so it is checked against the count before use.
    if (found >= 0 && found < Items()->Count())
        view->selectionModel()->setCurrentIndex(model_->index(found, 0), QItemSelectionModel::ClearAndSelect |
                                                                            QItemSelectionModel::Rows);
    return true;
}

// A stored width of 100 scaled by 120/96 becomes 125. Negative stored widths stand for automatic
// sizing and are left alone.
void TRKCustomListView::ChangeScale(int m, int d)
{
    TWinControl::ChangeScale(m, d);
    if (m == d || d == 0)
        return;
    for (int i = 0; i < Columns()->Count(); ++i)
        if (TRKListColumn* c = Column(i); c && c->StoredWidth() >= 0)
            c->SetWidth(::MulDiv(c->StoredWidth(), m, d));
}

void TRKCustomListView::PaintOverlay(QPainter& painter)
{
    PaintColumnLines(painter);
    PaintWorkAreas(painter);
    PaintInsertMark(painter);
}

// Each work area outlined with a dotted line in its colour, its name below.
void TRKCustomListView::PaintWorkAreas(QPainter& p)
{
    if (!showWorkAreas_ || (viewStyle_ != rvsIcon && viewStyle_ != rvsSmallIcon))
        return;
    const QPoint origin = ViewOrigin();
    const QFontMetrics metrics(Font().ToQFont());
    p.save();
    p.setFont(Font().ToQFont());
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < workAreas_->Count(); ++i) {
        auto* area = static_cast<TRKWorkArea*>(workAreas_->Items(i));
        // Work areas are kept in content coordinates, so the scroll position is taken off: an area
        // at 200 in a list scrolled by 150 is drawn at 50.
        const QRect r = area->Rect.translated(-origin);
        p.setPen(QPen(vcl::ToQColor(area->Color), 1, Qt::DotLine));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(QRect(r.left(), r.bottom() + 2, r.width(), metrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                   area->DisplayName);
    }
    p.restore();
}

void TRKCustomListView::PaintColumnLines(QPainter& p)
{
    if (!colLines_ || viewStyle_ != rvsReport)
        return;
    // A width of 0 does not hide the lines; it draws them one pixel wide in the list's own colour.
    const int width = linesWidth_ == 0 ? 1 : linesWidth_;
    const TColor color = linesWidth_ == 0 ? Color() : linesColor_;
    p.save();
    p.setPen(QPen(vcl::ToQColor(color), width));
    const int h = Viewport()->height();
    for (int v = 0; v < header_->count(); ++v) {
        const int logical = header_->logicalIndex(v);
        // The line takes the last pixel of its section, so a section at 100 with a size of 50 has
        // it at 149. The position already includes sideways scrolling.
        const int x = header_->sectionViewportPosition(logical) + header_->sectionSize(logical) - 1;
        p.drawLine(x, 0, x, h);
    }
    p.restore();
}

// ---- notifications

void TRKCustomListView::GetImageIndex(TRKListItem* item)
{
    if (OnGetImageIndex)
        OnGetImageIndex(this, item);
}

QPixmap TRKCustomListView::ItemPicture(TRKListItem* item, int column)
{
    if (column == 0) {
        // The handler can set the item's image at this moment, so it has to run before the index
        // is read.
        GetImageIndex(item);
        vcl::TImageList* list = viewStyle_ == rvsIcon ? largeImages_.List() : smallImages_.List();
        const QPixmap icon = list ? list->Image(item->DisplayImageIndex()) : QPixmap();
        return WithStatePicture(item, icon);
    }
    if (column - 1 >= item->SubItems().Count())
        return QPixmap();
    // A handler may change the number for this drawing; the value stored in the sub-item stays.
    // Sub-item pictures come from the small images.
    int image = item->SubItems().Image(column - 1);
    if (OnGetSubItemImage)
        OnGetSubItemImage(this, item, column - 1, image);
    return smallImages_.List() ? smallImages_.List()->Image(image) : QPixmap();
}

QPixmap TRKCustomListView::WithStatePicture(TRKListItem* item, const QPixmap& icon) const
{
    return vcl::JoinPictures(stateImages_.List() ? stateImages_.List()->Image(item->StateIndex()) : QPixmap(), icon);
}

void TRKCustomListView::DoInfoTip(TRKListItem* item, QString& tip)
{
    if (OnInfoTip)
        OnInfoTip(this, item, tip);
}

// False says that no handler is there to fill the item in.
bool TRKCustomListView::OwnerDataFetch(TRKListItem* item)
{
    if (!OnData)
        return false;
    OnData(this, item);
    return true;
}

int TRKCustomListView::OwnerDataFind(TItemFind find, const QString& findString, QPoint findPosition,
                                     void* findData, int startIndex, TSearchDirection direction, bool wrap)
{
    int index = -1;
    if (OnDataFind)
        OnDataFind(this, find, findString, findPosition, findData, startIndex, direction, wrap, index);
    return index;
}

bool TRKCustomListView::OwnerDataHint(int startIndex, int endIndex)
{
    if (OnDataHint)
        OnDataHint(this, startIndex, endIndex);
    return OnDataHint != nullptr;
}

bool TRKCustomListView::OwnerDataStateChange(int startIndex, int endIndex, TRKItemStates oldState,
                                             TRKItemStates newState)
{
    if (OnDataStateChange)
        OnDataStateChange(this, startIndex, endIndex, oldState, newState);
    return OnDataStateChange != nullptr;
}

void TRKCustomListView::ColumnSortMarkChanged(TRKListColumn* column)
{
    if (OnSortMarkChange)
        OnSortMarkChange(column);
}

// Asked before a state is changed, and without a handler the change is allowed. Callers must leave
// the item as it was when the answer is false.
bool TRKCustomListView::CanChange(TRKListItem* item, TItemChange change)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, item, change, allow);
    return allow;
}

bool TRKCustomListView::CanEdit(TRKListItem* item)
{
    bool allow = true;
    if (OnEditing)
        OnEditing(this, item, allow);
    return allow;
}

void TRKCustomListView::Change(TRKListItem* item, TItemChange change)
{
    if (OnChange)
        OnChange(this, item, change);
}

void TRKCustomListView::ColClick(TRKListColumn* column)
{
    if (OnColumnClick)
        OnColumnClick(this, column);
}

void TRKCustomListView::ColRightClick(TRKListColumn* column, QPoint point)
{
    if (OnColumnRightClick)
        OnColumnRightClick(this, column, point);
}

// deleted_ keeps OnDeletion from being raised a second time for the same item.
void TRKCustomListView::Delete(TRKListItem* item)
{
    if (!item || item->deleted_ || Items()->NotificationsSuppressed())
        return;
    if (OnDeletion)
        OnDeletion(this, item);
    item->deleted_ = true;
}

void TRKCustomListView::Edit(TRKListItem* item, QString& text)
{
    if (OnEdited)
        OnEdited(this, item, text);
}

void TRKCustomListView::InsertItem(TRKListItem* item)
{
    if (OnInsert)
        OnInsert(this, item);
}

// ---- label editing

bool TRKCustomListView::EditItem(TRKListItem* item)
{
    const int row = RowOf(item);
    if (row < 0 || readOnly_)
        return false;
    const QModelIndex index = model_->index(row, 0);
    ItemView()->setFocus();
    // Scrolled into view before the editor opens, because a scroll during an edit closes it.
    ItemView()->scrollTo(index);
    ItemView()->edit(index);
    return IsEditing();
}

bool TRKCustomListView::IsEditing() const
{
    return editor_ != nullptr;
}

QWidget* TRKCustomListView::EditControl() const
{
    return editor_;
}

// The editor is closed without a commit, so the typed text is dropped. The edited item is
// forgotten even when no editor is open, since MayEdit notes it before one appears.
void TRKCustomListView::CancelEdit()
{
    if (editor_)
        emit Delegate()->closeEditor(editor_, QAbstractItemDelegate::NoHint);
    editItem_ = nullptr;
    editIndex_ = -1;
}

// Text is accepted only for the item being edited, so a commit that arrives after CancelEdit is
// ignored. OnEdited sees the text first and can change what becomes the caption.
void TRKCustomListView::FinishEdit(TRKListItem* item, const QString& text)
{
    if (item != editItem_ || !item->inView_)
        return;
    QString s = text;
    Edit(item, s);
    item->SetCaption(s);
}

void TRKCustomListView::EditorClosed()
{
    editItem_ = nullptr;
    editIndex_ = -1;
    editor_ = nullptr;
}

// ---- the views' hooks

bool ViewHooks::KeyboardSearch(TRKCustomListView* view, const QString& text)
{
    return view->FindTypedItem(text);
}

// The hint goes out before anything is drawn, so owner data can be ready by then. False means the
// handler has painted the control itself. The canvas is released before the painter ends.
bool ViewHooks::PrePaint(TRKCustomListView* view, QWidget* viewport)
{
    view->HintShownItems();
    if (!view->IsCustomDrawn(dtControl, cdPrePaint) || !(view->OnCustomDraw || view->OnAdvancedCustomDraw))
        return true;
    QPainter p(viewport);
    view->drawCanvas_.BeginOn(&p);
    const bool result = view->CustomDraw(viewport->rect(), cdPrePaint);
    view->drawCanvas_.End();
    return result;
}

// Runs after the items are drawn, so the lines and marks lie on top of them. Only the advanced
// handler is told of this stage.
void ViewHooks::Paint(TRKCustomListView* view, QWidget* viewport)
{
    QPainter p(viewport);
    if (view->OnAdvancedCustomDraw) {
        view->drawCanvas_.BeginOn(&p);
        view->CustomDraw(viewport->rect(), cdPostPaint);
        view->drawCanvas_.End();
    }
    view->PaintOverlay(p);
    // With no item to carry it, the focus frames the whole view.
    if (view->ItemView()->hasFocus() && view->Items()->Count() == 0 && IsFocusCueVisible(view->window()))
        DrawFocusRectangle(p, viewport->rect().adjusted(1, 1, -1, -1));
}

bool ViewHooks::MousePress(TRKCustomListView* view, QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return false;
    return view->ToggleCheckAt(e->position().toPoint());
}

// Qt may ask more than once for the same edit, so an item already accepted is let through without
// raising OnEditing again. Only the caption can be edited; sub-items are refused.
bool ViewHooks::MayEdit(TRKCustomListView* view, const QModelIndex& index)
{
    TRKListItem* item = view->ItemOfRow(index.row());
    if (!item || view->readOnly_ || index.column() != 0)
        return false;
    if (view->editItem_ == item)
        return true;
    if (!view->CanEdit(item))
        return false;
    view->editItem_ = item;
    view->editIndex_ = view->Items()->IndexOf(item);
    return true;
}

void ViewHooks::StartDrag(TRKCustomListView* view, Qt::DropActions actions)
{
    view->StartItemDrag(actions);
}

void ViewHooks::Drag(TRKCustomListView* view, QEvent* e)
{
    view->ViewDragEvent(e);
}

bool ViewHooks::ViewportEvent(TRKCustomListView* view, QEvent* e)
{
    // Without an OnInfoTip handler the event is left to the view's own tooltip handling.
    if (e->type() != QEvent::ToolTip || !view->OnInfoTip)
        return false;
    auto* help = static_cast<QHelpEvent*>(e);
    view->ShowInfoTip(help->pos(), help->globalPos());
    return true;
}

void ViewHooks::Scrolled(TRKCustomListView* view)
{
    // A scroll made by the list's own auto-scrolling does not end the edit.
    if (view->IsEditing() && !view->autoScrollOn_)
        view->CancelEdit();
}

// The result is true only when the click hit the box, so a click elsewhere in the row goes on to
// select it. With state images set, the list does not toggle checks by a click.
bool TRKCustomListView::ToggleCheckAt(QPoint viewportPoint)
{
    if (!checkboxes_ || stateImages_.List())
        return false;
    const QModelIndex index = ItemView()->indexAt(viewportPoint);
    TRKListItem* item = index.isValid() ? ItemOfRow(index.row()) : nullptr;
    if (!item || !item->ShowCheckBox())
        return false;
    // The click may fall in any column, but the check box belongs to column 0.
    const QModelIndex first = model_->index(index.row(), 0);
    QStyleOptionViewItem opt =
        viewStyle_ == rvsReport ? reportView_->ItemOption(first) : iconView_->ItemOption(first);
    Delegate()->InitOption(&opt, first);
    const QWidget* widget = ItemView();
    // The box is located with the options the delegate prepares, so the place that reacts is the
    // place where it is drawn.
    const QRect check = widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    if (!check.contains(viewportPoint))
        return false;
    item->SetChecked(!item->Checked());
    return true;
}
