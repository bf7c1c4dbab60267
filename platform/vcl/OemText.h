// Text through an OEM code page, as an edit with OEMConvert takes what is
// typed into it: each character goes to the OEM character set and back,
// so the edit holds only what that character set can say.
#pragma once
#include "WinTypes.h"

#include <QString>

namespace vcl {

// The OEM code page the system gives a locale ("de_DE", "en_US"): 437 for
// American English and the C locale, 850 for the Western European
// languages, 852 Central European, 866 Cyrillic, 737 Greek, 857 Turkish,
// 862 Hebrew, 775 Baltic, 874 Thai, and the double-byte code pages of
// Japanese, Chinese and Korean.
UINT OemCodePageOf(const QString& localeName);

// Each character of text to the code page and back: one the code page
// lacks becomes its nearest plain form when that is a single character of
// the code page ("ő" gives "o" in 850), else "?". A code page iconv does
// not know leaves the text as it is.
QString OemConvert(const QString& text, UINT codePage);

} // namespace vcl
