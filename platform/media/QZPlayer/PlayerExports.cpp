// The player library's exports: image views (a window of the class "QZ Image
// View" holding a picture) and players with their views. Handles are checked
// against what this library made, so a stray one is refused; no exception
// leaves the exports.
#include "QZPlayer.h"

#include "DibImageData.h"
#include "ExportGuard.h"
#include "GuiDraw.h"
#include "GuiWindows.h"
#include "Player.h"

#include <QImage>
#include <QPainter>


extern "C" {
#include <libswscale/swscale.h>
}

// One image view: its child window and the picture painted in it. Show writes the picture and
// ViewProc reads it without a lock, so both belong on the window's thread. A null picture paints
// as black.
struct EVImageView_ {
    HWND hwnd = nullptr;
    QImage picture;
};

namespace {

const WCHAR kClassName[] = u"QZ Image View";
constexpr DWORD kFourCCYV12 = MakeFourCC('Y', 'V', '1', '2');

bool IsLive(const EVImageView_* view) { return Live<EVImageView_>().Contains(view); }

// Paints the picture stretched over the whole client area, without keeping its proportions. The
// view pointer comes from the window's user data; it is null until WM_CREATE has stored it and
// again once EVDestroy has cleared it, so painting has to allow for null.
LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<EVImageView_*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(cs->lpCreateParams));
        return 0;
    }
    // WM_PAINT covers the whole client area, so reporting the background as erased avoids a flash
    // between two pictures.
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
    // The static is set up once, on the first call; a failed registration is remembered too, and
    // EVCreate then returns null each time.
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
    // For a 100 by 50 picture the buffer is 128 by 51, since (100 + 31) & ~31 is 128. A failed
    // allocation gives a null image, which is passed on as the result.
    if (out.isNull())
        return {};
    // Source and target sizes are equal, so the scaler only converts colours and spreads the
    // half-size chroma planes. BGRA is the byte order of Format_RGB32 on a little-endian machine.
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
    // copy makes an image with its own pixels at the exact size, so neither the padding nor the
    // spare row reaches the view.
    return out.copy(0, 0, width, height);
}

// Takes over the picture and only marks the window for repainting; the drawing happens later in
// WM_PAINT. Passing a null picture is how the view is cleared.
void Show(EVImageView_* view, QImage picture)
{
    view->picture = std::move(picture);
    InvalidateRect(view->hwnd, nullptr, FALSE);
}

} // namespace

// The view is handed to the window as its creation parameter, which WM_CREATE stores. It joins the
// live list only once its window exists, so a failed creation leaves no handle behind. A null rect
// gives a window of size 0 at the parent's origin.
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

// Remove comes first and decides: a handle that is unknown or already destroyed ends here, before
// anything is read through it.
QZPLAYER_API void EVDestroy(HIMAGEVIEW view)
{
    ExportGuard([&] {
        if (!Live<EVImageView_>().Remove(view))
            return;
        // The window may already be gone with its parent. If not, its user data is cleared before
        // it is destroyed, so that messages sent during the destruction find no view.
        if (IsWindow(view->hwnd)) {
            SetWindowLongPtrW(view->hwnd, GWLP_USERDATA, 0);
            gui::DestroyWindow(view->hwnd);
        }
        delete view;
    });
}

// A null header or null bits clears the view and counts as success. A picture that can't be
// converted returns FALSE and leaves the last one showing; EVShowYUVImage keeps the same rules.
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
            // The planes follow each other without row padding, V before U. For 5 by 3 pixels cw
            // is 3 and ch is 2: 15 bytes of luma, V at offset 15, U at 21, 27 bytes in all. The
            // caller must supply them all, because no length is passed.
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

// ---- players --------------------------------------------------------------

namespace qzplayer {
extern std::atomic<bool> gForceSilent;
} // namespace qzplayer

