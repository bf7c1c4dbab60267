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

// Makes target a picture of boxWidth x boxHeight holding the text as a filled
// outline in colour (COLORREF 0x00BBGGRR, drawn opaque), the outline scaled on
// each axis so that the measured box fills the given box. Everything outside
// the glyphs is fully transparent.
void Render(QImage& target, const std::u16string& text, const std::u16string& fontName, DWORD style,
            float size, COLORREF colour, int boxWidth, int boxHeight);

} // namespace textrender
