/*
 * Lays out, paints and drives a row or several rows of tabs, and shows one of a set of sheets
 * beside them. The base control derives all geometry from Layout, so painting, hit testing and
 * page placement agree on the same numbers. The page control rebuilds the tab list from its sheets
 * and keeps the tab index and the active sheet in step. Clicks and keys pass through SelectByUser,
 * which asks OnChanging, sets the index and then reports OnChange. Docked controls are each
 * wrapped in a sheet of their own, and sheets register and unregister themselves with the page
 * control.
 */
#include "RKPageControl.h"

#include "ControlSkinPart.h"
#include "RKSysUtils.h"
#include "RKThread.h"
#include "SkinModel.h"
#include "SkinRoutines.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyleOptionButton>
#include <algorithm>

using namespace vcl;

namespace {

constexpr int kTabPadding = 8;   // text to tab edge, each side
constexpr int kPageMargin = 4;   // page area to display rectangle
constexpr int kImageGap = 4;     // tab image to caption
constexpr int kButtonGap = 3;    // between the buttons of the button styles

} // namespace

// ---- the tab control ------------------------------------------------------------

TRKCustomTabControl::TRKCustomTabControl(TComponent* owner) : TCustomControl(owner)
{
    InstallAccessibleControls();
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 289, 193);
    // A click on a tab focuses the control (MouseDown); one on a page
    // leaves the focus where it is.
    SetTabStop(true);
    // Mouse moves have to arrive with no button held, since MouseMove finds the hot tab from them.
    setMouseTracking(true);
    // With visual themes the parent shows round the tabs.
    SetParentBackground(Services().ThemesEnabled());
    OnMessage(CM_SKINCHANGED, &TRKCustomTabControl::OnSkinMessage);
    OnMessage(CM_MOUSELEAVE, &TRKCustomTabControl::OnMouseLeft);
    OnMessage(WM_ERASEBKGND, &TRKCustomTabControl::OnEraseBkgnd);
    OnMessage(WM_KEYDOWN, &TRKCustomTabControl::OnKeyDown);
    // Pairs with RemoveListener in the destructor, so that the engine holds no pointer to a
    // destroyed control.
    SkinEngine().AddListener(this);
    ReadSkin();
}

TRKCustomTabControl::~TRKCustomTabControl()
{
    SkinEngine().RemoveListener(this);
}

void TRKCustomTabControl::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    if (kind != 1)
        return;
    // The old item is dropped at once, so a paint before the queued ReadSkin falls back to the
    // plain look and doesn't use a stale pointer. As this is the context of the queued call, Qt
    // discards the call if the control is destroyed first.
    item_ = nullptr;
    QMetaObject::invokeMethod(this, [this] { ReadSkin(); }, Qt::QueuedConnection);
}

void TRKCustomTabControl::OnSkinMessage(Message& m)
{
    Inherited(m);
    ReadSkin();
}

void TRKCustomTabControl::SetSkinName(const QString& name)
{
    QString item;
    int32_t id = 0;
    // Only the item part of the name is kept and compared; two names that differ just in the id
    // count as the same skin.
    ParseSkinName(name, item, id);
    if (item == skinName_)
        return;
    skinName_ = item;
    ReadSkin();
}

// The parts are found by their ids: when part 0 has more than two states
// (the tab states) and there is a part 1, part 1 is the control's part,
// and frame mode holds when it has fewer than three states or is named
// "Frame".
void TRKCustomTabControl::ReadSkin()
{
    item_ = skinName_.isEmpty() ? nullptr : SkinEngine().GetItem(skinName_.toStdU16String());
    frameMode_ = false;
    TSkinItemPart* first = item_ ? item_->GetPart(0) : nullptr;
    TSkinItemPart* second = item_ ? item_->GetPart(1) : nullptr;
    TSkinItemPart* own = first;
    if (first && second && first->GetStateCount() > 2) {
        own = second;
        frameMode_ = second->GetStateCount() < 3 || second->Name == u"Frame";
    }
    if (own)
        own->ApplyToControl(this);
    Invalidate();
}

void TRKCustomTabControl::SetTransparent(bool on)
{
    SetParentBackground(on);
    Invalidate();
}

QString TRKCustomTabControl::AccessibleText() const
{
    return tabIndex_ >= 0 ? tabs_[size_t(tabIndex_)].caption : QString();
}

// An index out of range becomes -1, no selection. No event is raised here: OnChanging and OnChange
// come from SelectByUser, so setting the index in code is silent.
void TRKCustomTabControl::SetTabIndex(int index)
{
    if (index < -1 || index >= TabCount())
        index = -1;
    if (index == tabIndex_)
        return;
    tabIndex_ = index;
    if (multiLine_)
        DisplayChanged();  // the selected tab's row moves next to the pages
    Invalidate();
}

// The band's depth, rows or side changed: the display rectangle follows.
void TRKCustomTabControl::BandChanged()
{
    // Aligned children and the pages both depend on DisplayRect, so both are placed again before
    // the repaint.
    Realign();
    DisplayChanged();
    Invalidate();
}

void TRKCustomTabControl::SetTabPosition(TTabPosition p)
{
    tabPosition_ = p;
    BandChanged();
}

void TRKCustomTabControl::SetTabHeight(int h)
{
    tabHeight_ = std::max(0, h);
    BandChanged();
}

void TRKCustomTabControl::SetTabWidth(int w)
{
    tabWidth_ = std::max(0, w);
    Invalidate();
}

// ---- geometry ----

