/*
 * Fills an encode parameter block with defaults for NTSC DVD: 720 x 480 MPEG-2 video and 48 kHz
 * stereo AC-3 sound. A null pointer is left alone.
 */
#include "JobPilot.h"

#include "ExportGuard.h"

#include <cstring>

OC_EXPORT void OCInitEncParam(EncodeParam* param)
{
    ExportGuard([&] {
        if (!param)
            return;
        // Clearing first leaves each field not set below at zero.
        std::memset(param, 0, sizeof *param);
        EncodeVideoInfo& v = param->VideoInfo;
        v.dwFourCC = kFourCC_MP2V;
        v.nWidth = 720;
        v.nHeight = 480;
        // The NTSC rate as a fraction, about 29.97.
        v.dFrameRate = 30000.0 / 1001.0;
        v.nBitrate = 5000000;
        v.bIsVBR = 1;
        v.nMaxBitrate = 6000000;
        v.nResizeStyle = 0;
        v.nInterpolation = 2;
        v.dwCompression = kFourCC_YV12;
        v.nBitsDepth = 12;
        v.dwFormat = 8;
        v.dwNorm = kNormNTSC;
        v.dwAspect = kAspect16x9;
        EncodeAudioInfo& a = param->AudioInfo;
        a.dwFourCC = kFourCC_AC3;
        a.nSampleRate = 48000;
        a.nChannels = 2;
        a.nBitrate = 320000;
        a.nBitsPerSample = 16;
        param->dwFourCC = kFourCC_mpg2;
    });
}
