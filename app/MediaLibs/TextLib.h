// The text library's binding: a text rendered into a picture of the picture
// library, and the request that describes it.
#pragma once
#include "ImageProcLib.h"
#include "LibraryBinding.h"
#include "MediaFont.h"
#include "QZ_Text.h"

#include <memory>
#include <string>

static_assert(sizeof(TextRenderRequest) == 2368);

class TTextLib : public TLibraryBinding {
public:
    TTextLib() : TLibraryBinding("libQZ_Text.so") {}
    decltype(&::GenerateNormalTextEx) GenerateNormalTextEx = nullptr;

protected:
    void BindEntries() override;
    void ClearEntries() override;
};

TTextLib& TextLib();

// The style flags of a request: bold 1, italic 2, underline 4, strike-out 8.
int FontStylesToFlags(TFontStyles styles);
// The styles of the low four bits.
TFontStyles FlagsToFontStyles(int flags);

// Copies text into a zero-filled UTF-16 field of `capacity` units: at most
// capacity - 1 units, never half of a surrogate pair, always terminated.
void CopyTextField(std::u16string_view text, char16_t* field, size_t capacity);

// A zero-filled request for the text (its first 1023 characters) in the font.
TextRenderRequest MakeTextRenderRequest(std::u16string_view text, const TMediaFont& font);

// Renders a request into a new picture handle, null on failure. Loads the
// library when it is not loaded (a load failure raises the library-load error).
HDIIMAGE GenerateNormalTextEx(const TextRenderRequest& request);
// The same, wrapped in an owning picture; null on failure.
std::unique_ptr<TDibImage> RenderText(const TextRenderRequest& request);
