/*
 * Fills a source item from what the decoder library or a DVD reader finds, and turns its settings
 * into values for the decoder and the player. LoadMediaInfo chooses the way: DVD items go through
 * ProbeDVD, files take over a matching probe known to the owning list or go through ProbeFile.
 * Both probes hand their information to ApplyFileInfo, which copies one title entry into the item
 * and marks it as probed. The watermark works later and on demand: a processor hook calls
 * ApplyWatermark, which makes the picture on first use and keeps it.
 */
#include "MediaTask.h"

#include "MediaTaskMgr.h"
#include "RKThread.h"
#include "StreamInfo.h"
#include "TextLib.h"
#include "WideFileUtils.h"
#include "WinText.h"

TMediaTask::TMediaTask(TMediaTaskList* list, int32_t openMode, const std::u16string& fileName,
                       const std::string& displayName, int32_t id)
    : Owner(list), Id(id), DisplayName(displayName), FileName(fileName), OpenMode(openMode)
{
    if (DisplayName.empty())
        DisplayName = win::ToUtf8(WideExtractFileName(fileName));
    // Both fonts start at size 36 in white; the setters later replace the whole font.
    for (TMediaFont* font : {&WatermarkFont, &SubtitleFont}) {
        font->Size = 36;
        font->Color = TMediaFont::White;
    }
}

TMediaTask::~TMediaTask() = default;

bool TMediaTask::LoadMediaInfo()
{
    // DVD items never use the list's shared probes, as their result depends on the title and
    // chapter too.
    if (Kind == kMediaKindDvdTitle || Kind == kMediaKindDvdChapter)
        return ProbeDVD(nullptr);
    if (const TMediaTask* probed = Owner ? Owner->ProbedLike(*this) : nullptr) {
        TakeProbeOf(*probed);
        return true;
    }
    if (!ProbeFile())
        return false;
    // Only a successful probe is offered to the list, so a file that failed is tried again by the
    // next item.
    if (Owner)
        Owner->RememberProbe(*this);
    return true;
}

void TMediaTask::TakeProbeOf(const TMediaTask& other)
{
    // These are the fields that ApplyFileInfo and FillSubtitleList set. A field added there has to
    // be copied here as well, or items sharing a probe will lack it. What only ProbeDVD sets, such
    // as BeginTime and the decoder parameters, is left out, because only file items come this way.
    Duration = other.Duration;
    TitleFlags = other.TitleFlags;
    HasVideo = other.HasVideo;
    HasAudio = other.HasAudio;
    VideoStreamId = other.VideoStreamId;
    VideoInfo = other.VideoInfo;
    AudioStreamId = other.AudioStreamId;
    AudioInfo = other.AudioInfo;
    SubtitleTracks = other.SubtitleTracks;
    HasSubtitles = other.HasSubtitles;
    Probed = other.Probed;
}

bool TMediaTask::ProbeFile()
{
    // Stands outside the try block, so an error raised while the library loads reaches the caller,
    // while one raised by reading the file becomes false.
    if (!DecInitialize(DecMgrLib()))
        return false;
    MediaFileInfo* info = nullptr;
    try {
        info = DecGetFileInfo(DecMgrLib(), FileName, OpenMode);
    } catch (...) {
        TRKThread::HandleThreadException();
        return false;
    }
    // Has to run before ApplyFileInfo, which frees the information on its way out.
    FillSubtitleList(info);
    return ApplyFileInfo(info, true);
}

bool TMediaTask::ProbeDVD(TDVDIFOInfo* reader)
{
    if (!DecInitialize(DecMgrLib()))
        return false;
    if (Probed)
        return true;
    std::unique_ptr<TDVDIFOInfo> own;
    if (!reader) {
        // Kept until the function returns, because info points into the reader and is used again
        // for the title identifier.
        own = std::make_unique<TDVDIFOInfo>(FileName);
        reader = own.get();
    }
    // The reader owns its information.
    MediaFileInfo* info = reader->GetFileInfo();
    if (!ApplyFileInfo(info, false))
        return false;
    const int title = TitleIndex;
    // Replaces the duration ApplyFileInfo took from the information with the one the reader gives
    // for this chapter or title. A chapter has no chapters of its own, so its count is 0.
    if (Kind == kMediaKindDvdChapter) {
        BeginTime = reader->GetChapterBeginTime(title, ChapterIndex);
        Duration = reader->GetChapterLength(title, ChapterIndex);
        ChapterCount = 0;
    } else {
        BeginTime = reader->GetTitleBeginTime(title);
        Duration = reader->GetTitleLength(title);
        ChapterCount = reader->GetChapterCount(title);
    }
    reader->GetAudioTrackList(title, AudioTracks);
    HasSubtitles = reader->GetSubtitleList(title, SubtitleTracks) > 0;
    const int32_t titleId = TDVDIFOInfo::GetTitleId(info, title);
    VideoDecoderParam.titleId = titleId;
    AudioDecoderParam.titleId = titleId;
    // The first subtitle and the first audio track are preselected; 0 stands for none.
    const int32_t subtitleId = SubtitleTracks.empty() ? 0 : SubtitleTracks.front().second;
    VideoDecoderParam.subtitleId = subtitleId;
    AudioDecoderParam.subtitleId = subtitleId;
    AudioDecoderParam.audioTrackId = AudioTracks.empty() ? 0 : AudioTracks.front().second;
    return true;
}

