// The picture stage of an encode: on a thread of its own it pulls each
// picture of the span from the video source (decoding, the clip's effects and
// scaling happen there), fits it to the title's picture and queues it a few
// pictures ahead of the encoder's thread, which then only encodes.
#pragma once
#include "DvdSettings.h"
#include "MediaTypes.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

struct AVBufferPool;
struct AVFrame;
struct SwsContext;

namespace qzconv {

// A picture of the title, ready for the encoder; the taker frees the frame.
struct StagePicture {
    AVFrame* frame = nullptr;
    int32_t flags = 0;  // kPicture* bits of the source's picture
};

// Fits a source picture into a title picture: copied when the sizes agree,
// else stretched or kept in shape inside black borders.
class PictureFit {
public:
    explicit PictureFit(const DvdSettings& settings) : settings_(settings) {}
    ~PictureFit();
    PictureFit(const PictureFit&) = delete;
    PictureFit& operator=(const PictureFit&) = delete;
    // A null or empty picture gives black; false when the scaler failed.
    bool Fill(const MediaFrame* picture, AVFrame* target);

private:
    DvdSettings settings_;
    SwsContext* scaler_ = nullptr;
};

void FillBlack(AVFrame* f, int x, int y, int w, int h);

// Title pictures from buffers that are used again once the encoder lets go
// of them, shaped so that the encoder takes them as they are.
class PicturePool {
public:
    PicturePool(int width, int height);
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;
    // A picture (its content undefined); null when memory runs out.
    AVFrame* Get();

private:
    int width_, height_, rowY_, rowC_;
    AVBufferPool* pool_ = nullptr;
};

class PictureStage {
public:
    enum class End {
        Running,
        Ended,       // the span is done or the source has no more pictures
        SourceFailed,
        FitFailed,
    };

    // span: pictures to give, 0 until the source ends. The source stands at
    // frame `base` and runs at srcRate; the title runs at settings.frameRate.
    PictureStage(VideoDecoder* video, const DvdSettings& settings, int64_t span, int base, double srcRate);
    ~PictureStage();
    PictureStage(const PictureStage&) = delete;
    PictureStage& operator=(const PictureStage&) = delete;

    // The next picture in order, waiting for it; a null frame at the end,
    // and then Why() tells why.
    StagePicture Next();
    End Why();
    // Ends the stage's thread; pictures still queued are freed.
    void Stop();

private:
    void Run();
    bool Push(const StagePicture& picture);
    void Finish(End why);

    VideoDecoder* video_;
    const DvdSettings settings_;
    const int64_t span_;
    const int base_;
    const double srcRate_;
    PictureFit fit_;
    PicturePool pool_;

    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<StagePicture> queue_;
    End end_ = End::Running;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace qzconv
