/*
 * Puts line counting, one step of undo and output layout on top of a TCodePageTextStream, which
 * decodes and encodes. For reading, the input is taken into memory at construction, and ReadChars
 * goes through ReadChar, so the line counters hold for both. For writing, text gathers in the
 * pack's output and goes to the byte stream in pieces. Flush has to come last, since it finishes
 * the encoding and passes on the rest.
 */
#include "XmlTextStream.h"

#include "XmlChars.h"
#include "XmlException.h"
#include "XmlStreamIO.h"

TXMLTextStream::TXMLTextStream(TStream& stream, uint16_t codePage, uint8_t mode) : FMode(mode)
{
    XMLInitCharClasses();
    FOutput.reserve(256);
    if (mode == ReadMode) {
        int64_t start = 0;
        std::string bytes = XMLReadStreamBytes(stream, start);
        FPack = std::make_unique<TCodePageTextStream>(std::move(bytes), start, codePage);
        FInputSize = FPack->Size();
    } else {
        FStream = &stream;
        XMLTruncateStream(stream);
        FPack = std::make_unique<TCodePageTextStream>(codePage, codePage == XML_CP_UTF8);
    }
    // Not taken as 0: the input may begin further on in its stream, and GetLastLine seeks back to
    // this position.
    FLineStart = FPack->Position();
}

TXMLTextStream::TXMLTextStream(std::string bytes, uint16_t codePage, int64_t startPos) : FMode(ReadMode)
{
    XMLInitCharClasses();
    FOutput.reserve(256);
    FPack = std::make_unique<TCodePageTextStream>(std::move(bytes), startPos, codePage);
    FInputSize = FPack->Size();
    FLineStart = FPack->Position();
}

TXMLTextStream::TXMLTextStream(uint16_t codePage) : FMode(WriteMode)
{
    XMLInitCharClasses();
    FOutput.reserve(256);
    FPack = std::make_unique<TCodePageTextStream>(codePage, codePage == XML_CP_UTF8);
}

void* TXMLTextStream::FindInterface(const TGUID& iid)
{
    if (iid == IXMLTextStream::IID)
        return static_cast<IXMLTextStream*>(this);
    return TXMLInterfacedObject::FindInterface(iid);
}

uint16_t TXMLTextStream::GetCodePage() { return FPack->CodePage(); }

void TXMLTextStream::SetCodePage(uint16_t codePage) { FPack->SetCodePage(codePage); }

void TXMLTextStream::IncIndent()
{
    // The top level is held as 2147483647 and turned back to 0 before counting. From the initial
    // -1 the calls give 0, 1, 2, and DecIndent from 1 sets the top-level mark.
    if (FIndentLevel == XML_INDENT_TOP_LEVEL)
        FIndentLevel = 0;
    ++FIndentLevel;
}

void TXMLTextStream::DecIndent()
{
    --FIndentLevel;
    if (FIndentLevel == 0)
        FIndentLevel = XML_INDENT_TOP_LEVEL;
}

void TXMLTextStream::WriteLineBreak(bool forced)
{
    if (FOutputFormat == XML_FORMAT_FLAT)
        return;
    // The top-level mark counts as above 0, so the end tag of the outermost element gets its
    // break. It is barred from the indentation below, where it would ask for 4294967294 spaces.
    if (forced || FIndentLevel > 0)
        FPack->Write(u"\r\n");
    if (FOutputFormat == XML_FORMAT_INDENT && FIndentLevel > 0 && FIndentLevel != XML_INDENT_TOP_LEVEL)
        FPack->Write(std::u16string(size_t(FIndentLevel) * 2, u' '));
}

void TXMLTextStream::UndoRead() { FUndoPending = true; }

char16_t TXMLTextStream::GetPreviousChar()
{
    if (!FPreviousAvailable)
        throw EXMLException(23, XML_DOM_INVALID_CHARACTER, {u"Only one undo level is supported"});
    return FPreviousChar;
}

// A character given back by UndoRead was counted when it was first read, so
// reading it again moves neither the line nor the position in the line.
bool TXMLTextStream::ReadChar(char16_t& ch)
{
    if (FUndoPending) {
        ch = GetPreviousChar();
        FUndoPending = false;
        return true;
    }
    // Taken before the read, so that GetPosition can answer with the place of a character that was
    // given back.
    FPositionBeforeRead = FPack->Position();
    ch = 0;
    bool ok = FPack->Read(ch) > 0;
    FPreviousChar = ch;
    FPreviousAvailable = true;
    if (!ok)
        return false;
    ++FLinePosition;
    if (ch == u'\n') {
        ++FLineNumber;
        FLinePosition = 0;
        FLineStart = FPack->Position();
    }
    return true;
}

bool TXMLTextStream::ReadChars(std::u16string& text, int32_t count)
{
    // A negative count gives an empty text and true. When the input ends early, text keeps its
    // full length, zero-filled past that point.
    text.assign(size_t(std::max(count, 0)), u'\0');
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadChar(text[size_t(i)]))
            return false;
    }
    return true;
}

std::u16string TXMLTextStream::TakeOutput()
{
    // The swap leaves FOutput the older buffer to clear and fill again, while GetPreviousOutput
    // can still give the text just taken.
    FPreviousOutput.swap(FOutput);
    FOutput.clear();
    return FPreviousOutput;
}

bool TXMLTextStream::WriteString(std::u16string_view text)
{
    FPack->Write(text);
    // From 65536 bytes on, the output is passed on at once; without a byte stream it stays in
    // memory for WrittenBytes.
    if (FStream && FPack->Output().size() >= (1u << 16))
        FlushBytes();
    return true;
}

int64_t TXMLTextStream::GetPosition() { return FUndoPending ? FPositionBeforeRead : FPack->Position(); }

std::u16string TXMLTextStream::GetLastLine()
{
    std::u16string line;
    if (FLinePosition <= 0)
        return line;
    // The line is decoded again from its start, then the position is put back so that reading goes
    // on where it was.
    const int64_t saved = FPack->Position();
    FPack->SetPosition(FLineStart);
    for (int32_t i = 0; i < FLinePosition; ++i) {
        char16_t c;
        if (FPack->Read(c) == 0)
            break;
        line.push_back(c);
    }
    FPack->SetPosition(saved);
    return line;
}

void TXMLTextStream::FlushBytes()
{
    XMLWriteStreamBytes(*FStream, FPack->Output());
    FPack->Output().clear();
}

void TXMLTextStream::Flush()
{
    if (FMode != WriteMode)
        return;
    // Finish comes before FlushBytes, so that what it adds to the output still reaches the byte
    // stream.
    FPack->Finish();
    if (FStream)
        FlushBytes();
}