int TRKCustomTabControl::BandDepth() const
{
    // A set height wins. Otherwise the taller of the font and the images counts, plus 8 pixels:
    // with a 16 pixel font and 24 pixel images the band is 32 deep.
    if (tabHeight_ > 0)
        return tabHeight_;
    int content = QFontMetrics(font()).height();
    if (Images() && Images()->Count() > 0)
        content = std::max(content, Images()->Size.height());
    return content + 8;
}

void TRKCustomTabControl::SetImages(TImageList* list)
{
    // ImagesChanged is handed over as the list's callback and also called directly below, so the
    // band takes the depth of the newly set list at once.
    images_.Set(this, list, [this] { ImagesChanged(); });
    ImagesChanged();
}

void TRKCustomTabControl::ImagesChanged()
{
    BandChanged();
}

void TRKCustomTabControl::SetHotTrack(bool on)
{
    hotTrack_ = on;
    Invalidate();
}

// The plain control uses the tab's own index as the image index; the page control asks the sheet
// instead.
int TRKCustomTabControl::GetImageIndex(int tabIndex) const
{
    return tabIndex;
}

QPixmap TRKCustomTabControl::TabImage(int tabIndex) const
{
    return Images() ? Images()->Image(GetImageIndex(tabIndex)) : QPixmap();
}

// The length before any stretching, with a fixed TabWidth taking the place of the measurement. A
// 50 pixel caption with a 16 pixel image gives 50 + 16 padding + 16 + 4 gap = 86. The index must
// be that of an existing tab.
int TRKCustomTabControl::NaturalTabLength(int index) const
{
    if (tabWidth_ > 0)
        return tabWidth_;
    const QPixmap image = TabImage(index);
    const int imageLength = image.isNull() ? 0 : image.deviceIndependentSize().toSize().width() + kImageGap;
    return QFontMetrics(font()).horizontalAdvance(tabs_[size_t(index)].caption) + 2 * kTabPadding + imageLength;
}

void TRKCustomTabControl::SetMultiLine(bool on)
{
    multiLine_ = on;
    BandChanged();
}

void TRKCustomTabControl::SetRaggedRight(bool on)
{
    raggedRight_ = on;
    BandChanged();
}

void TRKCustomTabControl::SetScrollOpposite(bool on)
{
    scrollOpposite_ = on;
    BandChanged();
}

void TRKCustomTabControl::SetStyle(TTabStyle style)
{
    style_ = style;
    BandChanged();
}

// Each tab's row and place along the band: one row, or with MultiLine as
// many as the tabs need; buttons stand kButtonGap apart. Several rows are
// stretched to the width unless RaggedRight, and the selected tab's row
// lies next to the pages.
std::vector<TRKCustomTabControl::TabPlace> TRKCustomTabControl::Layout() const
{
    const bool across = tabPosition_ == tpTop || tabPosition_ == tpBottom;
    // The room along the band: the control's width for tabs at the top or bottom, its height for
    // tabs at the sides.
    const int available = (across ? width() : height()) - 2 * kPageMargin;
    const int gap = style_ == tsTabs ? 0 : kButtonGap;
    std::vector<TabPlace> places;
    int row = 0, along = kPageMargin;
    for (int i = 0; i < TabCount(); ++i) {
        const int length = NaturalTabLength(i);
        // The first tab of a row never wraps, so a tab longer than the band gets a row to itself
        // and no row stays empty. In a control 208 wide the limit is 204: of three tabs of 90, two
        // fill 4 to 184 and the third, which would end at 274, starts row 1.
        if (multiLine_ && along > kPageMargin && along + length > kPageMargin + available) {
            ++row;
            along = kPageMargin;
        }
        places.push_back(TabPlace{row, along, length});
        along += length + gap;
    }
    // Rows are numbered in tab order, so the last tab has the highest one.
    const int rows = places.empty() ? 0 : places.back().row + 1;
    if (rows > 1 && !raggedRight_) {
        for (int r = 0; r < rows; ++r) {
            std::vector<TabPlace*> inRow;
            for (TabPlace& t : places)
                if (t.row == r)
                    inRow.push_back(&t);
            const TabPlace& last = *inRow.back();
            // What the row leaves unused. It is negative for a lone tab that is too long, which is
            // then shortened to fit: a tab of 250 with 200 available gets -50.
            const int extra = kPageMargin + available - (last.along + last.length);
            int shift = 0;
            for (size_t k = 0; k < inRow.size(); ++k) {
                // Each tab gets an equal share and the last one the remainder too, so the row ends
                // exactly at the edge: 20 spare pixels over three tabs are added as 6, 6 and 8.
                // Each tab moves by what those before it have grown.
                const int add = extra / int(inRow.size()) + (k + 1 == inRow.size() ? extra % int(inRow.size()) : 0);
                inRow[k]->along += shift;
                inRow[k]->length += add;
                shift += add;
            }
        }
    }
    // Without a selection the last row counts as the selected one and lies next to the pages.
    const int selected = tabIndex_ >= 0 && tabIndex_ < TabCount() ? places[size_t(tabIndex_)].row : rows - 1;
    for (TabPlace& t : places) {
        // Distance 0 touches the pages. With ScrollOpposite the rows after the selected one cross
        // to the other side: of three rows with row 1 selected, row 2 is opposite at 0, row 1 near
        // at 0 and row 0 near at 1.
        if (scrollOpposite_ && t.row > selected) {
            t.opposite = true;
            t.distance = t.row - selected - 1;
        } else {
            // Without ScrollOpposite the rows rotate. With row 1 of three selected, row 1 gets 0,
            // row 0 gets 1 and row 2 gets (1 - 2 + 3) % 3 = 2.
            t.distance = scrollOpposite_ ? selected - t.row : (selected - t.row + rows) % rows;
        }
    }
    return places;
}

