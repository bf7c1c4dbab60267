// A timeline clip's fields as the program fills them: from a source of the
// source list (added or dropped) and from a clip record of a loaded project.
#pragma once
#include "ProjectRecords.h"
#include "QZ_Timeline.h"
#include "Watermark.h"

#include "MediaTypes.h"

#include <string>

class TClipShelf;
class TMediaTask;
class TMediaTaskList;

// What a clip takes from its clip library item.
struct TClipSource {
    std::u16string path;
    std::u16string thumbnail;
    QZVideoInfo video{};
};

// The library item at an index (empty for none).
TClipSource ClipSourceOf(const TClipShelf& shelf, int index);

// A source's length in seconds: frames / frame rate; 0 without a frame rate.
double SourceLength(const QZVideoInfo& video);

// A new source item for the file (open mode 0), zoom mode 0, probed at once.
TMediaTask* AddSourceItem(TMediaTaskList& tasks, const std::u16string& path);

// A source added from the source list or dropped on a timeline: resize style
// 0, the item's identifier, file, thumbnail, picture size, on [0, length)
// from the file's start.
void FillClipFromSource(TimelineClip* clip, int clipId, const TClipSource& source);

// A clip of a loaded project: times, sound, picture settings, crop (when the
// record uses one), sub-picture and watermark records from the record; file,
// thumbnail and picture size from the library item.
void FillClipFromProject(TimelineClip* clip, int clipId, const ClipInfo& record, const TClipSource& source);

// The project record's watermark as the engine's watermark record: left from
// VerticalPos, top from HorizenPos (as the project file stores them), width,
// height, transparency, picture path, text and the text's font (without its
// character set).
void ProjectWatermarkToData(const ClipWaterMark& mark, WatermarkData& data);
