#include "EditTexts.h"

#include "Phrasery.h"

namespace clipedittexts {

QString LangText(const char16_t* key, const QString& fallback)
{
    const WCHAR* text = MLGetText(key);
    return text && *text ? QString::fromUtf16(text) : fallback;
}

} // namespace clipedittexts
