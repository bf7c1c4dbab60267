#include "QZPageGlassWnd.h"

#include "GuiDraw.h"
#include "GuiWindows.h"
#include "PageGlass.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char16_t kClassName[] = u"QZPageGlassWnd";
constexpr int kControlId = 0x4BB;
constexpr QRgb kHighlight = 0x44FFFF00; // alpha 0x44, red and green 0xFF, blue 0

bool RegisterPreviewClass()
{
    // Registered once per process; every preview window uses it.
    static bool registered = false;
    if (!registered)
        registered = W32View::RegisterViewClass(kClassName, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS,
                                                HBRUSH(GetStockObject(GRAY_BRUSH)));
    return registered;
}

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(0);
    return image;
}

int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The store's page picture: 24 or 32 bits per pixel, either row order. A
// 32-bit picture without any alpha is shown opaque.
QImage Unpack(const BITMAPINFOHEADER* header)
{
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 || header->biHeight == 0 ||
        (header->biBitCount != 24 && header->biBitCount != 32))
        return QImage();
    const int width = header->biWidth;
    const bool bottomUp = header->biHeight > 0;
    const int height = bottomUp ? header->biHeight : -header->biHeight;
    const int bytes = header->biBitCount / 8;
    const int stride = RowBytes(width, header->biBitCount);
    if (header->biSizeImage && header->biSizeImage < DWORD(stride) * DWORD(height))
        return QImage();
    const auto* rows = reinterpret_cast<const uint8_t*>(header) + header->biSize;
    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rows + size_t(bottomUp ? height - 1 - y : y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, src += bytes) {
            const int alpha = bytes == 4 ? src[3] : 255;
            anyAlpha = anyAlpha || alpha;
            dst[x] = qRgba(src[2], src[1], src[0], alpha);
        }
    }
    if (!anyAlpha)
        image = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    return image;
}

bool Inside(const MTRect& r, double fx, double fy)
{
    return r.left <= fx && fx <= r.right && r.top <= fy && fy <= r.bottom;
}

} // namespace

// ---------------------------------------------------------------- page view

PageView::PageView()
    : display(Blank(40, 30))
    , picture(Blank(40, 30))
{
    for (auto& h : navHighlight)
        h = Blank(20, 20);
    for (auto& h : titleHighlight)
        h = Blank(20, 20);
}

