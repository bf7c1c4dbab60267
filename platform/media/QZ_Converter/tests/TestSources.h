// Generated sources for the encoder tests: a moving bar and a tone.
#pragma once
#include "MediaTypes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// frames pictures of width x height: grey with a white bar moving right (or
// a zoom into rings and spokes, or cells living and dying), with grain over
// it when asked (every pixel up to `grain` lighter or darker, new in each
// picture); with noise, every pixel black or white at random instead, in the
// pictures from noiseFrom up to noiseUntil. The same frame number gives the
// same picture again.
class PatternVideo : public VideoDecoder {
public:
    PatternVideo(int width, int height, double rate, int frames)
        : y_(size_t(width) * height), u_(size_t(ChromaWidth(width)) * ChromaHeight(height), 128),
          v_(u_.size(), 128)
    {
        info_.width = width;
        info_.height = height;
        info_.frame_rate = rate;
        info_.total_frames = frames;
        frame_ = MediaFrame{};
        SetVideoFrameHeader(frame_);
        frame_.video = {y_.data(), u_.data(), v_.data(), nullptr, width, height,
                        width, ChromaWidth(width), ChromaWidth(width), {0, 0}};
    }
    void Close() override {}
    int Open(int, int, int) override { return 0; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return &info_; }
    void* GetExtra() override { return nullptr; }
    double Seek(double t, int) override
    {
        const int f = int(t * info_.frame_rate + 0.5);
        if (t < 0 || f > info_.total_frames)
            return -1;
        frame_no_ = f;
        return t;
    }
    int SeekFrame(int f, int) override { return frame_no_ = f; }
    MediaFrame* GetFrame() override
    {
        ++getFrames;
        const int w = info_.width, h = info_.height;
        if (noise && frame_no_ >= noiseFrom && frame_no_ < noiseUntil) {
            uint32_t state = 2463534242u + uint32_t(frame_no_) * 2654435761u;
            for (uint8_t& pixel : y_)
                pixel = (Random(state) & 1) ? 235 : 16;
        } else if (lifeCell > 0) {
            DrawLife();
        } else if (zoom) {
            // Rings and spokes drawn closer in each picture: every part of
            // the picture moves its own way.
            const double scale = 1.0 + 0.02 * frame_no_;
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    const double x = (c - w / 2) * scale, y = (r - h / 2) * scale;
                    y_[size_t(r) * w + c] = uint8_t(128 + 90 * std::sin(std::hypot(x, y) / 9) *
                                                              std::cos(std::atan2(y, x) * 12));
                }
        } else {
            std::memset(y_.data(), 110, y_.size());
            const int x0 = (frame_no_ * 8) % w;
            for (int r = 0; r < h; ++r)
                for (int c = x0; c < std::min(w, x0 + 16); ++c)
                    y_[size_t(r) * w + c] = 235;
        }
        if (grain > 0) {
            uint32_t state = 88675123u + uint32_t(frame_no_) * 2654435761u;
            for (uint8_t& pixel : y_)
                pixel = uint8_t(std::clamp(int(pixel) + int(Random(state) % (2 * grain + 1)) - grain, 16, 235));
        }
        frame_.timestamp = frame_.timestamp2 = int64_t(frame_no_ / info_.frame_rate * 1e7);
        frame_.flags = pictureFlags;
        return &frame_;
    }
    int GetFrameNo() override { return frame_no_; }
    int Step(int n) override
    {
        if (frame_no_ + n >= info_.total_frames)
            return -1;
        return frame_no_ += n;
    }
    std::atomic<int> getFrames{0};
    int32_t pictureFlags = 0;  // what every picture says of its fields
    bool noise = false;
    bool zoom = false;  // a zoom into rings and spokes instead of the bar
    int grain = 0;
    // Cells of lifeCell pixels living by Conway's rules from a random fill
    // (picture n shows generation n), a dead cell fading out over a few
    // pictures; 0: none.
    int lifeCell = 0;
    int noiseFrom = 0, noiseUntil = std::numeric_limits<int>::max();

