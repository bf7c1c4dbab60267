// A still picture served as YV12 frames for a given time, and silence.
#pragma once
#include "MediaTypes.h"

#include <cstdint>
#include <vector>

class BitmapDec : public VideoDecoder {
public:
    // picture: a 40-byte bitmap information header directly followed by the
    // pixel rows (24 or 32 bits; other depths give all-zero planes). The
    // caller keeps it; it is converted here, once.
    BitmapDec(const BITMAPINFOHEADER* picture, double frameRate, double duration);

    void Close() override {}
    int Open(int, int, int) override { return 0; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return &info_; }
    void* GetExtra() override { return nullptr; }
    double Seek(double seconds, int flag) override;
    int SeekFrame(int frame, int flag) override;
    MediaFrame* GetFrame() override;
    int GetFrameNo() override { return current_; }
    // -1 once the frame count is reached.
    int Step(int n) override;

private:
    int current_ = 0;
    int stepped_ = 0;
    QZVideoInfo info_{};
    MediaFrame frame_{};
    std::vector<uint8_t> y_, u_, v_, alpha_;
};

class SilentAudioDec : public AudioDecoder {
public:
    SilentAudioDec(int sampleRate, int channels, int bitsPerSample, double length);

    void Close() override {}
    int Open(int, int, int) override { return 0; }
    double Seek(double seconds) override;
    // 10 ms of zero samples per block; an empty block at the end. The block
    // stays the source's and is valid until the next call.
    MediaFrame* GetChunk() override;
    double GetPos() override;
    QZAudioInfo* GetAudioInfo() override { return &info_; }
    void* Reserved7() override { return nullptr; }

private:
    QZAudioInfo info_{};
    // Positions count samples per channel, so the silence lasts exactly its length.
    int64_t position_ = 0;
    int64_t end_ = 0;
    MediaFrame chunk_{};
    std::vector<uint8_t> buffer_;
};
