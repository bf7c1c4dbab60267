// The list view's enumerations, sets and event types.
#pragma once
#include "Controls.h"
#include "Graphics.h"
#include "ImageList.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

// Gives the list view's classes and their users one vocabulary: enumerations, item state bits,
// cursor numbers and event signatures. The events are std::function values, so one that is not
// assigned is empty and has to be tested before the call, as calling it throws. Handlers answer
// through reference parameters such as accept, allow or defaultDraw; the caller sets the default
// first and reads the value afterwards. Item states are numbered in more than one way here, and
// the numberings are not interchangeable.
class QObject;
class QWidget;
class TRKCustomListView;
// Declared without its definition because the signatures only need pointers; ListItems.h includes
// this header, so including it back would be circular.
class TRKListItem;
class TRKListColumn;

// The insert mark stands upright between items only in rvsIcon and rvsSmallIcon with iaTop;
// elsewhere it lies flat. For scrolling during a drag, rvsReport is vertical whatever the
// arrangement.
enum TRKViewStyle { rvsIcon, rvsSmallIcon, rvsList, rvsReport, rvsThumbnail };
// The values are bit positions for TRKItemStates, so isDropHilited is 1 << 2 = 4. They differ from
// the LVIS_* masks: 1 << isCut is 2, which is LVIS_SELECTED there. They are also one higher than
// the flags of TRKListItem::GetState, which begin with cut at 0. Reordering them changes each mask
// built by shifting.
enum TRKItemState { isNone, isCut, isDropHilited, isFocused, isSelected, isActivating, isChecked };
using TRKItemStates = uint32_t;  // bit (1 << TRKItemState)
enum TItemChange { ctText, ctImage, ctState };
enum TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
// The drag code passes sdAll with a null start item to look for the highlighted row through the
// whole list.
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
// Decides the scroll direction during a drag outside report views: iaTop scrolls vertically,
// iaLeft horizontally.
enum TIconArrangement { iaTop, iaLeft };
// The order makes stBoth, 3, equal to stData | stText, 1 | 2.
enum TSortType { stNone, stData, stText, stBoth };
enum TRKColumnSortStyle { smsNone, smsAsc, smsDesc };
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TListArrangement { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };
// Powers of two, so that styles combine in TListHotTrackStyles: htHandPoint with htUnderlineHot is
// 5.
enum TListHotTrackStyle { htHandPoint = 1, htUnderlineCold = 2, htUnderlineHot = 4 };
using TListHotTrackStyles = uint32_t;
// The drag states are the control base's.
using vcl::TDragState;
using vcl::dsDragEnter;
using vcl::dsDragLeave;
using vcl::dsDragMove;

// The window's item state bits.
constexpr uint32_t LVIS_FOCUSED = 0x1;
// DragData tests this bit in an item's StateBits to choose the rows that a drag carries.
constexpr uint32_t LVIS_SELECTED = 0x2;
constexpr uint32_t LVIS_CUT = 0x4;
constexpr uint32_t LVIS_DROPHILITED = 0x8;
// The value 0x10 is skipped, so this mask does not follow from GetState's flag number: 1 << 4
// would be 0x10.
constexpr uint32_t LVIS_ACTIVATING = 0x20;

// The custom-draw state of an item (cds*) and the stages are the class library's.
using vcl::TCustomDrawStage;
using vcl::cdPrePaint;
using vcl::cdPostPaint;
using vcl::cdPreErase;
using vcl::cdPostErase;
using vcl::TCustomDrawState;
using vcl::cdsSelected;
using vcl::cdsGrayed;
using vcl::cdsDisabled;
using vcl::cdsChecked;
using vcl::cdsFocused;
using vcl::cdsHot;
using vcl::cdsMarked;

// Drag cursors of the list views (registered once in the cursor table).
constexpr int crDragMulti = 1001;
// These numbers are keys in the cursor table, so each must stay distinct from the others used
// there. RegisterListViewCursors stores the pictures under them, and CheckAutoScroll selects one
// by the zone the mouse is in.
constexpr int crAutoScrollUp = 1002;
constexpr int crAutoScrollDown = 1003;
// The left and right pair is selected only where the view scrolls horizontally, that is with
// iaLeft outside report style.
constexpr int crAutoScrollLeft = 1004;
constexpr int crAutoScrollRight = 1005;

