// Alpha blending of 32-bit pixels (alpha in bits 24-31, then red, green,
// blue) for the skin engine. Row blending exists in a plain integer variant
// and a packed variant (SSE2, or AVX2 where the processor has it); the packed
// one is chosen at start when the processor offers packed arithmetic. The two
// round differently and treat the destination's alpha differently, so
// pictures drawn on different processors differ by these rules.
#pragma once
#include <QImage>
#include <QPoint>

#include <cstdint>

using TBlendRowProc = void (*)(const uint32_t* source, uint32_t* dest, int count);
using TBlendRowMasterProc = void (*)(const uint32_t* source, uint32_t* dest, int count, int master);

// Whether the processor has packed arithmetic (the packed variants are used).
extern const bool HasMMX;
// Blends each source pixel over the destination pixel by the source's alpha.
extern const TBlendRowProc BlendRow;
// The same with the source's alpha scaled by a master alpha (0-255).
extern const TBlendRowMasterProc BlendRowMaster;

// Every route, for the rules' own use and their tests.
namespace colorblend {
void BlendRowPlain(const uint32_t* source, uint32_t* dest, int count);
void BlendRowMasterPlain(const uint32_t* source, uint32_t* dest, int count, int master);
// The packed arithmetic, one channel at a time.
void BlendRowPacked(const uint32_t* source, uint32_t* dest, int count);
void BlendRowMasterPacked(const uint32_t* source, uint32_t* dest, int count, int master);
void BlendRowSSE2(const uint32_t* source, uint32_t* dest, int count);
void BlendRowMasterSSE2(const uint32_t* source, uint32_t* dest, int count, int master);
bool HasAVX2();
void BlendRowAVX2(const uint32_t* source, uint32_t* dest, int count);
void BlendRowMasterAVX2(const uint32_t* source, uint32_t* dest, int count, int master);
// Constant alpha c for all four channels, packed arithmetic without rounding.
void BlendRowConstant(const uint32_t* source, uint32_t* dest, int count, int alpha);
} // namespace colorblend

// A drawing target as the blend sees it: the picture selected into it and
// its window origin. Pictures of 32 bits per pixel are blended in place;
// others go through 32-bit copies.
struct TBlendDC {
    QImage* Bitmap = nullptr;
    QPoint WindowOrg;
};

// The blend function as one value: constant alpha in byte 2, alpha format in
// byte 3 (0 constant alpha only, 1 per-pixel alpha); bytes 0 and 1 are
// ignored. False for a source size of 0 or less, or when a copy or a stretch
// fails; areas reaching outside either picture are clipped to both.
bool SoftAlphaBlend(const TBlendDC& dest, int x, int y, int width, int height, const TBlendDC& source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, uint32_t blendFunction);

// Blends width x height pixels of source at (sourceX, sourceY) onto dest at
// (destX, destY) with BlendRowMaster, clipped to both pictures. False, doing
// nothing, unless both pictures have 32 bits per pixel.
bool AlphaBlendBitmap(QImage& dest, const QImage& source, int destX, int sourceY, int width, int height,
                      int sourceX, int destY, int master);
