/*
 * Runs the designer window over one page: paints it, turns mouse and key messages into selections,
 * moves and resizes, and tells the registered callbacks. A press selects an item and saves its
 * rectangle, drags compute a new rectangle from the saved one, and the release keeps it or puts it
 * back. Items carry a page rectangle and a window rectangle, tied by a scale worked out from
 * client size and background. The page is held by reference, while hovered_ and grabbed_ are bare
 * pointers that must not outlive their items. Update stores a compose mode which the next paint
 * uses up.
 */
#include "QZPageComposerWnd.h"

#include "GuiDraw.h"
#include "GuiWindows.h"
#include "Picture.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr char16_t kClassName[] = u"QZPageComposerWnd";

bool RegisterDesignerClass()
{
    // Only success is remembered, so a failed registration is tried again by the next Create.
    static bool registered = false;
    if (!registered)
        registered = W32View::RegisterViewClass(kClassName, CS_SAVEBITS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                                HBRUSH(GetStockObject(GRAY_BRUSH)));
    return registered;
}

// The item's rectangle, dashed, and its eight handle squares filled.
void DrawItemFrame(QPainter& painter, const QZRegion& item, QColor colour)
{
    const RECT& r = item.windowRect;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(colour, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    QPainterPath handles;
    for (const RECT& h : item.handles)
        handles.addRect(h.left, h.top, 6, 6);
    painter.fillPath(handles, colour);
    painter.restore();
}

// Codes follow the handles array, row by row from the top left: 1 to 3 on top, 4 and 5 at the
// sides, 6 to 8 below. Opposite handles share a cursor, as 3 (top right) and 6 (bottom left) do;
// the inside of an item, 9, gets the arrow.
LPCWSTR CursorOfHandle(int code)
{
    switch (code) {
    case 2:
    case 7:
        return IDC_SIZENS;
    case 3:
    case 6:
        return IDC_SIZENESW;
    case 4:
    case 5:
        return IDC_SIZEWE;
    case 1:
    case 8:
        return IDC_SIZENWSE;
    default:
        return IDC_ARROW;
    }
}

} // namespace

QZPageComposerWnd::~QZPageComposerWnd()
{
    if (page_) {
        // Others may hold references that keep the page alive after this Release, so it must first
        // forget this window as its notifier.
        page_->SetNotifier(nullptr);
        page_->Release();
        page_ = nullptr;
    }
    callbacks_.clear();
}

HWND QZPageComposerWnd::Create(HWND parent, int left, int top, int right, int bottom, int controlId)
{
    if (!RegisterDesignerClass())
        return nullptr;
    HWND hwnd = CreateWindowExW(0, kClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, left, top,
                                right - left, bottom - top, parent,
                                reinterpret_cast<HMENU>(intptr_t(controlId)), nullptr, this);
    if (!hwnd)
        return nullptr;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
}

// ---------------------------------------------------------------- page and callbacks

void QZPageComposerWnd::SetPage(QZMenuPage* page)
{
    if (page == page_)
        return;
    // The scale is left to the next paint, which reads the client size. The item pointers belong
    // to the old page and have to go before its Release.
    rescale_ = 1;
    hovered_ = nullptr;
    grabbed_ = nullptr;
    if (page_) {
        page_->SetNotifier(nullptr);
        page_->Release();
    }
    page_ = page;
    if (!page_)
        return;
    page_->AddRef();
    page_->SetNotifier(this);
    // The callbacks learn at once what is current on the new page: its focused item, told as
    // changed, or else the background.
    if (QZRegionEx* focused = page_->Focused())
        NotifyItem(WM_PAGECOMPOSER_NOTIFY, kNotifyChanged, focused);
    else
        Notify(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, kKindBackground);
}

QZMenuPage* QZPageComposerWnd::GetPage(bool addRef)
{
    if (page_ && addRef)
        page_->AddRef();
    return page_;
}

void QZPageComposerWnd::Update(int mode)
{
    // Kept for the next paint only; when Update is called twice before it, the later mode wins.
    composeMode_ = mode;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
    if (page_ && page_->LoadedFromXml())
        rescale_ = 1;
}