namespace {

// Turns a handle into the player, or null when the handle isn't on the live list. The result is a
// bare pointer, so the player must not be destroyed on another thread while a call is using it.
VPPlayer_* Player(HVPPLAYER player) { return Live<VPPlayer_>().Find(player); }

// Accepts a view only together with the player that holds it: a null player, or a view of another
// player, gives null. That lets callers pass Player's result straight in.
VPView_* View(VPPlayer_* player, HVPVIEW view)
{
    return player && player->HasView(view) ? view : nullptr;
}

} // namespace

QZPLAYER_API HVPPLAYER VPCreate()
{
    return ExportGuard<HVPPLAYER>(nullptr, [&]() -> HVPPLAYER {
        return Live<VPPlayer_>().Add(new VPPlayer_());
    });
}

// The player leaves the live list before it is deleted, so later calls with the handle, a second
// VPDestroy included, do nothing.
QZPLAYER_API void VPDestroy(HVPPLAYER player)
{
    ExportGuard([&] {
        if (Live<VPPlayer_>().Remove(player))
            delete player;
    });
}

QZPLAYER_API void VPSetSource(HVPPLAYER player, VideoDecoder* video, AudioDecoder* audio)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->SetSource(video, audio);
    });
}

QZPLAYER_API void VPSetPlayTime(HVPPLAYER player, double start, double length)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->SetPlayTime(start, length);
    });
}

QZPLAYER_API void VPPlay(HVPPLAYER player)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Play();
    });
}

QZPLAYER_API void VPStop(HVPPLAYER player)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Stop();
    });
}

QZPLAYER_API void VPPause(HVPPLAYER player)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Pause();
    });
}

QZPLAYER_API void VPResume(HVPPLAYER player)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Resume();
    });
}

// Passes wait as false where VPSyncSeek passes true. The last int is unnamed and has no effect in
// either.
QZPLAYER_API void VPSeek(HVPPLAYER player, double time, int)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Seek(time, false);
    });
}

QZPLAYER_API void VPSyncSeek(HVPPLAYER player, double time, int)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Seek(time, true);
    });
}

QZPLAYER_API void VPForward(HVPPLAYER player)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Forward(false);
    });
}

QZPLAYER_API void VPSyncForward(HVPPLAYER player)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Forward(true);
    });
}

QZPLAYER_API void VPUpdate(HVPPLAYER player)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->Update();
    });
}

QZPLAYER_API void VPSetCallBack(HVPPLAYER player, HWND window)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->SetCallback(window);
    });
}

QZPLAYER_API HWND VPGetPlayerHwnd(HVPPLAYER player, HVPVIEW view)
{
    return ExportGuard<HWND>(nullptr, [&]() -> HWND {
        VPView_* v = View(Player(player), view);
        return v ? v->Hwnd() : nullptr;
    });
}

// A stray handle also gives 0.0, so the result alone doesn't tell a bad handle from a play at its
// beginning.
QZPLAYER_API double VPGetPlayedTime(HVPPLAYER player)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        VPPlayer_* p = Player(player);
        return p ? p->PlayedTime() : 0.0;
    });
}

QZPLAYER_API int VPSetVolume(HVPPLAYER player, int volume)
{
    return ExportGuard<int>(0, [&]() -> int {
        VPPlayer_* p = Player(player);
        return p ? p->SetVolume(volume) : 0;
    });
}

QZPLAYER_API double VPGetMovieLength(HVPPLAYER player)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        VPPlayer_* p = Player(player);
        return p ? p->MovieLength() : 0.0;
    });
}

QZPLAYER_API HVPVIEW VPCreateViewEx(HVPPLAYER player, HWND parent, const RECT* rect,
                                    const VPViewSize* size, int displayMode)
{
    return ExportGuard<HVPVIEW>(nullptr, [&]() -> HVPVIEW {
        VPPlayer_* p = Player(player);
        return p ? p->CreateView(parent, rect, size, displayMode) : nullptr;
    });
}

QZPLAYER_API HVPVIEW VPCreateView(HVPPLAYER player, HWND parent, const RECT* rect, int displayMode)
{
    return ExportGuard<HVPVIEW>(nullptr, [&]() -> HVPVIEW {
        return VPCreateViewEx(player, parent, rect, nullptr, displayMode);
    });
}

