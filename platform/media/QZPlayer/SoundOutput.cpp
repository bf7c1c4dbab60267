/*
 * Picks a sample format the default audio device accepts and plays through a Qt sink in push mode.
 * Open asks the device for its preferred format, lets ChooseSoundFormat try candidates against it
 * and starts a sink in the winner; a failure on the way gives null. Write then feeds the sink as
 * room appears, pumping the thread's events between pieces, and Buffered tells how much is still
 * queued. Built without Qt Multimedia, Open answers null.
 */
#include "SoundOutput.h"

#include <chrono>
#include <thread>
#include <vector>

#if REEL_HAVE_QTMULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#endif

namespace qzplayer {

int SoundFormat::BytesPerSample() const
{
    switch (kind) {
    case SampleKind::UInt8: return 1;
    case SampleKind::Int16: return 2;
    case SampleKind::Int32:
    case SampleKind::Float: return 4;
    }
    // Reached only by a value outside the enumeration; it is then sized as 16-bit.
    return 2;
}

// The order of candidates is the order of preference. For 44100 Hz mono on a device preferring
// 48000 Hz stereo float, it tries 44100 mono, 48000 mono, 44100 stereo and 48000 stereo, all
// 16-bit, then 48000 stereo float.
SoundFormat ChooseSoundFormat(int sampleRate, int channels, const DeviceFormats& device)
{
    if (sampleRate <= 0 || channels <= 0 || !device.takes)
        return {};
    const SoundFormat& p = device.preferred;
    std::vector<SoundFormat> candidates{{sampleRate, channels, SampleKind::Int16}};
    if (p.Valid())
        candidates.insert(candidates.end(), {{p.sampleRate, channels, SampleKind::Int16},
                                             {sampleRate, p.channels, SampleKind::Int16},
                                             {p.sampleRate, p.channels, SampleKind::Int16},
                                             p});
    for (const SoundFormat& f : candidates)
        if (device.takes(f))
            return f;
    return {};
}

#if REEL_HAVE_QTMULTIMEDIA
namespace {

QAudioFormat::SampleFormat QtSampleFormat(SampleKind kind)
{
    switch (kind) {
    case SampleKind::UInt8: return QAudioFormat::UInt8;
    case SampleKind::Int16: return QAudioFormat::Int16;
    case SampleKind::Int32: return QAudioFormat::Int32;
    case SampleKind::Float: return QAudioFormat::Float;
    }
    return QAudioFormat::Int16;
}

QAudioFormat QtFormat(const SoundFormat& f)
{
    QAudioFormat format;
    format.setSampleRate(f.sampleRate);
    format.setChannelCount(f.channels);
    format.setSampleFormat(QtSampleFormat(f.kind));
    return format;
}

SoundFormat FormatOf(const QAudioFormat& q)
{
    SoundFormat f{q.sampleRate(), q.channelCount(), SampleKind::Int16};
    switch (q.sampleFormat()) {
    case QAudioFormat::UInt8: f.kind = SampleKind::UInt8; break;
    case QAudioFormat::Int16: f.kind = SampleKind::Int16; break;
    case QAudioFormat::Int32: f.kind = SampleKind::Int32; break;
    case QAudioFormat::Float: f.kind = SampleKind::Float; break;
    // A sample format without a counterpart gives an invalid format, so ChooseSoundFormat has just
    // the source's own format to try.
    default: return {};
    }
    return f;
}

// The sink owns the device io_ points to, so io_ is usable only while the sink lives.
class SinkOutput final : public SoundOutput {
public:
    SinkOutput(const QAudioDevice& device, const SoundFormat& format)
        : format_(format), sink_(std::make_unique<QAudioSink>(device, QtFormat(format))),
          bytesPerSecond_(format.sampleRate * format.BytesPerFrame())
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
    const SoundFormat& Format() const override { return format_; }

    // Blocks until all is queued, polling every 5 ms while the queue is full. An interruption ends
    // it early with the bytes written so far, so the caller must compare the answer with what it
    // asked for.
    int Write(const uint8_t* data, int bytes, const std::function<bool()>& interrupted) override
    {
        int done = 0;
        while (done < bytes && !interrupted()) {
            Pump();
            // An underrun only means the queue ran dry, which the next write cures; other errors
            // count as a failed device.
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

    // Queue size less free space, as time: 19200 bytes at 48000 Hz stereo 16-bit are 0.1 s.
    double Buffered() override
    {
        const qint64 queued = sink_->bufferSize() - sink_->bytesFree();
        return queued > 0 && bytesPerSecond_ > 0 ? double(queued) / bytesPerSecond_ : 0.0;
    }

    void Suspend() override { sink_->suspend(); }
    void Resume() override { sink_->resume(); }
    void Pump() override { QCoreApplication::processEvents(); }

private:
    SoundFormat format_;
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
    // The lambda holds device by reference, so formats must not outlive this call.
    const DeviceFormats formats{FormatOf(device.preferredFormat()), [&](const SoundFormat& f) {
                                    return device.isFormatSupported(QtFormat(f));
                                }};
    const SoundFormat format = ChooseSoundFormat(sampleRate, channels, formats);
    if (!format.Valid())
        return nullptr;
    auto out = std::make_unique<SinkOutput>(device, format);
    // A sink that fails to start is destroyed here, and the caller gets the same null as without a
    // device.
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