int TRKCustomTabControl::RowCount() const
{
    const auto places = Layout();
    return places.empty() ? 0 : places.back().row + 1;
}

std::pair<int, int> TRKCustomTabControl::SideRows() const
{
    // The largest distance plus one is the number of rows on that side. Both stay 0 without tabs,
    // so the pages then take the whole area inside the margin.
    int near = 0, opposite = 0;
    for (const TabPlace& t : Layout())
        (t.opposite ? opposite : near) = std::max(t.opposite ? opposite : near, t.distance + 1);
    return {near, opposite};
}

// The rectangle for the pages: the control less the margin, less the rows on each side. A 289 by
// 193 control with one top row 24 deep gives left 4, top 28, right 284 and bottom 188, so 281 by
// 161.
QRect TRKCustomTabControl::DisplayRect() const
{
    const auto [nearRows, oppositeRows] = SideRows();
    const int band = nearRows * BandDepth(), other = oppositeRows * BandDepth();
    QRect r = rect().adjusted(kPageMargin, kPageMargin, -kPageMargin, -kPageMargin);
    switch (tabPosition_) {
    case tpTop: r.adjust(0, band, 0, -other); break;
    case tpBottom: r.adjust(0, other, 0, -band); break;
    case tpLeft: r.adjust(band, 0, -other, 0); break;
    case tpRight: r.adjust(other, 0, -band, 0); break;
    }
    return r;
}

// Turns a tab's place into control coordinates, measured outward from the display rectangle. It is
// worked out anew on each call, so no stored geometry has to be refreshed. With the display top at
// 28 and a depth of 24, a tab at distance 0 has its top at 4, and one at distance 1 at -20
// relative to that same display top.
QRect TRKCustomTabControl::TabRect(int index) const
{
    if (index < 0 || index >= TabCount())
        return {};
    const TabPlace place = Layout()[size_t(index)];
    const int depth = BandDepth();
    const int far = (place.distance + 1) * depth, near = place.distance * depth;
    const QRect display = DisplayRect();
    // The tabs' side, or across the pages for an opposite row.
    TTabPosition side = tabPosition_;
    if (place.opposite)
        side = tabPosition_ == tpTop ? tpBottom : tabPosition_ == tpBottom ? tpTop : tabPosition_ == tpLeft ? tpRight : tpLeft;
    switch (side) {
    case tpTop: return QRect(place.along, display.top() - far, place.length, depth);
    // QRect's bottom and right are the last pixels inside, so the first pixel beyond the pages is
    // one further.
    case tpBottom: return QRect(place.along, display.bottom() + 1 + near, place.length, depth);
    case tpLeft: return QRect(display.left() - far, place.along, depth, place.length);
    case tpRight: return QRect(display.right() + 1 + near, place.along, depth, place.length);
    }
    return {};
}

// Answers -1 for a point on no tab, which includes the gaps between buttons.
int TRKCustomTabControl::TabAt(const QPoint& p) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (TabRect(i).contains(p))
            return i;
    return -1;
}

QRect TRKCustomTabControl::TabBand() const
{
    if (SideRows().second > 0)
        return rect();  // rows on both sides of the pages
    const QRect d = DisplayRect();
    switch (tabPosition_) {
    case tpTop: return QRect(QPoint(0, 0), QPoint(width() - 1, height() - d.height() - 5 - 1));
    case tpBottom: return QRect(QPoint(0, d.height() - 5), QPoint(width() - 1, height() - 1));
    case tpLeft: return QRect(QPoint(0, 0), QPoint(width() - d.width() - 5 - 1, height() - 1));
    case tpRight: return QRect(QPoint(d.width() - 5, 0), QPoint(width() - 1, height() - 1));
    }
    return rect();
}

// A highlighted tab shows the hot look.
int TRKCustomTabControl::TabStateIndex(int index) const
{
    // The selected look wins over the hot and highlighted ones. The numbers are state indexes of
    // the skin's tab part: 0 normal, 1 hot, 2 selected.
    if (index == tabIndex_)
        return 2;
    const bool highlighted = index >= 0 && index < TabCount() && tabs_[size_t(index)].highlighted;
    return index == hotTab_ || highlighted ? 1 : 0;
}

// ---- painting ----

void TRKCustomTabControl::OnEraseBkgnd(Message& m)
{
    QPainter* p = Canvas().Painter();
    if (Transparent() && p) {
        p->save();
        // The parent is drawn only round the display rectangle. The result of 1 tells the sender
        // that the background is done, so no fill follows that would cover it.
        p->setClipRegion(QRegion(rect()).subtracted(DisplayRect()));
        DrawParentBackground(this, *p);
        p->restore();
        m.result = 1;
        return;
    }
    Inherited(m);
}

void TRKCustomTabControl::Paint()
{
    PaintTabs(*Canvas().Painter());
}

