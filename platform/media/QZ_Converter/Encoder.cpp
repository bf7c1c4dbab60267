#include "Encoder.h"

#include "QZLog.h"
#include "StreamWriter.h"

#include <chrono>
#include <cmath>
#include <filesystem>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace qzconv {

Encoder::Encoder(VideoDecoder* video, AudioDecoder* audio) : video_(video), audio_(audio)
{
}

Encoder::~Encoder()
{
    Abort();
    if (worker_.joinable())
        worker_.join();
}

bool Encoder::SetOutputFile(const std::string& utf8Path)
{
    std::lock_guard lock(mutex_);
    if (running_ || utf8Path.empty())
        return false;
    output_ = utf8Path;
    return true;
}

bool Encoder::SetParam(const EncodeParam& param)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    param_ = param;
    paramSet_ = true;
    return true;
}

int Encoder::Start(double start, double end, HWND window, ConvertCallback callback, void* user)
{
    std::unique_lock lock(mutex_);
    if (running_)
        return kStartBusy;
    if (output_.empty())
        return kStartNoOutput;
    DvdSettings settings;
    const std::string problem =
        paramSet_ ? MakeDvdSettings(param_, settings) : "no encode parameters were set";
    if (!problem.empty()) {
        qzlog::Format("QZ_Converter: cannot encode %s: %s.", output_.c_str(), problem.c_str());
        return kStartBadParam;
    }
    if (worker_.joinable())
        worker_.join();  // the previous encode has ended

    // A file left by an earlier job must not pass for this one's output.
    std::error_code ec;
    std::filesystem::remove(output_, ec);
    auto writer = std::make_unique<StreamWriter>();
    systemError_ = 0;
    if (std::string err = writer->Open(output_, settings); !err.empty()) {
        systemError_ = writer->SystemError();
        writer.reset();
        std::filesystem::remove(output_, ec);
        qzlog::Format("QZ_Converter: cannot start %s: %s.", output_.c_str(), err.c_str());
        return kStartOpenFailed;
    }
    writer_ = std::move(writer);
    start_ = std::max(0.0, start);
    end_ = end;
    window_ = window;
    callback_ = callback;
    user_ = user;
    info_ = ConvertInfo{};
    running_ = started_ = true;
    ended_ = paused_ = false;
    request_ = Request::None;
    endStatus_ = kConvertFinished;
    worker_ = std::thread([this] { Run(); });
    return 0;
}

bool Encoder::Pause()
{
    std::lock_guard lock(mutex_);
    if (!running_ || paused_)
        return false;
    paused_ = true;
    return true;
}

bool Encoder::Resume()
{
    std::lock_guard lock(mutex_);
    if (!running_ || !paused_)
        return false;
    paused_ = false;
    cond_.notify_all();
    return true;
}

bool Encoder::Stop()
{
    std::lock_guard lock(mutex_);
    if (!running_)
        return false;
    if (request_ == Request::None)
        request_ = Request::Stop;
    cond_.notify_all();
    return true;
}

bool Encoder::Abort()
{
    std::lock_guard lock(mutex_);
    if (!running_)
        return false;
    request_ = Request::Abort;
    cond_.notify_all();
    return true;
}

int Encoder::WaitForEnd(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    if (!started_)
        return -1;
    auto done = [this] { return ended_; };
    if (timeoutMs < 0)
        cond_.wait(lock, done);
    else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done))
        return kWaitTimeout;
    return endStatus_;
}

void Encoder::DeleteWhenEnded()
{
    std::lock_guard lock(mutex_);
    deleteWhenEnded_ = true;
    request_ = Request::Abort;
}

bool Encoder::WaitWhilePaused()
{
    std::unique_lock lock(mutex_);
    cond_.wait(lock, [this] { return !paused_ || request_ != Request::None; });
    return request_ == Request::None;
}

void Encoder::Report(int code, int status)
{
    if (callback_)
        callback_(user_, code, status, &info_);
}

