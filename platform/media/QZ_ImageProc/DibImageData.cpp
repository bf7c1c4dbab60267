/*
 * Converts between QImage, whose rows run from the top, and device-independent bitmaps with rows
 * padded to 4 bytes. Assign is the way in and stores rows bottom-up; CreateFromQImage wraps it to
 * make a new live handle. ToQImage is the way back and takes a bare header and pixel pointer, so
 * it also serves pictures that no handle holds. Both directions rely on Pitch for the row length.
 */
#include "DibImageData.h"

#include "LiveHandles.h"

#include <cstring>
#include <memory>

namespace imageproc {

int Pitch(int width, int bitCount)
{
    // Rounds the bits up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 units, 12 bytes.
    return ((width * bitCount + 31) / 32) * 4;
}

bool Assign(DIImage_& image, const QImage& picture, bool withAlpha)
{
    if (picture.isNull())
        return false;
    const int bitCount = withAlpha ? 32 : 24;
    // Both formats lie in memory as blue, green, red (then alpha) on a little-endian machine, so
    // rows can be copied whole.
    QImage src = picture.convertToFormat(withAlpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    const int w = src.width(), h = src.height(), pitch = Pitch(w, bitCount);
    // Filled aside so that the image changes only once the pixels are complete; the zeros remain
    // as row padding.
    std::vector<uint8_t> bits(size_t(pitch) * h, 0);
    const size_t rowBytes = size_t(w) * (bitCount / 8);
    for (int y = 0; y < h; ++y)
        std::memcpy(bits.data() + size_t(h - 1 - y) * pitch, src.constScanLine(y), rowBytes);
    image.header = BITMAPINFOHEADER{};
    image.header.biSize = sizeof(BITMAPINFOHEADER);
    image.header.biWidth = w;
    image.header.biHeight = h;
    image.header.biPlanes = 1;
    image.header.biBitCount = WORD(bitCount);
    image.header.biCompression = BI_RGB;
    image.header.biSizeImage = DWORD(bits.size());
    image.bits = std::move(bits);
    return true;
}

HDIIMAGE CreateFromQImage(const QImage& picture)
{
    auto image = std::make_unique<DIImage_>();
    if (!Assign(*image, picture, true))
        return nullptr;
    // Handed out like the images of DICreate: listed as live.
    return Live<DIImage_>().Add(image.release());
}

QImage ToQImage(const BITMAPINFOHEADER* header, const uint8_t* bits)
{
    if (!header || !bits || header->biWidth <= 0 || header->biHeight == 0)
        return {};
    const int bitCount = header->biBitCount;
    if (bitCount != 24 && bitCount != 32)
        return {};
    const int w = header->biWidth;
    const bool bottomUp = header->biHeight > 0;
    // A negative height marks a top-down picture; its absolute value is the row count.
    const int h = bottomUp ? header->biHeight : -header->biHeight;
    const int pitch = Pitch(w, bitCount);
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        // With 3 rows bottom-up, output row 0 is read from memory row 2.
        const uint8_t* row = bits + size_t(bottomUp ? h - 1 - y : y) * pitch;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + x * (bitCount / 8);
            uint8_t a = bitCount == 32 ? p[3] : 255;
            dst[x] = qRgba(p[2], p[1], p[0], a);
        }
    }
    return out;
}

} // namespace imageproc
