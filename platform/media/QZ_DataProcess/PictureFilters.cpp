/*
 * Filters that change 8-bit planar YUV pictures in place, with helpers to fill, copy and cut out
 * parts. Planes carries just pointers, strides and sizes, so a copy of one or a Region still
 * writes to the same samples. Levels are changed through 256-entry tables, while the filters that
 * look at neighbouring rows either read rows they do not write or take a copy first. Chroma planes
 * have half the luma size in both directions.
 */
#include "PictureFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace dataprocess {

namespace {

uint8_t Clamp(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

using Lut = std::array<uint8_t, 256>;

void ApplyLut(const Planes& pic, int plane, const Lut& lut)
{
    const int w = pic.PlaneW(plane), h = pic.PlaneH(plane);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pic.p[plane] + size_t(y) * pic.stride[plane];
        for (int x = 0; x < w; ++x)
            row[x] = lut[row[x]];
    }
}

// Rewrites the rows of one field from the other, whose rows are read but not changed, so no copy
// is needed. Modes 1 and 3 keep rows 0, 2, 4 and so on, modes 2 and 4 the others; 1 and 2 repeat
// rows, 3 and 4 average them. In mode 3 with four rows, row 1 is the mean of rows 0 and 2, and row
// 3, with nothing below, repeats row 2.
void DeinterlacePlane(uint8_t* base, int stride, int w, int h, int mode)
{
    // Rows of the odd field are 0, 2, 4 ... (rows 1, 3, 5 counting from 1).
    const bool keepOdd = mode == 1 || mode == 3;
    const bool interpolate = mode == 3 || mode == 4;
    for (int y = keepOdd ? 1 : 0; y < h; y += 2) {
        uint8_t* row = base + size_t(y) * stride;
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        const uint8_t* below = y + 1 < h ? row + stride : nullptr;
        // A plane of a single row has no neighbour to take from and stays as it is.
        if (!above && !below)
            continue;
        if (!interpolate || !above || !below) {
            // Repeat the kept row next to it: above for the even field's
            // partner of the odd field, below for the first row.
            const uint8_t* src = keepOdd ? (above ? above : below) : (below ? below : above);
            std::memcpy(row, src, size_t(w));
            continue;
        }
        for (int x = 0; x < w; ++x)
            row[x] = uint8_t((above[x] + below[x] + 1) >> 1);
    }
}

void NeutralChroma(const Planes& pic)
{
    Planes chroma = pic;
    // Fill skips null planes, so the luma is left alone. This clears the pointer in the local
    // copy, not in the caller's.
    chroma.p[0] = nullptr;
    Fill(chroma, 0, 128, 128);
}

void Emboss(const Planes& pic)
{
    const int w = pic.width, h = pic.height;
    // Each row needs the one above as it was before the filter, and that one has been overwritten
    // by then, hence the copy.
    std::vector<uint8_t> src(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(src.data() + size_t(y) * w, pic.p[0] + size_t(y) * pic.stride[0], size_t(w));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pic.p[0] + size_t(y) * pic.stride[0];
        const uint8_t* up = src.data() + size_t(std::max(y - 1, 0)) * w;
        const uint8_t* down = src.data() + size_t(std::min(y + 1, h - 1)) * w;
        for (int x = 0; x < w; ++x) {
            int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            // The lower right neighbour less the upper left, around mid-grey: flat areas give 128,
            // and 150 against 100 gives 178. At the borders the nearest pixel inside stands in.
            row[x] = Clamp(128 + down[r] - up[l]);
        }
    }
    NeutralChroma(pic);
}

void OldFilm(const Planes& pic, int frame)
{
    // Sepia tone, a soft dark edge and a little grain.
    const int w = pic.width, h = pic.height;
    // The grain depends on the frame number alone, so a frame drawn twice looks the same. Adding 1
    // keeps frame 0 from giving a zero seed, which the shifts below could never leave.
    uint32_t seed = 0x9E3779B9u * uint32_t(frame + 1);
    auto rnd = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pic.p[0] + size_t(y) * pic.stride[0];
        double dy = (2.0 * y / std::max(h - 1, 1)) - 1.0;
        for (int x = 0; x < w; ++x) {
            double dx = (2.0 * x / std::max(w - 1, 1)) - 1.0;
            // Both distances run from -1 to 1. The middle keeps its level, the centre of a side
            // falls to 0.875 and a corner to 0.625.
            double edge = 1.0 - 0.25 * std::max(0.0, dx * dx + dy * dy - 0.5);
            int grain = int(rnd() % 17) - 8;
            row[x] = Clamp(int(row[x] * edge) + grain);
        }
    }
    const int cw = pic.ChromaW(), ch = pic.ChromaH();
    for (int y = 0; y < ch; ++y) {
        std::memset(pic.p[1] + size_t(y) * pic.stride[1], 112, size_t(cw));
        std::memset(pic.p[2] + size_t(y) * pic.stride[2], 142, size_t(cw));
    }
}

} // namespace

