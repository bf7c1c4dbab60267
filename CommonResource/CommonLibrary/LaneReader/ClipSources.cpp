/*
 * Plays one clip by chaining a decoder for its file to a processor that converts the output to the
 * title's format. Opening creates the decoder, then the processor over it, then applies the clip's
 * settings; reading and seeking go through the processor, and closing takes the chain down in
 * reverse. Failures throw nothing: the first one is kept as the source's error until it is closed,
 * while the owner goes on calling. Timeline times are mapped into file times on each seek.
 */
#include "ClipSources.h"

#include "ClipLookup.h"
#include "QZ_DataProcess.h"
#include "QZ_DecMgr.h"
#include "QZ_Text.h"
#include "QZLog.h"
#include "WinText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

namespace lanereader {

namespace {

// Copies the bytes because the records are plain byte arrays with no promised alignment for an
// integer.
int32_t Int32At(const uint8_t* record, size_t offset)
{
    int32_t v;
    std::memcpy(&v, record + offset, 4);
    return v;
}

// Gives an empty name for null, since a string cannot be built from a null pointer.
const char16_t* FileOf(TimelineClip* clip)
{
    const char16_t* file = TCGetFileName(clip);
    return file ? file : u"";
}

} // namespace

// ---- errors ---------------------------------------------------------------

std::u16string ClipError::Text() const
{
    return Failed() ? file + u": " + win::ToUtf16(reason) : std::u16string();
}

// Runs after a decoder was refused, going from the plainest cause to the vaguest; each test relies
// on the earlier ones having passed. The error_code overloads keep a failing file system query
// from throwing.
std::string WhyNotOpened(const char16_t* file, const char* what)
{
    if (!file || !*file)
        return "the clip names no file";
    const std::filesystem::path path(win::ToUtf8(win::View(file)));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return "the file does not exist";
    if (!std::filesystem::is_regular_file(path, ec))
        return "it is not a file";
    if (!std::ifstream(path, std::ios::binary))
        return std::string("the file cannot be read (") + std::strerror(errno) + ")";
    if (std::filesystem::file_size(path, ec) == 0)
        return "the file is empty";
    return std::string("the file holds no ") + what +
           " that can be decoded (it is damaged, cut short or of an unknown kind)";
}

std::string DecoderError(VideoDecoder* decoder, const char* otherwise)
{
    // The first call, without a buffer, asks for the length including the terminating zero; a
    // negative answer counts as no text.
    std::u16string text(size_t(std::max(0, QVDGetLastError(decoder, nullptr, 0))), u'\0');
    if (text.empty() || QVDGetLastError(decoder, text.data(), int(text.size())) <= 0)
        return otherwise;
    // Drops the terminating zero that the decoder wrote, which would otherwise end up inside the
    // message.
    text.pop_back();
    return win::ToUtf8(text);
}

// Returns true only on the change from no error to an error, so callers can raise their failure
// flag on it and the log gets one line per kept error.
bool KeepFirstError(ClipError& kept, const ClipError& found)
{
    if (kept.Failed() || !found.Failed())
        return false;
    kept = found;
    qzlog::Format("LaneReader: the clip file %s cannot be played: %s.",
                  win::ToUtf8(found.file).c_str(), found.reason.c_str());
    return true;
}

// ---- pictures -------------------------------------------------------------

VideoClipSource& VideoClipSource::operator=(VideoClipSource&& o) noexcept
{
    if (this != &o) {
        // After Close this object holds only defaults, so the swaps leave the other one empty and
        // its destructor cannot free what was moved. The move constructor relies on this too. A
        // new member must be added both here and in Close.
        Close();
        std::swap(clip_, o.clip_);
        std::swap(decoder_, o.decoder_);
        std::swap(processor_, o.processor_);
        std::swap(watermark_, o.watermark_);
        std::swap(yielded_, o.yielded_);
        std::swap(soughtAt_, o.soughtAt_);
        std::swap(soughtFrame_, o.soughtFrame_);
        std::swap(error_, o.error_);
    }
    return *this;
}

void VideoClipSource::Open(TimelineClip* clip, int width, int height, double frameRate, int mode)
{
    // Reopening drops the former clip, its error and its seek position first.
    Close();
    clip_ = clip;
    decoder_ = QVDCreate(TCGetFileName(clip), 0, nullptr, nullptr);
    if (!decoder_) {
        error_ = {FileOf(clip), WhyNotOpened(TCGetFileName(clip), "video")};
        return;
    }
    decoder_->GetExtra();
    const int resizeStyle = TCGetResizeStyle(clip);
    PCVideoParam param{width, height, mode, resizeStyle};
    // If this fails, the decoder stays until Close, so Empty() is false although there is no
    // processor.
    processor_ = PCCreate(decoder_, &param, frameRate);
    if (processor_)
        ApplySettings(clip, resizeStyle);
    else
        error_ = {FileOf(clip), "its pictures cannot be converted to the title's format"};
}

MediaFrame* VideoClipSource::Picture()
{
    if (!processor_)
        return nullptr;
    MediaFrame* picture = processor_->GetFrame();
    if (picture)
        yielded_ = true;
    // The first error stands until Close; pictures are still handed on after it.
    if (error_.Failed())
        return picture;
    // The decoder's own failure (out of memory, say) is told as it is; a
    // stream that just stops is a file cut short or damaged.
    if (!yielded_)
        error_ = {FileOf(clip_), DecoderError(decoder_, "no picture can be decoded from it")};
    else if (SourceFailed(decoder_->GetVideoInfo()))
        error_ = {FileOf(clip_), DecoderError(decoder_, "it ends before its stated length (cut short or damaged)")};
    return picture;
}

void VideoClipSource::ApplySettings(TimelineClip* clip, int resizeStyle)
{
    // The clip shows nothing from before its cut.
    PCSetVideoCut(processor_, TCGetPhysicalBegin(clip));
    const RECT* crop = TCGetCropRect(clip);
    if (crop)
        PCSetCropRect(processor_, crop);
    // Called without a crop rectangle too, because it also carries the resize style.
    PCSetCropRectEx(processor_, crop, resizeStyle);
    PCSetVideoBrightness(processor_, TCGetBrightness(clip));
    PCSetContrast(processor_, TCGetContrast(clip));
    PCSetVideoSaturation(processor_, TCGetSaturation(clip));
    PCSetVideoDeintelace(processor_, TCGetDeintelace(clip));
    PCSetFlipFlag(processor_, TCGetFlipFlag(clip));
    PCSetExFilterFlag(processor_, TCGetFilterFlag(clip));
    ApplyWatermark(clip);
    ApplySubtitle(clip);
}

// Reads a packed record: 0 on/off, 4 to 16 x, y, width and height in pixels, 20 the kind, 24 the
// transparency, 28 an image path of 1024 characters (2048 bytes), and from 2076 the text request.
// No record leaves the processor untouched, while one switched off clears its image.
void VideoClipSource::ApplyWatermark(TimelineClip* clip)
{
    const void* stored = TCGetWaterMarkData(clip);
    if (!stored)
        return;
    std::array<uint8_t, kWatermarkDataSize> rec;
    std::memcpy(rec.data(), stored, rec.size());
    if (Int32At(rec.data(), 0) == 0) {
        PCSetWatermarkImage(processor_, nullptr, nullptr, nullptr, 0);
        return;
    }
    // Left, top, right and bottom as fractions of the clip's picture: x 72 and width 144 in a 720
    // wide clip give 0.1 and 0.3. They stay zero when the clip's size is unknown.
    float placement[4] = {0, 0, 0, 0};
    const int w = TCGetClipVideoWidth(clip), h = TCGetClipVideoHeight(clip);
    if (w != 0 && h != 0) {
        const int32_t x = Int32At(rec.data(), 4), y = Int32At(rec.data(), 8);
        const int32_t ww = Int32At(rec.data(), 12), wh = Int32At(rec.data(), 16);
        if (w > 0) {
            placement[0] = float(x) / float(w);
            placement[2] = placement[0] + float(ww) / float(w);
        }
        if (h > 0) {
            placement[1] = float(y) / float(h);
            placement[3] = placement[1] + float(wh) / float(h);
        }
    }
    const int32_t kind = Int32At(rec.data(), 20);
    if (kind == 0) {
        char16_t path[1024];
        std::memcpy(path, rec.data() + 28, sizeof(path));
        // The stored text need not be terminated, so the last character is forced to zero here and
        // in the text request below.
        path[1023] = 0;
        watermark_ = DICreate();
        if (!DILoadImage(watermark_, path)) {
            DIDestroy(watermark_);
            // Cleared so that Close does not destroy the image a second time.
            watermark_ = nullptr;
        }
    } else if (kind == 1) {
        auto request = std::make_unique<TextRenderRequest>();
        std::memcpy(request.get(), rec.data() + 2076, sizeof(TextRenderRequest));
        request->text[1023] = 0;
        request->faceName[127] = 0;
        watermark_ = GenerateNormalTextEx(request.get(), 0, 0, 0);
    }
    // The record stores transparency and the processor takes opacity: 30 becomes 70.
    const int opacity = 100 - Int32At(rec.data(), 24);
    PCSetWatermarkImage(processor_, DIGetBitmapInfo(watermark_), DIGetBits(watermark_), placement,
                        opacity);
}

void VideoClipSource::ApplySubtitle(TimelineClip* clip)
{
    const void* stored = TCGetClipSubPicRec(clip);
    if (!stored)
        return;
    std::array<uint8_t, kSubPicRecordSize> rec;
    std::memcpy(rec.data(), stored, rec.size());
    // As with the watermark, a zero first field clears the subtitle; the style follows at 4 and
    // the transparency at 324.
    if (Int32At(rec.data(), 0) == 0) {
        PCSetUserSubPicture(processor_, nullptr, 100);
        return;
    }
    // The processor keeps its own copy of the style.
    SubtitleStyle style;
    std::memcpy(&style, rec.data() + 4, sizeof(style));
    style.faceName[127] = 0;
    PCSetUserSubPicture(processor_, &style, 100 - Int32At(rec.data(), 324));
}

void VideoClipSource::Close()
{
    // The processor goes first because it was made over the decoder and given the watermark image.
    // Nulling the pointers afterwards lets Close run again, as the destructor does after an
    // explicit call.
    PCDestroy(processor_);
    QVDDestroy(decoder_);
    DIDestroy(watermark_);
    processor_ = nullptr;
    decoder_ = nullptr;
    watermark_ = nullptr;
    clip_ = nullptr;
    yielded_ = false;
    soughtAt_ = 0;
    soughtFrame_ = 0;
    error_ = ClipError();
}

// The aspect is not remembered: without a processor it is dropped, and after each Open it has to
// be set again.
void VideoClipSource::SetDisplayAspect(int x, int y)
{
    if (processor_)
        PCSetDisplayAspect(processor_, x, y);
}

void VideoClipSource::SeekTo(double t)
{
    if (!processor_ || !clip_)
        return;
    // For a clip beginning at 10 s and cut at 1.5 s, t = 12 gives 3.5. At t = 8 the result is held
    // at 0, and the base below becomes 0 - 1.5 + 10 = 8.5 rather than 8.
    const double s = SourceTime(clip_, t);
    processor_->Seek(s, 1);
    // The timeline time of the source time sought: a time before the file's
    // start is sought at its start.
    soughtAt_ = s - TCGetPhysicalBegin(clip_) + TCGetBeginTime(clip_);
    // Read after the seek, so that CatchUp counts from the frame the processor really landed on.
    soughtFrame_ = processor_->GetFrameNo();
}

void VideoClipSource::CatchUp(double t, double frameRate)
{
    if (!processor_)
        return;
    const QZVideoInfo* info = processor_->GetVideoInfo();
    const double f = info && info->frame_rate > 0 ? info->frame_rate : frameRate;
    // Counted from the seek, so rounding does not add up over calls. With frame 37 sought, 25
    // frames/s and 0.12 s passed, 40 is wanted; a processor at 38 steps by 2. It never goes back:
    // an earlier time needs SeekTo.
    const int wanted = soughtFrame_ + int(std::floor(f * (t - soughtAt_) + 0.5));
    // One step of k frames: the processor advances exactly that far.
    if (const int k = wanted - processor_->GetFrameNo(); k > 0)
        processor_->Step(k);
}

// ---- sound ----------------------------------------------------------------

AudioClipSource& AudioClipSource::operator=(AudioClipSource&& o) noexcept
{
    if (this != &o) {
        // Same scheme as the video source: empty this one, then swap.
        Close();
        std::swap(clip_, o.clip_);
        std::swap(decoder_, o.decoder_);
        std::swap(processor_, o.processor_);
        std::swap(error_, o.error_);
    }
    return *this;
}

void AudioClipSource::Open(TimelineClip* clip, double t, int sampleRate, int channels)
{
    Close();
    clip_ = clip;
    decoder_ = QADCreate(TCGetFileName(clip), 0, nullptr, nullptr);
    if (!decoder_) {
        // A file without sound plays silent; any other refusal is an error.
        MediaFileInfo* info = DecGetFileInfo(TCGetFileName(clip), 0);
        // No information at all means the file itself is at fault. If the first title lists sound,
        // the decoder refused it; otherwise the clip is silent and error_ stays empty.
        if (!info)
            error_ = {FileOf(clip), WhyNotOpened(TCGetFileName(clip), "sound")};
        else if (info->titleCount > 0 && info->titles[0].audioCount > 0)
            error_ = {FileOf(clip), "its sound cannot be decoded"};
        DecFreeFileInfo(info);
        return;
    }
    processor_ = PCAudioCreate(decoder_, sampleRate, channels, 16, 1);
    if (!processor_) {
        error_ = {FileOf(clip), "its sound cannot be converted to the title's format"};
        return;
    }
    // Muting is volume 0, so a muted clip still delivers blocks.
    PCSetVolum(processor_, TCIsAudioMute(clip) ? 0 : TCGetVolume(clip));
    SeekTo(t);
    decoder_->Reserved7();
}

MediaFrame* AudioClipSource::Block()
{
    if (!processor_)
        return nullptr;
    // Fetched before the check, so a failure met while making this block is reported by the same
    // call.
    MediaFrame* block = processor_->GetChunk();
    if (!error_.Failed() && SourceFailed(processor_->GetAudioInfo()))
        error_ = {FileOf(clip_), SourceFailed(decoder_->GetAudioInfo())
                                     ? "its sound cannot be decoded"
                                     : "its sound cannot be converted to the title's format"};
    return block;
}

void AudioClipSource::Close()
{
    PCAudioDestroy(processor_);
    QADDestroy(decoder_);
    processor_ = nullptr;
    decoder_ = nullptr;
    clip_ = nullptr;
    error_ = ClipError();
}

void AudioClipSource::SeekTo(double t)
{
    if (processor_ && clip_)
        processor_->Seek(SourceTime(clip_, t));
}

} // namespace lanereader