int QZPageComposerWnd::RegisterCallback(void* context, MDCallBack function)
{
    // The same context and function pair is listed once, so a repeated registration succeeds
    // without doubling the calls.
    for (const auto& entry : callbacks_)
        if (entry.first == context && entry.second == function)
            return 1;
    callbacks_.emplace_back(context, function);
    return 1;
}

void QZPageComposerWnd::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A callback may register another; walk a copy.
    const auto callbacks = callbacks_;
    for (const auto& [context, function] : callbacks)
        if (function)
            function(context, message, wParam, lParam);
}

void QZPageComposerWnd::NotifyItem(UINT message, WPARAM wParam, const QZRegion* region)
{
    // A region without a kind, for which KindOf is negative, is not reported.
    const int kind = KindOf(region);
    if (kind >= 0)
        Notify(message, wParam, kind);
}

int QZPageComposerWnd::GetFocus(int* kind, int* index)
{
    return page_ ? page_->GetFocus(kind, index) : 0;
}

int QZPageComposerWnd::SetFocus(int kind, int index)
{
    if (!page_)
        return -1;
    // The old selection goes whatever the kind. Kinds 2 to 6 name items, and an index that finds
    // none falls back to the background; 0 and 1 mean the background itself; other kinds only
    // clear. The result is -1 without a page and 0 otherwise, found or not.
    page_->ClearSelection();
    if (kind >= 2 && kind <= 6) {
        if (QZRegionEx* item = page_->FindByKind(kind, index)) {
            item->isSel = item->isFocus = 1;
            Notify(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, kind);
        } else {
            Notify(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, kKindBackground);
        }
    } else if (kind == 0 || kind == 1) {
        Notify(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, kKindBackground);
    }
    Update(2);
    return 0;
}

// ---------------------------------------------------------------- messages

int QZPageComposerWnd::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, int)
{
    *result = 0;
    // Unsigned halves do for points inside the window. A drag can leave it, so WM_W32DRAG reads
    // signed values: an x of -5 would otherwise arrive as 65531.
    const int ux = LOWORD(uintptr_t(lParam)), uy = HIWORD(uintptr_t(lParam));
    switch (msg) {
    case WM_PAINT:
        OnPaint(reinterpret_cast<HDC>(wParam));
        return 1;
    // Claimed as done, because OnPaint covers the client area with the page picture.
    case WM_ERASEBKGND:
        *result = 1;
        return 1;
    case WM_SIZE:
        OnSize(ux, uy);
        return 1;
    case WM_LBUTTONDOWN:
        OnPress(ux, uy);
        return 1;
    case WM_W32DRAG:
        OnDrag(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 1;
    case WM_LBUTTONUP:
        OnRelease();
        return 1;
    case WM_MOUSEMOVE:
        OnHover(ux, uy);
        return 1;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(ux, uy);
        return 1;
    case WM_RBUTTONDOWN:
        return 1;
    case WM_KEYDOWN:
        OnKey(wParam);
        return 1;
    case WM_GETDLGCODE:
        *result = DLGC_WANTARROWS;
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focused_ = msg == WM_SETFOCUS;
        Invalidate();
        return 0;
    default:
        return 0;
    }
}

void QZPageComposerWnd::Invalidate()
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void QZPageComposerWnd::SetCursor(LPCWSTR cursor)
{
    // The cursor is set on the window class, so it holds for every designer window until a later
    // hover picks another.
    if (m_hWnd)
        SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, LONG_PTR(LoadCursorW(nullptr, cursor)));
}

void QZPageComposerWnd::OnPress(int x, int y)
{
    ::SetFocus(m_hWnd);
    // Cleared before anything can return, so that a press on no item leaves no grab code behind
    // for OnDrag.
    grab_ = 0;
    if (!page_)
        return;
    press_ = POINT{x, y};
    if (page_->SelectAt(x, y)) {
        QZRegionEx* hit = nullptr;
        const int code = page_->HitItem(x, y, &hit, nullptr);
        // Codes 1 to 8 are handles and resize; 9, the inside of the item, becomes the code for
        // moving.
        grab_ = code == 9 ? kGrabMove : code;
        Invalidate();
        grabbed_ = page_->Focused();
        // OnDrag measures from this rectangle and OnRelease may return to it, so it has to be
        // saved before the first drag message.
        if (grabbed_)
            grabbed_->SaveRect();
    } else {
        Invalidate();
        Notify(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, kKindBackground);
        page_->ClearSelection();
        grabbed_ = nullptr;
    }
}

