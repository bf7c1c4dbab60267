// libFuzzer target of the XML parser: any bytes are loaded; what loads is
// written, searched with paths and read back, and what it wrote must load.
#include "RKxmldom.h"
#include "XmlPath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Exercise(IXMLDocument* doc, std::u16string_view path)
{
    doc->SelectNodes(path);
    doc->SelectSingleNode(path);
    for (const char16_t* fixed : {u"//a", u"/r/a[@b=\"c*\"]", u"a[1]@b", u"/*[!x]"})
        doc->SelectNodes(fixed);
    IntfPtr<IXMLNodeList> all = doc->GetElementsByTagName(u"*");
    try {
        IntfPtr<IXMLNode>(doc)->CloneNode(true);
    } catch (const EXMLNotImplemented&) {
        // a document type node cannot be copied
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The first line, up to 40 bytes, also serves as a path.
    std::u16string path;
    for (size_t i = 0; i < size && i < 40 && data[i] != '\n'; ++i)
        path.push_back(char16_t(data[i]));

    auto* doc = new TXMLDocument();
    IntfPtr<IXMLDocument> keep(static_cast<IXMLDocument*>(doc));
    if (!doc->LoadFromBytes(bytes, XML_CP_UTF8)) {
        doc->GetParseError()->GetSrcText();
        return 0;
    }
    Exercise(doc, path);
    const std::u16string xml = IntfPtr<IXMLNode>(keep)->GetXML();
    for (uint8_t format : {XML_FORMAT_LINES, XML_FORMAT_INDENT}) {
        try {
            doc->SaveToBytes(format, XML_CP_UTF8);
        } catch (const EXMLException& e) {
            if (e.ParseErrorCode != 130) // only a code page that lacks a character may refuse
                abort();
        }
    }
    IntfPtr<IXMLDocument> again(new TXMLDocument());
    if (!again->LoadXML(xml)) {
        // The writer wrote something the parser refuses.
        IntfPtr<IXMLParseError> e = again->GetParseError();
        fprintf(stderr, "written text refused: code %d line %d pos %d\n%s\n", e->GetErrorCode(), e->GetLine(),
                e->GetLinePos(), XMLToUtf8(xml).c_str());
        abort();
    }
    return 0;
}
