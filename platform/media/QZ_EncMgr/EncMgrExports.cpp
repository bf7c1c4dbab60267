// The QZ_EncMgr exports; no exception leaves them.
#include "QZ_EncMgr.h"

#include "ExportGuard.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

QZ_ENCMGR_API int EncInitialize()
{
    // The codecs and the muxer are just looked up, not opened, so calling this again is harmless
    // and EncUninitialize has nothing to release.
    return ExportGuard<int>(0, [&]() -> int {
        const AVCodecID codecs[] = {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, AV_CODEC_ID_AC3};
        for (AVCodecID id : codecs)
            if (!avcodec_find_encoder(id))
                return 0;
        return av_guess_format("dvd", nullptr, nullptr) ? 1 : 0;
    });
}

QZ_ENCMGR_API void EncUninitialize() {}
