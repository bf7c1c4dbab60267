#include "MediaFile.h"

#include <algorithm>
#include <cerrno>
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

// The length of a file whose container states none (a Flash file states
// none to FFmpeg): read through once, on a demuxer of its own, and kept for
// the file as it is (the decoders and the file's facts each open it).
double MeasuredLength(const std::string& utf8Path)
{
    struct Known {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec changed;
        double seconds;
    };
    static std::mutex mutex;
    static std::map<std::string, Known> known;
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) != 0)
        return 0;
    {
        std::lock_guard lock(mutex);
        const auto it = known.find(utf8Path);
        if (it != known.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
            it->second.size == st.st_size && it->second.changed.tv_sec == st.st_mtim.tv_sec &&
            it->second.changed.tv_nsec == st.st_mtim.tv_nsec)
            return it->second.seconds;
    }
    AVFormatContext* fmt = OpenDemuxer(utf8Path);
    if (!fmt)
        return 0;
    const double seconds = ReadLength(fmt);
    avformat_close_input(&fmt);
    std::lock_guard lock(mutex);
    known[utf8Path] = Known{st.st_dev, st.st_ino, st.st_size, st.st_mtim, seconds};
    return seconds;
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
    if (fmt && DurationSeconds(fmt) <= 0)
        if (const double seconds = MeasuredLength(utf8Path); seconds > 0)
            fmt->duration = int64_t(seconds * AV_TIME_BASE);
    return fmt;
}

double StartSeconds(const AVFormatContext* fmt)
{
    if (fmt->start_time == AV_NOPTS_VALUE)
        return 0.0;
    return double(fmt->start_time) / AV_TIME_BASE;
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
