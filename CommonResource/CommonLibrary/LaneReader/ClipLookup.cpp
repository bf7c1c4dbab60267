/*
 * Answers time questions about a track by scanning its clips through the timeline getters, keeping
 * no state. The clip is found first, and its tail transition is looked at only once that clip
 * covers the time.
 */
#include "ClipLookup.h"

#include "WinText.h"

namespace lanereader {

namespace {

constexpr double kSlack = 0.001;

// Both ends are moved 1 ms earlier, so rounding just below a cut picks the later clip: with a cut
// at 5.0, time 4.9995 belongs to the clip beginning there, never to both.
bool Covers(TimelineClip* clip, double t)
{
    return TCGetBeginTime(clip) - kSlack <= t && t < TCGetEndTime(clip) - kSlack;
}

} // namespace

ClipHit FindClipAt(TimelineTrack* track, double t)
{
    ClipHit hit;
    const int count = TTGetClipCount(track);
    for (int i = 0; i < count; ++i) {
        TimelineClip* clip = TTGetClip(track, i);
        if (clip && Covers(clip, t)) {
            hit.clip = clip;
            hit.index = i;
            break;
        }
    }
    if (!hit.clip)
        return hit;
    TimelineClip* trans = TCGetClipTailTrans(hit.clip);
    if (trans && Covers(trans, t)) {
        hit.trans = trans;
        hit.next = TRGetNextClip(trans);
    }
    return hit;
}

double SourceTime(TimelineClip* clip, double t)
{
    double s = t - TCGetBeginTime(clip) + TCGetPhysicalBegin(clip);
    // The slack admits times just before the clip, which would be negative in an uncut file.
    return s < 0 ? 0.0 : s;
}

TimelineClip* NextClipAfter(TimelineTrack* track, double t)
{
    TimelineClip* best = nullptr;
    const int count = TTGetClipCount(track);
    for (int i = 0; i < count; ++i) {
        TimelineClip* clip = TTGetClip(track, i);
        if (clip && TCGetBeginTime(clip) > t &&
            (!best || TCGetBeginTime(clip) < TCGetBeginTime(best)))
            best = clip;
    }
    return best;
}

std::string TransitionId(TimelineClip* trans)
{
    std::string id = win::ToUtf8(win::View(TRGetTransID(trans)));
    if (id.size() > 63) {
        // If byte 63 continues a character, back up to its lead byte: a 3-byte character at 62 to
        // 64 gives a cut at 62.
        size_t cut = 63;
        while (cut > 0 && (uint8_t(id[cut]) & 0xC0) == 0x80)
            --cut;
        id.resize(cut);
    }
    return id;
}

} // namespace lanereader
