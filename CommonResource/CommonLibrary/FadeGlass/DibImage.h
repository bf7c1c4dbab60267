// A device-independent picture in memory: header and pixel rows, used by the
// preview as YV12 buffers.
#pragma once
#include "WinTypes.h"

#include <cstdint>
#include <vector>

class DibImage {
public:
    DibImage() = default;
    virtual ~DibImage() = default;
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    // Makes a picture of that size and depth, zero-filled; keeps the current
    // one (answering 1) when it already has them. 0 when memory runs out.
    virtual int Create(int width, int height, int bitCount);

    // Prepares a YV12 buffer of that size: Y plane, then V, then U, the
    // chroma planes set to 128. 0 when memory runs out.
    int CreateYV12(int width, int height);

    BITMAPINFOHEADER* header() { return header_.empty() ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(header_.data()); }
    uint8_t* bits() { return bits_.empty() ? nullptr : bits_.data(); }
    int stride() const { return stride_; }
    bool Empty() const { return bits_.empty(); }

private:
    int stride_ = 0;
    std::vector<uint8_t> header_;  // the header, with its colour table when bitCount <= 8
    std::vector<uint8_t> bits_;
};
