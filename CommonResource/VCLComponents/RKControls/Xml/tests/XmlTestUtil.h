// Small helpers of the XML model's tests.
#pragma once
#include "RKxmldom.h"

#include <string>
#include <string_view>

namespace xmltest {

inline std::u16string U(std::string_view utf8) { return XMLFromUtf8(utf8); }
inline std::string N(std::u16string_view text) { return XMLToUtf8(text); }

// A document parsed from UTF-8 bytes; ok tells whether the load succeeded.
inline IntfPtr<IXMLDocument> Parse(std::string_view bytes, bool* ok = nullptr)
{
    auto* doc = new TXMLDocument();
    IntfPtr<IXMLDocument> result(static_cast<IXMLDocument*>(doc));
    bool loaded = doc->LoadFromBytes(std::string(bytes), XML_CP_UTF8);
    if (ok)
        *ok = loaded;
    return result;
}

inline int32_t ErrorCode(IXMLDocument* doc) { return doc->GetParseError()->GetErrorCode(); }

// The bytes a document writes in UTF-8, without the byte-order mark.
inline std::string Written(IXMLDocument* doc, uint8_t format)
{
    std::string bytes = static_cast<TXMLDocument*>(doc)->SaveToBytes(format, XML_CP_UTF8);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    return bytes;
}

inline IntfPtr<IXMLNode> Child(IXMLNode* node, int32_t index) { return node->GetChildNodes()->GetItem(index); }

} // namespace xmltest
