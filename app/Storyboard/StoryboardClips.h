// The storyboard's operations on timeline clips that the main window runs:
// adding a source of the source list to the current titleset, making the
// clip for a source dropped on a timeline, placing a loaded project's clip,
// the clip edit round trip, and the pictures of clips and transitions.
// The main window does what concerns its own controls (stopping the players,
// messages, the source list's entries, redrawing the timeline).
#pragma once
#include "ClipFields.h"
#include "ClipSettings.h"
#include "SourceFiles.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TMediaTask;
class TMediaTaskList;
namespace vcl {
class TCustomForm;
}

// Length of a tail transition given to a clip added from the source list.
constexpr double kAddedClipTransitionSeconds = 2.0;
// The pictures of the transitions: <program folder>/Transitions/Thumbnail/
// <identifier>.bmp, else the shared picture in the same folder.
constexpr char kTransitionPictureFolder[] = "Transitions/Thumbnail";
constexpr char kTransitionDefaultPicture[] = "Trans.bmp";

// A new video clip (one reference, the caller's) filled for a source and a
// new probed source item for it, as for a source dropped on a timeline.
TimelineClip* MakeSourceClip(TMediaTaskList& tasks, const TClipSource& source);

// Appends a clip for a source to the document's main track, with a tail
// transition of the given identifier for 2 s (none for an empty one), and
// marks the track for a new menu thumbnail when the document was empty.
// The clip, owned by the track; null without a document.
TimelineClip* AddSourceToTimeline(TimelineDocument* doc, TMediaTaskList& tasks, const TClipSource& source,
                                  const std::u16string& transitionId);

// "Add to SlideShow" and "Add all to SlideShow": the library's sources at
// these indexes, in order, each whose file exists appended as above with the
// identifier pickTransition gives (called once per clip); onMissing hears of
// each index whose file is gone. Answers how many clips were added.
int AddLibrarySources(TimelineDocument* doc, TMediaTaskList& tasks, const TClipShelf& shelf,
                      const std::vector<int>& indexes, const std::function<std::u16string()>& pickTransition,
                      const std::function<void(int index)>& onMissing);

// One of the identifiers, each as likely; empty for none.
std::u16string PickRandomTransition(const std::vector<std::u16string>& ids);

// What placing a project clip did.
struct TProjectClipResult {
    TimelineClip* clip = nullptr;  // owned by the track; null when left out
    int newLibraryIndex = -1;      // a library item added for it, -1 none
    SourceRefusal refusal = SourceRefusal::None;  // why its file was left out
    QZVideoInfo probed{};  // its file's picture, whose size a refusal may name
};
// Adds a file to the clip library (probing it and making its thumbnail) and
// answers the new index, -1 when it cannot be decoded.
using TAddFileToLibrary = std::function<int(const std::u16string& path)>;

// Places a loaded project's clip record on the document's main track (not
// placed without a document). A file that is no regular file that can be
// read is left out before anything opens it, as are files the video filter
// refuses and files that cannot be decoded; the result says why
// (WhyNotLoadable). A file not in the library is added through addFile; a
// library item is never added twice for one file.
TProjectClipResult AddProjectClipToTimeline(TimelineDocument* doc, TMediaTaskList& tasks, TClipShelf& shelf,
                                            const ClipInfo& record, const std::u16string& videoFilter,
                                            const TAddFileToLibrary& addFile);

// The clip edit dialog: edits the item and answers kClipEditOk with the
// "to all" bits (ShowClipEditDialog, or a stand-in).
using TClipEditDialog = std::function<uint32_t(TMediaTask* item)>;

enum class TClipEditResult {
    NoClip,       // no document, an empty one, or not a video clip
    MissingFile,  // the clip's source file is gone (the caller tells the user)
    Cancelled,
    Applied,
};
// The clip edit round trip: the clip's settings into its source item (found
// by the clip id), the dialog, and on OK the item's settings back into the
// clip or every clip of the track, which is re-packed.
TClipEditResult EditTimelineClip(TimelineDocument* doc, TimelineClip* clip, TMediaTaskList& tasks,
                                 const TClipEditDialog& dialog);
// The same through the clip edit dialog over the owner.
TClipEditResult EditTimelineClip(vcl::TCustomForm* owner, TimelineDocument* doc, TimelineClip* clip,
                                 TMediaTaskList& tasks);

// A picture file: a ".bmp" (any case) as a bitmap, anything else as a JPEG
// picture. Null picture when it cannot be read.
QImage LoadPictureFile(const std::filesystem::path& file);
// The picture of a transition, the shared one when it has none of its own;
// empty when neither exists.
std::filesystem::path TransitionPictureFile(const std::filesystem::path& programFolder,
                                            const std::u16string& transitionId);
