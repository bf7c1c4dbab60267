/*
 * Turns the text of a colour into its value, first by a search through a table of names and then,
 * when no name fits, by reading it as an integer.
 */
#include "SkinColors.h"

#include "SkinText.h"


namespace {

struct NamedColor {
    const char* name;
    uint32_t value;
};

// The low byte is red, so clRed is 0x0000FF and clBlue 0xFF0000. Two values appear under two
// names: clLtGray equals clSilver, and clDkGray equals clGray.
constexpr NamedColor kColors[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0}, {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000}, {"clBackground", 0xFF000001}, {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004}, {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007}, {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A}, {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F}, {"clBtnShadow", 0xFF000010}, {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012}, {"clInactiveCaptionText", 0xFF000013}, {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016}, {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018}, {"clHotLight", 0xFF00001A}, {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C}, {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
};

} // namespace

bool IdentToColor(std::u16string_view text, TColor& color)
{
    for (const NamedColor& c : kColors) {
        if (SameTextAscii(text, c.name)) {
            color = TColor(c.value);
            return true;
        }
    }
    int32_t value = 0;
    // color is left untouched on failure, so a caller can put a default there beforehand.
    if (!TryStrToInt(text, value))
        return false;
    // The bits are taken over unchanged, which lets a negative number name a system colour:
    // -16777201 is 0xFF00000F, the same as clBtnFace.
    color = TColor(value);
    return true;
}