void TRKCustomTabControl::PaintTabs(QPainter& p)
{
    // The page area is the display rectangle with its margin put back, less one pixel on the tabs'
    // side.
    QRect page = DisplayRect().adjusted(-kPageMargin, -kPageMargin, kPageMargin, kPageMargin);
    switch (tabPosition_) {
    case tpTop: page.setTop(page.top() + 1); break;
    case tpBottom: page.setBottom(page.bottom() - 1); break;
    case tpLeft: page.setLeft(page.left() + 1); break;
    case tpRight: page.setRight(page.right() - 1); break;
    }
    // Moves the tab two pixels to the left at the same width and lengthens it by two above and
    // below. A tab covering 4 to 63 across and 4 to 27 down becomes 2 to 61 and 2 to 29.
    auto grown = [](const QRect& r) { return r.adjusted(-2, -2, -2, 2); };
    if (style_ != tsTabs) {
        // Buttons stand on their own; the pages have no area drawn round them.
        for (int i = 0; i < TabCount(); ++i)
            DrawTab(p, i, TabRect(i), i == tabIndex_);
        return;
    }
    if (page.height() >= 3) {
        p.save();
        // The selected tab's rectangle is left out of the clip, so the page's frame draws no line
        // there and the tab seems joined to its page.
        if (tabIndex_ >= 0)
            p.setClipRegion(QRegion(rect()).subtracted(grown(TabRect(tabIndex_))));
        if (TSkinItemState* area = GetPartStateAt(item_, PagePartId(), 0)) {
            area->Draw(p, page);
        } else {
            p.setPen(vcl::ToQColor(clBtnShadow));
            p.setBrush(vcl::ToQColor(Color()));
            // drawRect with a one pixel pen covers one pixel more than the rectangle's width and
            // height, hence the -1.
            p.drawRect(page.adjusted(0, 0, -1, -1));
        }
        p.restore();
    }
    if (!multiLine_) {
        for (int i = 0; i < TabCount(); ++i)
            DrawTab(p, i, grown(TabRect(i)), i == tabIndex_);
        return;
    }
    // Rows from the top down, each from its last tab to its first.
    std::vector<int> order(static_cast<size_t>(TabCount()));
    for (int i = 0; i < TabCount(); ++i)
        order[size_t(i)] = i;
    // The order matters because the rectangles below are widened by two pixels to the left and so
    // overlap the tab before. Painting the earlier tab later lets it cover that strip, and a lower
    // row likewise covers the edge of the one above it.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        const int ta = TabRect(a).top(), tb = TabRect(b).top();
        return ta != tb ? ta < tb : a > b;
    });
    for (int i : order)
        DrawTab(p, i, TabRect(i).adjusted(-2, -2, 0, 2), i == tabIndex_);
}

// A button's face: the skin's button ("Button", pressed while selected),
// else the platform's; a flat button shows a face only while hot or
// selected, with a line after it.
void TRKCustomTabControl::DrawButtonFace(QPainter& p, int index, const QRect& rect, bool selected)
{
    const bool hot = index == hotTab_;
    const bool flat = style_ == tsFlatButtons;
    // Drawn before the early return below, so idle flat buttons have their dividing line too. It
    // falls in the gap, one pixel beyond the button's edge, and the last button has none.
    if (flat && index + 1 < TabCount()) {
        const bool across = tabPosition_ == tpTop || tabPosition_ == tpBottom;
        p.setPen(vcl::ToQColor(clBtnShadow));
        if (across)
            p.drawLine(rect.right() + kButtonGap / 2, rect.top() + 2, rect.right() + kButtonGap / 2, rect.bottom() - 2);
        else
            p.drawLine(rect.left() + 2, rect.bottom() + kButtonGap / 2, rect.right() - 2, rect.bottom() + kButtonGap / 2);
    }
    if (flat && !hot && !selected)
        return;
    if (TSkinItemState* face = GetPartState(SkinEngine().GetItem(u"Button"), 0, Enabled(), hot, selected)) {
        face->Draw(p, rect);
        return;
    }
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect;
    option.state |= selected ? QStyle::State_Sunken : QStyle::State_Raised;
    if (hot)
        option.state |= QStyle::State_MouseOver;
    if (flat)
        option.features |= QStyleOptionButton::Flat;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
}

