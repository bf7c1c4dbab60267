// The clip library file: UTF-16 XML, root TVideoFileMgr (version "1.0"), one
// TVideoFileInfo per item with the file, thumbnail, change time (high word
// first) and the stored stream values. The audio length is kept in whole
// milliseconds, the frame rate in frames per second times ten million.
#include "LibraryText.h"
#include "VideoList.h"

#include "WinFileReplace.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

const char16_t kRoot[] = u"TVideoFileMgr";
const char16_t kItem[] = u"TVideoFileInfo";
const char16_t kVersion[] = u"1.0";

uint32_t ToUnsigned(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return uint32_t(std::min(std::llround(std::min(value, 1.0e18)), (long long)UINT32_MAX));
}

// A decimal integer with an optional sign after leading blanks; false when
// there are no digits.
bool ScanInteger(std::u16string_view text, long long& value)
{
    size_t pos = text.find_first_not_of(u" \t\r\n");
    if (pos == std::u16string_view::npos)
        return false;
    bool negative = text[pos] == u'-';
    if (text[pos] == u'-' || text[pos] == u'+')
        ++pos;
    size_t start = pos;
    long long magnitude = 0;
    // Past 2^62 the value only needs to stay too large for every field.
    constexpr long long kCap = 1LL << 62;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        magnitude = magnitude >= kCap / 10 ? kCap : magnitude * 10 + (text[pos] - u'0');
    if (pos == start)
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

void WriteItem(LibraryText& out, const VideoItem& item)
{
    out.Open(kItem);
    out.Leaf(u"FileName", item.path);
    out.Leaf(u"ThumbName", item.thumbnail);
    out.Leaf(u"ChangeTime", win::Format("%u,%u", item.changeTimeHigh, item.changeTimeLow));
    out.Open(u"QZAudioInfo");
    out.Leaf(u"sample_rate", win::Format("%d", item.audio.sample_rate));
    out.Leaf(u"channels", win::Format("%d", item.audio.channels));
    out.Leaf(u"bitspersample", win::Format("%d", item.audio.bitspersample));
    out.Leaf(u"bytespersecond", win::Format("%d", item.audio.bytespersecond));
    out.Leaf(u"length", win::Format("%u", ToUnsigned(item.audio.length * 1000.0)));
    out.Close();
    out.Open(u"QZVideoInfo");
    out.Leaf(u"width", win::Format("%d", item.video.width));
    out.Leaf(u"height", win::Format("%d", item.video.height));
    out.Leaf(u"frame_rate", win::Format("%u", ToUnsigned(item.video.frame_rate * 1.0e7)));
    out.Leaf(u"total_frames", win::Format("%d", item.video.total_frames));
    out.Close();
    out.Close();
}

// Writes the library as UTF-16 with a byte-order mark.
bool WriteLibrary(const ClipShelf& shelf, const std::filesystem::path& path)
{
    LibraryText out(shelf.items.size() * 640 + 128);
    out.Open(kRoot, u" version=\"1.0\"");
    for (const VideoItem& item : shelf.items)
        WriteItem(out, item);
    if (shelf.items.empty())
        out.CloseEmpty();
    else
        out.Close();
    return out.Save(path);
}

// The first child elements of the given names, found in one pass over the
// children (a large library has hundreds of thousands of them).
template <size_t N>
std::array<XmlNode, N> Children(const XmlNode& parent, const std::array<std::u16string_view, N>& names)
{
    std::array<XmlNode, N> found;
    for (XmlNode c = parent.FirstChild(); c; c = c.NextSibling()) {
        if (c.Type() != msxml::NodeType::Element)
            continue;
        std::u16string name = c.Name();
        for (size_t i = 0; i < N; ++i)
            if (!found[i] && name == names[i])
                found[i] = c;
    }
    return found;
}

// The largest values a source can have; a file holding more was not written
// for a real source and is refused rather than cut down to size.
constexpr long long kMaxPictureSide = 16384;
constexpr long long kMaxFrameRateScaled = 1000LL * 10000000; // 1000 frames per second
constexpr long long kMaxLengthMs = 10LL * 24 * 3600 * 1000;   // ten days
constexpr long long kMaxSampleRate = 1000000;
constexpr long long kMaxChannels = 255;
constexpr long long kMaxBitsPerSample = 64;
constexpr long long kMaxInt32 = std::numeric_limits<int32_t>::max();
constexpr long long kMaxWord = std::numeric_limits<uint32_t>::max();

// Reads the number an element holds into store when it lies in 0..max;
// false only for a number outside. Missing elements and texts without digits
// leave the value alone.
template <typename Store> bool ReadNumber(std::u16string_view text, long long max, Store store)
{
    long long value;
    if (!ScanInteger(text, value))
        return true;
    if (value < 0 || value > max)
        return false;
    store(value);
    return true;
}

template <typename Store> bool ReadNumber(const XmlNode& element, long long max, Store store)
{
    return !element || ReadNumber(element.Text(), max, store);
}

bool ReadChangeTime(const XmlNode& element, VideoItem& out)
{
    std::u16string text = element.Text();
    size_t comma = text.find(u',');
    std::u16string_view view(text);
    return ReadNumber(view.substr(0, comma), kMaxWord, [&](long long v) { out.changeTimeHigh = DWORD(v); }) &&
           (comma == std::u16string::npos ||
            ReadNumber(view.substr(comma + 1), kMaxWord, [&](long long v) { out.changeTimeLow = DWORD(v); }));
}

bool ReadAudio(const XmlNode& element, QZAudioInfo& audio)
{
    auto [rate, channels, bits, bytes, length] = Children<5>(
        element, {u"sample_rate", u"channels", u"bitspersample", u"bytespersecond", u"length"});
    return ReadNumber(rate, kMaxSampleRate, [&](long long v) { audio.sample_rate = int32_t(v); }) &&
           ReadNumber(channels, kMaxChannels, [&](long long v) { audio.channels = int32_t(v); }) &&
           ReadNumber(bits, kMaxBitsPerSample, [&](long long v) { audio.bitspersample = int32_t(v); }) &&
           ReadNumber(bytes, kMaxInt32, [&](long long v) { audio.bytespersecond = int32_t(v); }) &&
           ReadNumber(length, kMaxLengthMs, [&](long long v) { audio.length = double(v) / 1000.0; });
}

bool ReadVideo(const XmlNode& element, QZVideoInfo& video)
{
    auto [width, height, rate, frames] =
        Children<4>(element, {u"width", u"height", u"frame_rate", u"total_frames"});
    return ReadNumber(width, kMaxPictureSide, [&](long long v) { video.width = int32_t(v); }) &&
           ReadNumber(height, kMaxPictureSide, [&](long long v) { video.height = int32_t(v); }) &&
           ReadNumber(rate, kMaxFrameRateScaled, [&](long long v) { video.frame_rate = double(v) / 1.0e7; }) &&
           ReadNumber(frames, kMaxInt32, [&](long long v) { video.total_frames = int32_t(v); });
}

// Reads one item; false when it lacks its file name or stream information, or
// holds a number outside what a source can have.
bool ReadItem(const XmlNode& item, VideoItem& out)
{
    auto [file, thumb, time, audio, video] =
        Children<5>(item, {u"FileName", u"ThumbName", u"ChangeTime", u"QZAudioInfo", u"QZVideoInfo"});
    if (!file || !audio || !video)
        return false;
    out.path = file.Text();
    out.thumbnail = thumb.Text();
    return ReadChangeTime(time, out) && ReadAudio(audio, out.audio) && ReadVideo(video, out.video) &&
           !out.path.empty();
}

} // namespace

bool SaveClipLibrary(const ClipShelf& shelf, const std::u16string& path)
{
    if (path.empty())
        return false;
    return win::WriteFileReplacing(win::ToUtf8(path), [&](const std::filesystem::path& temporary) {
        return WriteLibrary(shelf, temporary);
    });
}

bool LoadClipLibrary(ClipShelf& shelf, const std::u16string& path)
{
    XMLParse reader;
    XmlNode root = LoadVersionedRoot(reader, path.c_str(), kRoot, kVersion);
    if (!root)
        return false;
    std::vector<VideoItem> items;
    bool whole = true;
    for (XmlNode c = root.FirstChild(); c; c = c.NextSibling()) {
        if (c.Type() != msxml::NodeType::Element || c.Name() != kItem)
            continue;
        VideoItem item;
        if (ReadItem(c, item))
            items.push_back(std::move(item));
        else
            whole = false;
    }
    shelf.items = std::move(items);
    return whole;
}
