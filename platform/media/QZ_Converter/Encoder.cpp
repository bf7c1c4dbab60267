/*
 * Runs one encode at a time on a worker thread, under the control of calls from other threads.
 * Start checks the parameters, opens the output and launches Run; Run lets EncodePass pull
 * pictures from a PictureStage and sound from the audio decoder into a StreamWriter, then settles
 * the status and hands it to Finish. The mutex guards the state flags and the pending request,
 * which the worker looks at before each picture. Paths and parameters cannot change while an
 * encode runs, so the worker reads them without the lock. The callback is called on the worker
 * thread with the mutex free.
 */
#include "Encoder.h"

#include "QZLog.h"
#include "PictureStage.h"
#include "StreamWriter.h"
#include "WinSystem.h"

#include <chrono>
#include <cmath>
#include <filesystem>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

namespace qzconv {
namespace {

// Encodes running in this process: unless told otherwise, an encode takes
// its share of the cores the process may run on, so that encodes side by
// side do not hand slices between more threads than there are cores.
std::atomic<int> running{0};

int SliceThreads(int asked)
{
    if (asked > 0)
        return asked;
    // The caller has already counted itself in running, so three encodes on eight cores make the
    // third take two threads. Encodes begun earlier keep the number they started with.
    return std::max(1, win::CoresGiven() / std::max(1, running.load()));
}

// The preview is handed a picture at most this often: drawing every picture
// would cost as much as a good part of the encode.
constexpr auto kPreviewInterval = std::chrono::milliseconds(100);

// A picture of the title as the frame type of the sources.
MediaFrame FrameView(const AVFrame* f, int32_t flags)
{
    // The view borrows the frame's planes and copies nothing, so it is valid just as long as the
    // frame is.
    MediaFrame m{};
    SetVideoFrameHeader(m);
    m.video.y = f->data[0];
    m.video.u = f->data[1];
    m.video.v = f->data[2];
    m.video.width = f->width;
    m.video.height = f->height;
    m.video.strideY = f->linesize[0];
    m.video.strideU = f->linesize[1];
    m.video.strideV = f->linesize[2];
    m.flags = flags;
    return m;
}

} // namespace

Encoder::Encoder(VideoDecoder* video, AudioDecoder* audio) : video_(video), audio_(audio)
{
}

Encoder::~Encoder()
{
    // The abort wakes a paused worker; without it the join could wait forever. The join is needed
    // because destroying a joinable std::thread ends the process.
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

bool Encoder::SetThreads(int threads)
{
    std::lock_guard lock(mutex_);
    if (running_ || threads < 0)
        return false;
    threads_ = threads;
    return true;
}

// The parameters are just stored here. Whether they suit a DVD is decided in Start.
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
    // The finished thread is still joinable, and assigning over it would end the process. Joining
    // with the mutex held cannot deadlock: running_ is cleared in the last stretch where Finish
    // holds the lock.
    if (worker_.joinable())
        worker_.join();  // the previous encode has ended

    // A file left by an earlier job must not pass for this one's output.
    std::error_code ec;
    std::filesystem::remove(output_, ec);
    auto writer = std::make_unique<StreamWriter>();
    systemError_ = 0;
    // Counted before SliceThreads so this encode has its part in the division. The count is given
    // back below when the open fails, and otherwise at the end of Run.
    ++running;
    settings.threads = SliceThreads(threads_);
    if (std::string err = writer->Open(output_, settings); !err.empty()) {
        systemError_ = writer->SystemError();
        --running;
        writer.reset();
        // Open may have created the file before it failed.
        std::filesystem::remove(output_, ec);
        qzlog::Format("QZ_Converter: cannot start %s: %s.", output_.c_str(), err.c_str());
        return kStartOpenFailed;
    }
    // The writer becomes a member once it is open, so a failed start leaves the settings and state
    // of the last encode in place.
    writer_ = std::move(writer);
    settings_ = settings;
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
    // Comes last because Run reads the members set above without the lock; what is written before
    // a thread is created is visible to it.
    worker_ = std::thread([this] { Run(); });
    return 0;
}

bool Encoder::Pause()
{
    std::lock_guard lock(mutex_);
    if (!running_ || paused_)
        return false;
    // Nothing is interrupted: the worker finishes the picture in hand and waits before the next.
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
    // A stop does not replace an abort already asked for, while Abort does override a stop. The
    // pause flag can stay set, since a request also ends the wait.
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
    // An encoder that was never started gives -1. After an end, the last status comes back at
    // once. The callback must not wait here without a limit, because ended_ is set after the final
    // callback has returned.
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
    // Called from the callback, so on the worker itself, which cannot be waiting at that moment
    // and needs no wake-up. Finish reads the flag and deletes the object.
    std::lock_guard lock(mutex_);
    deleteWhenEnded_ = true;
    request_ = Request::Abort;
}

bool Encoder::WaitWhilePaused()
{
    std::unique_lock lock(mutex_);
    // When not paused this passes straight through, so the call also serves as the check for a
    // stop or abort before each picture.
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
    int lastProgress = -1;
    const Pass pass = EncodePass(*writer_, lastProgress);
    StreamWriter& out = *writer_;

    Request request;
    {
        std::lock_guard lock(mutex_);
        // The request is copied once, so a stop or abort that arrives while the file is being
        // completed no longer changes the outcome.
        request = request_;
    }
    int status = kConvertFinished;
    // An abort is tested first because its file is thrown away and needs no completing. A stopped
    // encode goes on to out.Finish() like a full one, and its file is kept.
    if (request == Request::Abort) {
        status = kConvertAborted;
    } else if (pass.failedSource) {
        status = kConvertFailed;
        qzlog::Format("QZ_Converter: encoding %s failed: the source of its %s met an error "
                      "(a clip that cannot be read).", output_.c_str(), pass.failedSource);
    } else if (!pass.ok || !out.Finish()) {
        status = kConvertFailed;
        {
            std::lock_guard lock(mutex_);
            // Taken under the lock because LastSystemError may be called from another thread.
            systemError_ = out.SystemError();
        }
        qzlog::Format("QZ_Converter: encoding %s failed: %s.", output_.c_str(), out.Error().c_str());
    } else if (pass.pictures == 0) {
        status = kConvertFailed;
        qzlog::Format("QZ_Converter: %s: the sources gave nothing to encode.", output_.c_str());
    } else if (request == Request::Stop) {
        status = kConvertStopped;
    }
    if (out.Mends() > 0)
        qzlog::Format("QZ_Converter: %s: %d times a GOP ran the video buffer dry and was made again with the "
                      "wide quantiser scale (%lld pictures encoded for %lld).",
                      output_.c_str(), out.Mends(), static_cast<long long>(out.PicturesEncoded()),
                      static_cast<long long>(out.VideoFrames()));
    if (out.DryPicture() >= 0)
        qzlog::Format("QZ_Converter: %s: picture %lld needs more than the video buffer holds even at the wide "
                      "quantiser scale's coarsest step; a player may stutter there.",
                      output_.c_str(), static_cast<long long>(out.DryPicture()));
    // The file is closed before it may be removed.
    out.Close();
    --running;
    if (status == kConvertAborted || status == kConvertFailed) {
        std::error_code ec;
        std::filesystem::remove(output_, ec);
    }
    // Nothing may follow this call, as Finish can delete the object.
    Finish(status);
}

Encoder::Pass Encoder::EncodePass(StreamWriter& out, int& lastProgress)
{
    const AVRational fps = settings_.frameRate;
    // Divided by fps.num this gives the samples of one picture: 1920 at 25 pictures a second,
    // 1601.6 at 30000/1001. Keeping the fraction apart avoids rounding for each picture.
    const int64_t samplesPerFps = int64_t(settings_.sampleRate) * fps.den;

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
        // Rounded to the nearest picture: ten seconds at 30000/1001 are 299.7, so 300.
        span = int64_t(std::floor((end_ - start_) * av_q2d(fps) + 0.5));
    } else if (video_ && video_->GetVideoInfo() && video_->GetVideoInfo()->total_frames > 0) {
        const QZVideoInfo* vi = video_->GetVideoInfo();
        const double rate = vi->frame_rate > 0 ? vi->frame_rate : av_q2d(fps);
        // The source's count is turned into time at its own rate and then into output pictures:
        // 240 at 24 a second become 250 at 25.
        span = int64_t(std::floor((vi->total_frames / rate - start_) * av_q2d(fps) + 0.5));
    } else if (audio_ && audio_->GetAudioInfo() && audio_->GetAudioInfo()->length > 0) {
        span = int64_t(std::floor((audio_->GetAudioInfo()->length - start_) * av_q2d(fps) + 0.5));
    }
    if (video_) {
        if (const QZVideoInfo* vi = video_->GetVideoInfo(); vi && vi->frame_rate > 0)
            srcRate = vi->frame_rate;
        // Read after the seek, so the stage counts from the picture the span begins with.
        current = video_->GetFrameNo();
    }
    const int base = current;
    info_.totalFrames = int32_t(std::min<int64_t>(span, INT32_MAX));

