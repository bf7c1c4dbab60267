/*
 * Turns a wildcard path under the program's folder into a sorted list of named language files, and
 * checks whether a given path lies inside the language folder. The search splits the pattern into
 * folder and wildcard, sorts the matches, then opens each one to read its name. The path check
 * expects a folder resolved by LanguageFolder, because it compares resolved paths. No state is
 * kept, so each call looks at the file system afresh.
 */
#include "LanguageFiles.h"

#include "WinSystem.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>

namespace fs = std::filesystem;

namespace {

const char16_t kDefaultPattern[] = u"Languages/*.dat";

fs::path FromProgramFolder(std::u16string_view relative)
{
    std::string text = win::ToUtf8(relative);
    // Patterns may be written the Windows way; without this "Languages\en.dat" would be a single
    // file name on a POSIX system.
    std::replace(text.begin(), text.end(), '\\', '/');
    return win::ProgramPath().parent_path() / fs::path(text);
}

// An empty result covers a file that does not load as well as one without the expected root, and
// FindLanguageFiles drops both.
std::u16string ReadLanguageName(const fs::path& file)
{
    XMLParse reader;
    std::u16string path = win::ToUtf16(file.string());
    if (!reader.Load(path.c_str()))
        return {};
    XmlNode* root = reader.SelectNode(nullptr, kLanguageRoot, 0);
    std::u16string name;
    if (root)
        reader.GetAttribute(root, u"name", name);
    reader.ReleaseNode(root);
    return name;
}

// File names in the folder matching the wildcard, in the order a Windows file
// system lists them (letter case aside, then exactly).
std::vector<std::string> MatchingFiles(const fs::path& folder, const std::string& wildcard)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code overloads keep a missing folder from throwing: the loop does not run and the
    // list is empty.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Matching is case-sensitive: "*.dat" does not take "EN.DAT".
        if (fnmatch(wildcard.c_str(), name.c_str(), 0) == 0 && it->is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = win::CompareNoCase(win::ToUtf16(a), win::ToUtf16(b));
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

} // namespace

fs::path LanguageFolder(const WCHAR* pattern)
{
    fs::path full = FromProgramFolder(pattern ? win::View(pattern) : std::u16string_view(kDefaultPattern));
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(full.parent_path(), ec);
    return ec ? fs::path() : folder;
}

std::u16string ProgramRelativePathInside(const WCHAR* relative, const fs::path& folder)
{
    // An empty folder, LanguageFolder's answer on failure, has to be refused here: the comparison
    // below would run out of folder parts at once and accept any file.
    if (win::StrLen(relative) == 0 || folder.empty())
        return {};
    std::error_code ec;
    fs::path given = FromProgramFolder(win::View(relative));
    // A link whose target does not exist yet cannot be resolved: refused.
    if (fs::is_symlink(fs::symlink_status(given, ec)) && !fs::exists(given, ec))
        return {};
    // The file itself need not exist, so a new language file can be named. Any ".." is gone before
    // the comparison.
    fs::path file = fs::weakly_canonical(given, ec);
    if (ec || !file.has_filename())
        return {};
    // Component by component, so that "Languages2" is not inside "Languages".
    auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    // All of the folder's parts must match and something must remain. For "/app/Languages",
    // "/app/Languages/en.dat" leaves "en.dat" and passes, "/app/en.dat" differs at the second
    // name, and the folder itself leaves nothing.
    if (folderEnd != folder.end() || fileAt == file.end())
        return {};
    return win::ToUtf16(file.string());
}

std::vector<LanguageFileInfo> FindLanguageFiles(const WCHAR* pattern)
{
    fs::path full = FromProgramFolder(pattern ? win::View(pattern) : std::u16string_view(kDefaultPattern));
    fs::path folder = full.parent_path();
    std::vector<LanguageFileInfo> found;
    for (const std::string& name : MatchingFiles(folder, full.filename().string())) {
        fs::path file = folder / name;
        std::u16string languageName = ReadLanguageName(file);
        if (!languageName.empty())
            found.push_back({languageName, win::ToUtf16(file.string())});
    }
    return found;
}
