// A timeline clip's settings carried to its source item before the clip edit
// dialog and back afterwards, to the clip or to every clip of its titleset.
#pragma once
#include "QZ_Timeline.h"
#include "SubPicRecord.h"
#include "Watermark.h"

#include <cstdint>

class TMediaTask;

// The item's subtitle settings into a sub-picture record; the record's other
// fields stay as they are.
void SubtitleToSubPicRecord(const TMediaTask& item, SubPicRecord& record);
// A sub-picture record into the item's subtitle settings (for an item with
// subtitle tracks): on or off, own style, font, transparency, position and
// the track of the record's stream id selected while shown.
void SubPicRecordToSubtitle(const SubPicRecord& record, TMediaTask& item);
// An enabled watermark record into the item's watermark settings; a record
// that is off leaves the item as it is.
void WatermarkDataToSource(const WatermarkData& data, TMediaTask& item);

// The clip's settings into its item: picture settings, sound, crop, zoom,
// flips, effect, deinterlacing, trim (start and end from the clip's place in
// its file), the watermark when the clip has one switched on, and the
// subtitle when the item has subtitle tracks and the clip a record.
void CopyClipToSource(TimelineClip* clip, TMediaTask& item);

// Which settings go to every clip of the track (the clip edit dialog's
// answer bits kClipEditEffectsToAll and kClipEditWatermarkToAll).
struct TApplyToAll {
    bool effects = false;
    bool watermark = false;
};

// The item's settings after an edit into the clip (and, as asked, the
// effects or the watermark into every clip of the track), then the track
// re-packed. Every clip gets the watermark at the same place relative to its
// own picture size.
void CopySourceToClips(TimelineTrack* track, TimelineClip* clip, const TMediaTask& item, TApplyToAll toAll);
