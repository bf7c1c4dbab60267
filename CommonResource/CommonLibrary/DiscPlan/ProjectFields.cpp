/*
 * Converts the plain parameter records to XML elements and back, driven by tables that give each
 * element's name, value kind and byte offset. WriteFields walks a table and formats each value
 * with FormatValue; ReadFields walks the same table and parses each text with StoreValue, so the
 * two directions share one description of the layout. Groups nest elements in the XML but keep
 * working on the same record. Times are stored as whole milliseconds and frame rates as
 * millionths, so a round trip keeps no finer precision than that.
 */
#include "ProjectFields.h"

#include "WinText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Record is looked up where the macro is used, so each namespace below must declare its own Record
// before its tables.
#define AT(member) offsetof(Record, member)
#define INT_FIELD(name, member) Field{u##name, FieldKind::Int, AT(member)}
#define UINT_FIELD(name, member) Field{u##name, FieldKind::UInt, AT(member)}
#define TIME_FIELD(name, member) Field{u##name, FieldKind::Time, AT(member)}
// Units is the array's length in characters, the terminating zero included. The null pointer is
// only an operand of sizeof and is not evaluated.
#define TEXT_FIELD(name, member) \
    Field{u##name, FieldKind::Text, AT(member), sizeof(static_cast<Record*>(nullptr)->member) / sizeof(WCHAR)}
// A group has no offset of its own: its children's offsets already count from the start of the
// whole record, so the record pointer is passed down unchanged.
#define GROUP(name, list) Field{u##name, FieldKind::Group, 0, 0, list}

namespace disc {
using Record = DiscScribeParam;
// The table order is the order in which the elements are written. Reading goes by name, so it does
// not depend on that order.
const Field kFields[] = {
    TEXT_FIELD("TempPath", TempPath),       TEXT_FIELD("DvdFolder", DvdFolder),
    TEXT_FIELD("IsoFileName", IsoFileName), TEXT_FIELD("VolumeLabel", VolumeLabel),
    INT_FIELD("IsBurnToIso", IsBurnToIso),  INT_FIELD("IsSaveDvdFolder", IsSaveDvdFolder),
    INT_FIELD("BurnDriver", BurnDriver),    INT_FIELD("BurnEngine", BurnEngine),
    UINT_FIELD("Norm", Norm),               UINT_FIELD("Aspect", Aspect),
    UINT_FIELD("DiskType", DiskType),       UINT_FIELD("Quality", Quality),
};
} // namespace disc

namespace encode {
using Record = EncodeParam;
// Names such as dwFourCC and nBitrate occur here and in the audio table too. They do not clash,
// because each group's fields are read and written under that group's own element.
const Field kVideo[] = {
    UINT_FIELD("dwFourCC", VideoInfo.dwFourCC),
    INT_FIELD("nWidth", VideoInfo.nWidth),
    INT_FIELD("nHeight", VideoInfo.nHeight),
    Field{u"dFrameRate", FieldKind::FrameRate, AT(VideoInfo.dFrameRate)},
    INT_FIELD("nBitrate", VideoInfo.nBitrate),
    INT_FIELD("bIsVBR", VideoInfo.bIsVBR),
    INT_FIELD("nMaxBitrate", VideoInfo.nMaxBitrate),
    INT_FIELD("nResizeStyle", VideoInfo.nResizeStyle),
    INT_FIELD("nInterpolation", VideoInfo.nInterpolation),
    UINT_FIELD("dwCompression", VideoInfo.dwCompression),
    INT_FIELD("nBitsDepth", VideoInfo.nBitsDepth),
    UINT_FIELD("dwFormat", VideoInfo.dwFormat),
    UINT_FIELD("dwNorm", VideoInfo.dwNorm),
    UINT_FIELD("dwAspect", VideoInfo.dwAspect),
    INT_FIELD("bFieldEnc", VideoInfo.bFieldEnc),
};
const Field kAudio[] = {
    UINT_FIELD("dwFourCC", AudioInfo.dwFourCC),   INT_FIELD("nSampleRate", AudioInfo.nSampleRate),
    INT_FIELD("nChannels", AudioInfo.nChannels),  INT_FIELD("nBitrate", AudioInfo.nBitrate),
    INT_FIELD("bIsVBR", AudioInfo.bIsVBR),        INT_FIELD("nMaxBitrate", AudioInfo.nMaxBitrate),
    INT_FIELD("nBitsPerSample", AudioInfo.nBitsPerSample),
};
const Field kFields[] = {
    INT_FIELD("bVideoDisable", bVideoDisable), INT_FIELD("bAudioDisable", bAudioDisable),
    UINT_FIELD("dwFourCC", dwFourCC),          GROUP("VideoInfo", kVideo),
    GROUP("AudioInfo", kAudio),
};
} // namespace encode

namespace clip {
using Record = ClipInfo;
// The inner tables stand before the ones that refer to them. These font members lie directly in
// WaterMark; the TextFont level exists only in the XML.
const Field kTextFont[] = {
    TEXT_FIELD("FontName", WaterMark.FontName), INT_FIELD("FontStyle", WaterMark.FontStyle),
    INT_FIELD("CharSet", WaterMark.CharSet),    INT_FIELD("FontColor", WaterMark.FontColor),
    INT_FIELD("FontSize", WaterMark.FontSize),
};
const Field kWaterMark[] = {
    INT_FIELD("hasWaterMark", WaterMark.hasWaterMark), UINT_FIELD("Type", WaterMark.Type),
    TEXT_FIELD("ImgFilePath", WaterMark.ImgFilePath),  TEXT_FIELD("Text", WaterMark.Text),
    UINT_FIELD("Transparency", WaterMark.Transparency), UINT_FIELD("VerticalPos", WaterMark.VerticalPos),
    UINT_FIELD("HorizenPos", WaterMark.HorizenPos),    UINT_FIELD("ImgSize_x", WaterMark.ImgSize_x),
    UINT_FIELD("ImgSize_y", WaterMark.ImgSize_y),      GROUP("TextFont", kTextFont),
};
const Field kShadow[] = {
    INT_FIELD("bShadow", SubPicInfo.bShadow),     INT_FIELD("crColor", SubPicInfo.crColor),
    INT_FIELD("nBlurSize", SubPicInfo.nBlurSize), INT_FIELD("nOpacity", SubPicInfo.nOpacity),
    INT_FIELD("nXOffset", SubPicInfo.nXOffset),   INT_FIELD("nYOffset", SubPicInfo.nYOffset),
};
// Like the shadow values, these are direct members of SubPicInfo, so the nesting of Style and
// Shadow does not mirror the struct.
const Field kStyle[] = {
    INT_FIELD("bUseDefaultStyle", SubPicInfo.bUseDefaultStyle),
    INT_FIELD("Color", SubPicInfo.Color),
    INT_FIELD("crHalation", SubPicInfo.crHalation),
    INT_FIELD("nAngle", SubPicInfo.nAngle),
    INT_FIELD("nFontSize", SubPicInfo.nFontSize),
    INT_FIELD("nHalation", SubPicInfo.nHalation),
    INT_FIELD("nLeftTopX", SubPicInfo.nLeftTopX),
    INT_FIELD("nLeftTopY", SubPicInfo.nLeftTopY),
    INT_FIELD("uStyle", SubPicInfo.uStyle),
    TEXT_FIELD("szFontName", SubPicInfo.szFontName),
    GROUP("Shadow", kShadow),
};
const Field kSubPicInfo[] = {
    INT_FIELD("bSubTitle", SubPicInfo.bSubTitle),     UINT_FIELD("uSubPicID", SubPicInfo.uSubPicID),
    INT_FIELD("nSubTitleIdx", SubPicInfo.nSubTitleIdx), INT_FIELD("nSubTitleTrans", SubPicInfo.nSubTitleTrans),
    GROUP("Style", kStyle),
};
// The kind must fit the member's type, since it decides how many bytes are copied: a Time field is
// read and written as a double, Int and UInt as 32 bits.
const Field kFields[] = {
    INT_FIELD("uType", uType),
    TIME_FIELD("dBeginTime", dBeginTime),
    TIME_FIELD("dLength", dLength),
    TIME_FIELD("dTrimFrom", dTrimFrom),
    TEXT_FIELD("szFileName", szFileName),
    TEXT_FIELD("szTransID", szTransID),
    TIME_FIELD("dAudioFadeIn", dAudioFadeIn),
    TIME_FIELD("dAudioFadeOut", dAudioFadeOut),
    INT_FIELD("nVolume", nVolume),
    INT_FIELD("bAudioMute", bAudioMute),
    INT_FIELD("nBrightness", nBrightness),
    INT_FIELD("nContrast", nContrast),
    INT_FIELD("nSaturation", nSaturation),
    INT_FIELD("nClipEffect", nClipEffect),
    INT_FIELD("nClipDeinterlace", nClipDeinterlace),
    INT_FIELD("nClipFilpStyle", nClipFilpStyle),
    INT_FIELD("bUseCropRect", bUseCropRect),
    Field{u"rcCrop", FieldKind::Rect, AT(rcCrop)},
    INT_FIELD("uResizeStyle", uResizeStyle),
    UINT_FIELD("dwTransLength", dwTransLength),
    GROUP("WaterMark", kWaterMark),
    GROUP("SubPicInfo", kSubPicInfo),
};
} // namespace clip

// Copying the bytes avoids alignment and aliasing trouble when a typed value is taken from an
// untyped record. T must be the member's real type, as nothing here can check it.
template <typename T> T Load(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

template <typename T> void Store(void* record, size_t offset, T value)
{
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

int Saturate(long long value)
{
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

long long RoundToInteger(double value)
{
    // Clamping does not remove a NaN, so values that are not finite are caught first and become 0.
    // The limits of 9.0e18 stay inside the range of long long, outside which the result of llround
    // is unspecified.
    if (!std::isfinite(value))
        return 0;
    return std::llround(std::clamp(value, -9.0e18, 9.0e18));
}

std::u16string FormatValue(const Field& field, const void* record)
{
    switch (field.kind) {
    case FieldKind::Int:
        return win::Format("%d", Load<int32_t>(record, field.offset));
    case FieldKind::UInt:
        // Unsigned formatting keeps values above 2147483647 from appearing as negative numbers.
        return win::Format("%u", Load<uint32_t>(record, field.offset));
    case FieldKind::Time:
        return win::Format("%d", SecondsToMilliseconds(Load<double>(record, field.offset)));
    case FieldKind::FrameRate:
        return win::Format("%d", FrameRateToFile(Load<double>(record, field.offset)));
    case FieldKind::Rect: {
        RECT r = Load<RECT>(record, field.offset);
        return win::Format("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    }
    case FieldKind::Text: {
        const WCHAR* text = reinterpret_cast<const WCHAR*>(static_cast<const char*>(record) + field.offset);
        size_t length = 0;
        // Stops at the first zero or after units - 1 characters, so a field that lacks its
        // terminator is not read past its end.
        while (length + 1 < field.units && text[length])
            ++length;
        return std::u16string(text, length);
    }
    case FieldKind::Group:
        break;
    }
    return {};
}

bool IsBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A decimal integer as "%d" and "%u" scan it: leading blanks skipped, an
// optional sign, digits; anything after them ignored. pos moves past it.
bool ScanInteger(std::u16string_view text, size_t& pos, long long& value)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    // The sign is consumed even if no digit follows; the scan then fails with value unchanged. For
    // " -12abc" the value is -12 and pos is left on the "a".
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    size_t start = pos;
    unsigned long long magnitude = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        magnitude = std::min<unsigned long long>(magnitude * 10 + (text[pos] - u'0'), 1ULL << 62);
    if (pos == start)
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// A time of the file in seconds: its text must be a whole number of
// milliseconds and nothing else (blanks aside), as every save writes it.
// Anything else is kept as not a number, and a number beyond what a save
// writes keeps its size, so that the program sees the value for what it is
// instead of a part of it.
double ScanTime(std::u16string_view text)
{
    size_t pos = 0;
    long long value = 0;
    if (!ScanInteger(text, pos, value))
        return std::numeric_limits<double>::quiet_NaN();
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    // "1500" gives 1.5 seconds. "1.5" gives NaN, because the scan stops at the point and text is
    // left over; taking the 1 alone would turn it into one millisecond.
    return pos == text.size() ? double(value) / 1000.0 : std::numeric_limits<double>::quiet_NaN();
}

bool ScanRect(std::u16string_view text, RECT& rect)
{
    LONG* parts[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    size_t pos = 0;
    bool any = false;
    for (size_t i = 0; i < 4; ++i) {
        long long value;
        // The comma must follow the number directly, but blanks after it are skipped by
        // ScanInteger. So "10, 20" yields two numbers and "10 ,20" only the first.
        if (i > 0 && (pos >= text.size() || text[pos++] != u','))
            break;
        if (!ScanInteger(text, pos, value))
            break;
        *parts[i] = Saturate(value);
        any = true;
    }
    return any;
}

void StoreValue(const Field& field, std::u16string_view text, void* record)
{
    long long value = 0;
    size_t pos = 0;
    switch (field.kind) {
    case FieldKind::Int:
        // A text without a number leaves the member as it was. The same holds for UInt and
        // FrameRate, but not for Time, which stores NaN.
        if (ScanInteger(text, pos, value))
            Store<int32_t>(record, field.offset, Saturate(value));
        break;
    case FieldKind::UInt:
        // The conversion wraps modulo 2 to the power 32 instead of saturating: "-1" is stored as
        // 4294967295.
        if (ScanInteger(text, pos, value))
            Store<uint32_t>(record, field.offset, uint32_t(value));
        break;
    case FieldKind::Time:
        Store<double>(record, field.offset, ScanTime(text));
        break;
    case FieldKind::FrameRate:
        if (ScanInteger(text, pos, value))
            Store<double>(record, field.offset, double(value) / 1000000.0);
        break;
    case FieldKind::Rect: {
        // Starting from the stored rectangle lets a short text replace only its leading parts.
        // With 0,0,100,80 in the record, "5,6" gives 5,6,100,80.
        RECT rect = Load<RECT>(record, field.offset);
        if (ScanRect(text, rect))
            Store<RECT>(record, field.offset, rect);
        break;
    }
    case FieldKind::Text: {
        WCHAR* out = reinterpret_cast<WCHAR*>(static_cast<char*>(record) + field.offset);
        // One unit is held back for the terminator, so a longer text is cut. Zeroing the whole
        // array first removes remains of an earlier text, which a byte comparison of records would
        // notice.
        size_t length = std::min(text.size(), field.units - 1);
        std::fill(out, out + field.units, u'\0');
        std::copy_n(text.data(), length, out);
        break;
    }
    case FieldKind::Group:
        break;
    }
}

} // namespace

// These spans refer to constant arrays that live as long as the program. The caller must pair each
// with a record of the matching type, because the record travels as an untyped pointer.
std::span<const Field> DiscScribeParamFields() { return disc::kFields; }
std::span<const Field> EncodeParamFields() { return encode::kFields; }
std::span<const Field> ClipInfoFields() { return clip::kFields; }

// Rounds to the nearest millisecond, so 1.2346 seconds becomes 1235. NaN and infinities become 0,
// and results outside the range of int stop at its limits.
int SecondsToMilliseconds(double seconds) { return Saturate(RoundToInteger(seconds * 1000.0)); }

int FrameRateToFile(double fps)
{
    // Adding a half before the cast, which drops the fraction, rounds a positive rate to the
    // nearest millionth. 30000/1001 scales to about 29970029.97 and is written as 29970030, which
    // reads back as 29.97003.
    double scaled = fps * 1000000.0 + 0.5;
    if (!std::isfinite(scaled))
        return 0;
    return Saturate(static_cast<long long>(std::clamp(scaled, -9.0e18, 9.0e18)));
}

void WriteFields(XMLMake& writer, XmlNode* parent, std::span<const Field> fields, const void* record)
{
    for (const Field& field : fields) {
        if (field.kind != FieldKind::Group) {
            writer.AddTextElement(parent, field.name, FormatValue(field, record).c_str());
            continue;
        }
        XmlNode* group = writer.CreateElement(parent, field.name);
        if (!group)
            continue;
        WriteFields(writer, group, field.children, record);
        // The group is closed only after the recursive call has written its children under it.
        writer.CloseElement(group);
    }
}

void ReadFields(XMLParse& reader, XmlNode* parent, std::span<const Field> fields, void* record)
{
    for (const Field& field : fields) {
        if (field.kind != FieldKind::Group) {
            std::u16string text;
            // When no text is obtained, the member keeps what the record held, so the caller's
            // starting values serve as defaults.
            if (reader.GetNodeText(parent, field.name, text))
                StoreValue(field, text, record);
            continue;
        }
        XmlNode* group = reader.SelectNode(parent, field.name, 0);
        if (group)
            ReadFields(reader, group, field.children, record);
        reader.ReleaseNode(group);
    }
}
