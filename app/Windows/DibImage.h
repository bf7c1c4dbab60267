// A ".bmp" file read into a device-independent bitmap: the 40-byte
// information header with its palette in one block, the pixel rows in the
// other (the form in which the title list takes a thumbnail).
//
// Only bottom-up pictures with the 40-byte header are read; a file whose
// header asks for more than the file holds is refused and changes nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct TBmpFileHeader {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};
struct TBmpInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(TBmpFileHeader) == 14);
static_assert(sizeof(TBmpInfoHeader) == 40);

class TBmpFileImage {
public:
    // Spare bytes after the pixel rows.
    static constexpr uint32_t kSpareBytes = 1024;

    bool LoadFromFile(const std::u16string& path);
    // Makes zero-filled blocks for the size (nothing changes when the size
    // is already that); always true.
    bool SetSize(int32_t width, int32_t height, uint16_t bitCount);
    void Clear();

    // nullptr before a size is set.
    const uint8_t* Header() const { return header_.empty() ? nullptr : header_.data(); }
    uint8_t* Bits() { return bits_.empty() ? nullptr : bits_.data(); }
    const uint8_t* Bits() const { return bits_.empty() ? nullptr : bits_.data(); }
    size_t HeaderBytes() const { return header_.size(); }
    size_t BitsBytes() const { return bits_.size(); }
    uint32_t Stride() const { return stride_; }

    int32_t GetWidth(int32_t def = 0) const;
    int32_t GetHeight(int32_t def = 0) const;
    int32_t GetBitCount(int32_t def = 0) const;
    int64_t GetImageSize(int64_t def = 0) const;

    static uint32_t RowStride(int32_t width, uint16_t bitCount);
    static uint32_t PaletteEntries(uint16_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0u; }

private:
    const TBmpInfoHeader* Info() const;

    uint32_t stride_ = 0;
    std::vector<uint8_t> bits_;
    std::vector<uint8_t> header_;
};
