#include "DibImage.h"

#include "MediaTypes.h"

#include <cstring>
#include <new>

int DibImage::Create(int width, int height, int bitCount)
{
    const BITMAPINFOHEADER* h = header();
    if (h && h->biWidth == width && h->biHeight == height && h->biBitCount == bitCount)
        return 1;
    header_.clear();
    bits_.clear();
    stride_ = 0;
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32)
        return 0;
    const size_t headerBytes = bitCount > 8 ? 40 : 40 + 4 * (size_t(1) << bitCount);
    const int stride = ((width * bitCount + 31) / 8) & ~3;
    try {
        header_.assign(headerBytes, 0);
        bits_.assign(size_t(stride) * height + 4, 0);
    } catch (const std::bad_alloc&) {
        header_.clear();
        bits_.clear();
        return 0;
    }
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(header_.data());
    hdr->biSize = 40;
    hdr->biWidth = width;
    hdr->biHeight = height;
    hdr->biPlanes = 1;
    hdr->biBitCount = WORD(bitCount);
    hdr->biSizeImage = DWORD(stride) * height;
    stride_ = stride;
    return 1;
}

int DibImage::CreateYV12(int width, int height)
{
    if (!Create(width, height, 16))
        return 0;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    BITMAPINFOHEADER* hdr = header();
    hdr->biCompression = kFourCC_YV12;
    hdr->biBitCount = 12;
    hdr->biSizeImage = DWORD(width) * height + 2 * DWORD(cw) * ch;
    std::memset(bits_.data() + size_t(width) * height, 128, 2 * size_t(cw) * ch);
    return 1;
}