QRect PageView::PixelRect(const MTRect& r) const
{
    const int w = picture.width(), h = picture.height();
    const int x0 = int(r.left * w), x1 = int(r.right * w), y0 = int(r.top * h), y1 = int(r.bottom * h);
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

void PageView::Load(HMENUPAGE page)
{
    for (auto& b : nav)
        b = Button{};
    picture = Blank(768, 576);
    display = Blank(768, 576);
    const QImage stored = Unpack(MTGetMenuPagePicture(page));
    if (!stored.isNull())
        picture = stored;
    display = picture.copy();
    for (int k = 0; k < 3; ++k) {
        MTNavButton button{};
        if (MTGetNavButton(page, k, &button) >= 0) {
            nav[k].present = true;
            nav[k].rect = button.rect;
        }
    }
    titleCount = std::max(0, MTGetTitleButtonCount(page));
    for (int j = 0; j < kTitleButtons; ++j) {
        titles[j] = MTRect{0, 0, 0, 0};
        if (j < titleCount)
            MTGetTitleButton(page, j, &titles[j].left, &titles[j].top, &titles[j].right, &titles[j].bottom);
    }
    auto size = [&](QImage& highlight, const MTRect& rect) {
        const QRect r = PixelRect(rect);
        if (r.width() > 0 && r.height() > 0)
            highlight = QImage(r.width(), r.height(), QImage::Format_ARGB32);
        highlight.fill(kHighlight);
    };
    for (int k = 0; k < 3; ++k)
        size(navHighlight[k], nav[k].rect);
    for (int j = 0; j < kTitleButtons && j < titleCount; ++j)
        size(titleHighlight[j], titles[j]);
}

void PageView::Highlight(const QImage& highlight, const MTRect& rect)
{
    display = picture.copy();
    const QRect r = PixelRect(rect);
    QPainter painter(&display);
    painter.drawImage(r.topLeft(), highlight, QRect(0, 0, r.width(), r.height()));
}

// ---------------------------------------------------------------- window

QZPageGlassWnd::QZPageGlassWnd() = default;

QZPageGlassWnd::~QZPageGlassWnd()
{
    MTReleaseMenuData(store_);
    store_ = nullptr;
}

HWND QZPageGlassWnd::Create(HWND parent, int left, int top, int right, int bottom)
{
    if (!RegisterPreviewClass())
        return nullptr;
    HWND hwnd = CreateWindowExW(0, kClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, left, top, right - left,
                                bottom - top, parent, reinterpret_cast<HMENU>(intptr_t(kControlId)), nullptr, this);
    if (!hwnd)
        return nullptr;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
}

void QZPageGlassWnd::Invalidate(bool erase)
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

void QZPageGlassWnd::SetCursor(LPCWSTR cursor)
{
    if (m_hWnd)
        SetClassLongPtrW(m_hWnd, GCLP_HCURSOR, LONG_PTR(LoadCursorW(nullptr, cursor)));
}

void QZPageGlassWnd::SetMenuData(HMENUDATA store)
{
    MTReleaseMenuData(store_);
    store_ = store ? MTAddRefMenuData(store) : nullptr;
    HMENUPAGE first = store_ ? MTGetMenuPage(store_, 0) : nullptr;
    if (!first)
        return;
    ShowPage(0);
    MTReleaseMenuPage(first);
    Invalidate(true);
    firstTitle_ = 0;
}

int QZPageGlassWnd::ShowPage(int index)
{
    HMENUPAGE page = store_ ? MTGetMenuPage(store_, index) : nullptr;
    if (!page)
        return 0;
    current_ = index;
    view_.Load(page);
    MTReleaseMenuPage(page);
    // A new page: nothing is highlighted on it yet.
    hoveredNav_ = hoveredTitle_ = -1;
    Invalidate(true);
    firstTitle_ = 0;
    for (int p = 0; p < index; ++p) {
        HMENUPAGE earlier = MTGetMenuPage(store_, p);
        firstTitle_ += std::max(0, MTGetTitleButtonCount(earlier));
        MTReleaseMenuPage(earlier);
    }
    return 1;
}

int QZPageGlassWnd::HitTest(int x, int y) const
{
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return -1;
    const double fx = double(x) / client.right, fy = double(y) / client.bottom;
    for (int k = 0; k < 3; ++k)
        if (view_.nav[k].present && Inside(view_.nav[k].rect, fx, fy))
            return k;
    for (int j = 0; j < PageView::kTitleButtons && j < view_.titleCount; ++j)
        if (Inside(view_.titles[j], fx, fy))
            return 10 + j;
    return -1;
}

void QZPageGlassWnd::Post(WPARAM wParam, LPARAM lParam)
{
    if (::IsWindow(window_))
        PostMessage(window_, WM_PAGEGLASS_NOTIFY, wParam, lParam);
}

void QZPageGlassWnd::OnPress(int x, int y)
{
    Activate(HitTest(x, y));
}

void QZPageGlassWnd::Activate(int hit)
{
    switch (hit) {
    case 0:
        ShowPage(current_ - 1);
        Post(1, current_);
        break;
    case 1:
        Post(0, firstTitle_);
        break;
    case 2:
        ShowPage(current_ + 1);
        Post(1, current_);
        break;
    default:
        if (hit >= 10)
            Post(0, firstTitle_ + hit - 10);
        break;
    }
}

void QZPageGlassWnd::OnMove(int x, int y)
{
    const int hit = HitTest(x, y);
    if (!Light(hit))
        return;
    SetCursor(hit >= 0 ? IDC_HAND : IDC_ARROW);
}

bool QZPageGlassWnd::Light(int hit)
{
    if (hit >= 0 && hit < 3) {
        if (hit == hoveredNav_)
            return false;
        hoveredNav_ = hit;
        hoveredTitle_ = -1;
        view_.Highlight(view_.navHighlight[hit], view_.nav[hit].rect);
    } else if (hit >= 10) {
        if (hit - 10 == hoveredTitle_)
            return false;
        hoveredTitle_ = hit - 10;
        hoveredNav_ = -1;
        view_.Highlight(view_.titleHighlight[hoveredTitle_], view_.titles[hoveredTitle_]);
    } else {
        if (hoveredNav_ < 0 && hoveredTitle_ < 0)
            return false;
        view_.display = view_.picture.copy();
        hoveredNav_ = hoveredTitle_ = -1;
    }
    Invalidate(false);
    return true;
}

int QZPageGlassWnd::Lit() const
{
    return hoveredNav_ >= 0 ? hoveredNav_ : hoveredTitle_ >= 0 ? 10 + hoveredTitle_ : -1;
}

std::vector<int> QZPageGlassWnd::Buttons() const
{
    std::vector<int> buttons;
    for (int j = 0; j < PageView::kTitleButtons && j < view_.titleCount; ++j)
        buttons.push_back(10 + j);
    for (int k = 0; k < 3; ++k)
        if (view_.nav[k].present)
            buttons.push_back(k);
    return buttons;
}

bool QZPageGlassWnd::OnKey(WPARAM key)
{
    const std::vector<int> buttons = Buttons();
    if (buttons.empty())
        return false;
    const auto lit = std::find(buttons.begin(), buttons.end(), Lit());
    const int at = lit == buttons.end() ? -1 : int(lit - buttons.begin());
    const int last = int(buttons.size()) - 1;
    switch (key) {
    case VK_RIGHT:
    case VK_DOWN:
        Light(buttons[size_t(at < 0 ? 0 : std::min(at + 1, last))]);
        return true;
    case VK_LEFT:
    case VK_UP:
        Light(buttons[size_t(at < 0 ? last : std::max(at - 1, 0))]);
        return true;
    case VK_HOME:
        Light(buttons.front());
        return true;
    case VK_END:
        Light(buttons.back());
        return true;
    case VK_RETURN:
    case VK_SPACE:
        if (at >= 0) {
            const int hit = buttons[size_t(at)];
            Activate(hit);
            // A new page lights nothing: light the button pressed again.
            if (hit < 3 && Lit() < 0 && view_.nav[hit].present)
                Light(hit);
        }
        return true;
    default:
        return false;
    }
}

void QZPageGlassWnd::OnPaint(HDC dc)
{
    QPainter* painter = gui::DcPainter(dc);
    if (!painter)
        return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (view_.display.isNull())
        view_.display = Blank(768, 576);
    // Stretched to the screen's own pixels: as sharp as the page allows on a
    // screen of more pixels per point.
    const QImage* target = gui::DcImage(dc);
    const qreal dpr = target ? target->devicePixelRatio() : 1.0;
    const QSize pixels(qRound(client.right * dpr), qRound(client.bottom * dpr));
    if (backBuffer_.size() != pixels)
        backBuffer_ = Blank(pixels.width(), pixels.height());
    if (backBuffer_.isNull())
        return;
    backBuffer_ = view_.display.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    backBuffer_.setDevicePixelRatio(dpr);
    painter->drawImage(0, 0, backBuffer_);
    if (focused_)
        gui::DrawFocusFrame(*painter, QRect(0, 0, client.right, client.bottom));
}

int QZPageGlassWnd::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, int)
{
    *result = 0;
    const int x = LOWORD(uintptr_t(lParam)), y = HIWORD(uintptr_t(lParam));
    switch (msg) {
    case WM_PAINT:
        OnPaint(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_LBUTTONDOWN:
        OnPress(x, y);
        return 1;
    case WM_MOUSEMOVE:
        OnMove(x, y);
        return 1;
    case WM_SIZE:
        backBuffer_ = Blank(x, y);
        return 1;
    case WM_GETDLGCODE:
        *result = DLGC_WANTARROWS;
        return 1;
    case WM_KEYDOWN:
        return OnKey(wParam) ? 1 : 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focused_ = msg == WM_SETFOCUS;
        // As on a player, a menu that has the keys has a button lit: the
        // first, unless one is lit already.
        if (focused_ && Lit() < 0 && !Buttons().empty())
            Light(Buttons().front());
        Invalidate(false);
        return 0;
    default:
        return 0;
    }
}
