// Opening a media file for reading: the demuxer and the decoder of one
// stream, read through the file protocol only.
#pragma once
#include "WinTypes.h"

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace decmgr {

// A new decoder of type Decoder opened on a file by its Init, or null; *error
// (when given) gets 0 on success, -1 on failure.
template <class Decoder, class Param>
Decoder* CreateOpened(const std::string& utf8Path, const Param& param, int* error)
{
    auto* decoder = new Decoder();
    const bool ok = decoder->Init(utf8Path, param);
    if (!ok) {
        delete decoder;
        decoder = nullptr;
    }
    if (error)
        *error = ok ? 0 : -1;
    return decoder;
}

// Quietens FFmpeg's console messages once per process.
void QuietFFmpeg();

// The demuxer of a file; the name is read as a local path whatever it looks
// like (no protocol prefix, no network). Null when the file cannot be read,
// or when it, or a file it names (a playlist's segment), is no regular file:
// a pipe or a device is refused without waiting on it. A file whose
// container states no length is read through once to measure it.
AVFormatContext* OpenInput(const std::string& utf8Path);

// The container's start time in seconds, 0 when unknown.
double StartSeconds(const AVFormatContext* fmt);
// The file's length in seconds from the container's start, 0 when unknown.
double DurationSeconds(const AVFormatContext* fmt);

// When a file's sound and pictures begin, in seconds on its own clock. Each
// audio and video stream begins with the first picture or sound its decoder
// hands out: an edit list's cut and a codec's start padding (the pre-skip of
// Opus) are not presented, and a stream may begin well after another. The
// file's time origin is the earliest of them: every reader of the file, its
// pictures, sound and subtitles alike, counts time from there, so that they
// stay in step as the file has them.
struct StreamStarts {
    double origin = 0;
    std::vector<double> begins;  // per stream index; NaN when not known
};
// Learnt by decoding the first packets, once per file as it is (the path the
// demuxer `fmt` was opened on); without it, the container's start.
StreamStarts StartsOf(const std::string& utf8Path, const AVFormatContext* fmt);
// The file's length from `origin` on its clock, 0 when unknown.
double LengthFrom(const AVFormatContext* fmt, double origin);

// A decoder for stream `index`, opened with the given thread count (0: as
// many as useful). Null when the codec is missing or refuses the stream.
AVCodecContext* OpenDecoder(const AVFormatContext* fmt, int index, int threads);

// Frame rate of a video stream, falling back to 25.
double StreamFrameRate(const AVStream* stream);

// Stream index of the track identifier (index + 1) when it names a stream of
// that type; otherwise the main stream of that type; -1 when there is none.
int PickStream(AVFormatContext* fmt, AVMediaType type, int trackId);

// A track identifier as DecGetFileInfo reports it.
inline int TrackId(int streamIndex) { return streamIndex + 1; }

} // namespace decmgr