namespace {
// Frees the information when it goes out of scope, when asked to.
struct FileInfoGuard {
    MediaFileInfo* info;
    bool free;
    // Runs on every way out of ApplyFileInfo, the failing ones included. Null is skipped, and so
    // is information that belongs to a DVD reader.
    ~FileInfoGuard()
    {
        if (info && free)
            DecFreeFileInfo(DecMgrLib(), info);
    }
};

// The first stream record of a title's streams, null when there is none.
const DecStreamInfo* FirstStream(int32_t count, const DecStreamInfo* streams)
{
    return count > 0 ? streams : nullptr;
}
} // namespace

bool TMediaTask::ApplyFileInfo(MediaFileInfo* info, bool freeInfo)
{
    FileInfoGuard guard{info, freeInfo};
    if (!info)
        return false;
    Duration = info->duration;
    const bool dvd = Kind == kMediaKindDvdTitle || Kind == kMediaKindDvdChapter;
    // A file always uses its first title entry; only DVD items choose one by TitleIndex.
    const int index = dvd ? TitleIndex : 0;
    // Leaves the item unprobed when the entry does not exist, though Duration has already been
    // overwritten.
    if (!info->titles || index < 0 || index >= info->titleCount)
        return false;
    const DecTitleInfo& title = info->titles[index];
    TitleFlags = title.flags;
    HasVideo = title.videoCount > 0;
    HasAudio = title.audioCount > 0;
    // The longer of the two lengths wins: 60 for the file and 62.5 for the title give 62.5, while
    // a title length of 0 leaves 60.
    if (title.length > Duration)
        Duration = title.length;
    const DecStreamInfo* video = FirstStream(title.videoCount, title.videoStreams);
    VideoStreamId = video ? video->streamId : 0;
    // The stream records are copied by value, since the guard may free the originals on return.
    VideoInfo = video ? video->video : QZVideoInfo{};
    const DecStreamInfo* audio = FirstStream(title.audioCount, title.audioStreams);
    AudioStreamId = audio ? audio->streamId : 0;
    AudioInfo = audio ? audio->audio : QZAudioInfo{};
    Probed = true;
    return true;
}

int TMediaTask::FillSubtitleList(const MediaFileInfo* info)
{
    SubtitleTracks.clear();
    if (info && info->titles)
        for (int t = 0; t < info->titleCount; ++t) {
            const DecTitleInfo& title = info->titles[t];
            for (int s = 0; title.subtitles && s < title.subtitleCount; ++s) {
                const DecSubtitleInfo& entry = title.subtitles[s];
                // Identifier 0 means no subtitle in GetSubtitleId and in the decoder parameters,
                // so such an entry could not be selected.
                if (entry.trackId == 0)
                    continue;
                size_t n = 0;
                // Bounded by the array's size, so a description that fills the array without a
                // terminator is still read correctly.
                while (n < std::size(entry.description) && entry.description[n])
                    ++n;
                SubtitleTracks.emplace_back(std::u16string(entry.description, n), entry.trackId);
            }
        }
    HasSubtitles = !SubtitleTracks.empty();
    return int(SubtitleTracks.size());
}

// With a duration of 100 and a start mark of 10, an end mark of 40 gives 30, while an end mark of
// 0 or 10 gives 90.
double TMediaTask::GetTrimmedLength() const
{
    if (TrimEnd != 0 && TrimEnd != TrimStart)
        return TrimEnd - TrimStart;
    return Duration - TrimStart;
}

