// The watermark record of the timeline engine, filled from a source item,
// and the watermark's placement as fractions of the source picture.
#pragma once
#include "QZ_Text.h"

#include <cstddef>
#include <cstdint>

class TMediaTask;

// Little-endian, zero where nothing is set. The text part (from the text
// on) is a text render request of the text library.
struct WatermarkData {
    uint8_t enabled;          // 1 on, 0 off
    uint8_t pad0[3];
    int32_t left;             // pixels of the source video
    int32_t top;
    int32_t width;
    int32_t height;
    uint8_t type;             // 0 picture, 1 text
    uint8_t pad1[3];
    int32_t transparency;
    char16_t pictureFile[1024];  // type 0
    TextRenderRequest text;      // type 1: text, face, colour, size, style flags
};
static_assert(sizeof(WatermarkData) == 4444);
static_assert(offsetof(WatermarkData, left) == 4);
static_assert(offsetof(WatermarkData, type) == 20);
static_assert(offsetof(WatermarkData, transparency) == 24);
static_assert(offsetof(WatermarkData, pictureFile) == 28);
static_assert(offsetof(WatermarkData, text) == 2076);
static_assert(offsetof(WatermarkData, text) + offsetof(TextRenderRequest, faceName) == 4124);
static_assert(offsetof(WatermarkData, text) + offsetof(TextRenderRequest, color) == 4380);
static_assert(offsetof(WatermarkData, text) + offsetof(TextRenderRequest, pointSize) == 4384);
static_assert(offsetof(WatermarkData, text) + offsetof(TextRenderRequest, style) == 4388);

// Zeroes the record and fills it from the item's watermark settings.
void MakeWatermarkData(const TMediaTask& item, WatermarkData& data);

// The watermark's rectangle as fractions of the item's probed picture size.
struct TWatermarkPlacement {
    float left = 0;    // x / picture width
    float top = 0;     // y / picture height
    float width = 0;   // watermark width / picture width
    float height = 0;  // watermark height / picture height
};

// False, with every fraction 0, while the probed width or height is 0 or less.
bool GetWatermarkRelativeRect(const TMediaTask& item, TWatermarkPlacement& placement);
