// The pictures of one track: the clip under the position through its own
// decoder and processor, its tail transition rendered while the position
// lies inside it.
#pragma once
#include "ClipLookup.h"
#include "ClipSources.h"
#include "Pictures.h"

namespace lanereader {

class TrackVideoProcess final : public VideoDecoder {
public:
    // flag 1 encodes (processors in mode 2), 0 previews (mode 1).
    TrackVideoProcess(TimelineTrack* track, int width, int height, double frameRate, int flag);
    ~TrackVideoProcess() override { Close(); }

    void Close() override;
    int Open(int, int, int) override { return 1; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return hasInfo_ ? &info_ : nullptr; }
    void* GetExtra() override { return extra_; }
    double Seek(double seconds, int flag) override;
    int SeekFrame(int frame, int flag) override;
    MediaFrame* GetFrame() override;
    int GetFrameNo() override { return frameNo_; }
    int Step(int n) override;

    // Display aspect x:y of the pictures (0 square pixels): taken by the
    // open clips at once and by every clip opened later.
    void SetDisplayAspect(int x, int y);

    // The first clip of this track that could not be played, when any.
    const ClipError& Error() const { return error_; }

private:
    void OpenSource(VideoClipSource& source, TimelineClip* clip, double t);
    // The source's picture; an error it met is kept as the track's.
    MediaFrame* PictureOf(VideoClipSource& source);
    MediaFrame* RenderTransition(MediaFrame* picture, const ClipHit& hit, double t);

    TimelineTrack* track_ = nullptr;
    QZVideoInfo info_{};
    bool hasInfo_ = false;
    double fps_ = 25;
    int mode_ = 1;
    int aspectX_ = 0, aspectY_ = 0;
    int frameNo_ = 0;
    int curIndex_ = -1;
    uint8_t extra_[512] = {};
    VideoClipSource cur_, next_;
    OwnedPicture output_, spare_, from_, to_;
    ClipError error_;
};

} // namespace lanereader
