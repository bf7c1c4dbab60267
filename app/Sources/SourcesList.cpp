/*
 * Stores the source list with its probed properties in one INI section, where Count gives the
 * number of entries and each field is a numbered key such as Width0. Reload reads the section into
 * a map under lowercase keys, and Value, GetCount and ReadItem answer from that map without
 * touching the disk. SaveAll formats all entries, replaces the file and reloads, so the map
 * follows what the disk holds. ReadItem and FormatEntries must agree on every key name and on how
 * each number is written.
 */
#include "SourcesList.h"

#include "IniUtils.h"
#include "StreamInfo.h"
#include "SysConfigs.h"
#include "WinFileReplace.h"
#include "WinProfile.h"
#include "WinSystem.h"
#include "WinText.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace {

// Must equal the section header that FormatEntries writes, or saved entries are not found again.
const char16_t* const kSection = u"SourcesFile";

// A folder name that names exactly one folder below the documents folder.
bool IsPlainFolderName(std::u16string_view name)
{
    // The name is appended to a path, so a separator, "." or ".." could lead to another folder
    // than a direct child.
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(u"/\\") == std::u16string_view::npos && name.find(u'\0') == std::u16string_view::npos;
}

std::u16string StripTrailingDelimiters(std::u16string name)
{
    // "Clips\" becomes "Clips"; a name of delimiters only becomes empty, which IsPlainFolderName
    // then refuses.
    while (!name.empty() && (name.back() == u'/' || name.back() == u'\\'))
        name.pop_back();
    return name;
}

std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int32_t ParseInt(const std::string& text)
{
    int32_t value = 0;
    // Missing and malformed numbers both read as 0, so an absent Count means an empty list.
    return TryStrToInt(text, value) ? value : 0;
}

// Unsigned 32-bit values, also when a writer stored them signed.
uint32_t ParseUnsigned(const std::string& text)
{
    std::string t = Trimmed(text);
    // from_chars takes a minus sign but no plus sign.
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    // 64 bits hold both the signed and the unsigned range, so "-1" and "4294967295" both give
    // 4294967295. Values outside the two ranges give 0 instead of wrapping.
    int64_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty())
        return 0;
    if (value < INT32_MIN || value > int64_t(UINT32_MAX))
        return 0;
    return uint32_t(value);
}

// A point or, as locales with a decimal comma wrote it, a comma.
double ParseFloat(const std::string& text)
{
    std::string t = Trimmed(text);
    // A lone comma is taken as the decimal sign only when there is no point: "29,97" reads as
    // 29.97. "1,234.5" and "1,2,3" keep their commas, fail the full-length test below and give 0.
    if (t.find('.') == std::string::npos) {
        size_t comma = t.find(',');
        if (comma != std::string::npos && t.find(',', comma + 1) == std::string::npos)
            t[comma] = '.';
    }
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    double value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty() ? value : 0.0;
}

// The shortest text that reads back as the same value, with a point.
std::string FormatFloat(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// An INI line cannot hold a line break.
bool FitsOnALine(const std::u16string& text)
{
    return text.find_first_of(u"\r\n") == std::u16string::npos;
}

} // namespace

TFileSourcesList::TFileSourcesList()
    : TFileSourcesList(win::DocumentsFolder(), SysConfig.ReadString(u"System", u"name", u""))
{
}

TFileSourcesList::TFileSourcesList(const std::filesystem::path& documents, const std::u16string& folderName)
    : path_(CachePath(documents, folderName))
{
    std::error_code ec;
    // Creates one level only, so the documents folder itself must exist. This comes before any
    // SaveAll, which writes into that folder.
    std::filesystem::create_directory(path_.parent_path(), ec);
    Reload();
}

std::filesystem::path TFileSourcesList::CachePath(const std::filesystem::path& documents,
                                                  const std::u16string& folderName)
{
    std::u16string name = StripTrailingDelimiters(folderName);
    std::filesystem::path folder = documents;
    // An empty or unsuitable name is not an error: the cache file then lies directly in the
    // documents folder.
    if (IsPlainFolderName(name))
        folder /= win::ToUtf8(name);
    return folder / win::ToUtf8(kSourcesCacheFileName);
}

void TFileSourcesList::Reload()
{
    values_.clear();
    const std::u16string file = win::ToUtf16(path_.string());
    std::u16string buffer(1 << 16, u'\0');
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileSectionW(kSection, buffer.data(), DWORD(buffer.size()), file.c_str());
        // A section that does not fit is cut and reported as the buffer size less 2. For 65536
        // characters that is 65534, which fails this test, so the buffer doubles and the section
        // is read again.
        if (length + 2 < buffer.size())
            break;
        buffer.assign(buffer.size() * 2, u'\0');
    }
    for (size_t pos = 0; pos < length;) {
        // Each line ends with a null character, where the view stops; the step below adds 1 to
        // pass over it.
        std::u16string_view line(buffer.data() + pos);
        pos += line.size() + 1;
        // The first "=" splits the line, so a file name may itself contain one.
        size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos)
            continue;
        // The first of two equal keys counts, as in every profile read.
        values_.emplace(win::ToLower(line.substr(0, eq)), std::u16string(line.substr(eq + 1)));
    }
}

