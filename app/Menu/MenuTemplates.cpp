#include "MenuTemplates.h"

#include "WinProfile.h"
#include "WinText.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace menutemplates {

namespace {

bool IsSettingsName(const std::string& name)
{
    const size_t dot = name.find('.');
    return dot != std::string::npos && name.compare(dot, std::string::npos, ".ini") == 0;
}

// The folder's entries in name order; none when it cannot be read.
std::vector<fs::directory_entry> Entries(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    return entries;
}

void Search(const fs::path& folder, const std::u16string& prefix, std::vector<std::u16string>& found)
{
    for (const fs::directory_entry& entry : Entries(folder)) {
        std::error_code error;
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(error)) {
            Search(entry.path(), prefix + win::ToUtf16(name) + u"/", found);
            continue;
        }
        if (!entry.is_regular_file(error) || !IsSettingsName(name))
            continue;
        if (entry.file_size(error) == 0 && !error)
            return;
        found.push_back(prefix + win::ToUtf16(name));
    }
}

} // namespace

std::vector<std::u16string> FindTemplateFiles(const std::u16string& folder)
{
    std::vector<std::u16string> found;
    if (folder.empty())
        return found;
    std::u16string prefix = folder;
    if (prefix.back() != u'/')
        prefix += u'/';
    Search(fs::path(win::ToUtf8(folder)), prefix, found);
    return found;
}

std::u16string FolderOf(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string TemplatePicture(const std::u16string& iniFile, const std::u16string& section,
                               const std::u16string& key)
{
    WCHAR value[MAX_PATH + 1] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, MAX_PATH, iniFile.c_str());
    return FolderOf(iniFile) + value;
}

} // namespace menutemplates
