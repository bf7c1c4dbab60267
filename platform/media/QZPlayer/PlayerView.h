// A player's view: a child window of the class "QZ Player View" showing the
// player's pictures through a video processor of its own, placed in the
// window by the view's display resize mode. The decode thread renders and
// converts each picture to the window's size; the GUI thread only paints.
#pragma once
#include "QZPlayer.h"

#include <QImage>

#include <atomic>
#include <mutex>

struct SwsContext;

namespace qzplayer {

struct FrameCounters {
    std::atomic<int64_t> handed{0};
    std::atomic<int64_t> shown{0};
    std::atomic<int64_t> dropped{0};
};

// Where a picture of w x h (display aspect ax:ay, ay 0 unknown) is drawn in
// the client rectangle by a display resize mode. Mode 5 keeps the height and
// may come out wider than the client.
RECT DisplayRect(const RECT& client, int w, int h, int ax, int ay, int mode);

} // namespace qzplayer

struct VPView_ {
public:
    // Null when the window cannot be made.
    static VPView_* Create(HWND parent, const RECT* rect, const VPViewSize* size, int displayMode,
                           qzplayer::FrameCounters* counters);
    ~VPView_();
    VPView_(const VPView_&) = delete;
    VPView_& operator=(const VPView_&) = delete;

    HWND Hwnd() const { return hwnd_; }
    // A new processor over source (null: none, the view goes black).
    void Attach(VideoDecoder* source);
    VideoDecoder* Processor() const { return processor_; }
    int ResizeMode() const { return resizeMode_; }
    int SetResizeMode(int mode);
    void SetCrop(const RECT* rect);
    RECT Crop() const;
    int SetCropEditStyle(int style);
    int SetCropMaskMode(int mode);

    // Decode thread: renders the source's picture of frame n through the
    // processor, converted for the window (null when there is nothing to
    // show); then hands it to the window.
    struct Picture {
        QImage image;
        RECT rect{};
    };
    Picture Render(int n);
    void Hand(Picture picture);
    void Present(int n) { Hand(Render(n)); }
    void Clear();

private:
    VPView_() = default;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();
    RECT PictureRect(const RECT& client);

    HWND hwnd_ = nullptr;
    VideoDecoder* processor_ = nullptr;
    VPViewSize size_{};
    int displayMode_ = 0;
    std::atomic<int> resizeMode_{kViewKeepAspect};
    int cropEditStyle_ = 0, cropMaskMode_ = 0;
    qzplayer::FrameCounters* counters_ = nullptr;
    SwsContext* sws_ = nullptr;

    std::mutex lock_;  // what both threads see
    RECT client_{};
    QImage pending_;  // converted, not yet painted
    bool pendingNew_ = false;
    bool posted_ = false;
    QImage shown_;
    RECT shownRect_{};
    RECT pendingRect_{};
};
