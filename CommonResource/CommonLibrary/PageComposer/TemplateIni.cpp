/*
 * Looks up values of one settings file and turns the picture names in it into paths that stay in
 * that file's folder. The constructor fixes the file path and its folder; each read then asks the
 * profile functions afresh, as no value is cached. ReadPath chains the helpers: ReadString gives
 * the raw name, Inside joins it to the folder and IsInside checks the result.
 */
#include "TemplateIni.h"

#include "WinProfile.h"
#include "WinText.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace templatepath {

std::u16string FolderOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

bool IsInside(const std::u16string& folder, const std::u16string& path)
{
    if (folder.empty() || path.empty())
        return false;
    // Only the path texts are compared, so neither has to exist: for "/t/sea/" and
    // "/t/sea/../x.png" the relative path is "../x.png", whose first part rejects it. The folder
    // itself gives "." and counts as inside.
    const fs::path base = fs::path(win::ToUtf8(folder)).lexically_normal();
    const fs::path full = fs::path(win::ToUtf8(path)).lexically_normal();
    const fs::path rel = full.lexically_relative(base);
    if (rel.empty())
        return false;
    const auto first = *rel.begin();
    return first != ".." && !rel.is_absolute();
}

std::u16string Inside(const std::u16string& folder, const std::u16string& name)
{
    std::u16string relative = name;
    for (auto& c : relative)
        if (c == u'\\')
            c = u'/';
    if (folder.empty() || relative.empty() || relative.front() == u'/')
        return {};
    std::u16string joined = folder;
    if (joined.back() != u'/')
        joined += u'/';
    joined += relative;
    return IsInside(folder, joined) ? joined : std::u16string();
}

} // namespace templatepath

// FolderOf reads path_, not the moved-from argument, so path_ must stay declared before folder_.
TemplateIni::TemplateIni(std::u16string path)
    : path_(std::move(path))
    , folder_(templatepath::FolderOf(path_))
{
}

std::u16string TemplateIni::ReadString(const char* section, const char* key) const
{
    if (path_.empty())
        return {};
    const std::u16string s = win::ToUtf16(section);
    const std::u16string k = win::ToUtf16(key);
    // One place more than kMaxValue, for the closing zero.
    std::vector<WCHAR> buffer(kMaxValue + 1, 0);
    GetPrivateProfileStringW(s.c_str(), k.c_str(), u"", buffer.data(), DWORD(buffer.size()), path_.c_str());
    buffer.back() = 0;
    return std::u16string(buffer.data());
}

int TemplateIni::ReadInt(const char* section, const char* key) const
{
    if (path_.empty())
        return 0;
    const std::u16string s = win::ToUtf16(section);
    const std::u16string k = win::ToUtf16(key);
    return int(GetPrivateProfileIntW(s.c_str(), k.c_str(), 0, path_.c_str()));
}

std::u16string TemplateIni::ReadPath(const char* section, const char* key) const
{
    const std::u16string value = ReadString(section, key);
    if (value.empty())
        return folder_;
    const std::u16string inside = templatepath::Inside(folder_, value);
    return inside.empty() ? folder_ : inside;
}
