// The decoder and processor pairs that play one clip: pictures through
// QZ_DecMgr and QZ_DataProcess with the clip's settings, sound through the
// same libraries at the source's format and volume.
#pragma once
#include "QZ_ImageProc.h"
#include "QZ_Timeline.h"

#include "MediaTypes.h"

#include <utility>

namespace lanereader {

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
    // there is no processor either.
    void Open(TimelineClip* clip, int width, int height, double frameRate, int mode);
    void Close();
    // The display aspect of the processor's pictures (0 square pixels).
    void SetDisplayAspect(int x, int y);
    // Positions the processor at timeline time t (mapped into the clip).
    void SeekTo(double t);

    bool Empty() const { return !decoder_ && !processor_; }
    VideoDecoder* processor() const { return processor_; }
    TimelineClip* clip() const { return clip_; }

private:
    void ApplySettings(TimelineClip* clip, int resizeStyle);
    void ApplyWatermark(TimelineClip* clip);
    void ApplySubtitle(TimelineClip* clip);

    TimelineClip* clip_ = nullptr;
    VideoDecoder* decoder_ = nullptr;
    VideoDecoder* processor_ = nullptr;
    HDIIMAGE watermark_ = nullptr;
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

    // Opens the clip's sound at timeline time t.
    void Open(TimelineClip* clip, double t, int sampleRate, int channels);
    void Close();
    void SeekTo(double t);

    bool Empty() const { return !decoder_ && !processor_; }
    AudioDecoder* processor() const { return processor_; }
    TimelineClip* clip() const { return clip_; }

private:
    TimelineClip* clip_ = nullptr;
    AudioDecoder* decoder_ = nullptr;
    AudioDecoder* processor_ = nullptr;
};

} // namespace lanereader