using TRKLVChangeEvent = std::function<void(QObject* sender, TRKListItem* item, TItemChange change)>;
using TRKLVChangingEvent = std::function<void(QObject* sender, TRKListItem* item, TItemChange change, bool& allow)>;
using TRKLVColumnClickEvent = std::function<void(QObject* sender, TRKListColumn* column)>;
using TRKLVColumnRClickEvent = std::function<void(QObject* sender, TRKListColumn* column, QPoint point)>;
using TRKLVCompareEvent = std::function<void(QObject* sender, TRKListItem* a, TRKListItem* b, int data, int& compare)>;
using TRKLVCustomDrawEvent = std::function<void(TRKCustomListView* sender, const QRect& rect, bool& defaultDraw)>;
using TRKLVAdvancedCustomDrawEvent =
    std::function<void(TRKCustomListView* sender, const QRect& rect, TCustomDrawStage stage, bool& defaultDraw)>;
using TRKLVCustomDrawItemEvent =
    std::function<void(TRKCustomListView* sender, TRKListItem* item, TCustomDrawState state, bool& defaultDraw)>;
using TRKLVAdvancedCustomDrawItemEvent = std::function<void(TRKCustomListView* sender, TRKListItem* item,
                                                            TCustomDrawState state, TCustomDrawStage stage,
                                                            bool& defaultDraw)>;
using TRKLVCustomDrawSubItemEvent = std::function<void(TRKCustomListView* sender, TRKListItem* item, int subItem,
                                                       TCustomDrawState state, bool& defaultDraw)>;
using TRKLVAdvancedCustomDrawSubItemEvent =
    std::function<void(TRKCustomListView* sender, TRKListItem* item, int subItem, TCustomDrawState state,
                       TCustomDrawStage stage, bool& defaultDraw)>;
using TRKLVDrawItemEvent =
    std::function<void(TRKCustomListView* sender, TRKListItem* item, const QRect& rect, TCustomDrawState state)>;
using TRKLVOwnerDataEvent = std::function<void(QObject* sender, TRKListItem* item)>;
using TRKLVOwnerDataFindEvent =
    std::function<void(QObject* sender, TItemFind find, const QString& findString, QPoint findPosition,
                       void* findData, int startIndex, TSearchDirection direction, bool wrap, int& index)>;
using TRKLVOwnerDataHintEvent = std::function<void(QObject* sender, int startIndex, int endIndex)>;
using TRKLVOwnerDataStateChangeEvent = std::function<void(QObject* sender, int startIndex, int endIndex,
                                                          TRKItemStates oldState, TRKItemStates newState)>;
using TRKLVDeletedEvent = std::function<void(QObject* sender, TRKListItem* item)>;
using TRKLVEditedEvent = std::function<void(QObject* sender, TRKListItem* item, QString& text)>;
using TRKLVEditingEvent = std::function<void(QObject* sender, TRKListItem* item, bool& allowEdit)>;
using TRKLVNotifyEvent = std::function<void(QObject* sender, TRKListItem* item)>;
using TRKLVSubItemImageEvent = std::function<void(QObject* sender, TRKListItem* item, int subItem, int& imageIndex)>;
using TRKLVInfoTipEvent = std::function<void(QObject* sender, TRKListItem* item, QString& infoTip)>;
using TRKLVSelectItemEvent = std::function<void(QObject* sender, TRKListItem* item, bool selected)>;
using TRKLVSortMarkEvent = std::function<void(TRKListColumn* column)>;
// A label editor of the caller's in place of the view's own: any widget
// whose user property is its text (null: the view's own editor).
using TRKLVGetEditControlEvent = std::function<QWidget*(TRKCustomListView* sender)>;
// Drags: source is the list view a drag of items came from (null for a drag
// from elsewhere, such as files); data is the dragged data.
class QMimeData;
using TRKLVDragOverEvent = std::function<void(QObject* sender, QObject* source, const QMimeData* data, int x, int y,
                                              TDragState state, bool& accept)>;
using TRKLVDragDropEvent =
    std::function<void(QObject* sender, QObject* source, const QMimeData* data, int x, int y)>;
using TRKLVEndDragEvent = std::function<void(QObject* sender, bool dropped)>;
