// Subtitle tracks of the files QZ_DecMgr's video decoders read, for the
// effect chain that draws them onto the pictures.
#pragma once
#include "MediaTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace decmgr {

// A picture of a bitmap subtitle, straight (not premultiplied) 0xAARRGGBB.
struct SubtitleImage {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// One subtitle shown from start to end (seconds on the file's time line):
// a text (lines separated by '\n') or pictures, or both.
struct SubtitleCue {
    double start = 0, end = 0;
    std::u16string text;
    std::vector<SubtitleImage> images;
};

struct SubtitleTrack {
    // The picture size bitmap positions refer to (0 when unknown: the video's).
    int refWidth = 0, refHeight = 0;
    std::vector<SubtitleCue> cues;  // by start time
    // The cue showing at time t, or null.
    const SubtitleCue* At(double t) const;
};

// The cues of a subtitle track (an identifier as DecGetFileInfo reports it;
// 0 means the track named by the decoder's parameter block) of the file that
// `decoder` reads. Null when the decoder is not a live file decoder of this
// library or the file has no such subtitle track. Tracks are read once per
// file and kept while in use.
__attribute__((visibility("default"))) std::shared_ptr<const SubtitleTrack>
SubtitlesOf(VideoDecoder* decoder, int trackId);

// Reads a subtitle track of a file directly, and through the cache of tracks
// in use.
std::shared_ptr<const SubtitleTrack> ReadSubtitleTrack(const std::string& utf8Path, int trackId);
std::shared_ptr<const SubtitleTrack> CachedSubtitleTrack(const std::string& utf8Path, int trackId);
void ClearSubtitleCache();

} // namespace decmgr
