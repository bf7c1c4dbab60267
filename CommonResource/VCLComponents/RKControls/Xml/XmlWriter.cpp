// The markup each kind of node writes to a text stream.
#include "XmlChars.h"
#include "XmlDocument.h"
#include "XmlLists.h"
#include "XmlNode.h"

void TXMLNode::WriteNode(IXMLTextStream* stream)
{
    size_t n = ChildCount();
    if (n == 0)
        return;
    stream->IncIndent();
    for (size_t i = 0; i < n; ++i)
        ChildList()->At(i)->WriteToStream(stream);
    stream->DecIndent();
}

void TXMLDocument::WriteNode(IXMLTextStream* stream)
{
    size_t n = ChildCount();
    if (n == 0)
        return;
    stream->IncIndent();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            stream->WriteLineBreak(true);
        ChildList()->At(i)->WriteToStream(stream);
    }
    stream->DecIndent();
}

void TXMLElement::WriteNode(IXMLTextStream* stream)
{
    const std::u16string name = GetNodeName();
    stream->WriteLineBreak(false);
    stream->WriteString(u"<");
    stream->WriteString(name);
    TXMLNamedNodeMap* attributes = AttributeMap();
    for (size_t i = 0; i < attributes->Count(); ++i)
        attributes->At(i)->WriteToStream(stream);
    const size_t n = ChildCount();
    const bool textElement = IsTextElement();
    if (n == 0 || (textElement && ChildList()->At(0)->GetText().empty())) {
        if (stream->GetOutputFormat() == XML_FORMAT_INDENT)
            stream->WriteString(u" ");
        stream->WriteString(u"/>");
        return;
    }
    stream->WriteString(u">");
    stream->IncIndent();
    for (size_t i = 0; i < n; ++i)
        ChildList()->At(i)->WriteToStream(stream);
    stream->DecIndent();
    if (!textElement)
        stream->WriteLineBreak(false);
    stream->WriteString(u"</");
    stream->WriteString(name);
    stream->WriteString(u">");
}

void TXMLAttr::WriteNode(IXMLTextStream* stream)
{
    stream->WriteString(u" ");
    stream->WriteString(GetNodeName());
    stream->WriteString(u"=\"");
    stream->WriteString(XMLEscapeText(GetNodeValue(), false));
    stream->WriteString(u"\"");
}

void TXMLCharacterData::WriteNode(IXMLTextStream* stream)
{
    stream->WriteString(XMLEscapeText(XMLExpandLineEnds(GetNodeValue()), true));
}

void TXMLCDATASection::WriteNode(IXMLTextStream* stream)
{
    stream->WriteLineBreak(true);
    stream->WriteString(u"<![CDATA[");
    stream->WriteString(GetNodeValue());
    stream->WriteString(u"]]>");
}

void TXMLComment::WriteNode(IXMLTextStream* stream)
{
    stream->WriteLineBreak(true);
    stream->WriteString(u"<!--");
    stream->WriteString(XMLExpandLineEnds(GetNodeValue()));
    stream->WriteString(u"-->");
}

void TXMLDocumentType::WriteNode(IXMLTextStream* stream)
{
    stream->WriteLineBreak(false);
    stream->WriteString(u"<!DOCTYPE ");
    stream->WriteString(GetNodeValue());
    stream->WriteString(u">");
}

void TXMLProcessingInstruction::WriteNode(IXMLTextStream* stream)
{
    stream->WriteLineBreak(false);
    stream->WriteString(u"<?");
    stream->WriteString(GetNodeName());
    stream->WriteString(u" ");
    stream->WriteString(GetNodeValue());
    stream->WriteString(u"?>");
}
