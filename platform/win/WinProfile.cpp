/*
 * Implements the Win32 private-profile calls on INI files by loading the whole file into lines at
 * each call, with nothing cached between calls. Readers find a section's line range and then a key
 * in it; writers change the lines and save the file whole in the encoding it was read with. Lines
 * a write does not touch, comments among them, keep their text and order. One mutex covers each
 * load and, for writers, the change and save that follow, so threads of this process do not lose
 * each other's changes.
 */
#include "WinProfile.h"

#include "WinFileReplace.h"
#include "WinText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using u16 = std::u16string;
using u16v = std::u16string_view;

// Made at first use. It is not recursive: a function that holds it must not call one of the public
// functions here that lock it.
std::mutex& ProfileMutex()
{
    static std::mutex m;
    return m;
}

u16v Trim(u16v s)
{
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// One INI file as its lines, in the encoding and line ends it was read with.
struct IniFile {
    std::vector<u16> lines;
    bool utf16 = false;
    bool utf8Bom = false;
    bool crlf = false;

    static std::optional<std::string> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Expects a fresh object, since lines are appended. A file that cannot be read leaves it
    // empty, so a later Save writes UTF-8 without a mark and with "\n" line ends.
    void Load(const std::string& path)
    {
        auto bytes = ReadBytes(path);
        if (!bytes)
            return;
        u16 text;
        const std::string& b = *bytes;
        if (b.size() >= 2 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xFE) {
            utf16 = true;
            // Low byte first: the bytes 41 00 make U+0041. An odd byte at the end is dropped.
            for (size_t i = 2; i + 1 < b.size(); i += 2)
                text.push_back(char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8)));
        } else {
            size_t start = 0;
            if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) {
                utf8Bom = true;
                start = 3;
            }
            text = win::ToUtf16(std::string_view(b).substr(start));
        }
        // One CRLF anywhere makes Save write CRLF on every line.
        crlf = text.find(u"\r\n") != u16::npos;
        size_t pos = 0;
        // A final line end adds no empty line: "a\nb\n" and "a\nb" both give two lines, and Save
        // ends both with a line end.
        while (pos < text.size()) {
            size_t nl = text.find(u'\n', pos);
            u16 line = text.substr(pos, nl == u16::npos ? u16::npos : nl - pos);
            if (!line.empty() && line.back() == u'\r')
                line.pop_back();
            lines.push_back(std::move(line));
            if (nl == u16::npos)
                break;
            pos = nl + 1;
        }
    }

    // Writes a temporary file beside the target and renames it over, so that a
    // failed write leaves the old file whole. Settings are written at every
    // change: the rename does not wait for the disk.
    bool Save(const std::string& path) const
    {
        u16 text;
        const u16 eol = crlf ? u"\r\n" : u"\n";
        for (const auto& l : lines)
            text += l + eol;
        std::string bytes;
        if (utf16) {
            bytes = "\xFF\xFE";
            for (char16_t c : text) {
                bytes.push_back(char(c & 0xFF));
                bytes.push_back(char(c >> 8));
            }
        } else {
            bytes = (utf8Bom ? "\xEF\xBB\xBF" : "") + win::ToUtf8(text);
        }
        return win::WriteFileReplacing(
            path,
            [&](const std::filesystem::path& temporary) {
                FILE* f = std::fopen(temporary.c_str(), "wb");
                if (!f)
                    return false;
                bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
                // fclose writes out what is still buffered, so a full disk may show only there. It
                // stands first so that the file is closed even after a short write.
                return (std::fclose(f) == 0) && ok;
            },
            false);
    }

    // Blank lines count as comments too, so KeyValue passes over them.
    static bool IsComment(u16v line)
    {
        line = Trim(line);
        return line.empty() || line[0] == u';' || line[0] == u'#';
    }

    // The name is what stands between "[" and the first "]", trimmed; text after it is ignored. "[
    // Video ] x" gives "Video", and a line without "]" is no header.
    static std::optional<u16> SectionName(u16v line)
    {
        line = Trim(line);
        if (line.empty() || line[0] != u'[')
            return std::nullopt;
        size_t close = line.find(u']');
        if (close == u16v::npos)
            return std::nullopt;
        return u16(Trim(line.substr(1, close - 1)));
    }

    // Key and value of a "key=value" line.
    static bool KeyValue(u16v line, u16& key, u16& value)
    {
        if (IsComment(line) || SectionName(line))
            return false;
        // Only the first "=" separates: a = "b=c" gives the key a and the value b=c. One pair of
        // matching quotes is taken off, and the size check keeps a lone quote as it is.
        size_t eq = line.find(u'=');
        if (eq == u16v::npos)
            return false;
        key = u16(Trim(line.substr(0, eq)));
        u16v v = Trim(line.substr(eq + 1));
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        value = u16(v);
        return true;
    }

    // [first, end) line range of a section's body, first = header index; -1 when absent.
    std::pair<int, int> FindSection(u16v section) const
    {
        // The first section of that name counts, compared without regard to case; a later one with
        // the same name is not reached.
        for (size_t i = 0; i < lines.size(); ++i) {
            auto name = SectionName(lines[i]);
            if (!name || !win::EqualsNoCase(*name, section))
                continue;
            size_t end = i + 1;
            while (end < lines.size() && !SectionName(lines[end]))
                ++end;
            return {int(i), int(end)};
        }
        return {-1, -1};
    }

    // Gives the line index of the first match, so of two equal keys the upper one is read and
    // replaced.
    int FindKey(std::pair<int, int> range, u16v key) const
    {
        u16 k, v;
        for (int i = range.first + 1; i < range.second; ++i)
            if (KeyValue(lines[i], k, v) && win::EqualsNoCase(k, key))
                return i;
        return -1;
    }

    std::vector<u16> SectionNames() const
    {
        std::vector<u16> names;
        for (const auto& l : lines)
            if (auto n = SectionName(l))
                names.push_back(*n);
        return names;
    }

    std::vector<std::pair<u16, u16>> Keys(std::pair<int, int> range) const
    {
        std::vector<std::pair<u16, u16>> keys;
        u16 k, v;
        // For an absent section, range {-1, -1}, i starts at 0 and the i >= 1 test ends the loop
        // at once.
        for (int i = range.first + 1; i >= 1 && i < range.second; ++i)
            if (KeyValue(lines[i], k, v))
                keys.emplace_back(k, v);
        return keys;
    }

    // Index after the last non-blank line of the section: where a new key goes.
    int InsertPoint(std::pair<int, int> range) const
    {
        int at = range.second;
        while (at - 1 > range.first && Trim(lines[at - 1]).empty())
            --at;
        return at;
    }

    void AppendSection(u16v section)
    {
        // Puts one blank line before the new header unless the file is empty or already ends in
        // one.
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back(u"[" + u16(section) + u"]");
    }
};

