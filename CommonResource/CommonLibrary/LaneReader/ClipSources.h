// The decoder and processor pairs that play one clip: pictures through
// QZ_DecMgr and QZ_DataProcess with the clip's settings, sound through the
// same libraries at the source's format and volume.
#pragma once
#include "QZ_ImageProc.h"
#include "QZ_Timeline.h"

#include "MediaTypes.h"

#include <string>
#include <utility>

namespace lanereader {

// Why a clip cannot be played: its file and the reason. Empty while none.
struct ClipError {
    std::u16string file;
    std::string reason;
    bool Failed() const { return !reason.empty(); }
    // "file: reason"
    std::u16string Text() const;
};

// Why a clip's file gave no decoder: missing, unreadable, empty, or not
// media that decodes; `what` names what was looked for ("video", "sound").
std::string WhyNotOpened(const char16_t* file, const char* what);

// Why a clip's video decoder stopped, in its own words; `otherwise` when it
// has none (the stream just ended).
std::string DecoderError(VideoDecoder* decoder, const char* otherwise);

// Keeps the first error a source meets and logs it; true when `found` was
// that first error.
bool KeepFirstError(ClipError& kept, const ClipError& found);

// One clip's pictures. The watermark picture made for the processor belongs
// to the pair and goes with it.
class VideoClipSource {
public:
    VideoClipSource() = default;
    ~VideoClipSource() { Close(); }
    VideoClipSource(const VideoClipSource&) = delete;
    VideoClipSource& operator=(const VideoClipSource&) = delete;
    VideoClipSource(VideoClipSource&& o) noexcept { *this = std::move(o); }
    VideoClipSource& operator=(VideoClipSource&& o) noexcept;

    // Opens the clip's file and makes the processor of width x height at
    // frameRate in the given mode (1 preview, 2 encoding). Without a decoder
    // there is no processor either; error() then tells why.
    void Open(TimelineClip* clip, int width, int height, double frameRate, int mode);
    void Close();
    // The display aspect of the processor's pictures (0 square pixels).
    void SetDisplayAspect(int x, int y);
    // Positions the processor at timeline time t (mapped into the clip).
    void SeekTo(double t);
    // Brings the processor forward to timeline time t by stepping it. Its
    // frames are counted from where SeekTo put it: they lie at the time
    // sought and whole frames after it, which need not be the frame grid
    // of the clip's start (a cut at 1.5 s at 25 pictures/s lies half a
    // frame off it).
    void CatchUp(double t, double frameRate);

    bool Empty() const { return !decoder_ && !processor_; }
    VideoDecoder* processor() const { return processor_; }
    TimelineClip* clip() const { return clip_; }
    const ClipError& error() const { return error_; }
    // The processor's picture at the current position. A clip that opened
    // but gives no picture at all where it starts to play cannot be decoded:
    // error() then says so.
    MediaFrame* Picture();

private:
    void ApplySettings(TimelineClip* clip, int resizeStyle);
    void ApplyWatermark(TimelineClip* clip);
    void ApplySubtitle(TimelineClip* clip);

    TimelineClip* clip_ = nullptr;
    VideoDecoder* decoder_ = nullptr;
    VideoDecoder* processor_ = nullptr;
    HDIIMAGE watermark_ = nullptr;
    bool yielded_ = false;  // the processor gave a picture since the clip opened
    double soughtAt_ = 0;   // the timeline time SeekTo put the processor at
    int soughtFrame_ = 0;   // the processor's frame number there
    ClipError error_;
};

// One clip's sound.
class AudioClipSource {
public:
    AudioClipSource() = default;
    ~AudioClipSource() { Close(); }
    AudioClipSource(const AudioClipSource&) = delete;
    AudioClipSource& operator=(const AudioClipSource&) = delete;
    AudioClipSource(AudioClipSource&& o) noexcept { *this = std::move(o); }
    AudioClipSource& operator=(AudioClipSource&& o) noexcept;

    // Opens the clip's sound at timeline time t. A file without sound is no
    // error; one that cannot be opened, or whose sound cannot be decoded, is:
    // error() tells why.
    void Open(TimelineClip* clip, double t, int sampleRate, int channels);
    void Close();
    void SeekTo(double t);

    bool Empty() const { return !decoder_ && !processor_; }
    AudioDecoder* processor() const { return processor_; }
    // The processor's next block, null without one. Sound lost on the way
    // (it cannot be decoded or converted) is an error: error() then says so.
    MediaFrame* Block();
    TimelineClip* clip() const { return clip_; }
    const ClipError& error() const { return error_; }

private:
    TimelineClip* clip_ = nullptr;
    AudioDecoder* decoder_ = nullptr;
    AudioDecoder* processor_ = nullptr;
    ClipError error_;
};

} // namespace lanereader
