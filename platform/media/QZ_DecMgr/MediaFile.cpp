#include "MediaFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace decmgr {

namespace {

using IoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

// FFmpeg's own opening of a stream, as every new format context has it.
IoOpen DefaultIoOpen()
{
    static const IoOpen open = [] {
        AVFormatContext* fmt = avformat_alloc_context();
        const IoOpen found = fmt ? fmt->io_open : nullptr;
        avformat_free_context(fmt);
        return found;
    }();
    return open;
}

// Every stream a demuxer opens, the clip and any file it names (a
// playlist's segments), must be a regular file. The name is opened without
// waiting (the open of a pipe waits for a writer, that of a device may do
// anything) and looked at through the descriptor; FFmpeg then reads that
// same file through the descriptor's own name, so that nothing put in its
// place meanwhile is read.
int OpenRegularFileOnly(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options)
{
    const IoOpen open = DefaultIoOpen();
    if (!open || (flags & AVIO_FLAG_WRITE))
        return AVERROR(EACCES);
    std::string_view path(url ? url : "");
    if (path.starts_with("file:"))
        path.remove_prefix(5);
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return AVERROR(errno);
    struct stat st {};
    int result = ::fstat(fd, &st) != 0 ? AVERROR(errno) : S_ISREG(st.st_mode) ? 0 : AVERROR(EINVAL);
    if (result == 0)
        result = open(s, pb, ("file:/proc/self/fd/" + std::to_string(fd)).c_str(), flags, options);
    ::close(fd);
    return result;
}

// The demuxer of a file through the file protocol only, its streams found.
AVFormatContext* OpenDemuxer(const std::string& utf8Path)
{
    // "file:" forces the file protocol for names that look like other
    // protocols; the white list keeps demuxers from opening anything else.
    std::string url = "file:" + utf8Path;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* fmt = avformat_alloc_context();
    if (!fmt) {
        av_dict_free(&options);
        return nullptr;
    }
    fmt->io_open = OpenRegularFileOnly;
    int err = avformat_open_input(&fmt, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (err < 0)
        return nullptr;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return nullptr;
    }
    return fmt;
}

// Where the last packet of any stream ends, in seconds from the file's
// start: the file's packets read through once. A raw stream's pictures carry
// no time stamps; they are counted at the stream's rate.
double ReadLength(AVFormatContext* fmt)
{
    const double origin = StartSeconds(fmt);
    double end = 0;
    std::vector<int64_t> untimed(fmt->nb_streams, 0);
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(fmt, packet) >= 0) {
        const AVStream* st = fmt->streams[packet->stream_index];
        const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (at != AV_NOPTS_VALUE)
            end = std::max(end, (at + std::max<int64_t>(packet->duration, 0)) * av_q2d(st->time_base) - origin);
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            end = std::max(end, ++untimed[packet->stream_index] / StreamFrameRate(st));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return end;
}

// Facts of files, each worked out once for a file as it is (the same path,
// inode, size and change time): the decoders and the file's facts each open
// a file, and the work is done by the first of them only.
template <class T>
class PerFile {
public:
    explicit PerFile(T (*work)(const std::string&)) : work_(work) {}

    // The fact, or T{} when the file cannot be looked at.
    T Get(const std::string& utf8Path)
    {
        struct stat st {};
        if (::stat(utf8Path.c_str(), &st) != 0)
            return T{};
        {
            std::lock_guard lock(mutex_);
            const auto it = known_.find(utf8Path);
            if (it != known_.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
                it->second.size == st.st_size && it->second.changed.tv_sec == st.st_mtim.tv_sec &&
                it->second.changed.tv_nsec == st.st_mtim.tv_nsec)
                return it->second.value;
        }
        T value = work_(utf8Path);
        std::lock_guard lock(mutex_);
        known_[utf8Path] = Known{st.st_dev, st.st_ino, st.st_size, st.st_mtim, value};
        return value;
    }

private:
    struct Known {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec changed;
        T value;
    };
    T (*work_)(const std::string&);
    std::mutex mutex_;
    std::map<std::string, Known> known_;
};

// The length of a file whose container states none (a Flash file states
// none to FFmpeg): read through once, on a demuxer of its own.
double MeasureLength(const std::string& utf8Path)
{
    AVFormatContext* fmt = OpenDemuxer(utf8Path);
    if (!fmt)
        return 0;
    const double seconds = ReadLength(fmt);
    avformat_close_input(&fmt);
    return seconds;
}

// Whether a stream is one whose sound or pictures a reader presents.
bool Presented(const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO)
        return true;
    return par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
           par->width > 0;
}

