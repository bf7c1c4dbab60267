// A source item: one video the user loaded, what probing found in it and
// every setting the clip edit dialog changes.
#pragma once
#include "DataProcessLib.h"
#include "IfoProbeLib.h"
#include "ImageProcLib.h"
#include "MediaFont.h"

#include <cstdint>
#include <memory>
#include <string>

class TMediaTaskList;

// Kinds of source items; any other value is a file.
constexpr uint8_t kMediaKindFile = 0;
constexpr uint8_t kMediaKindDvdTitle = 2;
constexpr uint8_t kMediaKindDvdChapter = 3;

// Watermark kinds.
constexpr uint8_t kWatermarkPicture = 0;
constexpr uint8_t kWatermarkText = 1;

// Called with the processor of a player to apply an item's settings to it.
using TProcessorHook = TEvent<TVideoMediaProcessor*>;

class TMediaTask : public TObject {
public:
    // An empty display name becomes the file name without its folder.
    TMediaTask(TMediaTaskList* list, int32_t openMode, const std::u16string& fileName,
               const std::string& displayName, int32_t id);
    ~TMediaTask() override;
    TMediaTask(const TMediaTask&) = delete;
    TMediaTask& operator=(const TMediaTask&) = delete;

    // Probes the DVD title or chapter, or the file; true when a title entry
    // was found. A file another item of the list probed, unchanged since,
    // is not probed again: the item takes what that probe found.
    bool LoadMediaInfo();
    // Probes the file through the decoder library. Raises the library-load
    // error when the library does not load; false when it does not start or
    // the file cannot be read.
    bool ProbeFile();
    // Takes what probing the file found in another item.
    void TakeProbeOf(const TMediaTask& other);
    // Probes a DVD title or chapter item through a given reader or, for
    // null, one opened on the file name; true at once when already probed.
    bool ProbeDVD(TDVDIFOInfo* reader = nullptr);
    // Takes the duration and the first title entry (for DVD items the one at
    // TitleIndex); false for null or without that entry. Frees the
    // information through the decoder library when asked, whatever happens.
    bool ApplyFileInfo(MediaFileInfo* info, bool freeInfo);
    // The subtitle tracks of every title entry; answers their number.
    int FillSubtitleList(const MediaFileInfo* info);

    // The length between the trim marks; an end mark of 0 or equal to the
    // start mark means up to the end.
    double GetTrimmedLength() const;
    SIZE GetVideoSize() const;
    // Bit 0 horizontal, bit 1 vertical.
    int GetFlipFlags() const;
    void SetFlipFlags(int flags);
    // Bits of the streams' capability flags (sources that cannot be trimmed).
    bool HasCapsBit0() const { return HasCapsBit(0); }
    bool HasCapsBit1() const { return HasCapsBit(1); }
    // Writes the zoom mode and its encode copy.
    void SetZoomMode(int32_t mode);

    // The selected subtitle track: the identifier at a list index, 0 for an
    // index outside the list.
    void SelectSubtitle(int index);
    // The list index of the selected track, -1 when it is not in the list.
    int GetSubtitleIndex() const;
    // The identifier at a list index, 0 outside the list.
    int32_t GetSubtitleId(int index) const;
    int32_t SubtitleId() const { return VideoDecoderParam.subtitleId; }

    // Copy a font's properties; null is ignored.
    void SetSubtitleFont(const TMediaFont* font);
    void SetWatermarkFont(const TMediaFont* font);
    // Replaces the cached watermark picture by a copy of the given one (null clears it).
    void SetWatermarkBitmap(const TDibImage* image);
    // Switching the watermark on installs ApplyWatermark as the processor hook.
    void SetWatermarkEnabled(bool on);
    // Null while the watermark is off; else the cached picture, made on first
    // use from the picture file or the text.
    TDibImage* GetWatermarkPicture();
    // Lays the watermark over the processor's pictures, or switches it off
    // when there is no picture or no frame size; false for a null processor.
    bool ApplyWatermark(TVideoMediaProcessor* processor);

    TMediaTaskList* Owner;
    int32_t Id;
    std::string DisplayName;
    std::u16string FileName;
    double BeginTime = 0;  // seconds
    double Duration = 0;   // seconds
    int32_t TitleIndex = 0;
    int32_t ChapterIndex = 0;
    QZVideoInfo VideoInfo{};
    QZAudioInfo AudioInfo{};
    bool Probed = false;
    int32_t OpenMode;
    // 0 keep, 1 full screen, 2 16:9, 3 4:3, 4 letter box, 5 pan and scan.
    int32_t ZoomMode = 1;
    RECT CropRect{};         // source pixels; all zero: no crop
    double TrimStart = 0;    // seconds
    double TrimEnd = 0;      // seconds; 0: up to the end
    int32_t EncodeZoomMode = 1;
    // Word 1 the DVD title, word 3 the selected subtitle track.
    DecoderParam VideoDecoderParam{};
    // Word 1 the DVD title, word 2 the audio track, word 3 the subtitle track.
    DecoderParam AudioDecoderParam{};
    bool HasAudio = false;
    bool HasVideo = false;
    int32_t AudioStreamId = 0;
    int32_t VideoStreamId = 0;
    int32_t TitleFlags = 0;
    int32_t Contrast = 0;
    int32_t Effect = 0;  // 1 gray, 2 emboss, 4 negative, 32 old film
    int32_t Saturation = 0;
    int32_t Brightness = 0;
    bool FlipHorizontal = false;
    bool FlipVertical = false;
    int32_t Volume = 100;
    bool AudioMute = false;
    int32_t Deinterlace = 0;  // 0 to 4
    uint8_t Kind = kMediaKindFile;
    int32_t ChapterCount = 0;
    TTrackList SubtitleTracks;
    TTrackList AudioTracks;
    bool ZoomChanged = false;
    bool WatermarkEnabled = false;
    POINT WatermarkPos{};   // picture pixels
    uint8_t WatermarkType = kWatermarkPicture;
    SIZE WatermarkSize{};   // picture pixels
    int32_t WatermarkTransparency = 0;  // 0 to 100
    std::u16string WatermarkText;
    std::u16string WatermarkImageFile;
    TMediaFont WatermarkFont;
    TProcessorHook ProcessorHook;
    POINT SubtitlePos{};
    int32_t SubtitleTransparency = 0;
    bool SubtitleUserStyle = false;
    bool SubtitleEnabled = false;
    TMediaFont SubtitleFont;
    bool HasSubtitles = false;

private:
    bool HasCapsBit(int bit) const;
    std::unique_ptr<TDibImage> watermarkPicture_;
};
