#include "SoundOutput.h"

#include <chrono>
#include <thread>

#if REEL_HAVE_QTMULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#endif

namespace qzplayer {

#if REEL_HAVE_QTMULTIMEDIA
namespace {

class SinkOutput final : public SoundOutput {
public:
    SinkOutput(const QAudioDevice& device, const QAudioFormat& format)
        : sink_(std::make_unique<QAudioSink>(device, format)),
          bytesPerSecond_(format.bytesForDuration(1000000))
    {
        // A fifth of a second queued: enough against the thread's pauses,
        // short enough for seeking and pausing to be heard at once.
        sink_->setBufferSize(bytesPerSecond_ / 5);
        io_ = sink_->start();
    }
    ~SinkOutput() override
    {
        if (sink_)
            sink_->stop();
    }

    bool Started() const { return io_ && sink_->error() == QAudio::NoError; }

    int Write(const uint8_t* data, int bytes, const std::function<bool()>& interrupted) override
    {
        int done = 0;
        while (done < bytes && !interrupted()) {
            Pump();
            if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError)
                return -1;
            const qint64 room = sink_->bytesFree();
            if (room <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const qint64 n = io_->write(reinterpret_cast<const char*>(data + done),
                                        std::min<qint64>(room, bytes - done));
            if (n < 0)
                return -1;
            done += int(n);
        }
        return done;
    }

    double Buffered() override
    {
        const qint64 queued = sink_->bufferSize() - sink_->bytesFree();
        return queued > 0 && bytesPerSecond_ > 0 ? double(queued) / bytesPerSecond_ : 0.0;
    }

    void Suspend() override { sink_->suspend(); }
    void Resume() override { sink_->resume(); }
    void Pump() override { QCoreApplication::processEvents(); }

private:
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    int bytesPerSecond_;
};

} // namespace

std::unique_ptr<SoundOutput> SoundOutput::Open(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0)
        return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return nullptr;
    auto out = std::make_unique<SinkOutput>(device, format);
    if (!out->Started())
        return nullptr;
    return out;
}
#else
std::unique_ptr<SoundOutput> SoundOutput::Open(int, int)
{
    return nullptr;
}
#endif

} // namespace qzplayer
