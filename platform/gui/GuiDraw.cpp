/*
 * Answers GDI-style drawing calls with QPainter and QImage. A handle is the address of a heap
 * object, recorded in one of two sets under a shared mutex; calls that work on a handle look it up
 * there first and answer a failure value if it is absent. A context paints into a window's
 * picture, a selected bitmap or its own 1 x 1 image. ReleaseDC and EndPaint destroy a window's
 * context and then have the window show the result.
 */
#include "GuiDraw.h"

#include "GuiWindow.h"
#include "GuiWindows.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace gui {
namespace {

struct GdiObject {
    enum Kind { Brush, Bitmap } kind;
    QColor colour;          // brushes
    bool nullBrush = false;
    bool stock = false;
    QImage image;           // bitmaps
};

struct DeviceContext {
    GuiWindow* window = nullptr;  // a window's picture, else a memory bitmap
    bool paint = false;           // made by BeginPaint
    QImage own{1, 1, QImage::Format_RGB32};
    QImage* target = nullptr;
    GdiObject* bitmap = nullptr;  // selected into a memory context
    GdiObject* brush = nullptr;
    std::unique_ptr<QPainter> painter;
    COLORREF background = RGB(255, 255, 255);
    // Declared after own and so destroyed before it: a painter must end before its image goes
    // away.
    COLORREF text = RGB(0, 0, 0);
    int backgroundMode = OPAQUE;

    // An empty clip means no clipping. The new painter has Qt's default font and pen, while the
    // colours kept in the context carry over.
    void Begin(QImage* image, const QRegion& clip = {})
    {
        // Ended first because an image takes one painter at a time, and the same bitmap may be
        // selected again.
        painter.reset();
        target = image;
        painter = std::make_unique<QPainter>(image);
        if (!clip.isEmpty())
            painter->setClipRegion(clip);
    }
};

std::mutex g_mutex;
std::unordered_set<DeviceContext*> g_contexts;
std::unordered_set<GdiObject*> g_objects;

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Compares the address with the set without following it, so null or an unknown value gives null.
// The mutex is not recursive: callers must not hold it.
DeviceContext* Dc(HDC dc)
{
    std::lock_guard lock(g_mutex);
    auto* c = reinterpret_cast<DeviceContext*>(dc);
    return g_contexts.count(c) ? c : nullptr;
}

GdiObject* Obj(HGDIOBJ o)
{
    std::lock_guard lock(g_mutex);
    auto* g = reinterpret_cast<GdiObject*>(o);
    return g_objects.count(g) ? g : nullptr;
}

HDC Track(std::unique_ptr<DeviceContext> c)
{
    std::lock_guard lock(g_mutex);
    DeviceContext* raw = c.release();
    g_contexts.insert(raw);
    return reinterpret_cast<HDC>(raw);
}

HGDIOBJ TrackObject(GdiObject* o)
{
    std::lock_guard lock(g_mutex);
    g_objects.insert(o);
    return reinterpret_cast<HGDIOBJ>(o);
}

// The context leaves the set first, so that DeleteObject, which walks the set under the lock,
// cannot meet one that is being deleted.
void Free(DeviceContext* c)
{
    {
        std::lock_guard lock(g_mutex);
        g_contexts.erase(c);
    }
    c->painter.reset();
    delete c;
}

// What a memory context holds before a bitmap is selected (1 x 1 pixels).
GdiObject* DefaultBitmap()
{
    static GdiObject* bitmap = [] {
        auto* b = new GdiObject{GdiObject::Bitmap, {}, false, true, QImage(1, 1, QImage::Format_RGB32)};
        TrackObject(b);
        return b;
    }();
    return bitmap;
}

// 0 to 4 run from white through three greys to black, 5 paints nothing, and other indexes give
// null. The first call takes g_mutex through TrackObject.
GdiObject* Stock(int which)
{
    static GdiObject* stock[6] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        const QColor colours[5] = {Qt::white, QColor(192, 192, 192), QColor(128, 128, 128),
                                   QColor(64, 64, 64), Qt::black};
        for (int i = 0; i < 6; ++i) {
            stock[i] = new GdiObject{GdiObject::Brush, i < 5 ? colours[i] : QColor(), i == 5, true, {}};
            TrackObject(stock[i]);
        }
    });
    return which >= 0 && which < 6 ? stock[which] : nullptr;
}

