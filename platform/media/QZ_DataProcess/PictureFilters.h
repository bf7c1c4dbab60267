// Picture operations on planar 4:2:0 pictures, in place.
#pragma once
#include <cstdint>

namespace dataprocess {

// A planar 4:2:0 picture or a region of one (the region's top and left are
// even, so its chroma starts at whole samples).
struct Planes {
    uint8_t* p[3] = {nullptr, nullptr, nullptr};
    int stride[3] = {0, 0, 0};
    int width = 0, height = 0;

    int ChromaW() const { return (width + 1) / 2; }
    int ChromaH() const { return (height + 1) / 2; }
    int PlaneW(int i) const { return i ? ChromaW() : width; }
    int PlaneH(int i) const { return i ? ChromaH() : height; }
    // The region starting at (x, y) (both even) of that size.
    Planes Region(int x, int y, int w, int h) const;
};

// Fills the whole picture with one colour.
void Fill(const Planes& dst, uint8_t y, uint8_t u, uint8_t v);
void Copy(const Planes& dst, const Planes& src);

// Deinterlacing, modes 1 to 4 (see QZ_DataProcess.h); others do nothing.
void Deinterlace(const Planes& pic, int mode);
// Bit 0 mirrors left-right, bit 1 top-bottom.
void Flip(const Planes& pic, int flags);
// Brightness, contrast, saturation from -100 to 100 (0 changes nothing).
void Adjust(const Planes& pic, int brightness, int contrast, int saturation);
// Effect flags (gray, emboss, negative, old film); `frame` varies the grain
// of the old film from picture to picture.
void ApplyEffects(const Planes& pic, int flags, int frame);

} // namespace dataprocess
