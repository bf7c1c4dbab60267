// The font of a text watermark or a subtitle: face, size, colour and styles.
#pragma once
#include "WinTypes.h"

#include <cstdint>
#include <initializer_list>
#include <string>

enum class TFontStyle : uint8_t { Bold, Italic, Underline, StrikeOut };

// A set of font styles.
class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> styles)
    {
        for (TFontStyle s : styles)
            Include(s);
    }
    bool Contains(TFontStyle s) const { return bits_ & Bit(s); }
    void Include(TFontStyle s) { bits_ = uint8_t(bits_ | Bit(s)); }
    void Exclude(TFontStyle s) { bits_ = uint8_t(bits_ & ~Bit(s)); }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TFontStyles&) const = default;

private:
    static uint8_t Bit(TFontStyle s) { return uint8_t(1u << unsigned(s)); }
    uint8_t bits_ = 0;
};

// The colour is 0x00BBGGRR. Its names stay inside the record, so that this
// header goes together with the class library's colours (vcl::TColor).
struct TMediaFont {
    static constexpr COLORREF Black = 0x000000;
    static constexpr COLORREF White = 0xFFFFFF;

    std::u16string Name = u"DejaVu Sans";
    int32_t Size = 8;  // points
    COLORREF Color = Black;
    TFontStyles Style;

    // The colour as an RGB value for the libraries.
    COLORREF ColorRGB() const { return Color & 0xFFFFFF; }
    bool operator==(const TMediaFont&) const = default;
};