QRect Rect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

} // namespace

// The painter belongs to the context and is replaced when SelectObject takes a bitmap, so fetch it
// again after that.
QPainter* DcPainter(HDC dc)
{
    DeviceContext* c = Dc(dc);
    return c ? c->painter.get() : nullptr;
}

QImage* DcImage(HDC dc)
{
    DeviceContext* c = Dc(dc);
    return c ? c->target : nullptr;
}

void DrawFocusFrame(QPainter& painter, const QRect& client)
{
    // A 2 pixel pen straddles its line: in a client 100 wide the lines lie at 1 and 99 and cover 0
    // to 2 and 98 to 100.
    const QRectF frame = QRectF(client).adjusted(1, 1, -1, -1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.drawRect(frame);
    painter.restore();
}

} // namespace gui

using namespace gui;

// A window that Find does not know still gets a context, drawing into its own single pixel.
HDC GetDC(HWND hwnd)
{
    auto c = std::make_unique<DeviceContext>();
    if (GuiWindow* w = Find(hwnd)) {
        c->window = w;
        c->Begin(&w->Image());
    } else {
        c->Begin(&c->own);
    }
    return Track(std::move(c));
}

int ReleaseDC(HWND, HDC dc)
{
    DeviceContext* c = Dc(dc);
    if (!c || c->paint)
        return 0;
    GuiWindow* w = c->window;
    Free(c);
    if (w && Find(w->Handle()))
        w->Show(w->rect());
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    GuiWindow* w = Find(hwnd);
    if (!w || !ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    QImage& image = w->Image();
    const QRegion region = w->Invalid().isEmpty() ? QRegion(w->rect()) : w->Invalid();
    const QRect box = region.boundingRect();
    // QRect's right() is the last pixel inside: a box 100 wide at 0 has right() 99, which becomes
    // 100 here.
    ps->rcPaint = RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    auto c = std::make_unique<DeviceContext>();
    c->window = w;
    c->paint = true;
    c->Begin(&image, region);
    // Tracked before WM_ERASEBKGND is sent, because its handler receives this handle and must be
    // able to draw with it.
    HDC dc = Track(std::move(c));
    // fErase is TRUE only if an erase was due and the handler answered 0.
    if (w->TakeErase())
        ps->fErase = w->Dispatch(WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE;
    w->Validate(region);
    ps->hdc = dc;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps)
{
    DeviceContext* c = ps ? Dc(ps->hdc) : nullptr;
    if (!c)
        return FALSE;
    GuiWindow* w = c->window;
    Free(c);
    if (w && Find(w->Handle()))
        w->Show(w->rect());
    return TRUE;
}

HDC CreateCompatibleDC(HDC)
{
    auto c = std::make_unique<DeviceContext>();
    c->Begin(&c->own);
    return Track(std::move(c));
}

// Refuses a window's context. A bitmap still selected outlives the context and can then be
// deleted.
BOOL DeleteDC(HDC dc)
{
    DeviceContext* c = Dc(dc);
    if (!c || c->window)
        return FALSE;
    Free(c);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // As sharp as the context it is made for.
    DeviceContext* c = Dc(dc);
    // At ratio 2 a 100 x 50 bitmap gets 200 x 100 device pixels. A memory context with no bitmap
    // has ratio 1, so pass the window's context to match the window.
    const qreal dpr = c && c->target ? c->target->devicePixelRatio() : 1.0;
    auto* o = new GdiObject{GdiObject::Bitmap, {}, false, false,
                            QImage(QSize(width, height) * dpr, QImage::Format_RGB32)};
    o->image.setDevicePixelRatio(dpr);
    o->image.fill(Qt::black);
    return TrackObject(o);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* c = Dc(dc);
    GdiObject* o = Obj(object);
    if (!c || !o)
        return nullptr;
    if (o->kind == GdiObject::Brush) {
        GdiObject* old = c->brush ? c->brush : Stock(WHITE_BRUSH);
        c->brush = o;
        return reinterpret_cast<HGDIOBJ>(old);
    }
    if (c->window)
        return nullptr;  // a window's context draws into the window
    // Selecting bitmap B first answers the default bitmap. Selecting that again answers B and
    // returns the painter to the context's own image, after which B can be deleted.
    GdiObject* old = c->bitmap ? c->bitmap : DefaultBitmap();
    c->bitmap = o == DefaultBitmap() ? nullptr : o;
    c->Begin(c->bitmap ? &o->image : &c->own);
    return reinterpret_cast<HGDIOBJ>(old);
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = Obj(object);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;
    // Locked only now, since Obj takes the same mutex. A selected bitmap must stay because a
    // painter is open on its image.
    std::lock_guard lock(g_mutex);
    for (DeviceContext* c : g_contexts)
        if (c->bitmap == o || c->brush == o)
            return FALSE;  // still selected
    g_objects.erase(o);
    delete o;
    return TRUE;
}

HGDIOBJ GetStockObject(int which)
{
    return reinterpret_cast<HGDIOBJ>(Stock(which));
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    return TrackObject(new GdiObject{GdiObject::Brush, Colour(colour), false, false, {}});
}

int GetDeviceCaps(HDC, int index)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1920, 1080);
    switch (index) {
    case HORZRES: return size.width();
    case VERTRES: return size.height();
    default: return 0;
    }
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* c = Dc(dc);
    GdiObject* b = Obj(brush);
    if (!c || !rect || !b || b->kind != GdiObject::Brush)
        return 0;
    // A null brush paints nothing and still counts as success.
    if (!b->nullBrush)
        c->painter->fillRect(gui::Rect(*rect), b->colour);
    return 1;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    DeviceContext* c = Dc(dc);
    if (!c)
        return CLR_INVALID;
    return std::exchange(c->background, colour);
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContext* c = Dc(dc);
    return c ? std::exchange(c->backgroundMode, mode) : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    DeviceContext* c = Dc(dc);
    return c ? std::exchange(c->text, colour) : CLR_INVALID;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int*)
{
    DeviceContext* c = Dc(dc);
    if (!c)
        return FALSE;
    if ((options & ETO_OPAQUE) && rect)
        c->painter->fillRect(gui::Rect(*rect), Colour(c->background));
    if (text && count) {
        const QString s = QString::fromUtf16(text, qsizetype(count));
        const QFontMetrics m(c->painter->font());
        // The text's own box, filled apart from rect and before the text so as not to cover it.
        if (c->backgroundMode == OPAQUE)
            c->painter->fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()),
                                 Colour(c->background));
        c->painter->setPen(Colour(c->text));
        // Qt places text by its baseline: y 20 with an ascent of 12 gives 32.
        c->painter->drawText(QPoint(x, y + m.ascent()), s);
    }
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    DeviceContext* d = Dc(dest);
    DeviceContext* s = Dc(src);
    if (!d || !s || rop != SRCCOPY || !s->target)
        return FALSE;
    // Pictures carry their device pixel ratio: copy the device pixels of the
    // logical area.
    const qreal dpr = s->target->devicePixelRatio();
    // At ratio 2, 20 x 10 at (10, 5) is read as 40 x 20 device pixels at (20, 10). The copy is a
    // separate image, so source and destination may overlap in one picture.
    QImage part = s->target->copy(QRectF(srcX * dpr, srcY * dpr, width * dpr, height * dpr).toRect());
    part.setDevicePixelRatio(dpr);
    d->painter->save();
    d->painter->setCompositionMode(QPainter::CompositionMode_Source);
    d->painter->drawImage(x, y, part);
    d->painter->restore();
    return TRUE;
}
