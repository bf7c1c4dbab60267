/*
 * Delivers a track's pictures by frame number. Seek and Step set that number and bring up the
 * source of the clip there, plus the following clip's source inside a transition; GetFrame then
 * fetches the picture for the number without advancing it. When the position passes into the clip
 * already open as next, its source is moved into place instead of being opened again. Times are
 * derived from the frame number and the frame rate.
 */
#include "TrackVideoProcess.h"

#include "Fadeworks.h"

#include <algorithm>
#include <cstring>

namespace lanereader {

TrackVideoProcess::TrackVideoProcess(TimelineTrack* track, int width, int height,
                                     double frameRate, int flag)
    : track_(track), fps_(frameRate), mode_(flag == 1 ? 2 : 1)
{
    info_.width = width;
    info_.height = height;
    info_.frame_rate = frameRate;
    info_.total_frames = int(frameRate * TTGetLength(track) + 0.5);
    hasInfo_ = true;
    output_.Make(width, height);
    spare_.Make(width, height);
    from_.Make(width, height);
    to_.Make(width, height);
    // Opens the first clip. It needs hasInfo_, and the size in info_ that OpenSource passes on.
    SeekFrame(0, 1);
}

void TrackVideoProcess::Close()
{
    cur_.Close();
    next_.Close();
    curIndex_ = -1;
}

void TrackVideoProcess::OpenSource(VideoClipSource& source, TimelineClip* clip, double t)
{
    source.Open(clip, info_.width, info_.height, fps_, mode_);
    // The source was opened without the aspect, so one set earlier has to be handed to it here.
    source.SetDisplayAspect(aspectX_, aspectY_);
    if (source.error().Failed() && !error_.Failed())
        error_ = source.error();
    source.SeekTo(t);
}

void TrackVideoProcess::SetDisplayAspect(int x, int y)
{
    aspectX_ = x;
    aspectY_ = y;
    cur_.SetDisplayAspect(x, y);
    next_.SetDisplayAspect(x, y);
}

MediaFrame* TrackVideoProcess::PictureOf(VideoClipSource& source)
{
    MediaFrame* picture = source.Picture();
    if (source.error().Failed() && !error_.Failed())
        error_ = source.error();
    return picture;
}

double TrackVideoProcess::Seek(double t, int)
{
    if (!hasInfo_)
        return -1.0;
    ClipHit hit = FindClipAt(track_, t);
    if (!hit.clip) {
        cur_.Close();
        curIndex_ = -1;
        // The position moves even though the seek reports -1, so a later Step counts on from the
        // gap. Negative times stop at frame 0.
        frameNo_ = std::max(0, int(fps_ * t + 0.5));
        return -1.0;
    }
    if (hit.index == curIndex_ && cur_.clip() == hit.clip) {
        cur_.SeekTo(t);
    } else if (!next_.Empty() && next_.clip() == hit.clip) {
        cur_ = std::move(next_);
        cur_.SeekTo(t);
    } else {
        next_.Close();
        OpenSource(cur_, hit.clip, t);
    }
    curIndex_ = hit.index;
    if (hit.trans) {
        // A seek into a transition opens the next clip afresh at t; Step instead keeps the source
        // it has. Closing first also drops an old source when the transition has no next clip.
        next_.Close();
        if (hit.next)
            OpenSource(next_, hit.next, t);
    }
    frameNo_ = int(fps_ * t + 0.5);
    return t;
}

int TrackVideoProcess::SeekFrame(int frame, int)
{
    if (!hasInfo_)
        return 0;
    double reached = Seek(frame / fps_, 1);
    // Where no clip was found, Seek has already stored the frame it moved to.
    return reached < 0 ? frameNo_ : int(reached * fps_ + 0.5);
}

int TrackVideoProcess::Step(int n)
{
    if (!hasInfo_)
        return 0;
    const double tCur = frameNo_ / fps_;
    const double tNew = tCur + n / fps_;
    ClipHit hit = FindClipAt(track_, tNew);
    if (!hit.clip) {
        cur_.Close();
        frameNo_ += n;
        curIndex_ = -1;
        // Zero reports that no clip is there, although the position has moved by n.
        return 0;
    }
    if (hit.index == curIndex_ && cur_.clip() == hit.clip) {
        cur_.CatchUp(tNew, fps_);
    } else if (!next_.Empty() && next_.clip() == hit.clip) {
        cur_ = std::move(next_);
        // A source taking over starts at the time before the step and catches up from there: from
        // frame 49 by one at 25 fps, it seeks to 1.96 s and then catches up to 2.0 s.
        cur_.SeekTo(tCur);
        cur_.CatchUp(tNew, fps_);
    } else {
        next_.Close();
        OpenSource(cur_, hit.clip, tCur);
        cur_.CatchUp(tNew, fps_);
    }
    curIndex_ = hit.index;
    if (hit.trans && hit.next) {
        // The source stays open from step to step through the transition; only a different next
        // clip makes it open again.
        if (next_.clip() != hit.next)
            OpenSource(next_, hit.next, tCur);
        next_.CatchUp(tNew, fps_);
    }
    frameNo_ += n;
    return frameNo_;
}

MediaFrame* TrackVideoProcess::GetFrame()
{
    // Without a picture the caller has to supply its own, as at a gap.
    if (!cur_.processor())
        return nullptr;
    // A clip that yields no picture is shown through spare_, whose planes are never written after
    // Make and so stay black.
    MediaFrame* picture = PictureOf(cur_);
    if (!picture)
        picture = &spare_.frame();
    const double t = frameNo_ / fps_;
    ClipHit hit = FindClipAt(track_, t);
    if (hit.trans)
        picture = RenderTransition(picture, hit, t);
    picture->timestamp = picture->timestamp2 = int64_t(t * 10000000.0);
    return picture;
}

MediaFrame* TrackVideoProcess::RenderTransition(MediaFrame* picture, const ClipHit& hit, double t)
{
    MediaFrame* to = &spare_.frame();
    bool haveTo = true;
    // Without a next source the transition runs to black. A next source that yields no picture
    // leaves to_ alone, so its last good picture stays in use.
    if (next_.processor()) {
        to = PictureOf(next_);
        haveTo = to != nullptr;
    }
    CopyPlanes(from_.frame(), *picture);
    if (haveTo)
        CopyPlanes(to_.frame(), *to);
    TransParam param{};
    std::string id = TransitionId(hit.trans);
    std::memcpy(param.id, id.data(), id.size());
    // Counts to the end of the frame: at 25 fps a 1 s transition runs from 0.04 on its first frame
    // to 1.0 on its last, so it finishes completely.
    param.position = double(float(t - TCGetBeginTime(hit.trans) + 1.0 / fps_));
    param.duration = double(float(TCGetLength(hit.trans)));
    // A transition nobody offers leaves the from picture showing, not a
    // stale frame.
    CopyPlanes(output_.frame(), from_.frame());
    TransFrame dest = TransFrameOf(output_.frame());
    TransFrame from = TransFrameOf(from_.frame());
    TransFrame toFrame = TransFrameOf(to_.frame());
    TMTransitionProc(&dest, &from, &toFrame, &param);
    output_.frame().duration = picture->duration;
    output_.frame().flags = picture->flags | kPictureTransition;
    return &output_.frame();
}

} // namespace lanereader
