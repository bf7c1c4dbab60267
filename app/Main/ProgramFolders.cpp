/*
 * Settles where the program keeps its settings, log and work folders, and clears away what earlier
 * copies left behind. InitSettings has to run first: it points the shared SysConfig at the user's
 * ini file and completes that file from the shipped one beside the program. InitWorkFolders and
 * RemoveLeftoversOfGoneCopies then read their paths from SysConfig. Leftovers are looked for in
 * the folders the settings name, so a changed path moves the search with it.
 */
#include "ProgramFolders.h"

#include "Folders.h"
#include "LiveUpdateMgr.h"
#include "QZLogFile.h"
#include "QzBurn.h"
#include "SettingsNotice.h"
#include "SettingsRoutines.h"
#include "SysConfigs.h"
#include "ToolContract.h"
#include "WinFileReplace.h"
#include "WinOwnedNames.h"
#include "WinSystem.h"
#include "WinText.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace programfolders {

namespace {

constexpr char kFolderName[] = "Reelpress";

// Adds a slash only where none ends the path: "/a/b" and "/a/b/" both give "/a/b/". An empty path
// becomes "/", so callers pass a real folder.
std::u16string WithSlash(const std::filesystem::path& p)
{
    std::string s = p.string();
    if (s.empty() || s.back() != '/')
        s += '/';
    return win::ToUtf16(s);
}

// A value of the shipped settings that the program cannot work with, and
// why; the shipped value stands in for it.
struct TValueRule {
    const char16_t* section;
    const char16_t* key;
    // Asked about the user's value and the shipped one alike, so it must accept an empty string,
    // which is what a missing key reads as.
    bool (*usable)(const std::u16string& value);
    const char* why;
};

const TValueRule kValueRules[] = {
    // The product decides the title, the running copy found and which files
    // open as projects.
    {u"System", u"FullName", IsKnownProductName, "not a product the program knows"},
    // The update check names the product by it.
    {u"System", u"ProductID", [](const std::u16string& value) { return !value.empty(); }, "empty"},
};

} // namespace

// The variable counts only when it holds an absolute path; unset, empty or relative, it gives way
// to the fallback under the home folder. With XDG_CONFIG_HOME unset, the settings land in
// .config/Reelpress/reelpress.ini there.
std::filesystem::path XdgFolder(const char* variable, const char* homeFallback)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    return win::HomeFolder() / homeFallback;
}

std::filesystem::path SettingsFile()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") / kFolderName / "reelpress.ini";
}

std::filesystem::path LogFile()
{
    return XdgFolder("XDG_STATE_HOME", ".local/state") / kFolderName / "Log" / "Log.txt";
}

std::filesystem::path CacheFolder()
{
    return UserCacheFolder();
}

std::vector<std::string> InitSettings()
{
    const std::filesystem::path file = SettingsFile();
    // With an error code the call reports failure instead of throwing, so start-up goes on after
    // the notice. A folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        settingsnotice::FolderNotMade(file.parent_path(), ec);
    // What a write of the settings cut off in an earlier run left beside them.
    win::RemoveStaleReplacements(file);
    SysConfig.Init(win::ToUtf16(file.string()));
    return CompleteSettings(SysConfig, win::ProgramPath().parent_path() / "reelpress.ini");
}

// Works in two passes. The first copies shipped keys the user's file lacks and leaves present ones
// alone, even empty ones. The second checks the rules and returns one message per value replaced.
// A missing ProductID is thus filled in silently, while an empty one is replaced and reported.
std::vector<std::string> CompleteSettings(const TConfig& settings, const std::filesystem::path& defaults)
{
    const std::u16string from = win::ToUtf16(defaults.string());
    std::vector<std::u16string> sections, keys;
    IniReadSectionNames(from, sections);
    for (const std::u16string& section : sections) {
        IniReadSection(from, section, keys);
        for (const std::u16string& key : keys)
            if (!settings.ValueExists(section, key))
                settings.WriteString(section, key, IniReadString(from, section, key, u""));
    }
    std::vector<std::string> replaced;
    for (const TValueRule& rule : kValueRules) {
        const std::u16string value = settings.ReadString(rule.section, rule.key, u"");
        const std::u16string shipped = IniReadString(from, rule.section, rule.key, u"");
        // When the shipped value fails the rule too, the user's stays as it is: swapping one
        // unusable value for another would gain nothing.
        if (rule.usable(value) || !rule.usable(shipped))
            continue;
        settings.WriteString(rule.section, rule.key, shipped);
        replaced.push_back("The setting [" + win::ToUtf8(rule.section) + "] " + win::ToUtf8(rule.key) + "=\"" +
                           win::ToUtf8(value) + "\" cannot be used (" + rule.why + "); \"" + win::ToUtf8(shipped) +
                           "\" is used instead.");
    }
    return replaced;
}

