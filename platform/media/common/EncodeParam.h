// The encode parameters of one stream: what the conversion engine makes of a
// video source and an audio source. A fixed 112-byte record copied whole
// between the libraries and stored in project files field by field.
#pragma once
#include "MediaTypes.h"
#include "WinTypes.h"

#include <cstddef>

struct EncodeVideoInfo {
    DWORD dwFourCC;        // video codec: "MP2V"
    INT nWidth;
    INT nHeight;
    INT nReserved0;        // alignment of dFrameRate, always 0
    double dFrameRate;     // frames per second
    INT nBitrate;          // bits per second
    BOOL bIsVBR;
    INT nMaxBitrate;       // bits per second
    INT nResizeStyle;      // 0 stretch to the picture, 1 keep the aspect with black borders
    INT nInterpolation;    // 0 nearest, 1 bilinear, 2 bicubic
    DWORD dwCompression;   // format of the frames fed in: "YV12"
    INT nBitsDepth;        // bits per pixel of those frames: 12
    DWORD dwFormat;        // output format code: 8
    DWORD dwNorm;          // 1 PAL, 2 NTSC
    DWORD dwAspect;        // 1 square pixels, 2 4:3, 3 16:9
    BOOL bFieldEnc;        // interlaced (field) coding, top field first unless the
                           // pictures say otherwise; a title whose first picture
                           // comes as two fields is coded interlaced anyway
    INT nReserved1;        // alignment to 72, always 0
};
static_assert(sizeof(EncodeVideoInfo) == 72);
static_assert(offsetof(EncodeVideoInfo, dFrameRate) == 16);
static_assert(offsetof(EncodeVideoInfo, bFieldEnc) == 64);

struct EncodeAudioInfo {
    DWORD dwFourCC;        // audio codec: "AC3 " or "MP2 "
    INT nSampleRate;
    INT nChannels;
    INT nBitrate;          // bits per second
    BOOL bIsVBR;
    INT nMaxBitrate;
    INT nBitsPerSample;    // bits per PCM sample fed in
};
static_assert(sizeof(EncodeAudioInfo) == 28);

struct EncodeParam {
    EncodeVideoInfo VideoInfo;
    EncodeAudioInfo AudioInfo;
    BOOL bVideoDisable;
    BOOL bAudioDisable;
    DWORD dwFourCC;        // container: "mpg2" (MPEG-2 program stream)
};
static_assert(sizeof(EncodeParam) == 112);
static_assert(offsetof(EncodeParam, AudioInfo) == 72);
static_assert(offsetof(EncodeParam, AudioInfo.nBitsPerSample) == 96);
static_assert(offsetof(EncodeParam, bVideoDisable) == 100);
static_assert(offsetof(EncodeParam, dwFourCC) == 108);

constexpr DWORD kFourCC_MP2V = MakeFourCC('M', 'P', '2', 'V');
constexpr DWORD kFourCC_AC3 = MakeFourCC('A', 'C', '3', ' ');
constexpr DWORD kFourCC_MP2 = MakeFourCC('M', 'P', '2', ' ');
constexpr DWORD kFourCC_mpg2 = MakeFourCC('m', 'p', 'g', '2');

constexpr DWORD kNormPAL = 1;
constexpr DWORD kNormNTSC = 2;
constexpr DWORD kAspectSquare = 1;
constexpr DWORD kAspect4x3 = 2;
constexpr DWORD kAspect16x9 = 3;

// The parameters of a DVD title: MPEG-2 video at 720 x 480, 30000/1001
// frames per second (NTSC) or 720 x 576, 25 (PAL), variable bit rate, and
// 48 kHz stereo in the given audio codec, in an MPEG-2 program stream.
struct DvdEncodeSettings {
    bool pal = false;
    DWORD aspect = kAspect4x3;
    DWORD audioFourCC = kFourCC_AC3;
    int32_t videoBitrate = 6000000;
    int32_t maxVideoBitrate = 7200000;
    int32_t audioBitrate = 192000;
};

inline EncodeParam MakeDvdEncodeParam(const DvdEncodeSettings& s)
{
    EncodeParam p{};
    p.VideoInfo.dwFourCC = kFourCC_MP2V;
    p.VideoInfo.nWidth = 720;
    p.VideoInfo.nHeight = s.pal ? 576 : 480;
    p.VideoInfo.dFrameRate = s.pal ? 25.0 : 30000.0 / 1001.0;
    p.VideoInfo.nBitrate = s.videoBitrate;
    p.VideoInfo.bIsVBR = 1;
    p.VideoInfo.nMaxBitrate = s.maxVideoBitrate;
    p.VideoInfo.nInterpolation = 2;
    p.VideoInfo.dwNorm = s.pal ? kNormPAL : kNormNTSC;
    p.VideoInfo.dwAspect = s.aspect;
    p.AudioInfo.dwFourCC = s.audioFourCC;
    p.AudioInfo.nSampleRate = 48000;
    p.AudioInfo.nChannels = 2;
    p.AudioInfo.nBitrate = s.audioBitrate;
    p.AudioInfo.nBitsPerSample = 16;
    p.dwFourCC = kFourCC_mpg2;
    return p;
}
