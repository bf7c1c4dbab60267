// The video source handed out: the main video track with up to five overlay
// tracks laid over it, under one lock.
//
// A clip whose file cannot be opened or decoded shows black, and the source
// raises kSourceFailedFlag in its information and keeps the first such error
// (LastError) for its owner: an encode of the document must fail.
#pragma once
#include "Pictures.h"
#include "TrackVideoProcess.h"

#include <memory>
#include <mutex>

namespace lanereader {

class MTVideoProcess final : public VideoDecoder {
public:
    static constexpr int kMaxOverlays = 5;

    MTVideoProcess(TimelineDocument* doc, int width, int height, double frameRate, int flag);
    ~MTVideoProcess() override { Close(); }

    void Close() override;
    int Open(int, int, int) override { return 1; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return hasInfo_ ? &info_ : nullptr; }
    void* GetExtra() override { return main_ ? main_->GetExtra() : nullptr; }
    double Seek(double seconds, int flag) override;
    int SeekFrame(int frame, int flag) override;
    MediaFrame* GetFrame() override;
    int GetFrameNo() override;
    int Step(int n) override;

    // Display aspect x:y of the pictures, for every track; 0 square pixels.
    void SetDisplayAspect(int x, int y);

    // The first clip that could not be played; empty while none.
    ClipError LastError();

private:
    // Takes a track's error as the source's, raising the failure flag.
    void NoteFailure();

    std::recursive_mutex lock_;
    QZVideoInfo info_{};
    bool hasInfo_ = false;
    std::unique_ptr<TrackVideoProcess> main_;
    std::unique_ptr<TrackVideoProcess> overlays_[kMaxOverlays];
    int overlayCount_ = 0;
    OwnedPicture mix_, black_;
    ClipError error_;
};

} // namespace lanereader
