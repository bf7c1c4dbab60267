/*
 * Reads one subtitle track of a media file into a list of cues, text or bitmaps, and shares it
 * among callers that ask for the same path and track. Each decoded packet becomes a cue in seconds
 * from the file's origin; cues without an end stay open, marked by a negative end, until a later
 * event, the packet's duration or the final pass closes them. The list is sorted before it is
 * handed out, and the lookup by time relies on that order. The cache holds weak references behind
 * one lock, so a track lives only while somebody uses it.
 */
#include "DecSubtitles.h"

#include "MediaFile.h"

#include "WinText.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace decmgr {

namespace {

// The text of an event line of the decoders' text form: the fields are
// "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text"; style
// overrides in braces are dropped and the line-break escapes resolved.
std::string EventText(const char* ass)
{
    std::string line(ass ? ass : "");
    size_t at = 0;
    // Only the first eight commas separate fields, so commas in the text survive:
    // "0,0,Default,,0,0,0,,Hi, you" gives "Hi, you". A line with fewer commas is kept whole.
    for (int comma = 0; comma < 8 && at != std::string::npos; ++comma) {
        at = line.find(',', at);
        if (at != std::string::npos)
            ++at;
    }
    std::string text = at == std::string::npos ? line : line.substr(at);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') {
            // A brace that is never closed is kept as ordinary text.
            size_t close = text.find('}', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        if (c == '\\' && i + 1 < text.size()) {
            char e = text[i + 1];
            if (e == 'N' || e == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (e == 'h') {
                out += ' ';
                ++i;
                continue;
            }
        }
        if (c != '\r')
            out += c;
    }
    // Text that was only overrides, breaks or spaces ends up empty, and AddEvent then gives it no
    // line of its own.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Turns palette indices into packed 32-bit pixels. Source rows step by linesize, which may exceed
// the width, while the result has no padding. AddEvent has already checked for a positive size and
// a palette.
SubtitleImage BitmapImage(const AVSubtitleRect* rect)
{
    SubtitleImage img;
    img.x = rect->x;
    img.y = rect->y;
    img.width = rect->w;
    img.height = rect->h;
    img.argb.resize(size_t(rect->w) * rect->h);
    const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
    for (int y = 0; y < rect->h; ++y) {
        const uint8_t* row = rect->data[0] + size_t(y) * rect->linesize[0];
        for (int x = 0; x < rect->w; ++x)
            img.argb[size_t(y) * rect->w + x] = palette[row[x]];
    }
    return img;
}

void AddEvent(SubtitleTrack& track, const AVSubtitle& sub, double packetTime)
{
    SubtitleCue cue;
    // Display times are milliseconds after the packet: a packet at 12.0 s with an end of 2500 ends
    // at 14.5 s. An end of zero or UINT32_MAX means none is known, stored as -1.
    cue.start = packetTime + sub.start_display_time / 1000.0;
    cue.end = sub.end_display_time == 0 || sub.end_display_time == UINT32_MAX
                  ? -1.0
                  : packetTime + sub.end_display_time / 1000.0;
    std::string text;
    for (unsigned i = 0; i < sub.num_rects; ++i) {
        const AVSubtitleRect* rect = sub.rects[i];
        if (rect->type == SUBTITLE_BITMAP && rect->w > 0 && rect->h > 0 && rect->data[1])
            cue.images.push_back(BitmapImage(rect));
        else if (rect->type == SUBTITLE_ASS || rect->type == SUBTITLE_TEXT) {
            std::string t = rect->type == SUBTITLE_ASS ? EventText(rect->ass) : rect->text;
            if (!t.empty())
                text += (text.empty() ? "" : "\n") + t;
        }
    }
    cue.text = win::ToUtf16(text);
    if (cue.text.empty() && cue.images.empty()) {
        // An empty event ends the cue before it (bitmap tracks clear this way).
        if (!track.cues.empty() && track.cues.back().end < 0)
            track.cues.back().end = cue.start;
        return;
    }
    track.cues.push_back(std::move(cue));
}

struct CacheKey {
    std::string path;
    int trackId;
    bool operator<(const CacheKey& o) const
    {
        return std::tie(path, trackId) < std::tie(o.path, o.trackId);
    }
};

std::mutex& CacheLock()
{
    static std::mutex lock;
    return lock;
}

// Call this only with CacheLock held. An expired entry stays in the map until the track is read
// again or the cache is cleared.
std::map<CacheKey, std::weak_ptr<const SubtitleTrack>>& Cache()
{
    static std::map<CacheKey, std::weak_ptr<const SubtitleTrack>> cache;
    return cache;
}

} // namespace

const SubtitleCue* SubtitleTrack::At(double t) const
{
    // Finds the first cue starting after t, then walks back to the latest one still showing. With
    // cues at 0-10 and 2-3, t = 5 passes over the second and returns the first. A cue shows at its
    // start but no longer at its end.
    auto it = std::upper_bound(cues.begin(), cues.end(), t,
                               [](double v, const SubtitleCue& c) { return v < c.start; });
    while (it != cues.begin()) {
        --it;
        if (t < it->end)
            return &*it;
        if (it->end <= it->start)
            break;
    }
    return nullptr;
}

std::shared_ptr<const SubtitleTrack> ReadSubtitleTrack(const std::string& utf8Path, int trackId)
{
    AVFormatContext* fmt = OpenInput(utf8Path);
    if (!fmt)
        return nullptr;
    // Track ids count from 1 over all streams of the file, so id 3 is stream 2.
    int index = trackId - 1;
    if (index < 0 || index >= int(fmt->nb_streams) ||
        fmt->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
        avformat_close_input(&fmt);
        return nullptr;
    }
    AVCodecContext* dec = OpenDecoder(fmt, index, 1);
    if (!dec) {
        avformat_close_input(&fmt);
        return nullptr;
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        fmt->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    auto track = std::make_shared<SubtitleTrack>();
    track->refWidth = dec->width;
    track->refHeight = dec->height;
    const double tb = av_q2d(fmt->streams[index]->time_base);
    const double origin = StartsOf(utf8Path, fmt).origin;
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == index) {
            AVSubtitle sub{};
            int got = 0;
            if (avcodec_decode_subtitle2(dec, &sub, &got, packet) >= 0 && got) {
                int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                double t = pts == AV_NOPTS_VALUE ? 0.0 : pts * tb - origin;
                AddEvent(*track, sub, t);
                // Text events without an end of their own last as long as the
                // packet says.
                if (!track->cues.empty() && track->cues.back().end < 0 && packet->duration > 0 &&
                    track->cues.back().images.empty())
                    track->cues.back().end = t + packet->duration * tb;
                // AddEvent has copied the text and pixels by now, so the decoder's rectangles can
                // go.
                avsubtitle_free(&sub);
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);

    // The sort must come before open cues are closed, since each takes its end from its neighbour:
    // open cues at 10 and 13 end at 13 and 18. Equal starts keep their file order.
    std::stable_sort(track->cues.begin(), track->cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start < b.start; });
    // Cues still open end where the next one starts (the last after 5 s).
    for (size_t i = 0; i < track->cues.size(); ++i) {
        SubtitleCue& c = track->cues[i];
        if (c.end < 0)
            c.end = i + 1 < track->cues.size() ? track->cues[i + 1].start : c.start + 5.0;
    }
    return track;
}

std::shared_ptr<const SubtitleTrack> CachedSubtitleTrack(const std::string& utf8Path, int trackId)
{
    {
        std::lock_guard<std::mutex> g(CacheLock());
        auto it = Cache().find({utf8Path, trackId});
        if (it != Cache().end())
            if (auto track = it->second.lock())
                return track;
    }
    // The file is read without the lock, so a slow read holds up no other lookup. Two callers
    // missing together both read it, and the later one's entry stays. A failed read is not stored
    // and is tried again next time.
    auto track = ReadSubtitleTrack(utf8Path, trackId);
    if (track) {
        std::lock_guard<std::mutex> g(CacheLock());
        Cache()[{utf8Path, trackId}] = track;
    }
    return track;
}

// Tracks still in use survive this through their owners' shared pointers.
void ClearSubtitleCache()
{
    std::lock_guard<std::mutex> g(CacheLock());
    Cache().clear();
}

} // namespace decmgr
