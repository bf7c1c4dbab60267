/*
 * Two decoders that need no media file: one converts a bitmap to YV12 once, in its constructor,
 * and hands out that same picture whatever the position; the other produces zeroed audio blocks.
 * Callers of the first move with Seek, SeekFrame or Step and then fetch with GetFrame, which
 * merely stamps the frame. The second moves forward by itself with each GetChunk until its length
 * is used up. Both lend out a MediaFrame member that points into their own vectors, so a frame
 * must not outlive its decoder.
 */
#include "StillSources.h"

#include "ColourConvert.h"

#include <algorithm>
#include <cstring>

BitmapDec::BitmapDec(const BITMAPINFOHEADER* picture, double frameRate, double duration)
{
    const int width = picture ? picture->biWidth : 0;
    const int height = picture ? std::abs(picture->biHeight) : 0;
    const int pitch = (width + 1) / 2;
    y_.assign(size_t(width) * height, 0);
    // Chroma is halved in both directions, rounding up. A 5 by 5 picture has pitch 3 and 6 * 3 / 2
    // = 9 bytes, three full rows; an even height gets half a row to spare.
    u_.assign(size_t((height + 1) * pitch) / 2, 0);
    v_.assign(u_.size(), 0);
    alpha_.assign(y_.size(), 0);

    info_.width = width;
    info_.height = height;
    info_.frame_rate = frameRate;
    info_.total_frames = int32_t(frameRate * duration + 0.5);
    info_.fourcc = kFourCC_YV12;
    info_.bits_per_pixel = 12;

    SetVideoFrameHeader(frame_);
    // The planes have their final size by now; resizing a vector after this would leave these
    // pointers dangling.
    frame_.video = {y_.data(), u_.data(), v_.data(), alpha_.data(), width, height,
                    width, pitch, pitch, {0, 0}};

    if (!picture || width <= 0 || height <= 0)
        return;
    const auto* bits = reinterpret_cast<const uint8_t*>(picture) + picture->biSize;
    if (picture->biBitCount == 24)
        RGB24ToYV12(picture, y_.data(), u_.data(), v_.data(), width, pitch, pitch, bits);
    else if (picture->biBitCount == 32)
        RGB32ToYV12(picture, y_.data(), u_.data(), v_.data(), width, pitch, pitch, bits);
}

double BitmapDec::Seek(double seconds, int)
{
    if (seconds < 0)
        return -1.0;
    // Rounds to the nearest frame: 0.99 s at 25 frames per second is 24.75 and gives frame 25.
    const int frame = int(seconds * info_.frame_rate + 0.5);
    if (frame > info_.total_frames)
        return -1.0;
    current_ = frame;
    return seconds;
}

int BitmapDec::SeekFrame(int frame, int)
{
    if (frame < 0 || frame > info_.total_frames)
        return -1;
    return current_ = frame;
}

MediaFrame* BitmapDec::GetFrame()
{
    const int64_t stamp =
        info_.frame_rate > 0 ? int64_t(stepped_ / info_.frame_rate * 10000000.0) : 0;
    frame_.timestamp = frame_.timestamp2 = stamp;
    return &frame_;
}

int BitmapDec::Step(int n)
{
    if (current_ >= info_.total_frames)
        return -1;
    current_ += n;
    stepped_ += n;
    return current_;
}

SilentAudioDec::SilentAudioDec(int sampleRate, int channels, int bitsPerSample, double length)
{
    info_ = {sampleRate, channels, bitsPerSample, sampleRate * channels * bitsPerSample / 8, length,
             {0, 0}};
    end_ = int64_t(length * sampleRate + 0.5);
}

double SilentAudioDec::Seek(double seconds)
{
    if (seconds <= -0.000001 || seconds >= info_.length + 0.000001)
        return -1.0;
    // Seek accepts up to a microsecond past the length, which can round up to one sample too many,
    // so the position is held at end_.
    position_ = std::min(end_, int64_t(info_.sample_rate * seconds + 0.5));
    return seconds;
}

MediaFrame* SilentAudioDec::GetChunk()
{
    const int rate = info_.sample_rate;
    // At 48000 Hz this is 480 samples, or 1920 bytes in 16-bit stereo. The last block shrinks to
    // what remains, and after it n is 0.
    int64_t n = int64_t(rate * 0.01 + 0.5);
    n = std::max<int64_t>(0, std::min(n, end_ - position_));
    const size_t bytes = size_t(n) * size_t(info_.bitspersample / 8) * size_t(info_.channels);
    buffer_.assign(bytes, 0);
    chunk_ = MediaFrame{};
    chunk_.kind = kMediaFrameAudio;
    chunk_.sampleRate = rate;
    chunk_.channels = info_.channels;
    chunk_.audio.bitsPerSample = info_.bitspersample;
    chunk_.audio.samples = buffer_.data();
    chunk_.audio.length = chunk_.audio.capacity = int32_t(bytes);
    chunk_.timestamp = chunk_.timestamp2 =
        rate > 0 ? int64_t(double(position_) / rate * 10000000.0) : 0;
    chunk_.duration = rate > 0 ? int32_t(n * 10000000 / rate) : 0;
    position_ += n;
    return &chunk_;
}

double SilentAudioDec::GetPos()
{
    return info_.sample_rate > 0 ? double(position_) / info_.sample_rate : 0.0;
}
