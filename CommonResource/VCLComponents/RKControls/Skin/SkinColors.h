// Colour values of the skin are the class library's: $00BBGGRR for a plain
// colour, a high byte of $FF for a system colour (resolved when drawn),
// clNone for "no colour set".
#pragma once
#include "Graphics.h"

#include <string_view>

using vcl::TColor;
using vcl::clBlack;
using vcl::clBlue;
using vcl::clBtnFace;
using vcl::clDefault;
using vcl::clFuchsia;
using vcl::clNone;
using vcl::clWhite;
using vcl::clWindow;
using vcl::clWindowFrame;

// True when the colour is set (not clNone nor clDefault).
inline bool IsColorSet(TColor c) { return c != clNone && c != clDefault; }

// A colour name of the class library ("clRed", "clBtnFace", ...) or an
// integer (decimal, "$" or "0x" hexadecimal, optional sign). False when the
// text is neither.
bool IdentToColor(std::u16string_view text, TColor& color);

// The RGB value ($00BBGGRR) of a colour, system colours resolved.
inline TColor ColorToRGB(TColor color) { return TColor(vcl::ColorToRGB(color)); }
inline QColor ToQColor(TColor color) { return vcl::ToQColor(color); }
