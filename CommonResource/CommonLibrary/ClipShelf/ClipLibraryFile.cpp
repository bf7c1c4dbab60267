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
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        magnitude = std::min(magnitude * 10 + (text[pos] - u'0'), 1LL << 62);
    if (pos == start)
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

int32_t ToInt32(long long value)
{
    return int32_t(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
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

// The number an element holds; missing elements and texts without digits
// leave the value alone.
template <typename Store> void ReadNumber(const XmlNode& element, Store store)
{
    long long value;
    if (element && ScanInteger(element.Text(), value))
        store(value);
}

void ReadChangeTime(const XmlNode& element, VideoItem& out)
{
    std::u16string text = element.Text();
    size_t comma = text.find(u',');
    long long high, low;
    if (ScanInteger(std::u16string_view(text).substr(0, comma), high))
        out.changeTimeHigh = DWORD(high);
    if (comma != std::u16string::npos && ScanInteger(std::u16string_view(text).substr(comma + 1), low))
        out.changeTimeLow = DWORD(low);
}

void ReadAudio(const XmlNode& element, QZAudioInfo& audio)
{
    auto [rate, channels, bits, bytes, length] = Children<5>(
        element, {u"sample_rate", u"channels", u"bitspersample", u"bytespersecond", u"length"});
    ReadNumber(rate, [&](long long v) { audio.sample_rate = ToInt32(v); });
    ReadNumber(channels, [&](long long v) { audio.channels = ToInt32(v); });
    ReadNumber(bits, [&](long long v) { audio.bitspersample = ToInt32(v); });
    ReadNumber(bytes, [&](long long v) { audio.bytespersecond = ToInt32(v); });
    ReadNumber(length, [&](long long v) { audio.length = double(v) / 1000.0; });
}

void ReadVideo(const XmlNode& element, QZVideoInfo& video)
{
    auto [width, height, rate, frames] =
        Children<4>(element, {u"width", u"height", u"frame_rate", u"total_frames"});
    ReadNumber(width, [&](long long v) { video.width = ToInt32(v); });
    ReadNumber(height, [&](long long v) { video.height = ToInt32(v); });
    ReadNumber(rate, [&](long long v) { video.frame_rate = double(v) / 1.0e7; });
    ReadNumber(frames, [&](long long v) { video.total_frames = ToInt32(v); });
}

// Reads one item; false when it lacks its file name or stream information.
bool ReadItem(const XmlNode& item, VideoItem& out)
{
    auto [file, thumb, time, audio, video] =
        Children<5>(item, {u"FileName", u"ThumbName", u"ChangeTime", u"QZAudioInfo", u"QZVideoInfo"});
    if (!file || !audio || !video)
        return false;
    out.path = file.Text();
    out.thumbnail = thumb.Text();
    ReadChangeTime(time, out);
    ReadAudio(audio, out.audio);
    ReadVideo(video, out.video);
    return !out.path.empty();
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
    shelf.items.clear();
    XMLParse reader;
    XmlNode root = LoadVersionedRoot(reader, path.c_str(), kRoot, kVersion);
    if (!root)
        return false;
    bool whole = true;
    for (XmlNode c = root.FirstChild(); c; c = c.NextSibling()) {
        if (c.Type() != msxml::NodeType::Element || c.Name() != kItem)
            continue;
        VideoItem item;
        if (ReadItem(c, item))
            shelf.items.push_back(std::move(item));
        else
            whole = false;
    }
    return whole;
}
