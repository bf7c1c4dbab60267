/*
 * Fills timeline clips through the engine's setters along two paths: a whole source file laid out
 * from its start, or a saved project record that brings its own times and picture settings. Both
 * paths take the thumbnail and picture size from a TClipSource copied out of the clip library, and
 * both store the identifier of a source item, so that item has to exist first. Project text sits
 * in fixed UTF-16 fields and is measured before use, because a full field may have no ending zero.
 */
#include "ClipFields.h"

#include "ClipShelfWrapper.h"
#include "MediaTaskMgr.h"
#include "SubPicRecord.h"
#include "TextLib.h"

#include <cstring>
#include <string_view>

namespace {

// The text of a fixed UTF-16 field, up to its first zero (or its end).
template <size_t N>
std::u16string_view FieldText(const WCHAR (&field)[N])
{
    // The bound is tested before the character, so a field without a zero yields all N characters.
    // The view points into the field and must not outlive it.
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return {field, length};
}

} // namespace

TClipSource ClipSourceOf(const TClipShelf& shelf, int index)
{
    TClipSource source;
    source.path = shelf.GetFilePath(index);
    source.thumbnail = shelf.GetThumbnailName(index);
    source.video = shelf.GetVideoInfo(index);
    return source;
}

double SourceLength(const QZVideoInfo& video)
{
    // 300 frames at 25 per second give 12.0; the test on the rate also keeps the division from
    // meeting a zero.
    return video.frame_rate > 0 ? double(video.total_frames) / video.frame_rate : 0.0;
}

TMediaTask* AddSourceItem(TMediaTaskList& tasks, const std::u16string& path)
{
    TMediaTask* item = tasks.Add(path, 0);
    item->SetZoomMode(0);
    item->LoadMediaInfo();
    return item;
}

void FillClipFromSource(TimelineClip* clip, int clipId, const TClipSource& source)
{
    const double length = SourceLength(source.video);
    TCSetResizeStyle(clip, 0);
    TCSetClipID(clip, clipId);
    TCSetFileName(clip, source.path.c_str());
    TCSetThumbnailPath(clip, source.thumbnail.c_str());
    TCSetClipVideoWidth(clip, source.video.width);
    TCSetClipVideoHeight(clip, source.video.height);
    TCSetBeginTime(clip, 0, length);
    TCSetPhysicalBegin(clip, 0);
    TCSetPhysicalLength(clip, length);
}

void ProjectWatermarkToData(const ClipWaterMark& mark, WatermarkData& data)
{
    // The caller passes an uninitialised record, so zeroing it gives every field not set below a
    // defined value of 0.
    std::memset(&data, 0, sizeof data);
    data.enabled = mark.hasWaterMark ? 1 : 0;
    data.type = uint8_t(mark.Type);
    data.left = int32_t(mark.VerticalPos);
    data.top = int32_t(mark.HorizenPos);
    data.width = int32_t(mark.ImgSize_x);
    data.height = int32_t(mark.ImgSize_y);
    data.transparency = int32_t(mark.Transparency);
    CopyTextField(FieldText(mark.ImgFilePath), data.pictureFile, std::size(data.pictureFile));
    CopyTextField(FieldText(mark.Text), data.text.text, std::size(data.text.text));
    CopyTextField(FieldText(mark.FontName), data.text.faceName, std::size(data.text.faceName));
    data.text.color = COLORREF(mark.FontColor);
    data.text.pointSize = mark.FontSize;
    data.text.style = mark.FontStyle;
}

void FillClipFromProject(TimelineClip* clip, int clipId, const ClipInfo& record, const TClipSource& source)
{
    TCSetResizeStyle(clip, record.uResizeStyle);
    TCSetClipID(clip, clipId);
    // The setter takes a bare pointer, so the text is copied to guarantee an ending zero even when
    // the field is full.
    const std::u16string file(FieldText(record.szFileName));
    TCSetFileName(clip, file.c_str());
    TCSetThumbnailPath(clip, source.thumbnail.c_str());
    TCSetClipVideoWidth(clip, source.video.width);
    TCSetClipVideoHeight(clip, source.video.height);
    TCSetBeginTime(clip, record.dBeginTime, record.dLength);
    // With dTrimFrom 5 and dLength 12 the clip shows file positions 5 to 17, wherever dBeginTime
    // places it.
    TCSetPhysicalBegin(clip, record.dTrimFrom);
    TCSetPhysicalLength(clip, record.dLength);
    TCSetAudioFadeIn(clip, record.dAudioFadeIn);
    TCSetAudioFadeOut(clip, record.dAudioFadeOut);
    TCSetVolume(clip, record.nVolume);
    TCSetAudioMute(clip, record.bAudioMute);
    TCSetBrightness(clip, record.nBrightness);
    TCSetContrast(clip, record.nContrast);
    TCSetSaturation(clip, record.nSaturation);
    // Without the flag rcCrop is ignored and the clip's crop is not touched.
    if (record.bUseCropRect)
        TCSetCropRect(clip, &record.rcCrop);
    const SubPicRecord& subPicture = record.SubPicInfo;
    TCSetClipSubPicRec(clip, &subPicture);
    TCSetFlipFlag(clip, record.nClipFilpStyle);
    TCSetFilterFlag(clip, record.nClipEffect);
    TCSetDeintelace(clip, record.nClipDeinterlace);
    WatermarkData watermark;
    ProjectWatermarkToData(record.WaterMark, watermark);
    TCSetWaterMarkData(clip, &watermark);
}