// A view of part of the picture, without a bounds check: the caller keeps the rectangle inside.
// Chroma offsets are halved and rounded down, so x and y should be even for colour and luma to
// start at the same place.
Planes Planes::Region(int x, int y, int w, int h) const
{
    Planes r;
    r.width = w;
    r.height = h;
    for (int i = 0; i < 3; ++i) {
        r.stride[i] = stride[i];
        int px = i ? x / 2 : x, py = i ? y / 2 : y;
        r.p[i] = p[i] ? p[i] + size_t(py) * stride[i] + px : nullptr;
    }
    return r;
}

void Fill(const Planes& dst, uint8_t y, uint8_t u, uint8_t v)
{
    const uint8_t value[3] = {y, u, v};
    for (int i = 0; i < 3; ++i) {
        if (!dst.p[i])
            continue;
        for (int r = 0; r < dst.PlaneH(i); ++r)
            std::memset(dst.p[i] + size_t(r) * dst.stride[i], value[i], size_t(dst.PlaneW(i)));
    }
}

// The sizes are taken from dst, so src must be at least as large. Unlike Fill, this does not skip
// null planes.
void Copy(const Planes& dst, const Planes& src)
{
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < dst.PlaneH(i); ++r)
            std::memcpy(dst.p[i] + size_t(r) * dst.stride[i], src.p[i] + size_t(r) * src.stride[i],
                        size_t(dst.PlaneW(i)));
}

void Deinterlace(const Planes& pic, int mode)
{
    if (mode < 1 || mode > 4)
        return;
    for (int i = 0; i < 3; ++i)
        DeinterlacePlane(pic.p[i], pic.stride[i], pic.PlaneW(i), pic.PlaneH(i), mode);
}

void Flip(const Planes& pic, int flags)
{
    for (int i = 0; i < 3; ++i) {
        const int w = pic.PlaneW(i), h = pic.PlaneH(i);
        // Bit 1 mirrors left to right and bit 2 top to bottom; both together turn the picture by
        // 180 degrees. In an odd height the middle row stays where it is.
        if (flags & 1) {
            for (int y = 0; y < h; ++y) {
                uint8_t* row = pic.p[i] + size_t(y) * pic.stride[i];
                std::reverse(row, row + w);
            }
        }
        if (flags & 2) {
            std::vector<uint8_t> tmp(static_cast<size_t>(w));
            for (int y = 0; y < h / 2; ++y) {
                uint8_t* a = pic.p[i] + size_t(y) * pic.stride[i];
                uint8_t* b = pic.p[i] + size_t(h - 1 - y) * pic.stride[i];
                std::memcpy(tmp.data(), a, size_t(w));
                std::memcpy(a, b, size_t(w));
                std::memcpy(b, tmp.data(), size_t(w));
            }
        }
    }
}

void Adjust(const Planes& pic, int brightness, int contrast, int saturation)
{
    brightness = std::clamp(brightness, -100, 100);
    contrast = std::clamp(contrast, -100, 100);
    saturation = std::clamp(saturation, -100, 100);
    // Both changes go into one table, so they are rounded and limited once. With contrast 50 and
    // brightness 10, level 200 becomes 72 * 1.5 + 128 + 10 = 246.
    if (brightness || contrast) {
        // Contrast scales around mid-grey (0 flat ... 2 doubled), then the
        // brightness shifts the level.
        const double gain = (100.0 + contrast) / 100.0;
        Lut lut;
        for (int v = 0; v < 256; ++v)
            lut[v] = Clamp(int(std::lround((v - 128) * gain + 128 + brightness)));
        ApplyLut(pic, 0, lut);
    }
    if (saturation) {
        // Scales the distance from 128, the neutral level: -100 gives plain grey and 100 doubles
        // the colour, as far as 8 bits allow.
        const double gain = (100.0 + saturation) / 100.0;
        Lut lut;
        for (int v = 0; v < 256; ++v)
            lut[v] = Clamp(int(std::lround((v - 128) * gain + 128)));
        ApplyLut(pic, 1, lut);
        ApplyLut(pic, 2, lut);
    }
}

// Several flags may be set at once. They are applied in this order, each on the result of the one
// before, so changing the order changes the picture.
void ApplyEffects(const Planes& pic, int flags, int frame)
{
    if (flags & 1)
        NeutralChroma(pic);
    if (flags & 2)
        Emboss(pic);
    if (flags & 4) {
        Lut luma, chroma;
        for (int v = 0; v < 256; ++v) {
            // The negative swaps the ends of studio range, 16 with 235, and mirrors chroma around
            // 128, which stays put. Levels outside the range are limited: luma 255 would give -4
            // and becomes 0, chroma 0 would give 256 and becomes 255.
            luma[v] = Clamp(235 + 16 - v);
            chroma[v] = Clamp(256 - v);
        }
        ApplyLut(pic, 0, luma);
        ApplyLut(pic, 1, chroma);
        ApplyLut(pic, 2, chroma);
    }
    if (flags & 32)
        OldFilm(pic, frame);
}

} // namespace dataprocess