void TRKCustomTabControl::DrawTab(QPainter& p, int index, const QRect& rect, bool selected)
{
    // The platform's look shows the hot tab only with hot tracking.
    bool hotCaption = false;
    if (style_ != tsTabs) {
        DrawButtonFace(p, index, rect, selected);
    } else if (TSkinItemState* state = GetPartStateAt(item_, TabsPartId(), TabStateIndex(index))) {
        state->Draw(p, rect);
    } else {
        hotCaption = hotTrack_ && index == hotTab_ && !selected;
        p.setPen(vcl::ToQColor(clBtnShadow));
        p.setBrush(vcl::ToQColor(selected ? clWindow : clBtnFace));
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    // The background is painted by now, so the handler adds only the content. The canvas is tied
    // to the current painter just for the length of the call. With OwnerDraw set and no handler
    // the tab stays without a caption.
    if (OwnerDraw) {
        if (OnDrawTab) {
            Canvas().BeginOn(&p);
            OnDrawTab(this, index, rect, selected);
            Canvas().End();
        }
        return;
    }
    // Two pixels are taken off the outer edge before centring. Captions on the left read upwards
    // (-90 degrees), those on the right downwards (90).
    QRect r = rect;
    int angle = 0;
    switch (tabPosition_) {
    case tpTop: r.setTop(r.top() + 2); break;
    case tpBottom: r.setBottom(r.bottom() - 2); break;
    case tpLeft: r.setLeft(r.left() + 2); angle = -90; break;
    case tpRight: r.setRight(r.right() - 2); angle = 90; break;
    }
    p.save();
    p.setFont(Font().ToQFont());
    p.setPen(vcl::ToQColor(hotCaption ? clHotLight : Font().Color()));
    // With the origin at the tab's centre, one set of coordinates serves all four sides. For
    // turned tabs the sides are swapped: a tab 24 wide and 80 high gets a text rectangle of 80 by
    // 24.
    p.translate(r.center());
    p.rotate(angle);
    const QSize along = angle ? QSize(r.height(), r.width()) : r.size();
    const QRect text(QPoint(-along.width() / 2, -along.height() / 2), along);
    const QString caption = tabs_[size_t(index)].caption;
    const QPixmap image = TabImage(index);
    if (image.isNull()) {
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption);
    } else {
        // Image first along the tab (below the text on the left, above it
        // on the right), both centred together; the image stays upright.
        const QSize imageSize = image.deviceIndependentSize().toSize();
        // The image isn't turned with the text, so on a side tab its height is what it takes up
        // along the tab.
        const int imageAlong = angle ? imageSize.height() : imageSize.width();
        const int imageAcross = angle ? imageSize.width() : imageSize.height();
        const int textWidth = p.fontMetrics().horizontalAdvance(caption);
        // A 16 pixel image and a 50 pixel caption take 70 with the gap, so the image starts at -35
        // and the caption at -15.
        const int start = -(imageAlong + kImageGap + textWidth) / 2;
        const QRect imageAt(start, -imageAcross / 2, imageAlong, imageAcross);
        p.drawText(QRect(start + imageAlong + kImageGap, text.top(), textWidth + 1, text.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        // The image's place is computed in turned coordinates and mapped back, then drawn with the
        // transform reset so that it stays upright. The inner save and restore bring the turned
        // coordinates back for the focus frame.
        const QRect device = p.transform().mapRect(imageAt);
        p.save();
        p.resetTransform();
        p.drawPixmap(device.topLeft(), image);
        p.restore();
    }
    if (selected && hasFocus()) {
        p.setPen(QPen(vcl::ToQColor(Font().Color()), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(text.adjusted(3, 1, -4, -2));
    }
    p.restore();
}

// ---- input ----

void TRKCustomTabControl::SetHotTab(int index)
{
    if (index == hotTab_)
        return;
    hotTab_ = index;
    // The band is a QRect with inclusive edges, while the rectangle passed on excludes its right
    // and bottom, hence the + 1.
    if (item_ || hotTrack_)
        InvalidateRect(Rect(TabBand().left(), TabBand().top(), TabBand().right() + 1, TabBand().bottom() + 1));
}

void TRKCustomTabControl::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    SetHotTab(TabAt(QPoint(x, y)));
}

void TRKCustomTabControl::OnMouseLeft(Message& m)
{
    Inherited(m);
    SetHotTab(-1);
}

void TRKCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    const int tab = TabAt(QPoint(x, y));
    if (tab >= 0) {
        // Focus moves before the selection does. SetActivePage then finds the focus outside the
        // old page and leaves it on the tabs, while a change by Ctrl+Tab from inside a page
        // carries it into the new page.
        setFocus(Qt::MouseFocusReason);
        SelectByUser(tab);
    }
}

// The arrows choose the tab beside the selected one (the keys reach the
// control as WM_KEYDOWN; Ctrl with an arrow is left to others).
void TRKCustomTabControl::OnKeyDown(Message& m)
{
    const bool back = m.wParam == VK_LEFT || m.wParam == VK_UP;
    const bool next = m.wParam == VK_RIGHT || m.wParam == VK_DOWN;
    if (!(back || next) || TabCount() == 0 || (KeyDataToShiftState(m.lParam) & ssCtrl)) {
        Inherited(m);
        return;
    }
    // There is no wrapping: at either end the clamp returns the current index and SelectByUser
    // does nothing. With no selection either direction leads to tab 0, as -1 + 1 is 0 and -2 is
    // clamped to 0.
    SelectByUser(std::clamp(tabIndex_ + (next ? 1 : -1), 0, TabCount() - 1));
    m.result = 0;
}

bool TRKCustomTabControl::CanChange()
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

// The order for a change by the user: OnChanging may refuse while the old tab is still selected,
// then the index changes, then Change reports it.
void TRKCustomTabControl::SelectByUser(int index)
{
    if (index == tabIndex_ || !CanChange())
        return;
    SetTabIndex(index);
    Change();
}

void TRKCustomTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

// ---- the page control -----------------------------------------------------------

TRKPageControl::TRKPageControl(TComponent* owner) : TRKCustomTabControl(owner)
{
    PublishEvent(this, "OnChange", &OnChange);
    PublishEvent(this, "OnChanging", &OnChanging);
    PublishEvent(this, "OnDrawTab", &OnDrawTab);
    PublishEvent(this, "OnGetImageIndex", &OnGetImageIndex);
    // The shortcuts are children of the control, so Qt deletes them with it; pageKeys_ only
    // remembers them for SetPageKeysWindowWide.
    auto shortcut = [this](QKeyCombination keys, bool forward) {
        auto* s = new QShortcut(QKeySequence(keys), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        QObject::connect(s, &QShortcut::activated, this, [this, forward] { SelectNextPage(forward); });
        pageKeys_.push_back(s);
    };
    shortcut(Qt::CTRL | Qt::Key_Tab, true);
    shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, false);
    // Qt reports Tab with Shift as Backtab on common platforms, so both forms are registered for
    // going back.
    shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, false);
    // The control concerned comes in wParam for docking, but in lParam for undocking.
    SetHandler(CM_DOCKCLIENT, [this](Message& m) { m.result = DockClient(reinterpret_cast<TControl*>(m.wParam)); });
    SetHandler(CM_UNDOCKCLIENT, [this](Message& m) {
        UndockClient(reinterpret_cast<TControl*>(m.lParam));
        m.result = 0;
    });
    PublishDockSiteEvents();
}

TRKPageControl::~TRKPageControl()
{
    BeginDestroy();
    // The sheets' back pointers are cleared first, because a sheet destroyed later would otherwise
    // call RemovePage on a page control already gone.
    for (TRKTabSheet* page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
}

// Tab indexes count just the pages with a visible tab, page indexes all of them. With pages A, B
// and C and B's tab hidden, C is page 2 but tab 1. An index of -1 matches nothing and gives null.
TRKTabSheet* TRKPageControl::PageOfTab(int tabIndex) const
{
    int seen = -1;
    for (TRKTabSheet* page : pages_)
        if (page->TabVisible() && ++seen == tabIndex)
            return page;
    return nullptr;
}

int TRKPageControl::TabOfPage(const TRKTabSheet* page) const
{
    int seen = -1;
    for (TRKTabSheet* p : pages_) {
        if (p->TabVisible())
            ++seen;
        if (p == page)
            return p->TabVisible() ? seen : -1;
    }
    return -1;
}

// Has to run after any change to the pages' order, captions, highlighting or tab visibility. It
// writes tabIndex_ directly, so no event is raised and no page switches.
void TRKPageControl::RebuildTabs()
{
    tabs_.clear();
    for (TRKTabSheet* page : pages_)
        if (page->TabVisible())
            tabs_.push_back(Tab{page->Caption(), page->Highlighted()});
    tabIndex_ = TabOfPage(activePage_);
    // The old hot index may now stand for another tab, so it is forgotten until the mouse moves
    // again.
    SetHotTab(-1);
    PlacePages();
    Invalidate();
}

void TRKPageControl::PlacePages()
{
    const QRect d = DisplayRect();
    // Hidden sheets are placed too, so that a sheet has its right size by the time it is shown.
    for (TRKTabSheet* page : pages_)
        page->SetBounds(d.left(), d.top(), d.width(), d.height());
}

// ---- docking ----

TRKTabSheet* TRKPageControl::DockedSheet(const TControl* control) const
{
    for (const Docked& d : docked_)
        if (d.control == control)
            return d.sheet;
    return nullptr;
}

namespace {

QString FirstLine(const QString& text)
{
    const int end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return end < 0 ? text : text.left(end);
}

} // namespace

bool TRKPageControl::DockClient(TControl* control)
{
    if (!DockSite() || !control || control == this)
        return false;
    // Docking a control that is already here just moves its sheet to the end.
    if (TRKTabSheet* sheet = DockedSheet(control)) {
        MovePage(sheet, PageCount() - 1);
        return true;
    }
    auto* sheet = new TRKTabSheet(this);
    sheet->SetCaption(FirstLine(control->Caption()));
    sheet->SetPageControl(this);
    // Read before the control changes parent, so the move can't influence the answer.
    const bool visible = control->Visible();
    control->SetParent(sheet);
    control->SetAlign(vcl::alClient);
    // The hook passes the control's later caption and visibility changes to its sheet. Its number
    // is stored in the record, since UndockClient needs it to take the hook off again.
    const int hook = control->AddHook(HookStage::After, [this, sheet](Message& m) {
        DockedChanged(sheet, m);
        return false;
    });
    docked_.push_back(Docked{control, sheet, hook});
    AddDockClient(control);
    sheet->SetTabVisible(visible);
    if (visible)
        SetActivePage(sheet);
    return true;
}

bool TRKPageControl::UndockClient(TControl* control)
{
    const auto it = std::find_if(docked_.begin(), docked_.end(), [control](const Docked& d) { return d.control == control; });
    if (it == docked_.end())
        return false;
    // The record is copied and erased first, so a call that comes back here during the steps below
    // no longer finds the control docked.
    const Docked d = *it;
    docked_.erase(it);
    if (d.control) {
        RemoveDockClient(d.control);
        d.control->RemoveHook(d.hook);
        d.control->SetAlign(vcl::alNone);
        // Off the sheet, which goes: where it docks next takes it.
        d.control->SetParent(nullptr);
    }
    // The sheet leaves the page control at once through SetPageControl, but is deleted only from
    // the event loop, so callers still working with it on the stack don't lose it.
    d.sheet->deleteLater();
    d.sheet->SetPageControl(nullptr);
    return true;
}

void TRKPageControl::GetSiteInfo(TControl* client, RECT& influenceRect, POINT mousePos, bool& canDock)
{
    canDock = DockedSheet(client) == nullptr;
    TRKCustomTabControl::GetSiteInfo(client, influenceRect, mousePos, canDock);
}

void TRKPageControl::PositionDockRect(TControl*, POINT, RECT& dockRect, TControl*& dropOn, vcl::TAlign& align)
{
    // The dock outline is the whole page control in screen coordinates, as the docked control will
    // fill a page and isn't dropped beside another one.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    dockRect = Bounds(topLeft.x(), topLeft.y(), Width(), Height());
    dropOn = nullptr;
    align = vcl::alClient;
}

// A docked control renamed or shown or hidden: its sheet follows.
void TRKPageControl::DockedChanged(TRKTabSheet* sheet, Message& m)
{
    // Messages that arrive before DockClient has stored the record, or after UndockClient erased
    // it, find nothing and are ignored.
    const auto it = std::find_if(docked_.begin(), docked_.end(), [sheet](const Docked& d) { return d.sheet == sheet; });
    if (it == docked_.end() || !it->control)
        return;
    if (m.msg == CM_TEXTCHANGED)
        sheet->SetCaption(FirstLine(it->control->Caption()));
    else if (m.msg == CM_VISIBLECHANGED)
        sheet->SetTabVisible(it->control->Visible());
}

void TRKPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TRKCustomTabControl::MouseDown(button, shift, x, y);
    TRKTabSheet* sheet = button == mbLeft ? PageOfTab(TabAt(QPoint(x, y))) : nullptr;
    const auto it = std::find_if(docked_.begin(), docked_.end(), [sheet](const Docked& d) { return d.sheet == sheet; });
    if (!sheet || it == docked_.end() || !it->control)
        return;
    TControl* control = it->control;
    // The tab is already selected by the inherited call. A double click floats the docked control
    // at its present screen position and size; a single press starts a drag, but only in the tab
    // style.
    if (shift & ssDouble) {
        // Floats where it lies now.
        const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
        control->ManualFloat(Bounds(topLeft.x(), topLeft.y(), control->Width(), control->Height()));
    } else if (Style() == tsTabs) {
        control->BeginDragBy(this, ClientToScreen(POINT{x, y}));
    }
}

void TRKPageControl::DisplayChanged()
{
    PlacePages();
}

void TRKPageControl::resizeEvent(QResizeEvent* e)
{
    TRKCustomTabControl::resizeEvent(e);
    PlacePages();
}

void TRKPageControl::InsertPage(TRKTabSheet* page)
{
    pages_.push_back(page);
    page->pageControl_ = this;
    // A new sheet stays hidden until SetActivePage shows it. The first one with a visible tab
    // becomes active here, except during loading, when Loaded makes the choice after all sheets
    // are in.
    page->SetVisible(false);
    RebuildTabs();
    if (!activePage_ && page->TabVisible() && !Loading())
        SetActivePage(page);
}

void TRKPageControl::RemovePage(TRKTabSheet* page)
{
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end())
        return;
    // After the erase this is the position of the page that followed. With A, B and C and B
    // removed, C is at 1 and is found first; pages without a visible tab are skipped.
    const int at = int(it - pages_.begin());
    pages_.erase(it);
    page->pageControl_ = nullptr;
    if (page == activePage_) {
        // Cleared before RebuildTabs and SetActivePage, so neither works with the removed sheet as
        // the current or old page.
        activePage_ = nullptr;
        // The next page takes its place, else the one before.
        TRKTabSheet* next = nullptr;
        for (int i = at; i < PageCount() && !next; ++i)
            if (pages_[size_t(i)]->TabVisible())
                next = pages_[size_t(i)];
        for (int i = at - 1; i >= 0 && !next; --i)
            if (pages_[size_t(i)]->TabVisible())
                next = pages_[size_t(i)];
        RebuildTabs();
        SetActivePage(next);
        return;
    }
    RebuildTabs();
}

