// The bytes of an XML document turned into the UTF-8 text the parser reads.
// The encoding is that of a byte-order mark, else UTF-16 when the text starts
// with "<" in UTF-16, else the one the declaration names (UTF-8 when none is
// named; an 8-bit text that names UTF-16 is read as UTF-8). Anything but UTF-8
// and UTF-16 goes through iconv. A byte sequence that is not text in the
// encoding fails the conversion: no character is ever replaced.
#pragma once
#include "MsXml.h"

#include <string>
#include <string_view>

namespace msxml {

bool DecodeDocumentBytes(std::string_view bytes, std::string& utf8, LoadError& error);
bool DecodeUtf16Text(std::u16string_view text, std::string& utf8, LoadError& error);

} // namespace msxml
