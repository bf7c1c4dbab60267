/*
 * Shows a source's pictures in a child window, scaled to fit and framed by black bars. Attach
 * builds the processing chain that Render draws from; Render converts one frame to the size it
 * will have on screen, and Hand leaves it in a single waiting slot and posts a message. The window
 * procedure then moves it from the slot to the shown image and paints it. lock_ guards the slot,
 * the shown image and the client size, which the decode thread and the window's thread share.
 */
#include "PlayerView.h"

#include "GuiDraw.h"
#include "GuiWindows.h"
#include "QZ_DataProcess.h"
#include "WinMessages.h"

#include <QPainter>

#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

namespace qzplayer {

namespace {

const WCHAR kClassName[] = u"QZ Player View";
// Posted by the decode thread: a picture waits to be painted.
constexpr UINT kFrameReady = WM_USER + 0x51;

bool RegisterViewClass(WNDPROC proc)
{
    static bool registered = [proc] {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = proc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

int Round(double x)
{
    return int(std::nearbyint(x));  // halves to the even neighbour
}

} // namespace

// Fits a picture of the chosen proportions into c, centred. A 1920 by 1080 picture in an 800 by
// 600 client has ratio 1.78 against the client's 1.33, so it keeps the full width, becomes 450
// high and runs from 75 to 525.
RECT DisplayRect(const RECT& c, int w, int h, int ax, int ay, int mode)
{
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    // The small addend keeps the division defined for a client of height 0; the ratios below use
    // it likewise.
    const double clientRatio = cw / (ch + 0.000001);
    double ratio;
    if (mode == kViewStretch)
        ratio = clientRatio;
    else if (mode == kView16x9)
        ratio = 16.0 / 9.0;
    else if (mode == kView4x3)
        ratio = 4.0 / 3.0;
    else if (ay != 0)
        ratio = ax / (ay + 0.000001);
    else
        ratio = w / (h + 0.000001);
    RECT r = c;
    // Bars go left and right when the client is wider than the picture. kViewFillHeight takes this
    // branch regardless, so the sides may be cut off: ratio 1.78 at height 600 gives width 1067,
    // which in an 800 wide client runs from -133 to 934.
    if (clientRatio >= ratio || mode == kViewFillHeight) {
        const int width = Round(ch * ratio);
        r.left = c.left + (cw - width) / 2;
        r.right = r.left + width;
    } else {
        const int height = Round(cw / ratio);
        r.top = c.top + (ch - height) / 2;
        r.bottom = r.top + height;
    }
    return r;
}

} // namespace qzplayer

using namespace qzplayer;

VPView_* VPView_::Create(HWND parent, const RECT* rect, const VPViewSize* size, int displayMode,
                         FrameCounters* counters)
{
    if (!RegisterViewClass(&VPView_::Proc))
        return nullptr;
    // The fields are filled in before the window is created because Proc already receives the view
    // during CreateWindowExW. counters is borrowed and must outlive the view.
    auto* view = new VPView_();
    view->size_ = size ? *size : VPViewSize{};
    view->displayMode_ = displayMode;
    view->counters_ = counters;
    const RECT r = rect ? *rect : RECT{};
    view->hwnd_ = CreateWindowExW(0, kClassName, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                  r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                                  nullptr, view);
    if (!view->hwnd_) {
        delete view;
        return nullptr;
    }
    return view;
}

// Cuts the window's link to the view before destroying it, so late messages find null. The window
// may be missing, after a failed Create, or already gone with its parent.
VPView_::~VPView_()
{
    Attach(nullptr);
    if (hwnd_ && IsWindow(hwnd_)) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        gui::DestroyWindow(hwnd_);
    }
    sws_freeContext(sws_);
}

// Replaces the chain and blanks the old source's picture; a null source just detaches. Render uses
// processor_ without a lock, so no picture may be in the making meanwhile.
void VPView_::Attach(VideoDecoder* source)
{
    if (processor_)
        PCDestroy(processor_);
    processor_ = nullptr;
    if (source) {
        // Display mode 1 with a picture size: the chain makes pictures of
        // that size (zoomed as its crop and zoom settings say).
        PCVideoParam param{0, 0, 1, kZoomKeep};
        if (displayMode_ == 1 && size_.width > 0 && size_.height > 0) {
            param.width = size_.width;
            param.height = size_.height;
        }
        processor_ = PCCreate(source, &param, -1.0);
    }
    Clear();
}

// A repaint is enough to show the change, since Paint works out the rectangle anew; the next
// Render makes pictures of the new size.
int VPView_::SetResizeMode(int mode)
{
    const int old = resizeMode_.exchange(mode);
    if (old != mode && hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
    return old;
}

// The crop lives in the chain and the view keeps no copy, so a call before Attach has no effect.
void VPView_::SetCrop(const RECT* rect)
{
    if (processor_)
        PCSetCropRect(processor_, rect);
}

RECT VPView_::Crop() const
{
    RECT r{};
    if (!processor_)
        return r;
    PCGetCropRect(processor_, &r);
    if (r.right <= r.left || r.bottom <= r.top) {
        // None set: the whole source picture.
        QZVideoInfo* info = PCGetVideoInfo(processor_);
        r = RECT{0, 0, info ? info->width : 0, info ? info->height : 0};
        if (displayMode_ == 1 && size_.width > 0 && size_.height > 0)
            r = RECT{0, 0, size_.width, size_.height};
    }
    return r;
}

int VPView_::SetCropEditStyle(int style)
{
    std::swap(cropEditStyle_, style);
    return style;
}

int VPView_::SetCropMaskMode(int mode)
{
    std::swap(cropMaskMode_, mode);
    return mode;
}

// Render and Paint both use this, so pictures are made for the place they are painted. The fixed
// size passes aspect 0, 0, which makes DisplayRect use width over height; with no known source
// size the whole client is used.
RECT VPView_::PictureRect(const RECT& client)
{
    if (displayMode_ == 1 && size_.width > 0 && size_.height > 0)
        return DisplayRect(client, size_.width, size_.height, 0, 0, resizeMode_);
    QZVideoInfo* info = processor_ ? PCGetVideoInfo(processor_) : nullptr;
    if (!info || info->width <= 0 || info->height <= 0)
        return client;
    return DisplayRect(client, info->width, info->height, info->aspect_x, info->aspect_y, resizeMode_);
}

// Any failure gives a null picture, which Hand ignores. The client size is copied under the lock
// because WM_SIZE writes it on the window's thread; the slow scaling runs outside it.
VPView_::Picture VPView_::Render(int n)
{
    if (!processor_)
        return {};
    processor_->SeekFrame(n, 0);
    MediaFrame* f = processor_->GetFrame();
    if (!f || f->kind != kMediaFrameVideo || f->video.width <= 0 || f->video.height <= 0)
        return {};
    RECT client;
    {
        std::lock_guard<std::mutex> g(lock_);
        client = client_;
    }
    const RECT target = PictureRect(client);
    const int tw = target.right - target.left, th = target.bottom - target.top;
    if (tw <= 0 || th <= 0 || tw > 16384 || th > 16384)
        return {};
    // Rows of a rounded-up width and a spare row: the scaler may write a
    // little past the end of a row.
    QImage image((tw + 31) & ~31, th + 1, QImage::Format_RGB32);
    const MediaVideoPlanes& p = f->video;
    // Reuses the context while the sizes stay the same and otherwise frees it and makes another,
    // so the result must go back into sws_.
    sws_ = sws_getCachedContext(sws_, p.width, p.height, AV_PIX_FMT_YUV420P, tw, th,
                                AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_ || image.isNull())
        return {};
    const uint8_t* src[4] = {p.y, p.u, p.v, nullptr};
    const int srcStride[4] = {p.strideY, p.strideU, p.strideV, 0};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws_, src, srcStride, 0, p.height, dst, dstStride);
    return Picture{std::move(image), target};
}

// Only the newest picture waits, and posted_ keeps at most one message queued, so a slow window
// never builds up a backlog. Three pictures handed to an empty slot before the window reacts cost
// one message and count as three handed, two dropped.
void VPView_::Hand(Picture picture)
{
    if (picture.image.isNull())
        return;
    bool post = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (pendingNew_ && counters_)
            ++counters_->dropped;  // the last one was never painted
        pending_ = std::move(picture.image);
        pendingRect_ = picture.rect;
        pendingNew_ = true;
        post = !posted_;
        posted_ = true;
    }
    if (counters_)
        ++counters_->handed;
    if (post)
        PostMessage(hwnd_, kFrameReady, 0, 0);
}