void TRKPageControl::MovePage(TRKTabSheet* page, int index)
{
    // The page must be in the list, and the index is its final position, from 0 to PageCount() -
    // 1. Moving A to 2 in A, B, C first leaves B, C and then gives B, C, A.
    pages_.erase(std::find(pages_.begin(), pages_.end(), page));
    pages_.insert(pages_.begin() + index, page);
    RebuildTabs();
}

void TRKPageControl::PageTabChanged(TRKTabSheet* page)
{
    if (page == activePage_ && !page->TabVisible()) {
        // The selection moves to the tab at the same place, or the last one.
        const int at = tabIndex_;
        RebuildTabs();
        // The place was saved before RebuildTabs, which sets tabIndex_ to -1 for the hidden tab.
        // Hiding B of A, B, C selects C at index 1; hiding C selects B. With no tab left the
        // minimum is -1 and no page is active.
        const int tab = std::min(at, TabCount() - 1);
        SetActivePage(PageOfTab(tab));
        return;
    }
    RebuildTabs();
}

void TRKPageControl::SetActivePage(TRKTabSheet* page)
{
    if (page && page->PageControl() != this)
        return;
    // The page stays, but its tab may have moved or been deselected, so the index is brought back
    // in line.
    if (page == activePage_) {
        tabIndex_ = TabOfPage(page);
        Invalidate();
        return;
    }
    TRKTabSheet* old = activePage_;
    QWidget* focus = QApplication::focusWidget();
    // Remembered before anything is shown or hidden, since those steps can move the focus.
    const bool hadFocus = old && focus && old->isAncestorOf(focus);
    // While this is set, SetTabIndex changes the tab alone and doesn't start another page switch
    // from within this one.
    settingActive_ = true;
    activePage_ = page;
    if (page) {
        // The new page is raised and shown before the old one is hidden, so there is no moment
        // with an empty page area.
        page->raise();
        page->SetVisible(true);
    }
    if (old) {
        // The focus is parked on the page control before the old page disappears; otherwise Qt
        // would pick the next widget itself.
        if (hadFocus)
            setFocus();
        old->SetVisible(false);
    }
    if (page && hadFocus) {
        // Moves the focus along the tab chain into the new page. If it lands outside, as with a
        // page that has nothing to focus, the page control takes it back.
        page->focusNextChild();
        if (!page->isAncestorOf(QApplication::focusWidget()))
            setFocus();
    }
    // A page whose tab is hidden can be active too; the index is then -1 and no tab looks
    // selected.
    TRKCustomTabControl::SetTabIndex(TabOfPage(page));
    settingActive_ = false;
    Invalidate();
}

