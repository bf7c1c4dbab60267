/*
 * Checks a still bitmap played as video, a generated silent sound track and the default encode
 * parameters, down to frame counts, stamps, block sizes and byte offsets. Each source keeps its
 * position between calls, so the steps within a test build on one another: moving a seek, a step
 * or a frame read changes the values expected after it. The bitmaps are made in memory, so no
 * media file is needed.
 */
#include "JobPilot.h"
#include "StillSources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Dib(int width, int height, int bits, uint8_t fill)
{
    // Rows of a DIB are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and
    // (120 + 31) / 8 = 18 is masked down to 16.
    const int rowBytes = ((width * bits + 31) / 8) & ~3;
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + size_t(rowBytes) * height, fill);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    std::memcpy(dib.data(), &h, sizeof h);
    return dib;
}

// Points into the vector's own memory, so the vector must stay alive and keep its size while the
// header is in use.
const BITMAPINFOHEADER* Header(const std::vector<uint8_t>& dib)
{
    return reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
}

} // namespace

TEST(BitmapDec, FramesOfAStillPicture)
{
    auto dib = Dib(8, 6, 24, 255);
    BitmapDec source(Header(dib), 30000.0 / 1001.0, 3.0);
    const QZVideoInfo* info = source.GetVideoInfo();
    // 3 s at 29.97 frames/s are 89.91 frames, which count as 90.
    EXPECT_EQ(info->total_frames, 90);
    EXPECT_EQ(info->fourcc, kFourCC_YV12);
    EXPECT_EQ(info->bits_per_pixel, 12);
    EXPECT_EQ(info->width, 8);
    EXPECT_EQ(source.GetExtra(), nullptr);
    EXPECT_EQ(source.Open(0, 0, 0), 0);

    EXPECT_DOUBLE_EQ(source.Seek(1.0, 0), 1.0);
    EXPECT_EQ(source.GetFrameNo(), 30);
    EXPECT_DOUBLE_EQ(source.Seek(-0.5, 0), -1.0);
    EXPECT_DOUBLE_EQ(source.Seek(3.1, 0), -1.0) << "beyond the frame count";
    EXPECT_EQ(source.SeekFrame(89, 0), 89);
    // A refused seek must leave the position at 89; the step to 90 below depends on it.
    EXPECT_EQ(source.SeekFrame(91, 0), -1);
    // Position 90 equals the frame count and can still be reached; only the step after it fails.
    EXPECT_EQ(source.Step(1), 90);
    EXPECT_EQ(source.Step(1), -1);

    const MediaFrame* frame = source.GetFrame();
    EXPECT_EQ(frame->kind, 2);
    EXPECT_EQ(frame->sampleRate, 1);
    EXPECT_EQ(frame->channels, 2);
    EXPECT_EQ(frame->video.strideU, 4);
    EXPECT_EQ(frame->video.y[0], 235) << "white";
    EXPECT_EQ(frame->video.u[0], 128);
    EXPECT_EQ(frame->timestamp, frame->timestamp2);
    // One step has succeeded, so the stamp is one frame, 333666 units of 100 ns; position 90 would
    // give about 30 million.
    EXPECT_EQ(frame->timestamp, int64_t(1 / (30000.0 / 1001.0) * 1e7))
        << "stamps count the frames stepped, not the position";
    EXPECT_EQ(source.GetFrame(), frame) << "one frame, owned by the source";
}

TEST(BitmapDec, OtherDepthsGiveZeroPlanesAndBigStepsEnd)
{
    auto dib = Dib(4, 4, 8, 200);
    BitmapDec source(Header(dib), 25.0, 1.0);
    const MediaFrame* frame = source.GetFrame();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(frame->video.y[i], 0);
    EXPECT_EQ(frame->video.u[0], 0);
    // The source has 25 frames and stands at 0, so a single step of 30 goes past the end and is
    // still accepted.
    EXPECT_EQ(source.Step(30), 30) << "a step may pass the count";
    EXPECT_EQ(source.Step(1), -1) << "and then the stream has ended";
}