// Moving a frame or button keeps it 2 pixels inside the window; true when
// that rule had to apply.
bool QZPageComposerWnd::MoveInsideWindow(QZRegionEx* item, int dx, int dy)
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    const double sx = page_->ScaleX(), sy = page_->ScaleY();
    const RECT before = item->windowRect;
    const int w = RectWidth(before), h = RectHeight(before);
    const RECT& s = item->savedRect;
    // The saved page rectangle is scaled to window pixels and shifted by the whole distance since
    // the press. The tiny addend keeps the cast from losing a pixel: 2.9999999 becomes 3, not 2.
    RECT r{LONG(sx * s.left + 0.000001 + dx), LONG(sy * s.top + 0.000001 + dy),
           LONG(sx * s.right + 0.000001 + dx), LONG(sy * s.bottom + 0.000001 + dy)};
    bool kept = false;
    if (r.left < 2) {
        r.left = 2;
        r.right = 2 + w;
        kept = true;
    }
    // In a client 400 wide, an item 100 wide pushed to 350..450 ends at 298..398. One too wide for
    // the window keeps its left edge at 2 and is narrowed.
    if (r.right > client.right - 2) {
        r.right = client.right - 2;
        r.left = std::max<LONG>(2, r.right - w);
        kept = true;
    }
    if (r.top < 2) {
        r.top = 2;
        r.bottom = 2 + h;
        kept = true;
    }
    if (r.bottom > client.bottom - 2) {
        r.bottom = client.bottom - 2;
        r.top = r.bottom - h;
        kept = true;
    }
    // No edge was touched: the item is left as it was, and OnDrag goes on with its general path.
    if (!kept)
        return false;
    item->windowRect = r;
    // Here the window rectangle leads and the page rectangle is worked back from it, the reverse
    // of the usual direction.
    item->UpdatePageRect(sx, sy);
    return true;
}

void QZPageComposerWnd::OnDrag(int x, int y)
{
    if (!grabbed_ || !page_ || !grab_)
        return;
    RECT client;
    GetClientRect(m_hWnd, &client);
    // Points outside the client are skipped, so the item stays where the last point inside put it.
    if (x <= 0 || y <= 0 || x >= client.right || y >= client.bottom)
        return;
    const int dx = x - press_.x, dy = y - press_.y;
    const bool frameOrButton = dynamic_cast<QZRegionFrame*>(grabbed_) || dynamic_cast<QZRegionBtn*>(grabbed_);
    if (grab_ == kGrabMove && frameOrButton && MoveInsideWindow(grabbed_, dx, dy)) {
        modified_ = 1;
        Update(2);
        return;
    }
    const double sx = page_->ScaleX(), sy = page_->ScaleY();
    if (sx <= 0.00001 || sy <= 0.00001)
        return;
    // Window distances become page distances: at scale 2 a drag of 31 pixels is 15 on the page,
    // and the least side of 33 window pixels is 16.
    const int ox = int(dx / (sx + 0.000001)), oy = int(dy / (sy + 0.000001));
    const int minW = int(33 / (sx + 0.000001)), minH = int(33 / (sy + 0.000001));
    // Starting from the saved rectangle each time, not from the last result, keeps rounding from
    // adding up over a long drag.
    const RECT s = grabbed_->savedRect;
    RECT r = s;
    // A corner code sets two of these flags, so 1 moves both the left and the top edge.
    const bool left = grab_ == 1 || grab_ == 4 || grab_ == 6;
    const bool right = grab_ == 3 || grab_ == 5 || grab_ == 8;
    const bool top = grab_ == 1 || grab_ == 2 || grab_ == 3;
    const bool bottom = grab_ == 6 || grab_ == 7 || grab_ == 8;
    if (grab_ == kGrabMove) {
        r = RECT{s.left + ox, s.top + oy, s.right + ox, s.bottom + oy};
    } else {
        if (left)
            r.left = s.left + ox;
        if (right)
            r.right = s.right + ox;
        if (top)
            r.top = s.top + oy;
        if (bottom)
            r.bottom = s.bottom + oy;
        // The dragged edge stops and the opposite one stays put. With a least width of 16, an item
        // at 100..150 whose left edge is pulled to 140 gets 134..150.
        if ((left || right) && r.right - r.left < minW) {
            if (left)
                r.left = s.right - minW;
            else
                r.right = s.left + minW;
        }
        if ((top || bottom) && r.bottom - r.top < minH) {
            if (top)
                r.top = s.bottom - minH;
            else
                r.bottom = s.top + minH;
        }
    }
    grabbed_->pageRect = r;
    grabbed_->UpdateWindowRect(sx, sy);
    modified_ = 1;
    if (grab_ != kGrabMove) {
        // The picture was made for the old size, so the next draw must build it again; a mere move
        // can reuse it.
        grabbed_->rebuild = 1;
        if (auto* text = dynamic_cast<QZRegionText*>(grabbed_))
            text->fitted = 0;  // the user's own size: the whole text stretched to it
    }
    Update(2);
}

