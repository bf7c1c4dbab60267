// QZ_Text: text rendered into a QZ_ImageProc picture (32 bits, transparent
// background, the text in its colour with anti-aliased edges).
#pragma once
#include "QZ_ImageProc.h"
#include "WinTypes.h"

#define QZ_TEXT_API extern "C" __attribute__((visibility("default")))

// One text to render; zero-filled before use.
struct TextRenderRequest {
    char16_t text[1024];      // zero-terminated within the field
    char16_t faceName[128];   // zero-terminated; empty: the default face
    COLORREF color;           // 0x00BBGGRR
    int32_t pointSize;        // points at 96 pixels per inch; 0 or less: 12
    int32_t style;            // bold 1, italic 2, underline 4, strike-out 8
    uint8_t zero[52];
};
static_assert(sizeof(TextRenderRequest) == 2368);
static_assert(offsetof(TextRenderRequest, faceName) == 2048);
static_assert(offsetof(TextRenderRequest, color) == 2304);
static_assert(offsetof(TextRenderRequest, style) == 2312);

constexpr int kTextBold = 1;
constexpr int kTextItalic = 2;
constexpr int kTextUnderline = 4;
constexpr int kTextStrikeOut = 8;

// A new picture just large enough for the text (lines split at line breaks),
// or null for a null request or an empty text. The three further values are
// unused and passed as 0.
QZ_TEXT_API HDIIMAGE GenerateNormalTextEx(const TextRenderRequest* request, int a, int b, int c);
