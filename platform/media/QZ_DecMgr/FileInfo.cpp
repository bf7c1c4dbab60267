// DecGetFileInfo: the streams of a file as one title.
#include "MediaFile.h"
#include "Orientation.h"
#include "QZ_DecMgr.h"

#include "WinText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include <utility>

extern "C" {
#include <libavutil/dict.h>
}

namespace decmgr {

namespace {

// Packets read from a large file only to tell whether its pictures come at
// one rate.
constexpr int kSampledPictures = 240;

// Time stamps of a stream's pictures, by reading its packets from the
// current position: at most `limit`; `all` tells whether the end was met.
std::vector<int64_t> ReadPictureTimes(AVFormatContext* fmt, int index, int limit, bool& all)
{
    // Leaves the demuxer moved on and the other streams discarded, so nothing that needs those may
    // follow on the same context.
    std::vector<int64_t> times;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        fmt->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVPacket* packet = av_packet_alloc();
    all = false;
    while (packet && int(times.size()) < limit) {
        const int r = av_read_frame(fmt, packet);
        if (r < 0) {
            // Only a true end of file makes the list complete. After a read error, or when `limit`
            // stops the loop, the number of times is no picture count.
            all = r == AVERROR_EOF;
            break;
        }
        if (packet->stream_index == index)
            times.push_back(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return times;
}

// Whether the time between pictures varies: a gap under half or over one and
// a half times the usual one.
bool Irregular(std::vector<int64_t> times)
{
    times.erase(std::remove(times.begin(), times.end(), AV_NOPTS_VALUE), times.end());
    // Packets come in decoding order, which differs from the order shown when pictures refer to
    // later ones.
    std::sort(times.begin(), times.end());
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] > times[i - 1])
            gaps.push_back(times[i] - times[i - 1]);
    if (gaps.size() < 3)
        return false;
    std::vector<int64_t> sorted = gaps;
    // The median is the usual gap, so a few long pauses do not shift it. Gaps of 40, 40, 80, 40
    // have a median of 40, and 80 is over 60, so the rate varies; a gap of 41 would pass.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double usual = double(sorted[sorted.size() / 2]);
    return std::any_of(gaps.begin(), gaps.end(),
                       [&](int64_t g) { return g < 0.5 * usual || g > 1.5 * usual; });
}

// The pictures of a video stream: from the demuxer's index when it lists
// every one of them (MP4 and its kin); else, when asked to count, from the
// packets of the whole file when it is small, or of its beginning.
DecPictureFacts PictureFacts(AVFormatContext* fmt, int index, bool count, double length)
{
    DecPictureFacts facts{};
    AVStream* st = fmt->streams[index];
    std::vector<int64_t> times;
    bool all = false;
    const int entries = avformat_index_get_entries_count(st);
    // An index with fewer entries than the stated pictures is incomplete and cannot serve as a
    // count.
    if (st->nb_frames > 0 && entries == st->nb_frames) {
        for (int i = 0; i < entries; ++i)
            times.push_back(avformat_index_get_entry(st, i)->timestamp);
        all = true;
    } else if (count) {
        // A file of unknown size is treated as large, and only its beginning is sampled.
        const int64_t size = fmt->pb ? avio_size(fmt->pb) : -1;
        const bool small = size > 0 && size <= kDecCountLimit;
        times = ReadPictureTimes(fmt, index, small ? INT32_MAX : kSampledPictures, all);
    }
    // A complete list outranks the number the container states, which is used only when it fits 32
    // bits; otherwise frames stays 0, for unknown.
    if (all)
        facts.frames = int32_t(times.size());
    else if (st->nb_frames > 0 && st->nb_frames <= INT32_MAX)
        facts.frames = int32_t(st->nb_frames);
    // `times` is given away here, so its size has to be taken before. The average rate is set only
    // from a known count and length: 300 pictures in 12 s give 25.
    facts.variableRate = Irregular(std::move(times)) ? 1 : 0;
    if (facts.frames > 0 && length > 0)
        facts.averageRate = facts.frames / length;
    return facts;
}

void FillVideo(DecStreamInfo& rec, const AVStream* st, double length)
{
    const AVCodecParameters* par = st->codecpar;
    rec.video.width = par->width;
    rec.video.height = par->height;
    rec.video.frame_rate = StreamFrameRate(st);
    // Rounded to the nearest picture: 10.01 s at 29.97 is 299.9997 and gives 300.
    rec.video.total_frames = int(length * rec.video.frame_rate + 0.5);
    // The container's pixel shape goes before the codec's, and pixels are square when neither
    // states one. A 720 x 576 picture with pixels of 16:15 gives 11520:8640, reduced to 4:3.
    AVRational sar = st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio
                                                     : par->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0)
        sar = AVRational{1, 1};
    AVRational dar{};
    av_reduce(&dar.num, &dar.den, int64_t(par->width) * sar.num, int64_t(par->height) * sar.den,
              1 << 20);
    rec.video.aspect_x = dar.num;
    rec.video.aspect_y = dar.den;
    // Sizes as the pictures are shown, turned by the display matrix.
    if (StreamOrientation(st).transposed) {
        // A 1920 x 1080 stream turned on its side is reported as 1080 x 1920, and its 16:9 as
        // 9:16.
        std::swap(rec.video.width, rec.video.height);
        std::swap(rec.video.aspect_x, rec.video.aspect_y);
    }
}

void FillAudio(DecStreamInfo& rec, const AVStream* st, double length)
{
    const AVCodecParameters* par = st->codecpar;
    rec.audio.sample_rate = par->sample_rate;
    rec.audio.channels = par->ch_layout.nb_channels;
    // Describes the 16-bit blocks FileAudioDecoder delivers, not the depth stored in the file.
    rec.audio.bitspersample = 16;
    rec.audio.bytespersecond = rec.audio.sample_rate * rec.audio.channels * 2;
    rec.audio.length = length;
}

// Joins the tags as "eng - Commentary", uses whichever one exists alone, and falls back to the
// codec's name so that the text is not empty.
std::u16string Describe(const AVStream* st)
{
    std::string text;
    if (const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0))
        text = lang->value;
    if (const AVDictionaryEntry* title = av_dict_get(st->metadata, "title", nullptr, 0))
        text += (text.empty() ? "" : " - ") + std::string(title->value);
    if (text.empty())
        text = avcodec_get_name(st->codecpar->codec_id);
    return win::ToUtf16(text);
}

} // namespace

