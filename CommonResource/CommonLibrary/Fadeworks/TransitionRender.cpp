// One transition frame: the plug-in's render callback gets the pictures in
// the form its kind asks for (the caller's 4:2:0 frames, 4:4:4 frames with
// alpha, or 32-bit RGB images), converted on the way in and back.
#include "ColourConvert.h"
#include "MemPool.h"
#include "TransManager.h"

#include "QZLog.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fadeworks {

namespace {

// A 4:4:4 work frame with alpha (format 0): four planes of the caller's Y
// stride, each followed by 64 zero bytes.
struct WorkFrame {
    TransFrame frame{};
    bool ok = false;
};

WorkFrame MakeWorkFrame(const TransFrame& like)
{
    WorkFrame w;
    w.frame = like;
    w.frame.format = kTransFrameYUV444A;
    w.frame.strideU = w.frame.strideV = like.strideY;
    const size_t plane = size_t(like.height) * like.strideY;
    uint8_t** planes[4] = {&w.frame.y, &w.frame.u, &w.frame.v, &w.frame.alpha};
    w.ok = true;
    for (uint8_t** p : planes) {
        *p = static_cast<uint8_t*>(MPAlloc(int(plane + 64)));
        if (!*p)
            w.ok = false;
        else
            std::memset(*p + plane, 0, 64);
    }
    return w;
}

void FreeWorkFrame(WorkFrame& w)
{
    for (uint8_t* p : {w.frame.y, w.frame.u, w.frame.v, w.frame.alpha})
        MPFree(p);
}

// from/to: Y copied, chroma replicated to full size, alpha opaque. Both rows
// of a pair take the same chroma row, made once.
void FillWorkFrame(const TransFrame& work, const TransFrame& src)
{
    const int w = src.width, h = src.height;
    for (int r = 0; r < h; ++r) {
        std::memcpy(work.y + size_t(r) * work.strideY, src.y + size_t(r) * src.strideY, size_t(w));
        uint8_t* du = work.u + size_t(r) * work.strideU;
        uint8_t* dv = work.v + size_t(r) * work.strideV;
        if (r % 2) {
            std::memcpy(du, du - work.strideU, size_t(w));
            std::memcpy(dv, dv - work.strideV, size_t(w));
        } else {
            const uint8_t* su = src.u + size_t(r / 2) * src.strideU;
            const uint8_t* sv = src.v + size_t(r / 2) * src.strideV;
            for (int c = 0; c < w / 2; ++c) {
                du[2 * c] = du[2 * c + 1] = su[c];
                dv[2 * c] = dv[2 * c + 1] = sv[c];
            }
            if (w % 2) {
                du[w - 1] = su[w / 2];
                dv[w - 1] = sv[w / 2];
            }
        }
        std::memset(work.alpha + size_t(r) * work.strideY, 255, size_t(w));
    }
}

void ClearDestWork(const TransFrame& work)
{
    const size_t plane = size_t(work.height) * work.strideY;
    std::memset(work.y, 16, plane);
    std::memset(work.u, 128, plane);
    std::memset(work.v, 128, plane);
    std::memset(work.alpha, 255, plane);
}

// Back to 4:2:0: luma row by row, chroma as the mean of each 2 x 2 block of
// the samples that lie inside the picture (an odd edge averages its one row
// or column).
void StoreWorkFrame(const TransFrame& dest, const TransFrame& work)
{
    const int w = dest.width, h = dest.height;
    for (int r = 0; r < h; ++r)
        std::memcpy(dest.y + size_t(r) * dest.strideY, work.y + size_t(r) * work.strideY, size_t(w));
    const auto mean = [w](uint8_t* out, const uint8_t* a, const uint8_t* b) {
        for (int j = 0; j < w / 2; ++j)
            out[j] = uint8_t((a[2 * j] + a[2 * j + 1] + b[2 * j] + b[2 * j + 1]) >> 2);
        if (w % 2)
            out[w / 2] = uint8_t((2 * a[w - 1] + 2 * b[w - 1]) >> 2);
    };
    for (int i = 0; i < (h + 1) / 2; ++i) {
        const size_t r0 = size_t(2 * i) * work.strideY, r1 = size_t(std::min(2 * i + 1, h - 1)) * work.strideY;
        mean(dest.u + size_t(i) * dest.strideU, work.u + r0, work.u + r1);
        mean(dest.v + size_t(i) * dest.strideV, work.v + r0, work.v + r1);
    }
}

void RenderYUV444(const TransInfo& info, TransFrame* dest, const TransFrame* from,
                  const TransFrame* to, const TransParam* param)
{
    WorkFrame wd = MakeWorkFrame(*dest), wf = MakeWorkFrame(*from), wt = MakeWorkFrame(*to);
    if (wd.ok && wf.ok && wt.ok) {
        ClearDestWork(wd.frame);
        FillWorkFrame(wf.frame, *from);
        FillWorkFrame(wt.frame, *to);
        info.fnYUVTransProc(&wd.frame, &wf.frame, &wt.frame, param);
        StoreWorkFrame(*dest, wd.frame);
    }
    FreeWorkFrame(wt);
    FreeWorkFrame(wf);
    FreeWorkFrame(wd);
}

// A 32-bit RGB image from the pool: header, rows (top first, width x 4
// bytes each), 1024 spare bytes; all zero. An image whose every pixel is
// about to be converted into (`filled`) has only its header and spare bytes
// cleared: its pixels get their colour and a zero fourth byte at once.
struct RgbImage {
    uint8_t* block = nullptr;
    TransImage image{};
};

RgbImage MakeRgbImage(int width, int height, bool filled)
{
    RgbImage r;
    const size_t pixels = size_t(width) * 4 * height, bytes = pixels + 1064;
    r.block = static_cast<uint8_t*>(MPAlloc(int(bytes)));
    if (!r.block)
        return r;
    if (filled) {
        std::memset(r.block, 0, 40);
        std::memset(r.block + 40 + pixels, 0, 1024);
    } else {
        std::memset(r.block, 0, bytes);
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(r.block);
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biSizeImage = DWORD(width) * 4 * height;
    r.image.header = header;
    r.image.bits = r.block + 40;
    return r;
}

// Planar 4:2:0 to RGB. Odd sizes go through a copy grown to even size by
// repeating the last row and column, so that every pixel is converted.
void ToRgb(const TransFrame& src, uint8_t* rgb)
{
    const int w = src.width, h = src.height, stride = w * 4;
    if (w % 2 == 0 && h % 2 == 0) {
        YUV420ToRGB32(src.y, src.u, src.v, src.strideY, src.strideU, src.strideV, rgb, stride, w, h, 0);
        return;
    }
    const int ew = w + (w & 1), eh = h + (h & 1), ecw = ew / 2, ech = eh / 2;
    std::vector<uint8_t> planes(size_t(ew) * eh + 2 * size_t(ecw) * ech);
    uint8_t* y = planes.data();
    uint8_t* u = y + size_t(ew) * eh;
    uint8_t* v = u + size_t(ecw) * ech;
    for (int r = 0; r < eh; ++r) {
        const uint8_t* s = src.y + size_t(std::min(r, h - 1)) * src.strideY;
        std::memcpy(y + size_t(r) * ew, s, size_t(w));
        y[size_t(r) * ew + ew - 1] = s[w - 1];
    }
    for (int r = 0; r < ech; ++r) {
        std::memcpy(u + size_t(r) * ecw, src.u + size_t(r) * src.strideU, size_t(ecw));
        std::memcpy(v + size_t(r) * ecw, src.v + size_t(r) * src.strideV, size_t(ecw));
    }
    std::vector<uint8_t> big(size_t(ew) * 4 * eh);
    YUV420ToRGB32(y, u, v, ew, ecw, ecw, big.data(), ew * 4, ew, eh, 0);
    for (int r = 0; r < h; ++r)
        std::memcpy(rgb + size_t(r) * stride, big.data() + size_t(r) * ew * 4, size_t(stride));
}

// RGB back to dest's planes, with dest's own strides. Odd sizes convert a
// copy grown to even size, then keep the picture's part.
void FromRgb(const uint8_t* rgb, const TransFrame& dest)
{
    const int w = dest.width, h = dest.height;
    if (w % 2 == 0 && h % 2 == 0) {
        RGB32ToYUV420(rgb, w * 4, dest.y, dest.u, dest.v, dest.strideY, dest.strideU, dest.strideV, w, h);
        return;
    }
    const int ew = w + (w & 1), eh = h + (h & 1), ecw = ew / 2, ech = eh / 2;
    std::vector<uint8_t> big(size_t(ew) * 4 * eh);
    for (int r = 0; r < eh; ++r) {
        const uint8_t* s = rgb + size_t(std::min(r, h - 1)) * w * 4;
        uint8_t* d = big.data() + size_t(r) * ew * 4;
        std::memcpy(d, s, size_t(w) * 4);
        if (ew > w)
            std::memcpy(d + size_t(w) * 4, s + size_t(w - 1) * 4, 4);
    }
    std::vector<uint8_t> planes(size_t(ew) * eh + 2 * size_t(ecw) * ech);
    uint8_t* y = planes.data();
    uint8_t* u = y + size_t(ew) * eh;
    uint8_t* v = u + size_t(ecw) * ech;
    RGB32ToYUV420(big.data(), ew * 4, y, u, v, ew, ecw, ecw, ew, eh);
    for (int r = 0; r < h; ++r)
        std::memcpy(dest.y + size_t(r) * dest.strideY, y + size_t(r) * ew, size_t(w));
    for (int r = 0; r < (h + 1) / 2; ++r) {
        std::memcpy(dest.u + size_t(r) * dest.strideU, u + size_t(r) * ecw, size_t((w + 1) / 2));
        std::memcpy(dest.v + size_t(r) * dest.strideV, v + size_t(r) * ecw, size_t((w + 1) / 2));
    }
}

void RenderRGB(const TransInfo& info, TransFrame* dest, const TransFrame* from, const TransFrame* to,
               const TransParam* param)
{
    const int w = dest->width, h = dest->height;
    RgbImage d = MakeRgbImage(w, h, false), f = MakeRgbImage(w, h, true), t = MakeRgbImage(w, h, true);
    if (d.block && f.block && t.block) {
        ToRgb(*from, f.image.bits);
        ToRgb(*to, t.image.bits);
        info.fnRGBTransProc(&d.image, &f.image, &t.image, param);
        FromRgb(d.image.bits, *dest);
    }
    MPFree(t.block);
    MPFree(f.block);
    MPFree(d.block);
}

bool Usable(const TransFrame* f, int width, int height)
{
    return f && f->y && f->u && f->v && f->width == width && f->height == height &&
           f->strideY >= width && f->strideU >= (width + 1) / 2 && f->strideV >= (width + 1) / 2;
}

} // namespace

void RenderTransition(TransManager& manager, TransFrame* dest, const TransFrame* from,
                      const TransFrame* to, const TransParam* param)
{
    if (!dest || !param || dest->width <= 0 || dest->height <= 0 ||
        !Usable(dest, dest->width, dest->height) || !Usable(from, dest->width, dest->height) ||
        !Usable(to, dest->width, dest->height))
        return;
    // Renders of titles side by side run at once: the plug-ins keep no
    // state, and the pool guards its own bookkeeping.
    std::shared_lock renders(manager.renders());
    char id[64];
    std::memcpy(id, param->id, sizeof(id));
    id[63] = '\0';
    const TransInfo* info = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(manager.lock());
        info = manager.Find(id);
    }
    if (!info) {
        qzlog::Format("TransitionProc() ***[%s] Transition not found.", id);
        return;
    }
    if (info->kind == kTransKindYUV420 || info->kind == kTransKindYUV444A) {
        if (!info->fnYUVTransProc) {
            qzlog::Format("TransitionProc() ***[%s] fnYUVTransProc is NULL.", id);
            return;
        }
        if (info->kind == kTransKindYUV420)
            info->fnYUVTransProc(dest, from, to, param);
        else
            RenderYUV444(*info, dest, from, to, param);
        return;
    }
    if (!info->fnRGBTransProc) {
        qzlog::Format("TransitionProc() ***[%s] fnRGBTransProc is NULL.", id);
        return;
    }
    RenderRGB(*info, dest, from, to, param);
}

} // namespace fadeworks
