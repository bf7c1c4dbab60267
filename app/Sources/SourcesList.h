// The source cache: the probed sources of the last session, so that the
// source list comes back at start without probing again. One INI file in
// the user's documents folder (below the folder named by [System] name):
// section "SourcesFile", "Count" and nineteen keys per entry, each name
// followed by the entry's index.
#pragma once
#include "MediaTypes.h"
#include "RKSysUtils.h"
#include "WinFile.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct TSourceData {
    std::u16string FileName;
    std::u16string ThumbnailName;
    QZVideoInfo VideoInfo{};
    QZAudioInfo AudioInfo{};
    FILETIME LastWriteTime{};  // low, high
};

constexpr const char16_t* kSourcesCacheFileName = u"PlatterwiseSource.ini";

class TFileSourcesList : public TObject {
public:
    // The file under the documents folder and the main settings' [System]
    // name; the folder is made when missing.
    TFileSourcesList();
    // The file under a given documents folder and folder name.
    TFileSourcesList(const std::filesystem::path& documents, const std::u16string& folderName);

    // Documents folder / folder name / "PlatterwiseSource.ini". A folder name
    // that is not one plain folder (a path, "." or "..") is not used: the
    // file then lies directly in the documents folder, as for an empty name.
    static std::filesystem::path CachePath(const std::filesystem::path& documents,
                                           const std::u16string& folderName);

    const std::filesystem::path& Path() const { return path_; }
    int GetCount() const;
    // Zero-fills the entry and, for 0 <= index < GetCount(), reads it; false
    // outside that range. Missing or unreadable values read as zero.
    bool ReadItem(int index, TSourceData& entry) const;
    // Replaces the file by these entries; the file holds nothing else. False
    // when it could not be written, the old file then staying as it was.
    bool SaveAll(const std::vector<TSourceData>& entries);

    // The text SaveAll writes.
    static std::string FormatEntries(const std::vector<TSourceData>& entries);

private:
    void Reload();
    std::string Value(const std::string& key, int index) const;

    std::filesystem::path path_;
    // The section's values by key name in lower case.
    std::map<std::u16string, std::u16string> values_;
};
