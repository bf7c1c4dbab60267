// Saving the main window's work as a project file, loading one back, and
// comparing the work with the project file. The window hands over its
// titlesets, its menu manager and its output settings, and places what a load
// gives back; nothing here touches the window's controls or its project state.
#pragma once
#include "ChapterRoll.h"
#include "OutputSettings.h"
#include "PageHost.h"
#include "ProjectChecks.h"
#include "ProjectRecords.h"
#include "QZ_Timeline.h"

#include <functional>
#include <string>
#include <vector>

// The storyboard's titlesets in order: the timeline document of titleset i,
// null past the last.
using TTitlesetDocuments = std::function<TimelineDocument*(int titleset)>;

// The work as the window holds it.
struct TProjectWork {
    TTitlesetDocuments titlesets;
    MGHandle menuManager = nullptr;
    TProjectOutputSettings output;
    // Runs the window's pending messages between clips; may be empty.
    std::function<void()> processMessages;
};

enum class TSaveStatus {
    Saved,
    TextTooLong,  // a clip file, transition or output path does not fit its field
    WriteFailed,  // the file could not be written; the one that was there is untouched
};

struct TSaveResult {
    TSaveStatus status = TSaveStatus::WriteFailed;
    std::u16string tooLong;  // the text that does not fit, for TextTooLong
    DWORD systemError = 0;   // the system's reason for WriteFailed (ERROR_DISK_FULL ...), 0 when none
    bool Saved() const { return status == TSaveStatus::Saved; }
};

// Writes the work to path: one title per titleset (the job's default encode
// parameters), one clip record per clip of its main track, the output
// settings and the menu XML. The file is replaced only once the new one is
// complete (written beside it, then renamed over it); it is never deleted
// first, and a failure leaves it as it was.
TSaveResult SaveProject(const TProjectWork& work, const std::u16string& path);

// A disc holds at most this many titlesets: one title slot of the menu each.
inline constexpr int kMaxTitlesets = TL_THUMBNAIL_SLOTS;

// A project file as the window places it.
struct TLoadedProject {
    bool readable = false;
    // Why it is not, and the system's or the XML reader's words for it.
    TProjectFault fault = TProjectFault::None;
    std::string systemError;
    // Clip records per title, in order. Never empty: a file without titles,
    // or one that could not be read, gives one empty title, so the window's
    // titlesets and the menu's titles stay one for one. At most
    // kMaxTitlesets; the file's titles after those are left out and counted.
    std::vector<std::vector<ClipInfo>> titles = std::vector<std::vector<ClipInfo>>(1);
    int titlesLeftOut = 0;
    TProjectOutputSettings output;
    std::u16string menuXml;  // empty when the project holds none
    // Values outside what the program allows, with what the load made of
    // them (a clip left out, a default used).
    std::vector<TValueProblem> problems;
};

TLoadedProject LoadProject(const std::u16string& path);

// The program's private folder for comparison saves: "Reelpress/compare" in
// the user's cache folder (XDG_CACHE_HOME, else ~/.cache).
std::string ProjectCompareFolder();

// Removes the comparison files that runs cut off before this program
// started left in the comparison folder.
void RemoveStaleComparisons(const std::string& compareFolder = ProjectCompareFolder());

// True when the work differs from the project file in titles, clips, output
// settings other than the image file name, or menu pages; also when either
// side cannot be written or read. The work is saved into a file of its own in
// compareFolder (a work folder made on first use), which is deleted again.
// Nothing about the project's saved state changes.
bool WorkDiffersFromProject(const TProjectWork& work, const std::u16string& projectFile,
                            const std::string& compareFolder = ProjectCompareFolder());