QObject* TRKPageControl::ActivePageObject() const
{
    return activePage_;
}

void TRKPageControl::SetActivePageObject(QObject* page)
{
    // An object of another class casts to null, which deactivates the current page just as null
    // itself does.
    SetActivePage(qobject_cast<TRKTabSheet*>(page));
}

void TRKPageControl::SetTabIndex(int index)
{
    TRKCustomTabControl::SetTabIndex(index);
    // An index without a page, such as -1, deselects the tab but leaves the active page as it was.
    if (!settingActive_ && PageOfTab(index))
        SetActivePage(PageOfTab(index));
}

// The sheet's image, counted over the visible tabs, unless
// OnGetImageIndex answers.
int TRKPageControl::GetImageIndex(int tabIndex) const
{
    int index = -1;
    if (TRKTabSheet* page = PageOfTab(tabIndex))
        index = page->ImageIndex();
    // The handler receives the sheet's own index, or -1 without a sheet, and may replace it.
    if (OnGetImageIndex)
        OnGetImageIndex(const_cast<TRKPageControl*>(this), tabIndex, index);
    return index;
}

void TRKPageControl::UpdateActivePage()
{
    SetActivePage(PageOfTab(TabIndex()));
}

void TRKPageControl::Change()
{
    // The active page is settled before OnChange, so a handler that reads it gets the new one.
    UpdateActivePage();
    TRKCustomTabControl::Change();
}

