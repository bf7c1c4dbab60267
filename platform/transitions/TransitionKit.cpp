#include "TransitionKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace transkit {

double Progress(const TransParam* param)
{
    if (!param || param->duration <= 0)
        return 1.0;
    return std::clamp(param->position / param->duration, 0.0, 1.0);
}

uint8_t* PlaneRow(const TransFrame* f, int plane, int y)
{
    switch (plane) {
    case 0: return f->y + size_t(y) * f->strideY;
    case 1: return f->u + size_t(y) * f->strideU;
    default: return f->v + size_t(y) * f->strideV;
    }
}

void BlendRow(uint8_t* d, const uint8_t* a, const uint8_t* b, const std::vector<MaskRun>& runs)
{
    for (const MaskRun& r : runs) {
        if (r.share == 0 || r.share == 256) {
            // A picture mixed into itself (the fade through black mixes
            // dest's own black) needs no copy, and memcpy takes no overlap.
            const uint8_t* src = r.share ? b : a;
            if (src != d)
                std::memcpy(d + r.begin, src + r.begin, size_t(r.end - r.begin));
            continue;
        }
        // The run's ends in locals: a store through d may alias anything,
        // and a bound read again at every sample keeps the loop scalar.
        const int m = r.share, begin = r.begin, end = r.end;
        for (int i = begin; i < end; ++i)
            d[i] = Mix(a[i], b[i], m);
    }
}

void CopyPicture(TransFrame* dest, const TransFrame* src)
{
    const int w = dest->width, h = dest->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int y = 0; y < h; ++y)
        std::memcpy(PlaneRow(dest, 0, y), PlaneRow(src, 0, y), size_t(w));
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < ch; ++y)
            std::memcpy(PlaneRow(dest, plane, y), PlaneRow(src, plane, y), size_t(cw));
}

namespace {

// Writes `src` shifted by (dx, dy) into dest's plane, clipped.
void ShiftPlane(TransFrame* dest, const TransFrame* src, int plane, int pw, int ph, int dx, int dy)
{
    const int y0 = std::max(0, dy), y1 = std::min(ph, ph + dy);
    const int x0 = std::max(0, dx), x1 = std::min(pw, pw + dx);
    if (x1 <= x0)
        return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(PlaneRow(dest, plane, y) + x0, PlaneRow(src, plane, y - dy) + (x0 - dx), size_t(x1 - x0));
}

int EvenOffset(int v)
{
    return v >= 0 ? v & ~1 : -((-v) & ~1);
}

} // namespace

void Shift(TransFrame* dest, const TransFrame* a, int ax, int ay, const TransFrame* b, int bx, int by)
{
    const int w = dest->width, h = dest->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Offsets that move a picture wholly out keep their full size, so that
    // the last step leaves nothing of it behind.
    auto fit = [](int v, int size) { return std::abs(v) >= size ? v : EvenOffset(v); };
    ax = fit(ax, w);
    bx = fit(bx, w);
    ay = fit(ay, h);
    by = fit(by, h);
    for (int y = 0; y < h; ++y)
        std::memset(PlaneRow(dest, 0, y), 16, size_t(w));
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < ch; ++y)
            std::memset(PlaneRow(dest, plane, y), 128, size_t(cw));
    auto half = [](int v) { return v >= 0 ? (v + 1) / 2 : -((-v + 1) / 2); };
    for (const auto& [pic, dx, dy] : {std::tuple{a, ax, ay}, std::tuple{b, bx, by}}) {
        ShiftPlane(dest, pic, 0, w, h, dx, dy);
        ShiftPlane(dest, pic, 1, cw, ch, half(dx), half(dy));
        ShiftPlane(dest, pic, 2, cw, ch, half(dx), half(dy));
    }
}

TransInfo Info(int kind, const char* id, TransYUVProc yuv, TransRGBProc rgb)
{
    TransInfo info{};
    info.kind = kind;
    std::strncpy(info.id, id, sizeof(info.id) - 1);
    info.fnYUVTransProc = yuv;
    info.fnRGBTransProc = rgb;
    return info;
}

} // namespace transkit
