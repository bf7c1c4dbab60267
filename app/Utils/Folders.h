// Folders: the program's work folders, which it alone empties or deletes,
// the documents folder, folder creation, the per-user copy of files kept
// beside the program, and the default image file name. Paths are UTF-8
// unless a routine takes UTF-16; folders are joined with "/".
#pragma once
#include "RKSysUtils.h"
#include "WinOwnedNames.h"

#include <string>

// The file the program writes into every work folder it makes; only a
// folder holding it is ever emptied or deleted.
constexpr char kWorkFolderMarker[] = ".reelpress-work";

// Folders never emptied or deleted, also when marked: the root, the home
// and documents folders, everything above them, and relative paths.
bool IsProtectedFolder(const std::string& folder);
// A work folder is a folder of the user's own that no one else can write
// into, holding the mark; links to it are followed (the user may keep it
// wherever they like), what it is then is looked at through its handle.
// Creates the folder (one level, the user's alone) when missing, or adopts
// an existing empty one of the user's, and marks it as a work folder; true
// when it is a marked work folder now. A marked folder of the user's that
// others may write into is closed to them first. A folder that holds
// anything but is not marked, or is not the user's own alone, stays as it
// is.
bool MakeWorkFolder(const std::string& folder);
bool IsWorkFolder(const std::string& folder);
// Why a folder cannot be (made) a work folder, empty when it can: a folder
// the program never empties, one of another user or that others can write
// into (its owner and mode named), one holding what it did not put there,
// or the system's words on making it or a file in it.
std::string WhyNoWorkFolder(const std::string& folder);
// The work folder a user who chose none gets: their own, in their cache
// folder: UserCacheFolder(), "/", name and "Temp/".
std::u16string DefaultWorkFolder(const std::u16string& name);

// True when files can be made in the folder, or, while it does not exist
// yet, in its nearest existing parent (where it would be made); tried with
// a file that is removed again.
bool FolderTakesFiles(const std::string& folder);
// Why it does not, in the system's words ("Permission denied"); empty when
// it does.
std::string WhyFolderTakesNoFiles(const std::string& folder);

// Every job works in a folder of its own in the work folder: made new and
// claimed (win::OwnedFolder, named "<kJobFolder>-<pid>-" and six letters or
// digits, its mark held locked while the job runs) through the work
// folder's handle once that was found the user's own, checked the same way,
// before anything is written or removed, and removed with all it holds when
// the job is over. The job writes into it through its handle
// (OwnedFolder::HandlePath).
// A job never removes what another job that runs holds, in this copy or in
// another (the same home, another pid namespace): only the folders of jobs
// that are gone, whose marks' locks are free.
constexpr char kJobFolder[] = ".reelpress-job";
// Makes the work folder when it is missing (MakeWorkFolder), removes the
// folders of jobs that are gone (told in swept), then makes job a new folder
// of its own in it. False, with why in words, when there is none.
bool MakeJobFolder(const std::string& workFolder, win::OwnedFolder& job, win::SweepResult& swept,
                   std::string& why);
// Removes the folders of jobs that are gone from the work folder.
win::SweepResult RemoveGoneJobFolders(const std::string& workFolder);

// The user's documents folder with a trailing "/"; "/" alone when there is
// none.
std::string GetMyDocumentsFolder();
// The program's folder in the user's cache: $XDG_CACHE_HOME/Reelpress, else
// ~/.cache/Reelpress (no trailing "/"), the home of the user's account where
// HOME is not set; work files, thumbnails and comparison files live under it.
std::string UserCacheFolder();
// Creates every missing folder of the path; false for an empty path or one
// without "/". Answers the result of the last creation tried (false when
// every folder existed).
bool ForceDirectoriesW(const std::u16string& path);

// The per-user copy of a file kept in a folder users may not write to: the
// user's data folder + "VirtualStore" + the file's folder.
std::u16string VirtualStorePath(const std::u16string& fileName);
// The file's last write time; time stays as it is when it cannot be read.
void ReadFileWriteTime(const std::u16string& fileName, TDateTime& time);
// True for paths under the system's program folders ("/usr", "/opt").
bool IsProgramOrWindowsPath(const std::u16string& fileName);
// The newer of the file and its per-user copy (see the .cpp).
std::u16string PickNewerFileCopy(const std::u16string& fileName);

// [System] ISOOutPath, "/", the local time as "YYYY-MM-DD-HHMMSS" and
// ".iso". Without a folder, or with the root, the folder is the documents
// folder + [System] name + "/ISO".
std::u16string MakeISOFileName();
// The same for a given folder and time (both spelt out for tests).
std::u16string MakeISOFileNameIn(const std::u16string& folder, TDateTime time);
