// The text-stream pack under TXMLTextStream: UTF-16 text over bytes in a
// code page (UTF-8, UTF-16 little- or big-endian, or any code page iconv
// knows), one UTF-16 unit at a time on reading, with byte-order-mark
// detection; whole strings on writing, into a byte buffer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t XML_CP_UTF16LE = 1200;
constexpr uint16_t XML_CP_UTF16BE = 1201;
constexpr uint16_t XML_CP_UTF8 = 65001;

class TCodePageTextStream {
public:
    // Reading: bytes holds the input from the byte stream's position
    // startPos onwards. A byte-order mark (FF FE, FE FF, EF BB BF) selects its
    // encoding whatever codePage says.
    TCodePageTextStream(std::string bytes, int64_t startPos, uint16_t codePage);
    // Writing: the output starts with FF FE for UTF-16, FE FF for UTF-16
    // big-endian, and EF BB BF for UTF-8 when utf8Bom is set.
    TCodePageTextStream(uint16_t codePage, bool utf8Bom);
    ~TCodePageTextStream();
    TCodePageTextStream(const TCodePageTextStream&) = delete;
    TCodePageTextStream& operator=(const TCodePageTextStream&) = delete;

    uint16_t CodePage() const { return FCodePage; }
    // Switches the decoding of the bytes still to be read. A stream whose
    // encoding came from a byte-order mark, or that is UTF-16, keeps its
    // encoding, and an 8-bit stream cannot turn into UTF-16: such a switch
    // would only garble what follows.
    void SetCodePage(uint16_t codePage);

    // One UTF-16 unit; answers the number of bytes it stands for, 0 at the end.
    int Read(char16_t& unit);
    int64_t Position() const { return FStart + int64_t(FPos); }
    void SetPosition(int64_t position);
    int64_t Size() const { return FStart + int64_t(FBytes.size()); }

    // Appends text converted into the code page; a character the code page
    // cannot hold raises EXMLException (parse code 130).
    void Write(std::u16string_view text);
    // Ends the output (the closing shift sequence of a stateful code page).
    void Finish();
    std::string& Output() { return FBytes; }

private:
    enum class Kind { Utf8, Utf16LE, Utf16BE, SingleByte, MultiByte };
    void SelectDecoder(uint16_t codePage);
    void OpenConverter(bool toUnicode);
    void CloseConverter();
    int ReadMultiByte(char16_t& unit);
    void WriteConverted(std::u16string_view text);

    std::string FBytes;
    int64_t FStart = 0;
    size_t FPos = 0;
    uint16_t FCodePage = XML_CP_UTF8;
    Kind FKind = Kind::Utf8;
    bool FWriting = false;
    bool FFixedByMark = false;
    char16_t FPending[2] = {0, 0};
    int FPendingCount = 0;
    std::array<char16_t, 256> FSingleByte{};
    void* FConverter = nullptr; // iconv_t
};

// The iconv name of a code page.
std::string XMLIconvName(uint16_t codePage);