void VPView_::Clear()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        pending_ = QImage();
        pendingNew_ = true;
        shown_ = QImage();
    }
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

// Takes a reference to the shown image under the lock and draws after releasing it, so the decode
// thread doesn't wait for the painting.
void VPView_::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    if (QPainter* painter = gui::DcPainter(dc)) {
        const QRect area(0, 0, client.right, client.bottom);
        QImage image;
        RECT at;
        {
            std::lock_guard<std::mutex> g(lock_);
            image = shown_;
            at = shownRect_;
        }
        if (image.isNull()) {
            painter->fillRect(area, Qt::black);
        } else {
            // The picture was made for the window's size when it was
            // converted; a resize since then stretches it until the next one.
            const RECT now = PictureRect(client);
            const QRect to(now.left, now.top, now.right - now.left, now.bottom - now.top);
            // Only the part the scaler filled is drawn: a 500 by 281 picture sits in a 512 by 282
            // image.
            const QRect from(0, 0, at.right - at.left, at.bottom - at.top);
            QRegion bars(area);
            bars -= to;
            for (const QRect& r : bars)
                painter->fillRect(r, Qt::black);
            painter->drawImage(to, image, from);
        }
    }
    EndPaint(hwnd_, &ps);
}

LRESULT VPView_::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<VPView_*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(cs->lpCreateParams));
        return 0;
    }
    case WM_SIZE:
        if (view) {
            std::lock_guard<std::mutex> g(view->lock_);
            view->client_ = RECT{0, 0, int(LOWORD(lParam)), int(HIWORD(lParam))};
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case kFrameReady:
        if (view) {
            bool fresh;
            {
                std::lock_guard<std::mutex> g(view->lock_);
                // Cleared under the same lock that takes the picture, so one handed after this
                // posts its own message and can't be left waiting.
                view->posted_ = false;
                fresh = view->pendingNew_;
                if (fresh) {
                    view->shown_ = std::move(view->pending_);
                    view->shownRect_ = view->pendingRect_;
                    view->pending_ = QImage();
                    view->pendingNew_ = false;
                }
            }
            if (fresh) {
                InvalidateRect(hwnd, nullptr, FALSE);
                // Paints at once, before the picture is counted as shown. It must stay outside the
                // lock, because Paint takes lock_ itself and would deadlock.
                UpdateWindow(hwnd);
                if (view->counters_)
                    ++view->counters_->shown;
            }
        }
        return 0;
    case WM_PAINT:
        if (view) {
            view->Paint();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // The window went with its parent: the view stays, without it
        // (pictures posted to the dead handle are refused).
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