QZPLAYER_API void VPDestroyView(HVPPLAYER player, HVPVIEW view)
{
    ExportGuard([&] {
        if (VPPlayer_* p = Player(player))
            p->DestroyView(view);
    });
}

QZPLAYER_API int VPGetDisplayResizeMode(HVPPLAYER player, HVPVIEW view)
{
    return ExportGuard<int>(0, [&]() -> int {
        VPView_* v = View(Player(player), view);
        return v ? v->ResizeMode() : 0;
    });
}

// Returns the mode that was set before, as VPSetCropEditStyle and VPSetCropMaskMode do for theirs;
// 0 can also mean a stray handle.
QZPLAYER_API int VPSetDisplayResizeMode(HVPPLAYER player, HVPVIEW view, int mode)
{
    return ExportGuard<int>(0, [&]() -> int {
        VPView_* v = View(Player(player), view);
        return v ? v->SetResizeMode(mode) : 0;
    });
}

QZPLAYER_API int VPSetCropEditStyle(HVPPLAYER player, HVPVIEW view, int style)
{
    return ExportGuard<int>(0, [&]() -> int {
        VPView_* v = View(Player(player), view);
        return v ? v->SetCropEditStyle(style) : 0;
    });
}

QZPLAYER_API int VPSetCropMaskMode(HVPPLAYER player, HVPVIEW view, int mode)
{
    return ExportGuard<int>(0, [&]() -> int {
        VPView_* v = View(Player(player), view);
        return v ? v->SetCropMaskMode(mode) : 0;
    });
}

QZPLAYER_API void VPSetCropRect(HVPPLAYER player, HVPVIEW view, const RECT* rect)
{
    ExportGuard([&] {
        if (VPView_* v = View(Player(player), view))
            v->SetCrop(rect);
    });
}

// A stray player or view writes an empty rectangle, so the caller's rect is overwritten unless it
// is null.
QZPLAYER_API void VPGetCropRect(HVPPLAYER player, HVPVIEW view, RECT* rect)
{
    ExportGuard([&] {
        if (!rect)
            return;
        VPView_* v = View(Player(player), view);
        *rect = v ? v->Crop() : RECT{};
    });
}

// TRUE only while a play is running and neither paused nor ended; a paused player answers FALSE.
QZPLAYER_API BOOL VPIsActivate(HVPPLAYER player)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        VPPlayer_* p = Player(player);
        return p && p->Playing() ? TRUE : FALSE;
    });
}

QZPLAYER_API int VPSendCommand(HVPPLAYER, int, WPARAM, LPARAM)
{
    return 0;
}

// The view owns its processor: Attach destroys and replaces it, and the view's destructor destroys
// it, so callers must neither destroy it nor hold it past either.
QZPLAYER_API VideoDecoder* VPGetVideoDataProcessHandle(HVPPLAYER player, HVPVIEW view)
{
    return ExportGuard<VideoDecoder*>(nullptr, [&]() -> VideoDecoder* {
        VPView_* v = View(Player(player), view);
        return v ? v->Processor() : nullptr;
    });
}

QZPLAYER_API void VPTestForceSilent(BOOL on)
{
    ExportGuard([&] {
        qzplayer::gForceSilent = on != FALSE;
    });
}

QZPLAYER_API int VPTestPresentations(HVPPLAYER player, VPPresentation* out, int capacity)
{
    return ExportGuard<int>(0, [&]() -> int {
        VPPlayer_* p = Player(player);
        return p ? p->Presentations(out, capacity) : 0;
    });
}

// A stray handle gives a value-initialized struct, so the caller reads zeros rather than whatever
// was in its memory.
QZPLAYER_API void VPTestStats(HVPPLAYER player, VPPlayStats* stats)
{
    ExportGuard([&] {
        if (!stats)
            return;
        VPPlayer_* p = Player(player);
        *stats = p ? p->Stats() : VPPlayStats{};
    });
}
