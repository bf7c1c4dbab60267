// The markup each kind of node writes to a text stream.
#include "XmlChars.h"
#include "XmlDocument.h"
#include "XmlLists.h"
#include "XmlNode.h"

namespace {

// Writes text as XMLEscapeText would give it, without building the escaped
// copy; text holding a CR goes the long way.
void WriteEscaped(IXMLTextStream* stream, std::u16string_view text, bool apostrophe, bool expandLines)
{
    // The loop below looks at one unit at a time and could not join a CR LF pair into one
    // reference. Without a CR, expandLines makes no difference: a LF expanded to CR LF and then
    // escaped gives the same single reference the loop writes.
    if (text.find(u'\r') != std::u16string_view::npos) {
        stream->WriteString(XMLEscapeText(expandLines ? XMLExpandLineEnds(text) : std::u16string(text), apostrophe));
        return;
    }
    // The start of the part not yet written. For "a&b" the loop writes "a" and the reference, sets
    // run to 2, and the last call writes "b".
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t* with = nullptr;
        switch (text[i]) {
        case u'&':
            with = u"&amp;";
            break;
        case u'<':
            with = u"&lt;";
            break;
        case u'>':
            with = u"&gt;";
            break;
        case u'"':
            with = u"&quot;";
            break;
        case u'\'':
            with = apostrophe ? u"&apos;" : nullptr;
            break;
        case u'\n':
            with = u"&#10;";
            break;
        }
        if (!with)
            continue;
        if (i > run)
            stream->WriteString(text.substr(run, i - run));
        stream->WriteString(with);
        run = i + 1;
    }
    if (run < text.size())
        stream->WriteString(text.substr(run));
}

// A node's name without a copy when it is the node's own.
std::u16string_view NameOf(TXMLNode* node, std::u16string& holder)
{
    if (!node->IsWrapper())
        return node->NameRef();
    // The view now points into holder, so the caller must keep holder alive as long as it uses the
    // name.
    holder = node->GetNodeName();
    return holder;
}

} // namespace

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
    // On a fresh TXMLTextStream this gives level 0, at which an element writes no break of its
    // own.
    stream->IncIndent();
    for (size_t i = 0; i < n; ++i) {
        // Breaks go between the children, so the output has no empty line at its end.
        if (i > 0)
            stream->WriteLineBreak(true);
        ChildList()->At(i)->WriteToStream(stream);
    }
    stream->DecIndent();
}

void TXMLElement::WriteNode(IXMLTextStream* stream)
{
    std::u16string holder;
    const std::u16string_view name = NameOf(this, holder);
    stream->WriteLineBreak(false);
    stream->WriteString(u"<");
    stream->WriteString(name);
    TXMLNamedNodeMap* attributes = AttributeMap();
    for (size_t i = 0; i < attributes->Count(); ++i)
        attributes->At(i)->WriteToStream(stream);
    const size_t n = ChildCount();
    const bool textElement = IsTextElement();
    // An element whose text is empty is written in the short form, like one without children. The
    // test for n == 0 comes first, so At(0) is not reached on an empty list.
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
    // A break before the end tag of a text element would become part of its text. For the others
    // it follows DecIndent, so the end tag lines up with the start tag.
    if (!textElement)
        stream->WriteLineBreak(false);
    stream->WriteString(u"</");
    stream->WriteString(name);
    stream->WriteString(u">");
}

void TXMLAttr::WriteNode(IXMLTextStream* stream)
{
    std::u16string holder;
    stream->WriteString(u" ");
    stream->WriteString(NameOf(this, holder));
    stream->WriteString(u"=\"");
    // Apostrophes stay as they are, because the value stands between double quotes. FValue is read
    // in place; a wrapper has to be asked for its value.
    if (IsWrapper())
        WriteEscaped(stream, GetNodeValue(), false, false);
    else
        WriteEscaped(stream, FValue, false, false);
    stream->WriteString(u"\"");
}

void TXMLCharacterData::WriteNode(IXMLTextStream* stream)
{
    if (IsWrapper())
        WriteEscaped(stream, GetNodeValue(), true, true);
    else
        WriteEscaped(stream, FValue, true, true);
}

void TXMLCDATASection::WriteNode(IXMLTextStream* stream)
{
    // Forced, yet the flat format still gets no break, since WriteLineBreak returns before it
    // looks at the flag.
    stream->WriteLineBreak(true);
    stream->WriteString(u"<![CDATA[");
    // Written as it is, without the escaping of text or the line end expansion of comments.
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
    // The value holds the name and the internal subset together, so one write restores the whole
    // declaration.
    stream->WriteString(GetNodeValue());
    stream->WriteString(u">");
}

void TXMLProcessingInstruction::WriteNode(IXMLTextStream* stream)
{
    stream->WriteLineBreak(false);
    stream->WriteString(u"<?");
    stream->WriteString(GetNodeName());
    // Written even when the value is empty, because the parser refuses a target that stands right
    // before the closing mark.
    stream->WriteString(u" ");
    stream->WriteString(GetNodeValue());
    stream->WriteString(u"?>");
}