void QZPageComposerWnd::OnRelease()
{
    if (!grabbed_ || !page_)
        return;
    // A drop that overlaps is undone: the rectangle saved at the press returns, and the picture
    // built for the dragged size is replaced.
    if (page_->Overlaps(grabbed_)) {
        grabbed_->RestoreRect();
        grabbed_->UpdateWindowRect(page_->ScaleX(), page_->ScaleY());
        grabbed_->BuildImage(1);
    } else {
        // A plain click reports only the selection; a drag reports the change first and then the
        // selection.
        if (modified_) {
            modified_ = 0;
            NotifyItem(WM_PAGECOMPOSER_NOTIFY, kNotifyChanged, grabbed_);
        }
        NotifyItem(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, grabbed_);
    }
    grabbed_ = nullptr;
    Update(2);
}

void QZPageComposerWnd::OnHover(int x, int y)
{
    if (!page_)
        return;
    QZRegionEx* hit = nullptr;
    const int code = page_->HitItem(x, y, &hit, nullptr);
    if (!hit) {
        // OnPaint draws no hover frame, so a repaint is enough to wipe the one left on the window.
        if (hovered_) {
            Invalidate();
            hovered_ = nullptr;
        }
        SetCursor(IDC_ARROW);
        return;
    }
    SetCursor(CursorOfHandle(code));
    // The frame is drawn straight onto the window, and only when the item under the mouse changes,
    // not at every move.
    if (hit != hovered_) {
        hovered_ = hit;
        HDC dc = GetDC(m_hWnd);
        if (QPainter* painter = gui::DcPainter(dc))
            DrawItemFrame(*painter, *hit, QColor(0, 0, 255));
        ReleaseDC(m_hWnd, dc);
    }
}

void QZPageComposerWnd::OnDoubleClick(int x, int y)
{
    if (!page_)
        return;
    QZRegionEx* hit = nullptr;
    page_->HitItem(x, y, &hit, nullptr);
    if (hit)
        NotifyItem(WM_PAGECOMPOSER_NOTIFY, kNotifyDoubleClicked, hit);
}

void QZPageComposerWnd::OnKey(WPARAM key)
{
    // While m_drag is set keys do nothing, so Delete cannot remove the item that grabbed_ points
    // to.
    if (!page_ || m_drag)
        return;
    switch (key) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
        ChooseByKey(key);
        return;
    case VK_RETURN:
        // Return on an item is a double click on it: the main program edits a text.
        if (QZRegionEx* chosen = page_->Focused())
            NotifyItem(WM_PAGECOMPOSER_NOTIFY, kNotifyDoubleClicked, chosen);
        return;
    case VK_DELETE:
    case VK_BACK:
        break;
    default:
        return;
    }
    // Zero is taken as a successful removal; hovered_ is dropped because it may point to the item
    // just removed.
    if (page_->RemoveCurrentTextItem() == 0) {
        hovered_ = nullptr;
        Invalidate();
        page_->ClearSelection();
        Notify(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, kKindBackground);
    }
}

