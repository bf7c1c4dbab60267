// Colour values of the skin: $00BBGGRR for a plain colour, a high byte of $FF
// for a system colour (resolved when drawn), clNone for "no colour set".
#pragma once
#include <QColor>
#include <cstdint>
#include <string_view>

using TColor = uint32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowFrame = 0xFF000006;
constexpr TColor clBtnFace = 0xFF00000F;

// True when the colour is set (not clNone nor clDefault).
inline bool IsColorSet(TColor c) { return c != clNone && c != clDefault; }

// A colour name of the class library ("clRed", "clBtnFace", ...) or an
// integer (decimal, "$" or "0x" hexadecimal, optional sign). False when the
// text is neither.
bool IdentToColor(std::u16string_view text, TColor& color);

// The RGB value ($00BBGGRR) of a colour; system colours through the palette
// table of the system colours.
TColor ColorToRGB(TColor color);

// The colour as a Qt colour (opaque).
QColor ToQColor(TColor color);
