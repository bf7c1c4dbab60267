// What the transition plug-ins share: the plug-in exports' shape, the
// progress of a render, and blending helpers over planar 4:2:0 pictures.
//
// A plug-in is a library "tp<Name>.so" in the folder "Transitions" beside
// Fadeworks exporting GetTransType, GetTransCount and GetTransInfo. Every
// transition shows the from picture at position 0 and the to picture at the
// end of its duration.
#pragma once
#include "MediaTypes.h"

#include <cstdint>

#define TRANSITION_API extern "C" __attribute__((visibility("default")))

namespace transkit {

// How far the transition is, 0 to 1 (1 when the duration is not positive).
double Progress(const TransParam* param);

// A weight function in picture coordinates: the share (0 to 256) of the to
// picture at pixel (x, y) of a w x h picture.
using MaskFn = int (*)(double x, double y, int w, int h, double p, const void* context);

// dest = from and to mixed pixel by pixel by the mask; chroma samples take
// the mask at the centre of their 2 x 2 block. Works on any plane strides.
void MaskBlend(TransFrame* dest, const TransFrame* from, const TransFrame* to, double p,
               MaskFn mask, const void* context = nullptr);

// Row y of a plane (0 luma, 1 and 2 chroma) of a picture.
uint8_t* PlaneRow(const TransFrame* f, int plane, int y);

// Copies a whole picture.
void CopyPicture(TransFrame* dest, const TransFrame* src);

// Moves pictures: dest shows `a` shifted by (ax, ay) pixels and `b` shifted by
// (bx, by); a pixel covered by neither keeps black. Where both cover a pixel
// b wins. Offsets are rounded to even values so that chroma moves with luma.
void Shift(TransFrame* dest, const TransFrame* a, int ax, int ay, const TransFrame* b, int bx,
           int by);

// A TransInfo for the plug-in's table.
TransInfo Info(int kind, const char* id, TransYUVProc yuv, TransRGBProc rgb);

} // namespace transkit
