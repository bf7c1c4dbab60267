#include "ClipRecord.h"

#include "FieldText.h"
#include "Watermark.h"
#include "WinText.h"

#include <cstdint>
#include <cstring>

namespace {

// Puts texts into fields, remembering the first that did not fit.
struct TextPutter {
    std::u16string* tooLong;
    bool fits = true;

    template <size_t N>
    void operator()(WCHAR (&field)[N], std::u16string_view text)
    {
        if (PutFieldText(field, text) || !fits)
            return;
        fits = false;
        if (tooLong)
            *tooLong = std::u16string(text);
    }
};

void FillTimes(TimelineClip* clip, ClipInfo& info)
{
    info.uType = TCGetType(clip);
    info.dBeginTime = TCGetBeginTime(clip);
    info.dLength = TCGetLength(clip);
    info.dTrimFrom = TCGetPhysicalBegin(clip);
}

void FillSoundAndPicture(TimelineClip* clip, ClipInfo& info)
{
    info.dAudioFadeIn = TCGetAudioFadeIn(clip);
    info.dAudioFadeOut = TCGetAudioFadeOut(clip);
    info.nVolume = TCGetVolume(clip);
    info.bAudioMute = TCIsAudioMute(clip);
    info.nBrightness = TCGetBrightness(clip);
    info.nContrast = TCGetContrast(clip);
    info.nSaturation = TCGetSaturation(clip);
    info.bUseCropRect = -1;
    const RECT* crop = TCGetCropRect(clip);
    info.rcCrop = crop ? *crop : RECT{0, 0, 0, 0};
    info.uResizeStyle = TCGetResizeStyle(clip);
    info.nClipFilpStyle = TCGetFlipFlag(clip);
    info.nClipEffect = TCGetFilterFlag(clip);
    info.nClipDeinterlace = int8_t(TCGetDeintelace(clip) & 0xFF);
}

void FillTransition(TimelineClip* clip, ClipInfo& info, TextPutter& put)
{
    TimelineClip* tail = TCGetClipTailTrans(clip);
    if (!tail)
        return;
    put(info.szTransID, win::View(TRGetTransID(tail)));
    info.dwTransLength = DWORD(TCGetLength(tail));
}

void FillWatermark(const void* record, ClipWaterMark& mark, TextPutter& put)
{
    if (!record)
        return;
    WatermarkData data;
    std::memcpy(&data, record, sizeof data);
    mark.hasWaterMark = data.enabled;
    mark.Type = data.type;
    put(mark.ImgFilePath, FieldText(data.pictureFile));
    put(mark.Text, FieldText(data.text.text));
    put(mark.FontName, FieldText(data.text.faceName));
    mark.CharSet = 0;
    mark.FontColor = INT(data.text.color);
    mark.FontSize = data.text.pointSize;
    mark.FontStyle = data.text.style;
    mark.Transparency = UINT(data.transparency);
    mark.VerticalPos = UINT(data.left);
    mark.HorizenPos = UINT(data.top);
    mark.ImgSize_x = UINT(data.width);
    mark.ImgSize_y = UINT(data.height);
}

} // namespace

bool FillClipInfo(TimelineClip* clip, ClipInfo& info, std::u16string* tooLong)
{
    static_assert(sizeof(WatermarkData) == kWatermarkDataSize);
    static_assert(sizeof(ClipSubPicInfo) == kSubPicRecordSize);
    TextPutter put{tooLong};
    FillTimes(clip, info);
    put(info.szFileName, win::View(TCGetFileName(clip)));
    FillTransition(clip, info, put);
    FillSoundAndPicture(clip, info);
    FillWatermark(TCGetWaterMarkData(clip), info.WaterMark, put);
    if (const void* subPicture = TCGetClipSubPicRec(clip))
        std::memcpy(&info.SubPicInfo, subPicture, sizeof info.SubPicInfo);
    else
        info.SubPicInfo.bSubTitle = 0;
    return put.fits;
}