TEST(SilentAudioDec, TenMillisecondBlocksForExactlyTheLength)
{
    SilentAudioDec source(48000, 2, 16, 0.05);
    EXPECT_EQ(source.GetAudioInfo()->bytespersecond, 192000);
    // One block before zero (100000 units of 100 ns are 10 ms), so that the first block is
    // expected at stamp 0.
    int64_t stamp = -100000;
    int blocks = 0;
    for (;; ++blocks) {
        const MediaFrame* chunk = source.GetChunk();
        ASSERT_NE(chunk, nullptr);
        // The end is an empty block, not a null pointer.
        if (chunk->audio.length == 0)
            break;
        EXPECT_EQ(chunk->kind, 3);
        // 10 ms of 192000 bytes/s; the whole 0.05 s are 9600 bytes, or five such blocks.
        EXPECT_EQ(chunk->audio.length, 1920);
        EXPECT_EQ(chunk->audio.capacity, 1920);
        EXPECT_EQ(chunk->timestamp, stamp + 100000);
        EXPECT_EQ(chunk->timestamp2, chunk->timestamp);
        for (int i = 0; i < chunk->audio.length; ++i)
            ASSERT_EQ(chunk->audio.samples[i], 0);
        stamp = chunk->timestamp;
    }
    EXPECT_EQ(blocks, 5) << "0.05 s of stereo is five blocks, not ten";
    EXPECT_DOUBLE_EQ(source.GetPos(), 0.05);

    EXPECT_DOUBLE_EQ(source.Seek(0.02), 0.02);
    EXPECT_DOUBLE_EQ(source.GetPos(), 0.02);
    EXPECT_DOUBLE_EQ(source.Seek(-0.001), -1.0);
    EXPECT_DOUBLE_EQ(source.Seek(0.06), -1.0);
}

TEST(OCInitEncParam, DefaultsAndZeroedGaps)
{
    EncodeParam p;
    // A nonzero pattern beforehand shows up any byte that the call leaves unwritten.
    std::memset(&p, 0xAB, sizeof p);
    OCInitEncParam(&p);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
    for (int i : {12, 13, 14, 15, 68, 69, 70, 71})
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(std::memcmp(bytes + 72, "AC3 ", 4), 0);
    EXPECT_EQ(std::memcmp(bytes, "MP2V", 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 108, "mpg2", 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 44, "YV12", 4), 0);
    EXPECT_EQ(p.VideoInfo.dFrameRate, 30000.0 / 1001.0);
    EXPECT_EQ(p.VideoInfo.nWidth, 720);
    EXPECT_EQ(p.VideoInfo.nHeight, 480);
    EXPECT_EQ(p.VideoInfo.nBitrate, 5000000);
    EXPECT_EQ(p.VideoInfo.nMaxBitrate, 6000000);
    EXPECT_EQ(p.VideoInfo.bIsVBR, 1);
    EXPECT_EQ(p.VideoInfo.nInterpolation, 2);
    EXPECT_EQ(p.VideoInfo.nBitsDepth, 12);
    EXPECT_EQ(p.VideoInfo.dwFormat, 8u);
    EXPECT_EQ(p.VideoInfo.dwNorm, 2u);
    EXPECT_EQ(p.VideoInfo.dwAspect, 3u);
    EXPECT_EQ(p.VideoInfo.bFieldEnc, 0);
    EXPECT_EQ(p.AudioInfo.nSampleRate, 48000);
    EXPECT_EQ(p.AudioInfo.nChannels, 2);
    EXPECT_EQ(p.AudioInfo.nBitrate, 320000);
    EXPECT_EQ(p.AudioInfo.nBitsPerSample, 16);
    EXPECT_EQ(p.AudioInfo.bIsVBR, 0);
    EXPECT_EQ(p.bVideoDisable, 0);
    // A null pointer must be tolerated: the test passes if this returns.
    OCInitEncParam(nullptr);
}
