// A few lines shared by the test plug-ins: a table of transitions named by
// identifier, all rendering through the given callbacks.
#pragma once
#include "MediaTypes.h"

#include <cstring>

#define PLUGIN_API extern "C" __attribute__((visibility("default")))

inline TransInfo MakeInfo(int kind, const char* id, TransYUVProc yuv, TransRGBProc rgb)
{
    TransInfo info{};
    info.kind = kind;
    std::strncpy(info.id, id, 63);
    info.fnYUVTransProc = yuv;
    info.fnRGBTransProc = rgb;
    return info;
}

inline int CopyTo(TransFrame* dest, const TransFrame* from, const TransFrame* to, const TransParam*)
{
    for (int r = 0; r < dest->height; ++r)
        std::memcpy(dest->y + r * dest->strideY, to->y + r * to->strideY, dest->width);
    for (int r = 0; r < (dest->height + 1) / 2; ++r) {
        std::memcpy(dest->u + r * dest->strideU, to->u + r * to->strideU, (dest->width + 1) / 2);
        std::memcpy(dest->v + r * dest->strideV, to->v + r * to->strideV, (dest->width + 1) / 2);
    }
    return 0;
}
