/*
 * Puts clips on the document's main video track, from library sources or from a loaded project's
 * records, and finds the pictures for transitions. Both routes make a source item, give its
 * identifier to a new clip, fill the clip and pass it to Append, which hands it over to the track.
 * Files are checked before an item or clip is made for them. The track marking for the menu
 * thumbnail depends on whether the document was empty before the append, so that is read first.
 */
#include "StoryboardClips.h"

#include "ClipShelfWrapper.h"
#include "MediaTaskMgr.h"
#include "SourceFiles.h"

#include "WinText.h"

#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool FileExists(const std::u16string& path)
{
    // The error code form reports an unreadable path as false instead of throwing; a folder also
    // gives false.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

std::u16string RecordFile(const ClipInfo& record)
{
    size_t length = 0;
    // The size test comes first because a name filling the whole field has no ending zero.
    while (length < std::size(record.szFileName) && record.szFileName[length] != 0)
        ++length;
    return std::u16string(record.szFileName, length);
}

std::u16string RecordTransition(const ClipInfo& record)
{
    size_t length = 0;
    while (length < std::size(record.szTransID) && record.szTransID[length] != 0)
        ++length;
    return std::u16string(record.szTransID, length);
}

// Appends the clip and gives it its tail transition; the caller's reference
// is released. False when the track refused the clip.
bool Append(TimelineTrack* track, TimelineClip* clip, const std::u16string& transitionId, double seconds)
{
    // Index -1 means at the end, and a negative answer means the clip was refused, in which case
    // no transition is set.
    const bool placed = TTInsertClipIndex(track, clip, -1) >= 0;
    if (placed && !transitionId.empty())
        if (TimelineClip* trans = TTSetClipTailTransID(track, clip, transitionId.c_str(), seconds))
            TRSetTransID(trans, transitionId.c_str());
    // The reference from TCCreate is given up in both cases. A placed clip lives on through the
    // track; after a refusal the pointer must not be used, which is why callers then answer null.
    TCRelease(clip);
    return placed;
}

} // namespace

TimelineClip* MakeSourceClip(TMediaTaskList& tasks, const TClipSource& source)
{
    // The item comes first because the clip stores its Id, by which EditTimelineClip later finds
    // the item again.
    TMediaTask* item = AddSourceItem(tasks, source.path);
    TimelineClip* clip = TCCreate(kClipVideo);
    FillClipFromSource(clip, item->Id, source);
    return clip;
}

TimelineClip* AddSourceToTimeline(TimelineDocument* doc, TMediaTaskList& tasks, const TClipSource& source,
                                  const std::u16string& transitionId)
{
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    // Checked before the clip is made, so a missing track leaves no stray item in the task list.
    if (!track)
        return nullptr;
    TimelineClip* clip = MakeSourceClip(tasks, source);
    // This has to be asked before the append, after which the document is no longer empty.
    if (TDGetLength(doc) == 0)
        TTSetIsMenuThumbnail(track, -1);
    return Append(track, clip, transitionId, kAddedClipTransitionSeconds) ? clip : nullptr;
}

int AddLibrarySources(TimelineDocument* doc, TMediaTaskList& tasks, const TClipShelf& shelf,
                      const std::vector<int>& indexes, const std::function<std::u16string()>& pickTransition,
                      const std::function<void(int index)>& onMissing)
{
    int added = 0;
    for (int index : indexes) {
        const TClipSource source = ClipSourceOf(shelf, index);
        if (!FileExists(source.path)) {
            if (onMissing)
                onMissing(index);
            continue;
        }
        // Asked only after the file check, so missing files use up no transition. Without a
        // callback the clip gets none.
        const std::u16string transition = pickTransition ? pickTransition() : std::u16string();
        if (AddSourceToTimeline(doc, tasks, source, transition))
            ++added;
    }
    return added;
}

std::u16string PickRandomTransition(const std::vector<std::u16string>& ids)
{
    // This return also protects the range below, where size() - 1 would wrap around for an empty
    // list.
    if (ids.empty())
        return {};
    // Seeded once, on the first call; later calls continue the same sequence. The generator is
    // shared without a lock, so calls must not overlap between threads.
    static std::mt19937 generator{std::random_device{}()};
    return ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(generator)];
}

TProjectClipResult AddProjectClipToTimeline(TimelineDocument* doc, TMediaTaskList& tasks, TClipShelf& shelf,
                                            const ClipInfo& record, const std::u16string& videoFilter,
                                            const TAddFileToLibrary& addFile)
{
    TProjectClipResult result;
    const std::u16string file = RecordFile(record);
    result.refusal = FileRefusal(file);
    // The filter is consulted only while there is no refusal yet, so the first reason found is the
    // one reported.
    if (result.refusal == SourceRefusal::None && !IsAcceptedVideoFile(file, videoFilter))
        result.refusal = SourceRefusal::NotVideoKind;
    if (result.refusal != SourceRefusal::None)
        return result;
    // Looking the path up first is what keeps a file used by several records from being added to
    // the library again.
    int index = shelf.FindByPath(file);
    if (index < 0) {
        index = addFile ? addFile(file) : -1;
        if (index < 0) {
            result.refusal = WhyNotLoadable(file, true, &result.probed);
            // The file could not be added, so a reason must be given even if the check finds none.
            if (result.refusal == SourceRefusal::None)
                result.refusal = SourceRefusal::Undecodable;
            return result;
        }
        // Recorded before the track is looked up, so the caller learns of the new library entry
        // even if no clip is placed.
        result.newLibraryIndex = index;
    }
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    if (!track)
        return result;
    TMediaTask* item = AddSourceItem(tasks, file);
    TimelineClip* clip = TCCreate(kClipVideo);
    FillClipFromProject(clip, item->Id, record, ClipSourceOf(shelf, index));
    // Unlike AddSourceToTimeline, the track is marked only after the clip was accepted, so
    // emptiness is remembered here.
    const bool wasEmpty = TDGetLength(doc) == 0;
    if (Append(track, clip, RecordTransition(record), double(record.dwTransLength)))
        result.clip = clip;
    if (wasEmpty && result.clip)
        TTSetIsMenuThumbnail(track, -1);
    return result;
}

QImage LoadPictureFile(const fs::path& file)
{
    // extension() includes the dot, and a name without an extension falls to the JPG side.
    const bool bitmap = win::EqualsNoCase(file.extension().u16string(), u".bmp");
    return QImage(QString::fromStdString(file.string()), bitmap ? "BMP" : "JPG");
}

fs::path TransitionPictureFile(const fs::path& programFolder, const std::u16string& transitionId)
{
    const fs::path folder = programFolder / kTransitionPictureFolder;
    std::error_code ec;
    // An empty identifier would otherwise look for a file named just ".bmp".
    if (!transitionId.empty()) {
        const fs::path own = folder / (transitionId + u".bmp");
        if (fs::is_regular_file(own, ec))
            return own;
    }
    const fs::path shared = folder / kTransitionDefaultPicture;
    return fs::is_regular_file(shared, ec) ? shared : fs::path();
}
