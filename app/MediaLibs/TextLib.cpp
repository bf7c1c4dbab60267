#include "TextLib.h"

#include <algorithm>

void TTextLib::BindEntries()
{
    Bind(GenerateNormalTextEx, "GenerateNormalTextEx");
}

void TTextLib::ClearEntries()
{
    GenerateNormalTextEx = nullptr;
}

TTextLib& TextLib()
{
    static TTextLib lib;
    return lib;
}

namespace {
constexpr TFontStyle kStyleOrder[] = {TFontStyle::Bold, TFontStyle::Italic, TFontStyle::Underline,
                                      TFontStyle::StrikeOut};
}

int FontStylesToFlags(TFontStyles styles)
{
    int flags = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (styles.Contains(kStyleOrder[bit]))
            flags |= 1 << bit;
    return flags;
}

TFontStyles FlagsToFontStyles(int flags)
{
    TFontStyles styles;
    for (int bit = 0; bit < 4; ++bit)
        if (flags & (1 << bit))
            styles.Include(kStyleOrder[bit]);
    return styles;
}

void CopyTextField(std::u16string_view text, char16_t* field, size_t capacity)
{
    if (capacity == 0)
        return;
    size_t n = std::min(text.size(), capacity - 1);
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n; // the pair would be cut in half
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

TextRenderRequest MakeTextRenderRequest(std::u16string_view text, const TMediaFont& font)
{
    TextRenderRequest request{};
    CopyTextField(text, request.text, std::size(request.text));
    CopyTextField(font.Name, request.faceName, std::size(request.faceName));
    request.color = font.ColorRGB();
    request.pointSize = font.Size;
    request.style = FontStylesToFlags(font.Style);
    return request;
}

HDIIMAGE GenerateNormalTextEx(const TextRenderRequest& request)
{
    TTextLib& lib = TextLib();
    if (!lib.Loaded())
        lib.Load();
    return lib.GenerateNormalTextEx ? lib.GenerateNormalTextEx(&request, 0, 0, 0) : nullptr;
}

std::unique_ptr<TDibImage> RenderText(const TextRenderRequest& request)
{
    ImageProcLib().Load(); // before a handle exists that could be lost
    HDIIMAGE handle = GenerateNormalTextEx(request);
    return handle ? std::make_unique<TDibImage>(handle, true) : nullptr;
}