// Each presented stream's first decoded picture or block of sound, by
// decoding the file's packets from its start, on a demuxer of its own: a
// decoder hands out what an edit list cuts, or what a codec pads its start
// with, no more. A stream still silent well after the others began (or
// after very many packets) is left unknown.
StreamStarts MeasureStarts(const std::string& utf8Path)
{
    constexpr double kSearchSeconds = 30.0;
    constexpr int kSearchPackets = 100000;
    AVFormatContext* fmt = OpenDemuxer(utf8Path);
    if (!fmt)
        return {};
    StreamStarts starts;
    starts.begins.assign(fmt->nb_streams, std::nan(""));
    std::vector<AVCodecContext*> decoders(fmt->nb_streams, nullptr);
    int pending = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        if (Presented(fmt->streams[i]))
            decoders[i] = OpenDecoder(fmt, int(i), 1);
        pending += decoders[i] != nullptr;
        fmt->streams[i]->discard = decoders[i] ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    double earliest = INFINITY;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // The first of what decoder i hands out, if anything yet; the decoder
    // goes then.
    auto receive = [&](unsigned i) {
        if (avcodec_receive_frame(decoders[i], frame) == 0) {
            // A stream whose pictures carry no time (a raw stream) is read
            // from its first one on: it begins unknown.
            const int64_t at = frame->best_effort_timestamp;
            av_frame_unref(frame);
            if (at != AV_NOPTS_VALUE) {
                starts.begins[i] = at * av_q2d(fmt->streams[i]->time_base);
                earliest = std::min(earliest, starts.begins[i]);
            }
            avcodec_free_context(&decoders[i]);
            --pending;
        }
    };
    for (int n = 0; frame && packet && pending > 0 && n < kSearchPackets; ++n) {
        if (av_read_frame(fmt, packet) < 0)
            break;
        const unsigned i = unsigned(packet->stream_index);
        const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const bool late = at != AV_NOPTS_VALUE &&
                          at * av_q2d(fmt->streams[i]->time_base) > earliest + kSearchSeconds;
        if (i < decoders.size() && decoders[i]) {
            avcodec_send_packet(decoders[i], packet);
            receive(i);
        }
        av_packet_unref(packet);
        if (late)
            break;
    }
    // What the decoders still hold (a file shorter than their delay).
    for (unsigned i = 0; frame && i < decoders.size(); ++i)
        if (decoders[i] && avcodec_send_packet(decoders[i], nullptr) >= 0)
            receive(i);
    for (AVCodecContext*& decoder : decoders)
        avcodec_free_context(&decoder);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avformat_close_input(&fmt);
    starts.origin = earliest;
    return starts;
}

} // namespace

void QuietFFmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

AVFormatContext* OpenInput(const std::string& utf8Path)
{
    QuietFFmpeg();
    if (utf8Path.empty())
        return nullptr;
    AVFormatContext* fmt = OpenDemuxer(utf8Path);
    static PerFile<double> lengths(MeasureLength);
    if (fmt && DurationSeconds(fmt) <= 0)
        if (const double seconds = lengths.Get(utf8Path); seconds > 0)
            fmt->duration = int64_t(seconds * AV_TIME_BASE);
    return fmt;
}

StreamStarts StartsOf(const std::string& utf8Path, const AVFormatContext* fmt)
{
    static PerFile<StreamStarts> measured(MeasureStarts);
    StreamStarts starts = measured.Get(utf8Path);
    if (starts.begins.size() != fmt->nb_streams || !std::isfinite(starts.origin)) {
        // Nothing decoded: the container's own start.
        starts.begins.assign(fmt->nb_streams, std::nan(""));
        starts.origin = StartSeconds(fmt);
    }
    return starts;
}

double StartSeconds(const AVFormatContext* fmt)
{
    if (fmt->start_time == AV_NOPTS_VALUE)
        return 0.0;
    return double(fmt->start_time) / AV_TIME_BASE;
}

double LengthFrom(const AVFormatContext* fmt, double origin)
{
    const double stated = DurationSeconds(fmt);
    return stated > 0 ? std::max(0.0, StartSeconds(fmt) + stated - origin) : 0.0;
}

double DurationSeconds(const AVFormatContext* fmt)
{
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        return double(fmt->duration) / AV_TIME_BASE;
    double longest = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* s = fmt->streams[i];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            longest = std::max(longest, s->duration * av_q2d(s->time_base));
    }
    return longest;
}

AVCodecContext* OpenDecoder(const AVFormatContext* fmt, int index, int threads)
{
    const AVStream* stream = fmt->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

double StreamFrameRate(const AVStream* stream)
{
    AVRational r = stream->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0 || av_q2d(r) > 1000)
        r = stream->r_frame_rate;
    if (r.num <= 0 || r.den <= 0 || av_q2d(r) > 1000)
        return 25.0;
    return av_q2d(r);
}

int PickStream(AVFormatContext* fmt, AVMediaType type, int trackId)
{
    int wanted = trackId - 1;
    if (wanted >= 0 && wanted < int(fmt->nb_streams) &&
        fmt->streams[wanted]->codecpar->codec_type == type)
        return wanted;
    int best = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
    return best >= 0 ? best : -1;
}

} // namespace decmgr