// Goes over the streams twice, first to size the arrays and then to fill them. Both passes must
// pick streams by the same tests, or the second would write past an array. The result belongs to
// the caller and is released by FreeFileInfo.
MediaFileInfo* GetFileInfo(const std::string& utf8Path, bool countPictures)
{
    AVFormatContext* fmt = OpenInput(utf8Path);
    if (!fmt)
        return nullptr;
    int counts[3] = {0, 0, 0};
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        switch (st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // Cover art is stored as a video stream of one picture and is not listed; neither is a
            // stream without a width.
            if (!(st->disposition & AV_DISPOSITION_ATTACHED_PIC) && st->codecpar->width > 0)
                ++counts[0];
            break;
        case AVMEDIA_TYPE_AUDIO: ++counts[1]; break;
        case AVMEDIA_TYPE_SUBTITLE: ++counts[2]; break;
        default: break;
        }
    }
    auto* info = new (std::nothrow) MediaFileInfo{};
    auto* title = new (std::nothrow) DecTitleInfo[1]();
    if (!info || !title) {
        delete info;
        delete[] title;
        avformat_close_input(&fmt);
        return nullptr;
    }
    // As long as the decoders present it: from the file's time origin.
    info->duration = LengthFrom(fmt, StartsOf(utf8Path, fmt).origin);
    info->titleCount = 1;
    info->titles = title;
    title->length = info->duration;
    // A kind with no streams keeps a null array and a count of 0.
    title->videoStreams = counts[0] ? new DecStreamInfo[counts[0]]() : nullptr;
    title->audioStreams = counts[1] ? new DecStreamInfo[counts[1]]() : nullptr;
    title->subtitles = counts[2] ? new DecSubtitleInfo[counts[2]]() : nullptr;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        switch (st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            if ((st->disposition & AV_DISPOSITION_ATTACHED_PIC) || st->codecpar->width <= 0)
                break;
            // The id comes from the stream's place in the file, not in this array, so it still
            // finds the stream when others were left out.
            title->videoStreams[title->videoCount].streamId = TrackId(int(i));
            FillVideo(title->videoStreams[title->videoCount++], st, info->duration);
            break;
        case AVMEDIA_TYPE_AUDIO:
            title->audioStreams[title->audioCount].streamId = TrackId(int(i));
            FillAudio(title->audioStreams[title->audioCount++], st, info->duration);
            break;
        case AVMEDIA_TYPE_SUBTITLE: {
            DecSubtitleInfo& sub = title->subtitles[title->subtitleCount++];
            sub.trackId = TrackId(int(i));
            // Longer texts are cut to 127 UTF-16 units.
            std::u16string d = Describe(st).substr(0, 127);
            std::memcpy(sub.description, d.data(), d.size() * sizeof(char16_t));
            break;
        }
        default: break;
        }
    }
    // Comes last because counting may read packets, which moves the demuxer and discards other
    // streams. Only the first video stream is counted that way; the rest rely on the index or the
    // stated number. Taking 1 from the id gives the stream's index again.
    for (int v = 0; v < title->videoCount; ++v)
        title->videoStreams[v].pictures =
            PictureFacts(fmt, title->videoStreams[v].streamId - 1, countPictures && v == 0, info->duration);
    avformat_close_input(&fmt);
    return info;
}

// Frees the arrays of each title before the titles that point to them; null arrays of absent kinds
// need no test.
void FreeFileInfo(MediaFileInfo* info)
{
    if (!info)
        return;
    for (int i = 0; i < info->titleCount; ++i) {
        delete[] info->titles[i].videoStreams;
        delete[] info->titles[i].audioStreams;
        delete[] info->titles[i].subtitles;
    }
    delete[] info->titles;
    delete info;
}

} // namespace decmgr