SIZE TMediaTask::GetVideoSize() const
{
    return SIZE{VideoInfo.width, VideoInfo.height};
}

int TMediaTask::GetFlipFlags() const
{
    // Flipping both ways gives 3. SetFlipFlags reads the same two bits back and ignores the
    // others.
    return (FlipHorizontal ? 1 : 0) | (FlipVertical ? 2 : 0);
}

void TMediaTask::SetFlipFlags(int flags)
{
    FlipHorizontal = flags & 1;
    FlipVertical = flags & 2;
}

bool TMediaTask::HasCapsBit(int bit) const
{
    const int32_t mask = 1 << bit;
    // A stream's flags count only when the title has that stream; one stream with the bit is
    // enough.
    return (HasVideo && (VideoInfo.flags & mask)) || (HasAudio && (AudioCapsFlags(AudioInfo) & mask));
}

void TMediaTask::SetZoomMode(int32_t mode)
{
    ZoomMode = mode;
    EncodeZoomMode = mode;
}

void TMediaTask::SelectSubtitle(int index)
{
    // Changes the video decoder's choice only; the audio parameters keep the track set by probing.
    // An index outside the list gives 0, which switches the subtitle off.
    VideoDecoderParam.subtitleId = GetSubtitleId(index);
}

int TMediaTask::GetSubtitleIndex() const
{
    for (size_t i = 0; i < SubtitleTracks.size(); ++i)
        if (SubtitleTracks[i].second == SubtitleId())
            return int(i);
    return -1;
}

int32_t TMediaTask::GetSubtitleId(int index) const
{
    if (index < 0 || size_t(index) >= SubtitleTracks.size())
        return 0;
    return SubtitleTracks[size_t(index)].second;
}

void TMediaTask::SetSubtitleFont(const TMediaFont* font)
{
    if (font)
        SubtitleFont = *font;
}

void TMediaTask::SetWatermarkFont(const TMediaFont* font)
{
    if (font)
        WatermarkFont = *font;
}

void TMediaTask::SetWatermarkBitmap(const TDibImage* image)
{
    watermarkPicture_.reset();
    if (image)
        watermarkPicture_ = image->Clone();
}

void TMediaTask::SetWatermarkEnabled(bool on)
{
    if (on == WatermarkEnabled)
        return;
    // The hook stays installed when the watermark is switched off. ApplyWatermark then gets no
    // picture and clears the one the processor still shows.
    WatermarkEnabled = on;
    if (on)
        ProcessorHook = TProcessorHook::Of<&TMediaTask::ApplyWatermark>(this);
}

TDibImage* TMediaTask::GetWatermarkPicture()
{
    if (!WatermarkEnabled)
        return nullptr;
    // Once made, the picture is kept. A later change of text, font, type or image file shows only
    // after SetWatermarkBitmap(nullptr) has cleared it.
    if (watermarkPicture_)
        return watermarkPicture_.get();
    if (WatermarkType == kWatermarkPicture) {
        if (WideFileExists(WatermarkImageFile))
            watermarkPicture_ = TDibImage::LoadFromFile(WatermarkImageFile);
    } else if (WatermarkType == kWatermarkText && !WatermarkText.empty()) {
        watermarkPicture_ = RenderText(MakeTextRenderRequest(WatermarkText, WatermarkFont));
    }
    // Null when the file is missing or the text is empty. Nothing is cached then, so the next call
    // tries again.
    return watermarkPicture_.get();
}

bool TMediaTask::ApplyWatermark(TVideoMediaProcessor* processor)
{
    if (!processor)
        return false;
    TDibImage* picture = GetWatermarkPicture();
    const QZVideoInfo* info = processor->GetVideoInfo();
    if (picture && info->width != 0 && info->height != 0) {
        // The watermark's position and size are in pixels of the source picture, so they are made
        // relative to the item's own frame size, not to the size the processor reports.
        const SIZE frame = GetVideoSize();
        float placement[4];
        RectToRelative(WatermarkPos.x, WatermarkPos.y, WatermarkSize.cx, WatermarkSize.cy, frame.cx, frame.cy,
                       placement);
        // The processor takes opacity, the item holds transparency: a transparency of 35 is passed
        // as 65.
        processor->SetWatermark(picture->GetBitmapInfo(), picture->GetBits(), 100 - WatermarkTransparency,
                                placement);
    } else {
        processor->SetWatermark(nullptr, nullptr, 100, nullptr);
    }
    return true;
}