private:
    void DrawLife()
    {
        const int cols = info_.width / lifeCell, rows = info_.height / lifeCell;
        const auto at = [cols, rows](int r, int c) {
            return size_t((r + rows) % rows) * cols + size_t((c + cols) % cols);
        };
        if (cells_.empty() || generation_ > frame_no_) {
            uint32_t state = 2654435761u;
            cells_.assign(size_t(cols) * rows, 0);
            for (uint8_t& cell : cells_)
                cell = Random(state) % 10 < 3 ? kAlive : kDead;
            generation_ = 0;
        }
        for (; generation_ < frame_no_; ++generation_) {
            std::vector<uint8_t> next(cells_.size());
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    int around = 0;
                    for (int dr = -1; dr <= 1; ++dr)
                        for (int dc = -1; dc <= 1; ++dc)
                            around += (dr || dc) && cells_[at(r + dr, c + dc)] == kAlive;
                    const uint8_t cell = cells_[at(r, c)];
                    const bool lives = around == 3 || (cell == kAlive && around == 2);
                    next[at(r, c)] = lives ? kAlive : uint8_t(std::max<int>(kDead, cell - kFade));
                }
            cells_.swap(next);
        }
        for (int r = 0; r < info_.height; ++r)
            for (int c = 0; c < info_.width; ++c)
                y_[size_t(r) * info_.width + c] = cells_[at(std::min(r / lifeCell, rows - 1),
                                                           std::min(c / lifeCell, cols - 1))];
    }
    static constexpr uint8_t kAlive = 235, kDead = 16, kFade = 60;
    std::vector<uint8_t> cells_;
    int generation_ = 0;

    // The next of a xorshift sequence.
    static uint32_t Random(uint32_t& state)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    QZVideoInfo info_{};
    MediaFrame frame_{};
    std::vector<uint8_t> y_, u_, v_;
    int frame_no_ = 0;
};

// A 440 Hz tone of 16-bit PCM in 10 ms blocks, seconds long.
class ToneAudio : public AudioDecoder {
public:
    ToneAudio(int rate, int channels, double seconds)
        : rate_(rate), channels_(channels), end_(int64_t(rate * seconds))
    {
        info_ = {rate, channels, 16, rate * channels * 2, seconds, {0, 0}};
    }
    void Close() override {}
    int Open(int, int, int) override { return 0; }
    double Seek(double t) override
    {
        if (t < 0 || t > info_.length)
            return -1;
        pos_ = int64_t(t * rate_);
        return t;
    }
    MediaFrame* GetChunk() override
    {
        const int64_t n = std::min<int64_t>(rate_ / 100, end_ - pos_);
        if (n <= 0)
            return nullptr;
        buf_.resize(size_t(n) * channels_);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels_; ++c)
                buf_[size_t(i) * channels_ + c] =
                    int16_t(8000 * std::sin(2 * M_PI * 440 * double(pos_ + i) / rate_));
        chunk_ = MediaFrame{};
        chunk_.kind = kMediaFrameAudio;
        chunk_.sampleRate = rate_;
        chunk_.channels = channels_;
        chunk_.audio.bitsPerSample = 16;
        chunk_.audio.samples = reinterpret_cast<uint8_t*>(buf_.data());
        chunk_.audio.length = chunk_.audio.capacity = int32_t(buf_.size() * 2);
        chunk_.timestamp = chunk_.timestamp2 = pos_ * 10000000 / rate_;
        chunk_.duration = int32_t(n * 10000000 / rate_);
        pos_ += n;
        return &chunk_;
    }
    double GetPos() override { return double(pos_) / rate_; }
    QZAudioInfo* GetAudioInfo() override { return &info_; }
    void* Reserved7() override { return nullptr; }

private:
    int rate_, channels_;
    int64_t end_, pos_ = 0;
    QZAudioInfo info_{};
    MediaFrame chunk_{};
    std::vector<int16_t> buf_;
};