std::string PathOf(LPCWSTR fileName)
{
    return win::ToUtf8(win::View(fileName));
}

// Copies a zero-separated list ending in a second zero, truncated as the
// platform does: returns the characters copied without the final zero.
DWORD CopyList(const std::vector<u16>& items, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (const auto& item : items) {
        for (char16_t c : item) {
            // Keeps two places free for the closing zeros. pos grows by one between checks, so a
            // cut happens at exactly size - 2: "ab" and "c" with size 5 give a, b, 0, 0, 0 and the
            // answer 3. With room to spare, size 10 gives a, b, 0, c, 0, 0 and 5.
            if (pos + 2 >= size) {
                buffer[pos] = 0;
                buffer[pos + 1] = 0;
                return size - 2;
            }
            buffer[pos++] = c;
        }
        if (pos + 2 >= size) {
            buffer[pos] = 0;
            buffer[pos + 1] = 0;
            return size - 2;
        }
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return pos;
}

DWORD CopyValue(u16v value, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // One place is kept for the zero: "hello" with size 4 gives "hel" and the answer 3.
    DWORD n = std::min<DWORD>(DWORD(value.size()), size - 1);
    std::copy_n(value.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

} // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                               LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    std::lock_guard lock(ProfileMutex());
    IniFile ini;
    ini.Load(PathOf(fileName));
    // A null section lists the section names and a null key lists the section's key names, both as
    // zero-separated lists.
    if (!section)
        return CopyList(ini.SectionNames(), buffer, size);
    auto range = ini.FindSection(win::View(section));
    if (!key) {
        std::vector<u16> names;
        if (range.first >= 0)
            for (auto& kv : ini.Keys(range))
                names.push_back(kv.first);
        return CopyList(names, buffer, size);
    }
    if (range.first >= 0) {
        int at = ini.FindKey(range, win::View(key));
        u16 k, v;
        // A key that is present with an empty value gives the empty string, not the default.
        if (at >= 0 && IniFile::KeyValue(ini.lines[at], k, v))
            return CopyValue(v, buffer, size);
    }
    u16v def = win::View(defaultValue);
    // Trailing spaces of the default are dropped, but not tabs or leading spaces.
    while (!def.empty() && def.back() == u' ')
        def.remove_suffix(1);
    return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName)
{
    // An absent key gives the default; a present one is read as far as it is a
    // decimal number (0 when it is none).
    WCHAR buf[64];
    // Passed as the default, so getting it back means that the key is absent; an empty or
    // non-numeric value can then still be told apart and gives 0.
    static const WCHAR marker[] = u"\x1F\x1E";
    // Takes the mutex itself, so this function must not hold it.
    GetPrivateProfileStringW(section, key, marker, buf, 64, fileName);
    if (win::View(buf) == win::View(marker))
        return UINT(defaultValue);
    u16v s = Trim(win::View(buf));
    bool negative = !s.empty() && s[0] == u'-';
    if (negative || (!s.empty() && s[0] == u'+'))
        s.remove_prefix(1);
    long long value = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        // Stops long before long long can overflow. "12abc" gives 12, and "-5" gives 4294967291,
        // which is -5 again when read as an INT.
        if (value > 0xFFFFFFFFll)
            break;
    }
    return UINT(negative ? -value : value);
}