void TRKPageControl::SelectNextPage(bool forward)
{
    if (TabCount() < 2)
        return;
    // Adding TabCount keeps the remainder from going negative. With three tabs, forward from 2
    // gives 6 % 3 = 0 and back from 0 gives 2 % 3 = 2. Without a selection, forward starts at the
    // first tab and back at the last.
    const int next = ((TabIndex() < 0 ? (forward ? -1 : 0) : TabIndex()) + (forward ? 1 : -1) + TabCount()) % TabCount();
    SelectByUser(next);
}

void TRKPageControl::SetPageKeysWindowWide(bool on)
{
    for (QShortcut* s : pageKeys_)
        s->setContext(on ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
}

void TRKPageControl::Loaded()
{
    TRKCustomTabControl::Loaded();
    // Makes up for what InsertPage left open during loading; a page made active by then is kept.
    RebuildTabs();
    if (!activePage_)
        SetActivePage(PageOfTab(0));
}

// ---- the tab sheet --------------------------------------------------------------

TRKTabSheet::TRKTabSheet(TComponent* owner) : TWinControl(owner)
{
    PublishEvent(this, "OnShow", &OnShow);
    PublishEvent(this, "OnHide", &OnHide);
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetParentBackground(true);
    SetVisible(false);
    OnMessage(CM_TEXTCHANGED, &TRKTabSheet::OnTextChanged);
    OnMessage(WM_ERASEBKGND, &TRKTabSheet::OnEraseBkgnd);
}

TRKTabSheet::~TRKTabSheet()
{
    BeginDestroy();
    // Leaving the list also makes the page control choose another active page if this was the one.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

void TRKTabSheet::SetParent(TWinControl* parent)
{
    TWinControl::SetParent(parent);
    // Giving the sheet a page control as parent makes it a page there, and any other parent takes
    // it out of its page control.
    if (auto* pc = dynamic_cast<TRKPageControl*>(parent); pc != pageControl_)
        SetPageControl(pc);
}

void TRKTabSheet::SetPageControl(TRKPageControl* control)
{
    if (control == pageControl_)
        return;
    // RemovePage clears pageControl_, and InsertPage sets it again. With null the sheet only
    // leaves the list; its parent stays as it is.
    if (pageControl_)
        pageControl_->RemovePage(this);
    if (control) {
        // The inherited SetParent is called directly, because the sheet's own version would come
        // back to this method.
        if (Parent() != control)
            TWinControl::SetParent(control);
        control->InsertPage(this);
    }
}

int TRKTabSheet::PageIndex() const
{
    if (!pageControl_)
        return -1;
    const auto& pages = pageControl_->pages_;
    // The position among all pages, those with hidden tabs included, so it can differ from the tab
    // index.
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TRKTabSheet::SetPageIndex(int index)
{
    if (!pageControl_)
        return;
    const int last = pageControl_->PageCount() - 1;
    // MovePage doesn't check its index, so the range has to be ensured here.
    if (index < 0 || index > last)
        throw EListError(Format("%d is an invalid PageIndex value.  PageIndex must be between 0 and %d", index, last));
    pageControl_->MovePage(this, index);
}

void TRKTabSheet::SetTabVisible(bool on)
{
    if (on == tabVisible_)
        return;
    tabVisible_ = on;
    if (pageControl_)
        pageControl_->PageTabChanged(this);
}

void TRKTabSheet::SetHighlighted(bool on)
{
    // During loading the value may come before the page control is known; it is stored and picked
    // up by the RebuildTabs in InsertPage.
    if (!pageControl_ && !Loading())
        throw EListError("PageControl must first be assigned");
    highlighted_ = on;
    if (pageControl_)
        pageControl_->RebuildTabs();
}

// The sheet starts showing when it is made visible on a showing page
// control, or its window is shown with it; it stops when either is hidden.
void TRKTabSheet::showEvent(QShowEvent* e)
{
    TWinControl::showEvent(e);
    Showing(true);
}

void TRKTabSheet::hideEvent(QHideEvent* e)
{
    TWinControl::hideEvent(e);
    Showing(false);
}

void TRKTabSheet::Showing(bool on)
{
    if (on == showing_)
        return;
    // Stored before the handlers run, so repeated show or hide events in the same state raise
    // nothing further, even from within a handler.
    showing_ = on;
    try {
        if (on && OnShow)
            OnShow(this);
        if (!on && OnHide)
            OnHide(this);
    } catch (...) {
        // Qt doesn't support exceptions leaving an event handler, so one thrown by OnShow or
        // OnHide is dealt with here.
        TRKThread::HandleThreadException();
    }
}

void TRKTabSheet::OnTextChanged(Message& m)
{
    // The inherited handling comes first, and the tabs are then built again from the sheet's
    // caption.
    Inherited(m);
    if (pageControl_)
        pageControl_->RebuildTabs();
}

// The page area of the page control shows through the sheet.
void TRKTabSheet::OnEraseBkgnd(Message& m)
{
    if (pageControl_ && (pageControl_->SkinItem() || Services().ThemesEnabled())) {
        // Reported as erased without any fill, so what lies behind the sheet isn't painted over.
        m.result = 1;
        return;
    }
    Inherited(m);
}
