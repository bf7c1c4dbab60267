// The sound of one track: the clip under the position through its own
// decoder and processor, the clip after a tail transition mixed in while the
// position lies inside it, silence where a clip or a gap has no sound.
#pragma once
#include "ClipLookup.h"
#include "ClipSources.h"

#include <vector>

namespace lanereader {

class TrackAudioProcess final : public AudioDecoder {
public:
    TrackAudioProcess(TimelineTrack* track, int sampleRate, int channels);
    ~TrackAudioProcess() override { Close(); }

    void Close() override;
    int Open(int, int, int) override { return 1; }
    double Seek(double seconds) override;
    MediaFrame* GetChunk() override;
    double GetPos() override { return pos_; }
    QZAudioInfo* GetAudioInfo() override { return hasInfo_ ? &info_ : nullptr; }
    void* Reserved7() override { return extra_; }

    // The first clip of this track whose sound could not be played, if any.
    const ClipError& Error() const { return error_; }

private:
    void OpenSource(AudioClipSource& source, TimelineClip* clip, double t);
    // The source's next block; the error it met, when the first, is kept.
    MediaFrame* Take(AudioClipSource& source);
    void KeepError(const AudioClipSource& source);
    int FrameBytes() const { return 2 * info_.channels; }
    // Makes the clip of `hit` the current one (promoting the prepared next
    // source when it is that clip); `seekTo` >= 0 positions it.
    void TakeClip(const ClipHit& hit, double seekTo);
    void PrepareNext(const ClipHit& hit);
    // Stamps a block at the position and moves the position past it.
    MediaFrame* Emit(MediaFrame* block);
    MediaFrame* Silence(double seconds);
    MediaFrame* PendingBlock();
    // The current clip's next block: samples left over from a cut first.
    MediaFrame* CurrentBlock();
    // Ends the block at `end`; with keepRest the samples after it are kept
    // for the next block of the same clip.
    void Truncate(MediaFrame* block, double end, bool keepRest);
    bool FillPending(int bytes);
    void Mix(MediaFrame* block);

    TimelineTrack* track_ = nullptr;
    QZAudioInfo info_{};
    bool hasInfo_ = false;
    double pos_ = 0;
    int curIndex_ = -1;
    TimelineClip* curClip_ = nullptr;
    uint8_t extra_[512] = {};
    AudioClipSource cur_, next_;
    std::vector<uint8_t> pending_;     // read ahead of the next clip, not yet mixed
    std::vector<uint8_t> ownBuffer_;   // silence and pending blocks
    MediaFrame ownBlock_{};
    std::vector<uint8_t> carry_, carryOut_;  // a cut block's rest, and its block
    MediaFrame carryBlock_{};
    ClipError error_;
};

} // namespace lanereader
