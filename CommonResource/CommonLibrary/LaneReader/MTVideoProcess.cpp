/*
 * Plays several video tracks as one source: the main track's picture is the base, and the overlay
 * tracks' pictures are blended onto a copy of it in track order. Seeking and stepping move the
 * main track and the overlays together under one lock, but the main track alone supplies the
 * position that is reported. After construction and after each seek, step or fetched picture, the
 * tracks' stored errors are polled, so a failure inside a clip reaches the owner here.
 */
#include "MTVideoProcess.h"

#include <algorithm>
#include <cstring>

namespace lanereader {

MTVideoProcess::MTVideoProcess(TimelineDocument* doc, int width, int height, double frameRate,
                               int flag)
{
    Close();
    info_.width = width;
    info_.height = height;
    info_.frame_rate = frameRate;
    // Rounds to the nearest frame: 10 s at 29.97 gives 299.7, counted as 300.
    info_.total_frames = int(frameRate * TDGetLength(doc) + 0.5);
    hasInfo_ = true;
    main_ = std::make_unique<TrackVideoProcess>(TDGetTrack(doc, kTrackMainVideo, 0), width, height,
                                                frameRate, flag);
    // Overlay tracks beyond kMaxOverlays are left out of the picture.
    overlayCount_ = std::min(kMaxOverlays, TDGetTypeTrackCount(doc, kTrackOverlay));
    for (int i = 0; i < overlayCount_; ++i)
        overlays_[i] = std::make_unique<TrackVideoProcess>(TDGetTrack(doc, kTrackOverlay, i), width,
                                                           height, frameRate, flag);
    if (overlayCount_ > 0)
        mix_.Make(width, height);
    black_.Make(width, height);
    NoteFailure();
}

void MTVideoProcess::Close()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    hasInfo_ = false;
    main_.reset();
    for (auto& overlay : overlays_)
        overlay.reset();
    overlayCount_ = 0;
    mix_ = OwnedPicture();
    black_ = OwnedPicture();
}

double MTVideoProcess::Seek(double seconds, int flag)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!main_)
        return -1.0;
    double reached = main_->Seek(seconds, flag);
    // The overlays' results are ignored: an overlay with no clip at this time returns -1 and
    // simply adds nothing, while the seek still counts as done.
    for (int i = 0; i < overlayCount_; ++i)
        overlays_[i]->Seek(seconds, 1);
    NoteFailure();
    return reached;
}

int MTVideoProcess::SeekFrame(int frame, int flag)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!hasInfo_)
        return -1;
    // Seek takes the lock a second time on this thread, which is why the mutex is recursive.
    double reached = Seek(frame / info_.frame_rate, flag);
    // A time without a clip still moves the position there (showing black):
    // that frame is the answer, never a negative number.
    if (reached < 0)
        return main_->GetFrameNo();
    return int(reached * info_.frame_rate + 0.5);
}

int MTVideoProcess::Step(int n)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!main_)
        return 0;
    int result = main_->Step(n);
    for (int i = 0; i < overlayCount_; ++i)
        overlays_[i]->Step(n);
    NoteFailure();
    return result;
}

void MTVideoProcess::SetDisplayAspect(int x, int y)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (main_)
        main_->SetDisplayAspect(x, y);
    for (int i = 0; i < overlayCount_; ++i)
        overlays_[i]->SetDisplayAspect(x, y);
}

int MTVideoProcess::GetFrameNo()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    return main_ ? main_->GetFrameNo() : 0;
}

MediaFrame* MTVideoProcess::GetFrame()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!main_)
        return nullptr;
    MediaFrame* picture = main_->GetFrame();
    if (!picture) {
        // The main track has no clip here. The black picture is stamped from the frame number so
        // that time runs on through a gap: frame 50 at 25 fps gives 20000000, in units of 100 ns.
        picture = &black_.frame();
        const int64_t stamp = int64_t(main_->GetFrameNo() / info_.frame_rate * 10000000.0);
        picture->timestamp = picture->timestamp2 = stamp;
    }
    if (overlayCount_ == 0) {
        NoteFailure();
        return picture;
    }
    MediaFrame& mix = mix_.frame();
    mix.timestamp = picture->timestamp;
    mix.timestamp2 = picture->timestamp2;
    mix.duration = picture->duration;
    mix.flags = picture->flags;
    // Blending writes into its target, so it works on a copy. Drawn straight onto black_, an
    // overlay would still be there in the next gap.
    CopyPlanes(mix, *picture);
    for (int i = 0; i < overlayCount_; ++i)
        if (MediaFrame* over = overlays_[i]->GetFrame())
            BlendOverlay(mix, *over);
    NoteFailure();
    return &mix;
}

void MTVideoProcess::NoteFailure()
{
    // The first error stays for the life of the object; Close clears neither it nor the flag. When
    // several tracks have failed by the same poll, the main track's error wins, then the lowest
    // overlay's.
    if (error_.Failed() || !main_)
        return;
    bool kept = KeepFirstError(error_, main_->Error());
    for (int i = 0; i < overlayCount_ && !kept; ++i)
        kept = KeepFirstError(error_, overlays_[i]->Error());
    if (kept)
        info_.flags |= kSourceFailedFlag;
}

ClipError MTVideoProcess::LastError()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    return error_;
}

} // namespace lanereader