void Encoder::Run()
{
    StreamWriter& out = *writer_;
    const DvdSettings settings = [this] {
        DvdSettings s;
        MakeDvdSettings(param_, s);
        return s;
    }();
    const AVRational fps = settings.frameRate;
    const int64_t samplesPerFps = int64_t(settings.sampleRate) * fps.den;

    if (start_ > 0) {
        if (video_)
            video_->Seek(start_, 0);
        if (audio_)
            audio_->Seek(start_);
    }
    // How many pictures the span holds; 0 when only the sources' ends tell.
    int64_t span = 0;
    double srcRate = av_q2d(fps);
    int current = 0;
    if (end_ > start_) {
        span = int64_t(std::floor((end_ - start_) * av_q2d(fps) + 0.5));
    } else if (video_ && video_->GetVideoInfo() && video_->GetVideoInfo()->total_frames > 0) {
        const QZVideoInfo* vi = video_->GetVideoInfo();
        const double rate = vi->frame_rate > 0 ? vi->frame_rate : av_q2d(fps);
        span = int64_t(std::floor((vi->total_frames / rate - start_) * av_q2d(fps) + 0.5));
    } else if (audio_ && audio_->GetAudioInfo() && audio_->GetAudioInfo()->length > 0) {
        span = int64_t(std::floor((audio_->GetAudioInfo()->length - start_) * av_q2d(fps) + 0.5));
    }
    if (video_) {
        if (const QZVideoInfo* vi = video_->GetVideoInfo(); vi && vi->frame_rate > 0)
            srcRate = vi->frame_rate;
        current = video_->GetFrameNo();
    }
    const int base = current;
    info_.totalFrames = int32_t(std::min<int64_t>(span, INT32_MAX));

    bool ok = true;
    bool audioEnded = audio_ == nullptr;
    // A source that says it failed ends the encode as failed (MediaTypes.h).
    const char* failedSource = nullptr;
    auto feedAudio = [&](int64_t until) {
        while (!audioEnded && out.AudioSamples() < until) {
            MediaFrame* chunk = audio_->GetChunk();
            if (SourceFailed(audio_->GetAudioInfo())) {
                failedSource = "sound";
                return false;
            }
            if (!chunk || chunk->audio.length <= 0 || !chunk->audio.samples) {
                audioEnded = true;
                break;
            }
            if (!out.QueueAudio(chunk))
                return false;
        }
        return out.EncodeAudio(until, audioEnded);
    };

    int lastProgress = -1;
    int64_t k = 0;
    for (;; ++k) {
        if (!WaitWhilePaused())
            break;
        if (span > 0 && k >= span)
            break;
        MediaFrame* picture = nullptr;
        if (video_) {
            const int wanted = base + int(std::floor(k * srcRate / av_q2d(fps) + 1e-6));
            if (wanted > current) {
                const int reached = video_->Step(wanted - current);
                if (reached <= current)
                    break;  // the source has ended
                current = reached;
            }
            picture = video_->GetFrame();
            if (SourceFailed(video_->GetVideoInfo())) {
                failedSource = "pictures";
                ok = false;
                break;
            }
            if (!picture)
                break;
        } else if (span == 0 && audioEnded) {
            break;  // only the sound says how long the stream is
        }
        if (!(ok = out.WriteVideo(picture, k)))
            break;
        if (!(ok = feedAudio(av_rescale(k + 1, samplesPerFps, fps.num))))
            break;
        info_.framesDone = int32_t(k + 1);
        info_.encodedTime = av_rescale(k + 1, int64_t(10000000) * fps.den, fps.num);
        const int progress = span > 0 ? int(std::min<int64_t>(100, (k + 1) * 100 / span)) : 0;
        if (progress != lastProgress || preview_) {
            lastProgress = progress;
            info_.progress = progress;
            info_.preview = preview_ ? picture : nullptr;
            Report(kConvertProgress, progress);
            info_.preview = nullptr;
        }
    }
    // The sound ends with the pictures.
    if (ok)
        ok = feedAudio(av_rescale(k, samplesPerFps, fps.num));

    Request request;
    {
        std::lock_guard lock(mutex_);
        request = request_;
    }
    int status = kConvertFinished;
    if (request == Request::Abort) {
        status = kConvertAborted;
    } else if (failedSource) {
        status = kConvertFailed;
        qzlog::Format("QZ_Converter: encoding %s failed: the source of its %s met an error "
                      "(a clip that cannot be read).", output_.c_str(), failedSource);
    } else if (!ok || !out.Finish()) {
        status = kConvertFailed;
        {
            std::lock_guard lock(mutex_);
            systemError_ = out.SystemError();
        }
        qzlog::Format("QZ_Converter: encoding %s failed: %s.", output_.c_str(), out.Error().c_str());
    } else if (k == 0) {
        status = kConvertFailed;
        qzlog::Format("QZ_Converter: %s: the sources gave nothing to encode.", output_.c_str());
    } else if (request == Request::Stop) {
        status = kConvertStopped;
    }
    out.Close();
    if (status == kConvertAborted || status == kConvertFailed) {
        std::error_code ec;
        std::filesystem::remove(output_, ec);
    }
    Finish(status);
}

int Encoder::LastSystemError() const
{
    std::lock_guard lock(mutex_);
    return systemError_;
}

void Encoder::Finish(int status)
{
    Report(kConvertEnd, status);
    bool selfDelete;
    {
        std::lock_guard lock(mutex_);
        endStatus_ = status;
        running_ = false;
        ended_ = true;
        selfDelete = deleteWhenEnded_;
        cond_.notify_all();
    }
    if (selfDelete) {
        worker_.detach();
        delete this;
    }
}

} // namespace qzconv
