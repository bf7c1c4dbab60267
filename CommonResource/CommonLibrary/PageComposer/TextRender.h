// Text of the menu pages: measured and drawn as a filled glyph outline,
// stretched to the text item's box.
#pragma once
#include "WinTypes.h"

#include <QImage>
#include <string>

namespace textrender {

// Style bits of a text item (the same bits as the font styles).
constexpr DWORD kBold = 1;
constexpr DWORD kItalic = 2;
constexpr DWORD kUnderline = 4;
constexpr DWORD kStrikeout = 8;

struct TextSize {
    int width = 0;
    int height = 0;
};

// Size in pixels of the text's outline box; 0 x 0 for an empty text.
TextSize Measure(const std::u16string& fontName, float size, DWORD style, const std::u16string& text);

// Glyphs drawn narrower than this share of their own width are no longer
// read from a television across the room.
constexpr int kReadableNumerator = 4;
constexpr int kReadableDenominator = 5;
// The narrowest width at which a text of the given natural width is drawn.
int ReadableWidth(int naturalWidth);

// The words to draw in a box boxWidth pixels wide: the text itself while
// its glyphs stay readable there (see kReadableNumerator), else as much of
// it as stays readable, cut short with "…" (whole characters, no spaces
// before the "…").
std::u16string Readable(const std::u16string& fontName, float size, DWORD style, const std::u16string& text,
                        int boxWidth);

// Makes target a picture of boxWidth x boxHeight holding the text as a filled
// outline in colour (COLORREF 0x00BBGGRR, drawn opaque), the outline scaled on
// each axis so that the measured box fills the given box. Everything outside
// the glyphs is fully transparent.
void Render(QImage& target, const std::u16string& text, const std::u16string& fontName, DWORD style,
            float size, COLORREF colour, int boxWidth, int boxHeight);

} // namespace textrender
