/*
 * Turns a source item's watermark settings into a fixed-layout record in source pixels, or into
 * fractions that do not depend on the picture's size.
 */
#include "Watermark.h"

#include "MediaTask.h"
#include "TextLib.h"

#include <cstring>

void MakeWatermarkData(const TMediaTask& item, WatermarkData& data)
{
    // Clears the padding and the content parts too, so that the early return below leaves size,
    // picture and text zero for any other type.
    std::memset(&data, 0, sizeof data);
    data.enabled = item.WatermarkEnabled ? 1 : 0;
    data.left = item.WatermarkPos.x;
    data.top = item.WatermarkPos.y;
    data.type = item.WatermarkType;
    data.transparency = item.WatermarkTransparency;
    if (item.WatermarkType != kWatermarkPicture && item.WatermarkType != kWatermarkText)
        return;
    data.width = item.WatermarkSize.cx;
    data.height = item.WatermarkSize.cy;
    if (item.WatermarkType == kWatermarkPicture)
        CopyTextField(item.WatermarkImageFile, data.pictureFile, std::size(data.pictureFile));
    else
        data.text = MakeTextRenderRequest(item.WatermarkText, item.WatermarkFont);
}

bool GetWatermarkRelativeRect(const TMediaTask& item, TWatermarkPlacement& placement)
{
    placement = {};
    const float pictureWidth = float(item.VideoInfo.width);
    const float pictureHeight = float(item.VideoInfo.height);
    // The fractions are already 0 here, and the divisions are reached only with a positive size; x
    // 64 in a width of 640 gives 0.1.
    if (item.VideoInfo.width <= 0 || item.VideoInfo.height <= 0)
        return false;
    placement.left = float(item.WatermarkPos.x) / pictureWidth;
    placement.top = float(item.WatermarkPos.y) / pictureHeight;
    placement.width = float(item.WatermarkSize.cx) / pictureWidth;
    placement.height = float(item.WatermarkSize.cy) / pictureHeight;
    return true;
}