// The arrows choose the next or the previous item in reading order, Home
// and End the first and the last; the choice is told as a click's.
void QZPageComposerWnd::ChooseByKey(WPARAM key)
{
    const std::vector<QZRegionEx*> order = page_->ReadingOrder();
    if (order.empty())
        return;
    // With no focused item in the list, current is -1.
    const auto at = std::find(order.begin(), order.end(), page_->Focused());
    const int current = at == order.end() ? -1 : int(at - order.begin());
    const int last = int(order.size()) - 1;
    // End needs no branch of its own, as this is its answer. Of five items, Right from index 4
    // stays at 4 and is not reported; with nothing chosen, Right takes 0 and Left takes 4.
    int next = last;
    if (key == VK_HOME)
        next = 0;
    else if (key == VK_RIGHT || key == VK_DOWN)
        next = current < 0 ? 0 : std::min(current + 1, last);
    else if (key == VK_LEFT || key == VK_UP)
        next = current < 0 ? last : std::max(current - 1, 0);
    if (next == current)
        return;
    // The repaint below wipes the hover frame, so forgetting the item lets the next mouse move
    // draw it again.
    hovered_ = nullptr;
    page_->Choose(order[size_t(next)]);
    Invalidate();
    NotifyItem(WM_PAGECOMPOSER_NOTIFY, kNotifySelected, order[size_t(next)]);
}

bool QZPageComposerWnd::Rescale(int width, int height)
{
    RECT background;
    if (!page_ || !page_->BackgroundRect(background) || RectIsZero(background))
        return false;
    // A window 640 wide over a background 320 wide gives a scale of about 2; the addend keeps a
    // zero width or height from being a divisor.
    page_->SetScale(width / (RectWidth(background) + 0.000001), height / (RectHeight(background) + 0.000001));
    return true;
}

void QZPageComposerWnd::OnSize(int width, int height)
{
    backBuffer_ = pagepix::Blank(width, height);
    if (page_ && !Rescale(width, height))
        return;
    hovered_ = nullptr;
}

void QZPageComposerWnd::OnPaint(HDC dc)
{
    QPainter* painter = gui::DcPainter(dc);
    if (!painter)
        return;
    RECT client;
    GetClientRect(m_hWnd, &client);
    // Done before the page is composed and the focused item is outlined, so that both follow the
    // new scale.
    if (rescale_) {
        Rescale(client.right, client.bottom);
        rescale_ = 0;
    }
    if (page_) {
        page_->Compose(composeMode_);
        pageCopy_ = page_->PagePicture() ? page_->PagePicture()->copy() : QImage();
    } else {
        pageCopy_ = pagepix::Blank(320, 240);
    }
    if (pageCopy_.isNull())
        pageCopy_ = pagepix::Blank(kPageWidth, kPageHeight);
    // The page is stretched to the screen's own pixels, so that it is as sharp
    // as it can be on a screen of more pixels per point.
    const QImage* target = gui::DcImage(dc);
    const qreal dpr = target ? target->devicePixelRatio() : 1.0;
    // A client of 400 x 300 points at a ratio of 1.5 needs 600 x 450 pixels. Setting the same
    // ratio on the buffer below makes it cover 400 x 300 points again when drawn.
    const QSize pixels(qRound(client.right * dpr), qRound(client.bottom * dpr));
    if (backBuffer_.size() != pixels)
        backBuffer_ = pagepix::Blank(pixels.width(), pixels.height());
    if (!backBuffer_.isNull()) {
        backBuffer_ = pagepix::Resized(pageCopy_, pixels.width(), pixels.height());
        backBuffer_.setDevicePixelRatio(dpr);
        painter->drawImage(0, 0, backBuffer_);
    }
    // The mode served this one paint; repaints not asked for through Update compose with 0.
    composeMode_ = 0;
    RECT focused;
    // Drawn over the stretched page on the window itself, so the marks stay out of both the page
    // picture and its copy.
    if (page_ && page_->FocusedRect(focused) && !RectIsZero(focused))
        DrawItemFrame(*painter, *page_->Focused(), QColor(255, 0, 0));
    if (focused_)
        gui::DrawFocusFrame(*painter, QRect(0, 0, client.right, client.bottom));
}