    Pass pass;
    bool& ok = pass.ok;
    // With no audio source the sound counts as ended from the start, and feedAudio goes straight
    // to EncodeAudio.
    bool audioEnded = audio_ == nullptr;
    // Brings the queued sound up to a total of until samples and has it encoded. The total counts
    // from the start of the stream, so a chunk that runs past one picture is simply used for the
    // next.
    auto feedAudio = [&](int64_t until) {
        while (!audioEnded && out.AudioSamples() < until) {
            MediaFrame* chunk = audio_->GetChunk();
            // Tested before the empty chunk, since a source that failed would otherwise pass for
            // one that ended.
            if (SourceFailed(audio_->GetAudioInfo())) {
                pass.failedSource = "sound";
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

    // The pictures come from a stage of their own, which decodes and
    // scales the next ones while this thread encodes.
    std::unique_ptr<PictureStage> stage;
    if (video_)
        stage = std::make_unique<PictureStage>(video_, settings_, span, base, srcRate);
    auto lastPreview = std::chrono::steady_clock::time_point{};
    int64_t& k = pass.pictures;
    for (;; ++k) {
        if (!WaitWhilePaused())
            break;
        // A span of 0 means the length is unknown and sets no limit.
        if (span > 0 && k >= span)
            break;
        StagePicture picture;
        if (stage) {
            picture = stage->Next();
            if (!picture.frame) {
                const PictureStage::End why = stage->Why();
                if (why == PictureStage::End::SourceFailed)
                    pass.failedSource = "pictures";
                else if (why == PictureStage::End::FitFailed)
                    out.Fail("cannot scale the picture");
                // Running out of pictures before the span is full is a normal end; the other
                // reasons fail the pass.
                ok = why == PictureStage::End::Ended;
                break;
            }
        } else if (span == 0 && audioEnded) {
            break;  // only the sound says how long the stream is
        }
        // The preview's view of the picture, valid while the frame lives.
        MediaFrame shown{};
        const bool showNow = preview_ && picture.frame &&
                             std::chrono::steady_clock::now() - lastPreview >= kPreviewInterval;
        if (showNow)
            shown = FrameView(picture.frame, picture.flags);
        // For sound alone the frame is null, and k still counts picture times.
        ok = out.WriteVideo(picture.frame, picture.flags, k);
        // Feeds sound up to the end of this picture. The target is worked out from k + 1 each
        // time, so rounding does not add up: at 30000/1001 the first is 1602 samples and the fifth
        // exactly 8008.
        if (ok)
            ok = feedAudio(av_rescale(k + 1, samplesPerFps, fps.num));
        info_.framesDone = int32_t(k + 1);
        // Counted in units of 100 ns, so the first picture at 25 a second gives 400000.
        info_.encodedTime = av_rescale(k + 1, int64_t(10000000) * fps.den, fps.num);
        const int progress = span > 0 ? int(std::min<int64_t>(100, (k + 1) * 100 / span)) : 0;
        // Reports when the whole percentage rises or a preview is due, not for each picture. With
        // an unknown length the percentage stays at 0.
        if (ok && (progress > lastProgress || showNow)) {
            lastProgress = std::max(progress, lastProgress);
            info_.progress = lastProgress;
            info_.preview = showNow ? &shown : nullptr;
            Report(kConvertProgress, lastProgress);
            // The preview points at a local view of this picture, so it is withdrawn as soon as
            // the callback returns.
            info_.preview = nullptr;
            if (showNow)
                lastPreview = std::chrono::steady_clock::now();
        }
        // Freed after the report because the preview shows this frame's own planes.
        av_frame_free(&picture.frame);
        if (!ok)
            break;
    }
    // The stage goes first, before the rest of the sound is fed and Run completes the file.
    stage.reset();
    // The sound ends with the pictures.
    if (ok)
        ok = feedAudio(av_rescale(k, samplesPerFps, fps.num));
    return pass;
}

int Encoder::LastSystemError() const
{
    std::lock_guard lock(mutex_);
    return systemError_;
}

void Encoder::Finish(int status)
{
    // Reported before the state changes, so a thread in WaitForEnd wakes after the last callback
    // has returned, and a Start from within that callback is told the encoder is busy.
    Report(kConvertEnd, status);
    bool selfDelete;
    {
        std::lock_guard lock(mutex_);
        endStatus_ = status;
        running_ = false;
        ended_ = true;
        // Copied under the lock, together with the change of state, and acted on once the lock is
        // released, since deleting the object destroys the mutex too.
        selfDelete = deleteWhenEnded_;
        cond_.notify_all();
    }
    if (selfDelete) {
        // Detached so that the destructor, running here on the worker itself, does not find a
        // thread to join.
        worker_.detach();
        delete this;
    }
}

} // namespace qzconv
