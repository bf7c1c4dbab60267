/*
 * Prepares clip records for storage: one function gives a blank starting state, the other clears
 * texts that the flags make meaningless.
 */
#include "Project.h"

#include <cstring>

void InitClipInfo(ClipInfo& clip)
{
    std::memset(&clip, 0, sizeof clip);
    clip.nVolume = 100;
}

void EmptyUnusedTexts(ClipInfo& clip)
{
    ClipWaterMark& mark = clip.WaterMark;
    // Type counts only when the watermark is on: 0 keeps the image path, 1 keeps the text and font
    // name. Another Type keeps all three.
    if (!mark.hasWaterMark) {
        std::memset(mark.ImgFilePath, 0, sizeof mark.ImgFilePath);
        std::memset(mark.Text, 0, sizeof mark.Text);
        std::memset(mark.FontName, 0, sizeof mark.FontName);
    } else if (mark.Type == 0) {
        std::memset(mark.Text, 0, sizeof mark.Text);
        std::memset(mark.FontName, 0, sizeof mark.FontName);
    } else if (mark.Type == 1) {
        std::memset(mark.ImgFilePath, 0, sizeof mark.ImgFilePath);
    }
    if (!clip.SubPicInfo.bSubTitle)
        std::memset(clip.SubPicInfo.szFontName, 0, sizeof clip.SubPicInfo.szFontName);
}