// Entries are rebuilt as "key=value" from the parsed parts, so comments, spaces around "=" and
// enclosing quotes are not in the list.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    std::lock_guard lock(ProfileMutex());
    IniFile ini;
    ini.Load(PathOf(fileName));
    std::vector<u16> items;
    auto range = ini.FindSection(win::View(section));
    if (range.first >= 0)
        for (auto& kv : ini.Keys(range))
            items.push_back(kv.first + u"=" + kv.second);
    return CopyList(items, buffer, size);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    if (!section || !fileName)
        return FALSE;
    // Held from the load to the save: a write by another thread in between would be overwritten
    // with the older lines.
    std::lock_guard lock(ProfileMutex());
    std::string path = PathOf(fileName);
    IniFile ini;
    ini.Load(path);
    auto range = ini.FindSection(win::View(section));
    if (!key) {
        // A null key removes the section from its header up to the next header, with the comments
        // and blank lines in between.
        if (range.first >= 0)
            ini.lines.erase(ini.lines.begin() + range.first, ini.lines.begin() + range.second);
        return ini.Save(path) ? TRUE : FALSE;
    }
    int at = range.first >= 0 ? ini.FindKey(range, win::View(key)) : -1;
    // A null value removes the key's line. The file is saved even when there was nothing to
    // remove.
    if (!value) {
        if (at >= 0)
            ini.lines.erase(ini.lines.begin() + at);
        return ini.Save(path) ? TRUE : FALSE;
    }
    u16 line = u16(win::View(key)) + u"=" + u16(win::View(value));
    if (at >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling, and old spacing and
        // quotes go.
        ini.lines[at] = line;
    } else if (range.first >= 0) {
        ini.lines.insert(ini.lines.begin() + ini.InsertPoint(range), line);
    } else {
        ini.AppendSection(win::View(section));
        ini.lines.push_back(line);
    }
    return ini.Save(path) ? TRUE : FALSE;
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR data, LPCWSTR fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard lock(ProfileMutex());
    std::string path = PathOf(fileName);
    IniFile ini;
    ini.Load(path);
    std::vector<u16> body;
    // data is a list of zero-terminated strings ended by an empty one: "a=1", zero, "b=2", zero,
    // zero gives two lines. Null gives none.
    for (const WCHAR* p = data; p && *p; p += win::StrLen(p) + 1)
        body.emplace_back(p);
    auto range = ini.FindSection(win::View(section));
    if (range.first >= 0) {
        // The body goes first, while the indices still hold, and the header stays at range.first.
        // Null data then removes the header as well, whereas an empty list leaves the section
        // there without keys.
        ini.lines.erase(ini.lines.begin() + range.first + 1, ini.lines.begin() + range.second);
        if (!data)
            ini.lines.erase(ini.lines.begin() + range.first);
        else
            ini.lines.insert(ini.lines.begin() + range.first + 1, body.begin(), body.end());
    } else if (data) {
        ini.AppendSection(win::View(section));
        ini.lines.insert(ini.lines.end(), body.begin(), body.end());
    }
    return ini.Save(path) ? TRUE : FALSE;
}
