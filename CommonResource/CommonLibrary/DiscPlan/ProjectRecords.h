// The fixed records of a project, copied whole across the library boundary:
// one clip of a title's timeline (ClipInfo) and the disc-writing parameters
// (DiscScribeParam). Field order, widths and offsets are the interface.
// Times are seconds; texts are zero-terminated UTF-16 within their fields.
#pragma once
#include "WinTypes.h"

#include <cstddef>

struct ClipWaterMark {
    BOOL hasWaterMark;
    UINT Type;              // 0 picture, 1 text
    WCHAR ImgFilePath[1024];
    WCHAR Text[1024];
    INT CharSet;
    INT FontColor;
    INT nReserved0;
    WCHAR FontName[128];
    INT nReserved1[2];
    INT FontSize;
    INT FontStyle;
    UINT Transparency;
    UINT VerticalPos;
    UINT HorizenPos;
    UINT ImgSize_x;
    UINT ImgSize_y;
};
static_assert(sizeof(ClipWaterMark) == 4408);

// The clip's subtitle record, byte for byte the timeline engine's 332-byte
// sub-picture record of the clip.
struct ClipSubPicInfo {
    BOOL bSubTitle;
    UINT uSubPicID;
    BOOL bUseDefaultStyle;
    WCHAR szFontName[128];
    INT nFontSize;
    INT uStyle;
    INT Color;
    BOOL bShadow;
    INT crColor;
    INT nXOffset;
    INT nYOffset;
    INT nOpacity;
    INT nBlurSize;
    INT nHalation;
    INT crHalation;
    INT nAngle;
    INT nLeftTopX;
    INT nLeftTopY;
    INT nSubTitleTrans;
    INT nSubTitleIdx;
};
static_assert(sizeof(ClipSubPicInfo) == 332);

struct ClipInfo {
    INT uType;              // clip type as the timeline engine numbers it
    INT nReserved;
    double dBeginTime;      // start on the title's timeline
    double dLength;         // length on the timeline
    double dTrimFrom;       // start of the used part within the source file
    WCHAR szFileName[512];
    WCHAR szTransID[64];    // transition that follows the clip, empty for none
    double dAudioFadeIn;
    double dAudioFadeOut;
    INT nVolume;
    BOOL bAudioMute;
    INT nBrightness;
    INT nContrast;
    INT nSaturation;
    INT nClipEffect;
    INT nClipDeinterlace;
    INT nClipFilpStyle;
    BOOL bUseCropRect;
    RECT rcCrop;
    INT uResizeStyle;
    DWORD dwTransLength;    // whole seconds
    ClipWaterMark WaterMark;
    ClipSubPicInfo SubPicInfo;
};
static_assert(sizeof(ClipInfo) == 6000);
static_assert(offsetof(ClipInfo, szFileName) == 32);
static_assert(offsetof(ClipInfo, szTransID) == 1056);
static_assert(offsetof(ClipInfo, dAudioFadeIn) == 1184);
static_assert(offsetof(ClipInfo, nVolume) == 1200);
static_assert(offsetof(ClipInfo, rcCrop) == 1236);
static_assert(offsetof(ClipInfo, dwTransLength) == 1256);
static_assert(offsetof(ClipInfo, WaterMark) == 1260);
static_assert(offsetof(ClipInfo, WaterMark.ImgFilePath) == 1268);
static_assert(offsetof(ClipInfo, WaterMark.Text) == 3316);
static_assert(offsetof(ClipInfo, WaterMark.CharSet) == 5364);
static_assert(offsetof(ClipInfo, WaterMark.FontName) == 5376);
static_assert(offsetof(ClipInfo, WaterMark.FontSize) == 5640);
static_assert(offsetof(ClipInfo, WaterMark.ImgSize_y) == 5664);
static_assert(offsetof(ClipInfo, SubPicInfo) == 5668);
static_assert(offsetof(ClipInfo, SubPicInfo.szFontName) == 5680);
static_assert(offsetof(ClipInfo, SubPicInfo.nFontSize) == 5936);
static_assert(offsetof(ClipInfo, SubPicInfo.nSubTitleIdx) == 5996);

struct DiscScribeParam {
    WCHAR TempPath[512];    // temporary work folder
    WCHAR DvdFolder[512];   // folder that receives the DVD structure
    WCHAR IsoFileName[512];
    WCHAR VolumeLabel[64];
    BOOL IsBurnToIso;       // nonzero: write an ISO image (-1 for yes)
    BOOL IsSaveDvdFolder;   // nonzero: keep the DVD folder (-1 for yes)
    INT BurnDriver;
    INT BurnEngine;
    UINT Norm;              // 0 NTSC, 1 PAL
    UINT Aspect;            // 0 4:3, 1 16:9
    UINT DiskType;          // 0 "DVD-R 4.5G", 1 "DVD-R 9.0G"
    UINT Quality;           // 0, 1 or 2
};
static_assert(sizeof(DiscScribeParam) == 3232);
static_assert(offsetof(DiscScribeParam, VolumeLabel) == 3072);
static_assert(offsetof(DiscScribeParam, IsBurnToIso) == 3200);
static_assert(offsetof(DiscScribeParam, Quality) == 3228);
