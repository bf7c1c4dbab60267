/*
 * Carries settings between a timeline clip and the source item that the edit dialog works on.
 * CopyClipToSource loads the item from the clip before the dialog, and CopySourceToClips writes
 * the item back afterwards, optionally spreading effects or the watermark over the whole track.
 * Subtitles and watermarks travel as flat records, copied in and out with memcpy, and each has its
 * own pair of conversions. The two directions have to stay matched: a setting handled in only one
 * of them would be lost or stale after an edit.
 */
#include "ClipSettings.h"

#include "MediaTask.h"
#include "TextLib.h"
#include "WinSystem.h"

#include <cstring>
#include <string_view>

namespace {

template <size_t N>
std::u16string FieldString(const char16_t (&field)[N])
{
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return std::u16string(field, length);
}

// The list index of a subtitle track's identifier, -1 when absent.
int SubtitleIndexOf(const TMediaTask& item, int32_t id)
{
    // The first match wins if an identifier occurs twice.
    for (size_t i = 0; i < item.SubtitleTracks.size(); ++i)
        if (item.SubtitleTracks[i].second == id)
            return int(i);
    return -1;
}

bool IsEmpty(const RECT& r)
{
    // Only the all-zero rectangle counts as empty, because that is how CopyClipToSource marks a
    // clip without a crop.
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

void CopyEffects(TimelineClip* clip, const TMediaTask& item)
{
    TCSetBrightness(clip, item.Brightness);
    TCSetContrast(clip, item.Contrast);
    TCSetSaturation(clip, item.Saturation);
    TCSetDeintelace(clip, item.Deinterlace);
    TCSetFilterFlag(clip, item.Effect);
}

void CopySubtitle(TimelineClip* clip, const TMediaTask& item)
{
    // Starting from the clip's present record keeps the fields that the conversion does not write;
    // a clip without a record starts from zeros.
    SubPicRecord record{};
    if (const void* old = TCGetClipSubPicRec(clip))
        std::memcpy(&record, old, sizeof record);
    SubtitleToSubPicRecord(item, record);
    TCSetClipSubPicRec(clip, &record);
}

// The watermark placed on a picture of the clip's own size.
WatermarkData PlacedOn(TimelineClip* clip, WatermarkData data, const TWatermarkPlacement& placement)
{
    // The placement holds fractions of the picture: a left of 0.25 becomes 180 on a clip 720 wide
    // and 320 on one 1280 wide. Exact halves round to the even number, so 2.5 becomes 2.
    const double width = TCGetClipVideoWidth(clip), height = TCGetClipVideoHeight(clip);
    data.left = int32_t(win::RoundHalfEven(double(placement.left) * width));
    data.top = int32_t(win::RoundHalfEven(double(placement.top) * height));
    data.width = int32_t(win::RoundHalfEven(double(placement.width) * width));
    data.height = int32_t(win::RoundHalfEven(double(placement.height) * height));
    return data;
}

void CopyWatermark(TimelineTrack* track, TimelineClip* clip, const TMediaTask& item, bool toAll)
{
    WatermarkData data;
    MakeWatermarkData(item, data);
    TWatermarkPlacement placement;
    GetWatermarkRelativeRect(item, placement);
    // For a single clip the record is used as built from the item, without rescaling by the
    // relative placement.
    if (!toAll) {
        TCSetWaterMarkData(clip, &data);
        return;
    }
    const int count = TTGetClipCount(track);
    for (int i = 0; i < count; ++i) {
        TimelineClip* each = TTGetClip(track, i);
        // Each clip gets its own copy because only the rectangle differs; type, text and picture
        // stay the same.
        const WatermarkData placed = PlacedOn(each, data, placement);
        TCSetWaterMarkData(each, &placed);
    }
}

} // namespace

void SubtitleToSubPicRecord(const TMediaTask& item, SubPicRecord& record)
{
    record.bSubTitle = item.SubtitleEnabled ? kRecordTrue : 0;
    // While subtitles are off the record keeps its earlier stream id, so switching them off does
    // not erase which track was chosen.
    if (item.SubtitleEnabled)
        record.uSubPicID = UINT(item.GetSubtitleId(item.GetSubtitleIndex()));
    // The record stores the opposite of the item's flag, and SubPicRecordToSubtitle inverts it
    // again.
    record.bUseDefaultStyle = item.SubtitleUserStyle ? 0 : kRecordTrue;
    // Clearing the whole field keeps a longer earlier name from leaving characters behind a
    // shorter one.
    std::memset(record.szFontName, 0, sizeof record.szFontName);
    CopyTextField(item.SubtitleFont.Name, record.szFontName, std::size(record.szFontName));
    record.uStyle = FontStylesToFlags(item.SubtitleFont.Style);
    record.Color = INT(item.SubtitleFont.ColorRGB());
    record.nFontSize = item.SubtitleFont.Size;
    record.nLeftTopX = item.SubtitlePos.x;
    record.nLeftTopY = item.SubtitlePos.y;
    record.nSubTitleTrans = item.SubtitleTransparency;
}

void SubPicRecordToSubtitle(const SubPicRecord& record, TMediaTask& item)
{
    item.SubtitleEnabled = record.bSubTitle != 0;
    item.SubtitleUserStyle = record.bUseDefaultStyle == 0;
    // Working on a copy of the item's font preserves the attributes that the record does not
    // carry.
    TMediaFont font = item.SubtitleFont;
    font.Name = FieldString(record.szFontName);
    font.Style = FlagsToFontStyles(record.uStyle);
    font.Size = record.nFontSize;
    // Only the low 24 bits are colour, so a stored -1 becomes 0xFFFFFF.
    font.Color = COLORREF(record.Color) & 0xFFFFFF;
    item.SetSubtitleFont(&font);
    item.SubtitleTransparency = record.nSubTitleTrans;
    item.SubtitlePos = POINT{record.nLeftTopX, record.nLeftTopY};
    // An index of -1 is passed both when subtitles are off and when the record's stream id matches
    // none of the item's tracks.
    item.SelectSubtitle(item.SubtitleEnabled ? SubtitleIndexOf(item, int32_t(record.uSubPicID)) : -1);
}

void WatermarkDataToSource(const WatermarkData& data, TMediaTask& item)
{
    if (!data.enabled)
        return;
    item.SetWatermarkEnabled(true);
    item.WatermarkType = data.type;
    // Only the fields of the record's own type are replaced, so the item keeps its earlier text
    // when a picture arrives, and the reverse.
    if (data.type == kWatermarkPicture) {
        item.WatermarkImageFile = FieldString(data.pictureFile);
    } else if (data.type == kWatermarkText) {
        TMediaFont font = item.WatermarkFont;
        font.Name = FieldString(data.text.faceName);
        font.Style = FlagsToFontStyles(data.text.style);
        font.Size = data.text.pointSize;
        font.Color = data.text.color & 0xFFFFFF;
        item.SetWatermarkFont(&font);
        item.WatermarkText = FieldString(data.text.text);
    }
    item.WatermarkSize = SIZE{data.width, data.height};
    item.WatermarkTransparency = data.transparency;
    item.WatermarkPos = POINT{data.left, data.top};
    // The picture made from the old settings no longer applies.
    item.SetWatermarkBitmap(nullptr);
}

void CopyClipToSource(TimelineClip* clip, TMediaTask& item)
{
    item.Saturation = TCGetSaturation(clip);
    item.Brightness = TCGetBrightness(clip);
    item.Contrast = TCGetContrast(clip);
    item.Volume = TCGetVolume(clip);
    item.AudioMute = TCIsAudioMute(clip) != 0;
    const RECT* crop = TCGetCropRect(clip);
    // A missing crop becomes the all-zero rectangle, which CopySourceToClips turns back into a
    // null pointer.
    item.CropRect = crop ? *crop : RECT{};
    item.SetZoomMode(TCGetResizeStyle(clip));
    item.SetFlipFlags(TCGetFlipFlag(clip));
    item.Effect = TCGetFilterFlag(clip);
    item.Deinterlace = TCGetDeintelace(clip);
    item.TrimStart = TCGetPhysicalBegin(clip);
    // The end is a position in the file, not a duration: a begin of 5 and a length of 12 give 17.
    item.TrimEnd = TCGetPhysicalBegin(clip) + TCGetLength(clip);
    if (const void* record = TCGetWaterMarkData(clip)) {
        WatermarkData data;
        // The engine hands out an untyped pointer, so the bytes are copied into a proper record
        // before its fields are read.
        std::memcpy(&data, record, sizeof data);
        WatermarkDataToSource(data, item);
    }
    if (item.HasSubtitles) {
        if (const void* record = TCGetClipSubPicRec(clip)) {
            SubPicRecord subPicture;
            std::memcpy(&subPicture, record, sizeof subPicture);
            SubPicRecordToSubtitle(subPicture, item);
        }
    }
}

void CopySourceToClips(TimelineTrack* track, TimelineClip* clip, const TMediaTask& item, TApplyToAll toAll)
{
    if (item.HasSubtitles)
        CopySubtitle(clip, item);
    CopyWatermark(track, clip, item, toAll.watermark);
    if (toAll.effects) {
        // The loop runs over the whole track and does not treat the edited clip separately; it
        // gets the effects as one of the track's clips.
        const int count = TTGetClipCount(track);
        for (int i = 0; i < count; ++i)
            CopyEffects(TTGetClip(track, i), item);
    } else {
        CopyEffects(clip, item);
    }
    // From here on the settings go to the edited clip alone, whatever toAll says.
    TCSetCropRect(clip, IsEmpty(item.CropRect) ? nullptr : &item.CropRect);
    TCSetResizeStyle(clip, item.ZoomMode);
    TCSetPhysicalBegin(clip, item.TrimStart);
    TCSetLength(clip, item.GetTrimmedLength());
    TCSetFlipFlag(clip, item.GetFlipFlags());
    TCSetVolume(clip, item.Volume);
    TCSetAudioMute(clip, item.AudioMute ? kRecordTrue : 0);
    // This comes last because the new length may leave a gap or an overlap with the clips that
    // follow.
    TTAdjustClipPos(track);
}
