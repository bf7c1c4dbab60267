// Values and data of the node kinds other than the plain node and the document.
#include "XmlChars.h"
#include "XmlException.h"
#include "XmlNode.h"

// Holds the values of attributes, processing instructions, text and CDATA. The SetNodeValue
// methods pass the call to the wrapped node when there is one and store in the node's own field
// otherwise. Character data has its line ends normalized on the way in, except CDATA, which is
// kept as given once it is known not to contain "]]>". The piecewise editing calls, from
// SubstringData to SplitText, raise EXMLNotImplemented.
void TXMLAttr::SetNodeValue(std::u16string_view value)
{
    if (Wrapped())
        Wrapped()->SetNodeValue(value);
    else
        FValue = value;
}

std::u16string TXMLAttr::GetText() { return TXMLNode::GetText(); }

std::u16string TXMLProcessingInstruction::GetNodeValue()
{
    return Wrapped() ? Wrapped()->GetNodeValue() : FData;
}

void TXMLProcessingInstruction::SetNodeValue(std::u16string_view value)
{
    if (Wrapped())
        Wrapped()->SetNodeValue(value);
    else
        FData = value;
}

TXMLCharacterData::TXMLCharacterData(TXMLDocument* ownerDocument, uint8_t nodeType, std::u16string_view name,
                                     std::u16string_view value)
    : TXMLNode(ownerDocument, nodeType, name)
{
    // CDATA sections are built through this constructor too, and their line ends must stay as
    // written.
    if (nodeType == CDATA_SECTION_NODE)
        FValue = value;
    else
        FValue = XMLNormalizeLineEnds(value);
}

void TXMLCharacterData::SetNodeValue(std::u16string_view value)
{
    if (Wrapped())
        Wrapped()->SetNodeValue(value);
    else
        FValue = XMLNormalizeLineEnds(value);
}

std::u16string TXMLCharacterData::SubstringData(int32_t, int32_t) { throw EXMLNotImplemented("NYI - SubstringData"); }

void TXMLCharacterData::AppendData(std::u16string_view) { throw EXMLNotImplemented("NYI - AppendData"); }

void TXMLCharacterData::InsertData(int32_t, std::u16string_view) { throw EXMLNotImplemented("NYI - InsertData"); }

void TXMLCharacterData::DeleteData(int32_t, int32_t) { throw EXMLNotImplemented("NYI - DeleteData"); }

void TXMLCharacterData::ReplaceData(int32_t, int32_t, std::u16string_view)
{
    throw EXMLNotImplemented("NYI - ReplaceData");
}

IntfPtr<IXMLText> TXMLText::SplitText(int32_t) { throw EXMLNotImplemented("NYI - SplitText"); }

namespace {

// Returns its argument so that the check can run in an initializer list, before the base class
// stores the data. "a]]>b" raises because the parser would end the section at that "]]>"; "a]]b"
// passes.
std::u16string_view CheckCData(std::u16string_view data)
{
    if (data.find(u"]]>") != std::u16string_view::npos)
        throw EXMLException(50, XML_DOM_INVALID_CHARACTER);
    return data;
}

} // namespace

TXMLCDATASection::TXMLCDATASection(TXMLDocument* ownerDocument, std::u16string_view data)
    : TXMLText(ownerDocument, CDATA_SECTION_NODE, u"#cdata-section", CheckCData(data))
{
}

void TXMLCDATASection::SetNodeValue(std::u16string_view value)
{
    if (Wrapped()) {
        Wrapped()->SetNodeValue(value);
        return;
    }
    // Skips the line end step of the inherited setter; if the check raises, the old value stays.
    FValue = CheckCData(value);
}

void TXMLCDATASection::SetRawData(std::u16string_view data) { FValue = CheckCData(data); }
