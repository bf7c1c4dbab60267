// Integer colour conversion between packed RGB and planar YUV 4:2:0
// (BT.601, studio range: Y 16..235, Cb/Cr 16..240 around 128), and the
// processor level that picks among the variants of the two converters used
// for transitions.
#pragma once
#include "WinTypes.h"

#include <cstdint>

// Status of RGB32ToYUV420 and YUV420ToRGB32.
constexpr int kColourOk = 0;
constexpr int kColourOddSize = 35;      // converted; the odd last row/column left unwritten
constexpr int kColourBadSize = -6;
constexpr int kColourNullPointer = -8;

// 32-bit RGB (B, G, R, unused; row 0 = top) to planar 4:2:0. Only complete
// 2 x 2 blocks are converted.
int RGB32ToYUV420(const uint8_t* src, int srcStride, uint8_t* y, uint8_t* u, uint8_t* v,
                  int strideY, int strideU, int strideV, int width, int height);

// Planar 4:2:0 to 32-bit RGB; the fourth byte of each pixel is alpha.
int YUV420ToRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, int strideY,
                  int strideU, int strideV, uint8_t* dst, int dstStride, int width, int height,
                  uint8_t alpha);

// A bottom-up 24-bit bitmap (rows padded to 4 bytes, last row in memory =
// top of the picture) to planar 4:2:0 of the header's size. A top-down
// bitmap (negative height) is read top row first.
void RGB24ToYV12(const BITMAPINFOHEADER* header, uint8_t* y, uint8_t* u, uint8_t* v,
                 int strideY, int strideU, int strideV, const uint8_t* bits);
// The same for 32-bit pixels (B, G, R, one unread byte), rows of 4 x width bytes.
void RGB32ToYV12(const BITMAPINFOHEADER* header, uint8_t* y, uint8_t* u, uint8_t* v,
                 int strideY, int strideU, int strideV, const uint8_t* bits);

// 0..4: 4 SSSE3, 3 SSE3, 2 SSE2, 1 SSE, 0 none.
extern int ProcessorLevel;
// Sets ProcessorLevel from the processor's feature bits and returns it.
int DetectProcessorLevel();
// The level the feature bits of identification leaf 1 give (edx, ecx), the
// vendor and the base family; split out so that every rule can be checked.
int ProcessorLevelFromFeatures(bool isIntel, unsigned family, uint32_t edx, uint32_t ecx);
