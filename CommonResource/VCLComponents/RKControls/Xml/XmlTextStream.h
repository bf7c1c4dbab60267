// TXMLTextStream: the object every node reads its markup from (one UTF-16
// unit at a time, one step of undo, line counting, an output buffer that
// collects a name or a value) and writes it to (line breaks, indentation).
#pragma once
#include "XmlCodec.h"
#include "XmlIntf.h"

#include <memory>

constexpr int32_t XML_INDENT_TOP_LEVEL = 2147483647;

class TXMLTextStream : public TXMLInterfacedObject, public IXMLTextStream {
public:
    enum Mode : uint8_t { ReadMode = 0, WriteMode = 1 };

    // Over a byte stream, from its current position: reading takes its bytes
    // now; writing empties it and fills it at Flush.
    TXMLTextStream(TStream& stream, uint16_t codePage, uint8_t mode);
    // Reading from bytes held in memory (startPos: the position of the first byte).
    TXMLTextStream(std::string bytes, uint16_t codePage, int64_t startPos = 0);
    // Writing into memory (WrittenBytes).
    explicit TXMLTextStream(uint16_t codePage);

    uint16_t GetCodePage() override;
    void SetCodePage(uint16_t codePage) override;
    uint8_t GetOutputFormat() override { return FOutputFormat; }
    void SetOutputFormat(uint8_t format) override { FOutputFormat = format; }
    void IncIndent() override;
    void DecIndent() override;
    void WriteLineBreak(bool forced) override;
    void UndoRead() override;
    bool ReadChar(char16_t& ch) override;
    bool ReadChars(std::u16string& text, int32_t count) override;
    void AppendChar(char16_t ch) override { FOutput.push_back(ch); }
    std::u16string TakeOutput() override;
    int32_t GetOutputLength() override { return int32_t(FOutput.size()); }
    void ClearOutput() override { FOutput.clear(); }
    bool WriteString(std::u16string_view text) override;

    int64_t GetPosition();
    std::u16string GetLastLine();
    std::u16string GetPreviousOutput() const { return FPreviousOutput; }
    char16_t GetPreviousChar();
    int32_t GetLineNumber() const { return FLineNumber; }
    int32_t GetLinePosition() const { return FLinePosition; }
    int64_t GetInputSize() const { return FInputSize; }
    int32_t GetIndentLevel() const { return FIndentLevel; }

    // Writing: ends the output and hands what is left of it to the byte stream.
    void Flush();
    const std::string& WrittenBytes() { return FPack->Output(); }

protected:
    void* FindInterface(const TGUID& iid) override;

private:
    void FlushBytes();

    uint8_t FMode;
    int64_t FInputSize = 0;
    std::unique_ptr<TCodePageTextStream> FPack;
    TStream* FStream = nullptr;
    std::u16string FPreviousOutput;
    std::u16string FOutput;
    char16_t FPreviousChar = 0;
    bool FUndoPending = false;
    bool FPreviousAvailable = false;
    int32_t FIndentLevel = -1;
    uint8_t FOutputFormat = XML_FORMAT_FLAT;
    int32_t FLinePosition = 0;
    int32_t FLineNumber = 0;
    int64_t FLineStart = 0;
    int64_t FPositionBeforeRead = 0;
};
