// The picture operations the menu pages are drawn with, over QImage. Every
// picture is 32 bits per pixel with alpha (premultiplied for drawing); a
// packed picture is a BITMAPINFOHEADER directly followed by bottom-up rows.
#pragma once
#include "WinTypes.h"

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace pagepix {

// No picture of the pages is larger than this on either side; a bigger size
// (from a damaged or hostile template or page XML) gives an empty picture.
constexpr int kMaxSide = 8192;

// A picture of the given size whose every byte is 0 (fully transparent);
// a size of 0, or one beyond kMaxSide, gives an empty picture.
QImage Blank(int width, int height);

// Loads a picture file (any format Qt reads); false leaves out untouched.
// Decoded files are kept in a small cache that knows a file by its path,
// size and modification time, so redrawing a page does not decode its
// pictures again.
bool Load(const std::u16string& path, QImage& out);
// Loads a picture file scaled smoothly to the given size (cached the same way).
bool LoadScaled(const std::u16string& path, int width, int height, QImage& out);

// The source scaled smoothly to the given size.
QImage Resized(const QImage& source, int width, int height);

// Lays the part (sx, sy, width, height) of source over target at (x, y) by
// the source's alpha.
void Blend(QImage& target, const QImage& source, int x, int y, int width, int height,
           int sx = 0, int sy = 0);

// The packed form of a picture: 40-byte header, 32-bit bottom-up rows.
std::vector<uint8_t> Pack(const QImage& image);

// Reads a packed picture of 24 or 32 bits per pixel (rows bottom-up for a
// positive height, top-down for a negative one). A 32-bit picture whose
// alpha bytes are all 0 carries no alpha and is taken as opaque. Returns an
// empty picture when the header is not one of these forms or its size does
// not cover the rows.
QImage Unpack(const BITMAPINFOHEADER* header);

// Number of bytes a packed picture occupies (biSize + biSizeImage, or the
// size its rows need when biSizeImage is 0); 0 when the header is unusable.
size_t PackedSize(const BITMAPINFOHEADER* header);

} // namespace pagepix