std::string TFileSourcesList::Value(const std::string& key, int index) const
{
    // A negative index means a key without a number, as for Count. Key "FileName" with index 3 is
    // looked up as "filename3", matching the lowercase keys Reload stores.
    std::string name = index < 0 ? key : key + std::to_string(index);
    auto it = values_.find(win::ToLower(win::ToUtf16(name)));
    return it == values_.end() ? std::string() : win::ToUtf8(it->second);
}

int TFileSourcesList::GetCount() const
{
    return ParseInt(Value("Count", -1));
}

bool TFileSourcesList::ReadItem(int index, TSourceData& entry) const
{
    // Cleared before the range check, so a refused index leaves a default entry and not the
    // previous item's values.
    entry = TSourceData{};
    if (index < 0 || index >= GetCount())
        return false;
    auto text = [&](const char* key) { return win::ToUtf16(Value(key, index)); };
    auto integer = [&](const char* key) { return ParseInt(Value(key, index)); };
    auto unsignedValue = [&](const char* key) { return ParseUnsigned(Value(key, index)); };
    auto real = [&](const char* key) { return ParseFloat(Value(key, index)); };

    entry.FileName = text("FileName");
    entry.ThumbnailName = text("ThumbnailName");
    QZVideoInfo& v = entry.VideoInfo;
    v.width = integer("Width");
    v.height = integer("Height");
    v.frame_rate = real("frame_rate");
    v.total_frames = integer("total_frames");
    v.aspect_x = integer("xratio");
    v.aspect_y = integer("yratio");
    // Read as signed because FormatEntries writes it signed; the cast brings back the same 32
    // bits.
    v.fourcc = uint32_t(integer("dwFourCC"));
    v.bits_per_pixel = integer("nBitsDepth");
    v.flags = integer("VideodwCapsFlag");
    QZAudioInfo& a = entry.AudioInfo;
    a.sample_rate = integer("sample_rate");
    a.channels = integer("channels");
    a.bitspersample = integer("bitspersample");
    a.bytespersecond = integer("bytespersecond");
    a.length = real("length");
    // Written unsigned, so values with the top bit set exceed the signed range and need the
    // unsigned reader.
    AudioCapsFlags(a) = int32_t(unsignedValue("AudiodwCapsFlag"));
    entry.LastWriteTime.dwLowDateTime = unsignedValue("dwLowDateTime");
    entry.LastWriteTime.dwHighDateTime = unsignedValue("dwHighDateTime");
    return true;
}

std::string TFileSourcesList::FormatEntries(const std::vector<TSourceData>& entries)
{
    // Entries with a line break in a name are left out before numbering, since the break would
    // start a false line. If the second of three is dropped, Count is 2 and the third gets index
    // 1, so the numbers have no gap.
    std::vector<const TSourceData*> kept;
    for (const TSourceData& e : entries)
        if (FitsOnALine(e.FileName) && FitsOnALine(e.ThumbnailName))
            kept.push_back(&e);
    std::string out = "[SourcesFile]\nCount=" + std::to_string(kept.size()) + "\n";
    for (size_t i = 0; i < kept.size(); ++i) {
        const TSourceData& e = *kept[i];
        const std::string n = std::to_string(i);
        auto line = [&](const char* key, const std::string& value) { out += key + n + "=" + value + "\n"; };
        const QZVideoInfo& v = e.VideoInfo;
        const QZAudioInfo& a = e.AudioInfo;
        line("FileName", win::ToUtf8(e.FileName));
        line("ThumbnailName", win::ToUtf8(e.ThumbnailName));
        line("Width", std::to_string(v.width));
        line("Height", std::to_string(v.height));
        line("frame_rate", FormatFloat(v.frame_rate));
        line("total_frames", std::to_string(v.total_frames));
        line("xratio", std::to_string(v.aspect_x));
        line("yratio", std::to_string(v.aspect_y));
        // A code with its top bit set comes out negative, the form that ReadItem's signed reader
        // takes.
        line("dwFourCC", std::to_string(int32_t(v.fourcc)));
        line("nBitsDepth", std::to_string(v.bits_per_pixel));
        line("VideodwCapsFlag", std::to_string(v.flags));
        line("sample_rate", std::to_string(a.sample_rate));
        line("channels", std::to_string(a.channels));
        line("bitspersample", std::to_string(a.bitspersample));
        line("bytespersecond", std::to_string(a.bytespersecond));
        // FormatFloat gives the shortest text that still restores the exact value, so repeated
        // saving and loading does not drift.
        line("length", FormatFloat(a.length));
        line("AudiodwCapsFlag", std::to_string(uint32_t(AudioCapsFlags(a))));
        line("dwLowDateTime", std::to_string(e.LastWriteTime.dwLowDateTime));
        line("dwHighDateTime", std::to_string(e.LastWriteTime.dwHighDateTime));
    }
    return out;
}

bool TFileSourcesList::SaveAll(const std::vector<TSourceData>& entries)
{
    const std::string text = FormatEntries(entries);
    bool written = win::WriteFileReplacing(path_, [&](const std::filesystem::path& temporary) {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        // The stream buffers its output, so a failed write may show only once flushed. Flushing
        // before the state is returned lets that failure reach WriteFileReplacing.
        out.flush();
        return bool(out);
    });
    // Done after a failed write too, so the map shows what the file really holds and not what was
    // meant to be saved. Entries that were left out also disappear here, which can shift the
    // indices callers use.
    Reload();
    return written;
}
