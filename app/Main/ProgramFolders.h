// Where the program keeps its settings, log and work files: the user's XDG
// folders, never the program folder (which may be read-only and is shared
// by every user).
#pragma once
#include <filesystem>
#include <string>

namespace programfolders {

// An XDG base folder: the variable's value when it is an absolute path,
// else $HOME followed by the fallback (".config", ".cache", ...).
std::filesystem::path XdgFolder(const char* variable, const char* homeFallback);

// $XDG_CONFIG_HOME/Reelpress/reelpress.ini
std::filesystem::path SettingsFile();
// $XDG_STATE_HOME/Reelpress/Log/Log.txt
std::filesystem::path LogFile();
// $XDG_CACHE_HOME/Reelpress
std::filesystem::path CacheFolder();

// Points the main settings at the user's file; on the first run that file
// starts as a copy of the defaults beside the program ("reelpress.ini").
void InitSettings();

// Fills in [System] TempPath, SnapshotPath and ThumbnailPath, each only
// when empty: the temporary folder in the cache folder (a work folder, one
// level made), the snapshots under the documents folder, the thumbnails in
// the cache folder.
void InitWorkFolders();

} // namespace programfolders