// Only empty paths get a default, which is written back to the settings; a folder the user chose
// is kept on later runs.
void InitWorkFolders()
{
    const std::u16string name = SysConfig.ReadString(u"System", u"name", u"");
    std::error_code ec;
    if (SysConfig.ReadString(u"System", u"TempPath", u"").empty()) {
        std::filesystem::create_directories(CacheFolder(), ec);
        const std::u16string temp = DefaultWorkFolder(name);
        SysConfig.WriteString(u"System", u"TempPath", temp);
        MakeWorkFolder(win::ToUtf8(temp));
    }
    if (SysConfig.ReadString(u"System", u"SnapshotPath", u"").empty()) {
        // No separator goes between the documents folder and the name, so that folder must end in
        // a slash: "/d/" and "N" give "/d/N/Snapshot".
        const std::u16string snapshots = win::ToUtf16(GetMyDocumentsFolder()) + name + u"/Snapshot";
        SysConfig.WriteString(u"System", u"SnapshotPath", snapshots);
        ForceDirectoriesW(snapshots);
    }
    if (SysConfig.ReadString(u"System", u"ThumbnailPath", u"").empty()) {
        const std::filesystem::path thumbnails = CacheFolder() / "Thumbnail";
        std::filesystem::create_directories(thumbnails, ec);
        SysConfig.WriteString(u"System", u"ThumbnailPath", WithSlash(thumbnails));
    }
}

win::SweepResult RemoveLeftoversOfGoneCopies()
{
    win::SweepResult result = toolcontract::RemoveLeftoversOfGoneCallers();
    result.Add(RemoveGoneJobFolders(win::ToUtf8(SysConfig.ReadString(u"System", u"TempPath", u""))));
    // The image folder: [System] ISOOutPath holds it (or, from the reset-path
    // dialog, an image file in it).
    const std::filesystem::path images(win::ToUtf8(SysConfig.ReadString(u"System", u"ISOOutPath", u"")));
    // A path that is missing or cannot be examined counts as no directory, without a throw, and
    // its parent is searched: "/v/disc.iso" leads to "/v".
    std::error_code ec;
    if (!images.empty())
        result.Add(win::RemoveLeftovers(std::filesystem::is_directory(images, ec) ? images : images.parent_path(),
                                        QZBURN_PARTIAL_IMAGE_PREFIX, win::NameTail::Random));
    // The DVD folder ([System] DVDFolderOutPath): a disc being built.
    const std::filesystem::path discs(win::ToUtf8(SysConfig.ReadString(u"System", u"DVDFolderOutPath", u"")));
    // Names with either kind of tail may lie here, so the folder is swept once for each.
    if (!discs.empty())
        for (const win::NameTail tail : {win::NameTail::Random, win::NameTail::Stamp})
            result.Add(win::RemoveLeftovers(discs, toolcontract::kDiscFolder, tail));
    // An update download cut off with its copy.
    result.Add(RemoveUpdateDownloadsOfGoneCopies());
    for (const std::filesystem::path& path : result.removed)
        WriteLog("Removed what a copy of Reelpress that is gone left: " + path.string());
    for (const std::string& failure : result.failures)
        WriteLog("Could not remove what a copy of Reelpress that is gone left: " + failure);
    return result;
}

} // namespace programfolders
