// Finding the clip of a track at a time, and the times of a clip.
#pragma once
#include "QZ_Timeline.h"

#include <string>

namespace lanereader {

// What lies at a time on a track: the clip, its index, and when the time
// lies inside the clip's tail transition, that transition clip and the clip
// after it.
struct ClipHit {
    TimelineClip* clip = nullptr;
    int index = -1;
    TimelineClip* trans = nullptr;
    TimelineClip* next = nullptr;
};

ClipHit FindClipAt(TimelineTrack* track, double t);

// The time inside the clip's file for timeline time t (0 when before it).
double SourceTime(TimelineClip* clip, double t);

// The first clip that begins after t, or null (for gaps between clips).
TimelineClip* NextClipAfter(TimelineTrack* track, double t);

// A transition's identifier as 8-bit text: UTF-8, at most 63 bytes, cut at
// a character boundary.
std::string TransitionId(TimelineClip* trans);

} // namespace lanereader
