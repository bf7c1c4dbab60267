// Image views: a window of the class "QZ Image View" holding a picture. The
// views made here are listed, so that a stray handle is refused; no
// exception leaves the exports.
#include "QZPlayer.h"

#include "DibImageData.h"
#include "ExportGuard.h"
#include "GuiDraw.h"
#include "GuiWindows.h"

#include <QImage>
#include <QPainter>


extern "C" {
#include <libswscale/swscale.h>
}

struct EVImageView_ {
    HWND hwnd = nullptr;
    QImage picture;
};

namespace {

const WCHAR kClassName[] = u"QZ Image View";
constexpr DWORD kFourCCYV12 = MakeFourCC('Y', 'V', '1', '2');

bool IsLive(const EVImageView_* view) { return Live<EVImageView_>().Contains(view); }

LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<EVImageView_*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(cs->lpCreateParams));
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        if (QPainter* p = gui::DcPainter(dc)) {
            const QRect area(0, 0, r.right - r.left, r.bottom - r.top);
            if (view && !view->picture.isNull()) {
                p->setRenderHint(QPainter::SmoothPixmapTransform);
                p->drawImage(area, view->picture);
            } else {
                p->fillRect(area, Qt::black);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool RegisterViewClass()
{
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ViewProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

// Planar 4:2:0 planes to an RGB picture.
QImage FromPlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v, int strideY, int strideU,
                  int strideV, int width, int height)
{
    // The scaler may write a little past the end of a row: it gets rows of
    // a width rounded up, and one spare row, then the picture is cut out.
    QImage out((width + 31) & ~31, height + 1, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height,
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    const uint8_t* src[4] = {y, u, v, nullptr};
    int srcStride[4] = {strideY, strideU, strideV, 0};
    uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, height, dst, dstStride);
    sws_freeContext(sws);
    return out.copy(0, 0, width, height);
}

void Show(EVImageView_* view, QImage picture)
{
    view->picture = std::move(picture);
    InvalidateRect(view->hwnd, nullptr, FALSE);
}

} // namespace

QZPLAYER_API HIMAGEVIEW EVCreate(HWND parent, const RECT* rect)
{
    return ExportGuard<HIMAGEVIEW>(nullptr, [&]() -> HIMAGEVIEW {
        if (!RegisterViewClass())
            return nullptr;
        auto* view = new EVImageView_();
        RECT r = rect ? *rect : RECT{};
        view->hwnd = CreateWindowExW(0, kClassName, u"", WS_CHILD | WS_VISIBLE, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, view);
        if (!view->hwnd) {
            delete view;
            return nullptr;
        }
        return Live<EVImageView_>().Add(view);
    });
}

QZPLAYER_API void EVDestroy(HIMAGEVIEW view)
{
    ExportGuard([&] {
        if (!Live<EVImageView_>().Remove(view))
            return;
        if (IsWindow(view->hwnd)) {
            SetWindowLongPtrW(view->hwnd, GWLP_USERDATA, 0);
            gui::DestroyWindow(view->hwnd);
        }
        delete view;
    });
}

QZPLAYER_API BOOL EVShowDib(HIMAGEVIEW view, const BITMAPINFOHEADER* header, const void* bits)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        if (!IsLive(view))
            return FALSE;
        if (!header || !bits) {
            Show(view, QImage());
            return TRUE;
        }
        QImage picture;
        const auto* data = static_cast<const uint8_t*>(bits);
        if (header->biCompression == kFourCCYV12 && header->biWidth > 0 && header->biHeight > 0) {
            const int w = header->biWidth, h = header->biHeight, cw = (w + 1) / 2, ch = (h + 1) / 2;
            const uint8_t* v = data + size_t(w) * h;
            const uint8_t* u = v + size_t(cw) * ch;
            picture = FromPlanes(data, u, v, w, cw, cw, w, h);
        } else {
            picture = imageproc::ToQImage(header, data);
        }
        if (picture.isNull())
            return FALSE;
        Show(view, std::move(picture));
        return TRUE;
    });
}

QZPLAYER_API BOOL EVShowYUVImage(HIMAGEVIEW view, const MediaFrame* picture)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        if (!IsLive(view))
            return FALSE;
        if (!picture) {
            Show(view, QImage());
            return TRUE;
        }
        if (picture->kind != kMediaFrameVideo || picture->video.width <= 0 || picture->video.height <= 0)
            return FALSE;
        const MediaVideoPlanes& p = picture->video;
        QImage image = FromPlanes(p.y, p.u, p.v, p.strideY, p.strideU, p.strideV, p.width, p.height);
        if (image.isNull())
            return FALSE;
        Show(view, std::move(image));
        return TRUE;
    });
}

QZPLAYER_API HWND EVGetHwnd(HIMAGEVIEW view)
{
    return ExportGuard<HWND>(nullptr, [&]() -> HWND {
        return IsLive(view) ? view->hwnd : nullptr;
    });
}
