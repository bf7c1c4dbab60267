/*
 * Keeps a bitmap as two blocks, the information header with its palette and the pixel rows with
 * spare bytes behind them, and fills them either with zeros for a given size or from a file. The
 * size getters read the header block itself, so an empty block means that there is no picture.
 * Stride, header and pixels belong together and are replaced together.
 */
#include "DibImage.h"

#include "WinText.h"

#include <cstring>
#include <fstream>

// Rows are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 gives
// 3 words, so 12 bytes. The product is taken in 64 bits so that a large width cannot overflow it.
uint32_t TBmpFileImage::RowStride(int32_t width, uint16_t bitCount)
{
    return uint32_t((uint64_t(uint32_t(width)) * bitCount + 31) / 32 * 4);
}

// Points into header_, so the result is good only until that block is replaced or cleared.
const TBmpInfoHeader* TBmpFileImage::Info() const
{
    return header_.empty() ? nullptr : reinterpret_cast<const TBmpInfoHeader*>(header_.data());
}

int32_t TBmpFileImage::GetWidth(int32_t def) const { return Info() ? Info()->biWidth : def; }
int32_t TBmpFileImage::GetHeight(int32_t def) const { return Info() ? Info()->biHeight : def; }
int32_t TBmpFileImage::GetBitCount(int32_t def) const { return Info() ? Info()->biBitCount : def; }
int64_t TBmpFileImage::GetImageSize(int64_t def) const { return Info() ? Info()->biSizeImage : def; }

bool TBmpFileImage::SetSize(int32_t width, int32_t height, uint16_t bitCount)
{
    // With an equal size the present pixels stay too; they are not set to zero again.
    if (const TBmpInfoHeader* info = Info())
        if (info->biWidth == width && info->biHeight == height && info->biBitCount == bitCount)
            return true;
    Clear();
    stride_ = RowStride(width, bitCount);
    // A palette entry takes 4 bytes: at 8 bits the block is 40 + 256 * 4 = 1064 bytes, above 8
    // bits just the 40.
    header_.assign(sizeof(TBmpInfoHeader) + PaletteEntries(bitCount) * 4, 0);
    TBmpInfoHeader info{};
    info.biSize = sizeof(TBmpInfoHeader);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = bitCount;
    info.biSizeImage = uint32_t(uint64_t(uint32_t(height)) * stride_);
    std::memcpy(header_.data(), &info, sizeof info);
    // For 100 by 50 pixels of 24 bits the stride is 300, so the rows take 15000 bytes and the
    // block 16024.
    bits_.assign(size_t(uint64_t(uint32_t(height)) * stride_ + kSpareBytes), 0);
    return true;
}

void TBmpFileImage::Clear()
{
    header_.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    header_.shrink_to_fit();
    bits_.clear();
    bits_.shrink_to_fit();
    stride_ = 0;
}

namespace {

bool KnownBitCount(uint16_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// The whole file is checked before anything is kept: a refused file leaves
// the blocks as they were.
bool TBmpFileImage::LoadFromFile(const std::u16string& path)
{
    std::ifstream in(win::ToUtf8(path), std::ios::binary);
    if (!in)
        return false;
    // The length is needed below, to compare what the header asks for with what the file holds
    // before any block is allocated.
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(0);
    TBmpFileHeader file{};
    TBmpInfoHeader info{};
    if (!in.read(reinterpret_cast<char*>(&file), sizeof file) || file.bfType != 0x4D42) // "BM"
        return false;
    if (!in.read(reinterpret_cast<char*>(&info), sizeof info))
        return false;
    // Other header sizes lay out the palette and the rows differently, and a
    // negative height is a top-down picture: neither is this reader's.
    if (info.biSize != sizeof(TBmpInfoHeader) || info.biWidth <= 0 || info.biHeight <= 0
        || !KnownBitCount(info.biBitCount))
        return false;
    const uint32_t stride = RowStride(info.biWidth, info.biBitCount);
    const uint64_t rows = uint64_t(stride) * uint64_t(info.biHeight);
    const uint32_t maxEntries = PaletteEntries(info.biBitCount);
    // A colour count of 0 stands for the full palette of the bit count. Above 8 bits the maximum
    // is 0, so any other count is refused there.
    const uint32_t entries = info.biClrUsed ? info.biClrUsed : maxEntries;
    if (entries > maxEntries)
        return false;
    // Files may leave the image size at 0; it is worked out here so that GetImageSize has a value
    // to report.
    if (info.biSizeImage == 0)
        info.biSizeImage = uint32_t(std::min<uint64_t>(rows, UINT32_MAX));
    // The size in the header may exceed the rows, but no more is read than the block has room for:
    // with 15000 bytes of rows, a stated 15002 is read whole and a stated 20000 is cut to 16024.
    const uint64_t pixelBytes = std::min<uint64_t>(info.biSizeImage, rows + kSpareBytes);
    // Counts the full rows even if the header states a smaller image size, so a file too short for
    // its own picture is refused.
    const uint64_t need = sizeof file + sizeof info + uint64_t(entries) * 4 + std::max(rows, pixelBytes);
    if (rows > UINT32_MAX || need > uint64_t(fileSize))
        return false;

    // Room for the full palette even if the file has fewer colours: with 10 of 16, 40 bytes are
    // read and the other 24 stay zero.
    std::vector<uint8_t> header(sizeof info + maxEntries * 4, 0);
    std::memcpy(header.data(), &info, sizeof info);
    std::vector<uint8_t> bits(size_t(rows + kSpareBytes), 0);
    if (!in.read(reinterpret_cast<char*>(header.data() + sizeof info), std::streamsize(entries) * 4)
        || !in.read(reinterpret_cast<char*>(bits.data()), std::streamsize(pixelBytes)))
        return false;
    stride_ = stride;
    header_ = std::move(header);
    bits_ = std::move(bits);
    return true;
}
