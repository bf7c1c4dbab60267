// One encode: the two sources, the output file, the parameters, and the
// worker thread that pulls frames and writes the program stream.
#pragma once
#include "DvdSettings.h"
#include "QZ_Converter.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qzconv {

class StreamWriter;

class Encoder {
public:
    Encoder(VideoDecoder* video, AudioDecoder* audio);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool SetOutputFile(const std::string& utf8Path);
    bool SetParam(const EncodeParam& param);
    EncodeParam Param() const { return param_; }
    // Threads of the video encoder; 0 for its share of the cores.
    bool SetThreads(int threads);

    int Start(double start, double end, HWND window, ConvertCallback callback, void* user);
    bool Pause();
    bool Resume();
    bool Stop();
    bool Abort();
    void EnablePreview(bool on) { preview_ = on; }
    int WaitForEnd(int timeoutMs);
    // The system's error number behind a failed start or encode (0 when
    // none, or when the failure was no system error).
    int LastSystemError() const;

    // True on the encode's own thread (the callback runs there).
    bool OnWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }
    // Lets the worker free the encoder once it has ended (a destroy from
    // inside the callback).
    void DeleteWhenEnded();

private:
    enum class Request { None, Stop, Abort };

    // What one pass over the sources came to.
    struct Pass {
        bool ok = true;
        int64_t pictures = 0;  // encoded
        // The source that said it failed, which fails the encode (MediaTypes.h).
        const char* failedSource = nullptr;
    };

    void Run();
    // Encodes the span into out; lastProgress is the last progress reported
    // (-1 before any).
    Pass EncodePass(StreamWriter& out, int& lastProgress);
    bool WaitWhilePaused();
    void Report(int code, int status);
    void Finish(int status);

    VideoDecoder* video_;
    AudioDecoder* audio_;
    std::string output_;
    EncodeParam param_{};
    bool paramSet_ = false;
    DvdSettings settings_;  // what the encode runs with
    int threads_ = 0;

    std::unique_ptr<StreamWriter> writer_;
    double start_ = 0;
    double end_ = 0;
    HWND window_ = nullptr;
    ConvertCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::atomic<bool> preview_{false};
    ConvertInfo info_{};

    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    bool running_ = false;
    bool started_ = false;
    bool ended_ = false;
    bool paused_ = false;
    bool deleteWhenEnded_ = false;
    Request request_ = Request::None;
    int endStatus_ = kConvertFinished;
    int systemError_ = 0;
};

} // namespace qzconv
