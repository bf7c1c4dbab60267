// The clip edit round trip: clip to source item, the dialog, and back.
#include "StoryboardClips.h"

#include "MediaTaskMgr.h"
#include "VideoEditForm.h"

#include <filesystem>
#include <system_error>

TClipEditResult EditTimelineClip(TimelineDocument* doc, TimelineClip* clip, TMediaTaskList& tasks,
                                 const TClipEditDialog& dialog)
{
    // Every check runs before the first write, so NoClip and MissingFile leave both the clip and
    // its item unchanged.
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    if (!track || TDGetLength(doc) == 0 || !clip || TCGetType(clip) != kClipVideo)
        return TClipEditResult::NoClip;
    TMediaTask* item = tasks.FindById(TCGetClipID(clip));
    if (!item)
        return TClipEditResult::NoClip;
    // With an error code passed in, a path that cannot be queried gives false here instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(item->FileName), ec))
        return TClipEditResult::MissingFile;
    // The dialog is handed only the item, so the clip's current settings must be in it before the
    // dialog opens.
    CopyClipToSource(clip, *item);
    const uint32_t answer = dialog(item);
    // Cancelling returns before the clip is written; the item keeps what the copy and the dialog
    // left in it.
    if (!(answer & kClipEditOk))
        return TClipEditResult::Cancelled;
    CopySourceToClips(track, clip, *item,
                      TApplyToAll{(answer & kClipEditEffectsToAll) != 0, (answer & kClipEditWatermarkToAll) != 0});
    return TClipEditResult::Applied;
}

TClipEditResult EditTimelineClip(vcl::TCustomForm* owner, TimelineDocument* doc, TimelineClip* clip,
                                 TMediaTaskList& tasks)
{
    return EditTimelineClip(doc, clip, tasks, [owner](TMediaTask* item) { return ShowClipEditDialog(owner, item); });
}
