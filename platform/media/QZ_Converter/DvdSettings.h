// What the encode parameters become for a DVD-Video program stream: the
// checks and caps that keep every stream within the DVD's limits.
#pragma once
#include "EncodeParam.h"

#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/rational.h>
}

namespace qzconv {

// Limits of a DVD-Video program stream.
constexpr int kMuxRate = 10080000;         // bits per second
constexpr int kPackSize = 2048;
constexpr int kVbvBufferBits = 1835008;
constexpr int kMaxVideoBitrate = 9800000;
// Video and audio together stay below this, leaving room for pack and packet
// headers and the menu highlights within the mux rate.
constexpr int kStreamBudget = 9600000;
constexpr int kGopNTSC = 18;
constexpr int kGopPAL = 15;
constexpr int kSampleRate = 48000;

struct DvdSettings {
    bool video = true;
    bool audio = true;
    // Video.
    int width = 0;
    int height = 0;
    AVRational frameRate{0, 1};
    int gop = 0;
    bool vbr = true;
    int bitrate = 0;
    int maxBitrate = 0;
    AVRational displayAspect{4, 3};
    bool interlaced = false;  // asked for; the first picture may also make it so
    int resizeStyle = 0;   // 0 stretch, 1 keep the aspect with black borders
    int scaleFlags = 0;    // libswscale interpolation
    int threads = 0;       // the video encoder's slice threads (0: libavcodec's choice)
    // Audio.
    AVCodecID audioCodec = AV_CODEC_ID_AC3;
    int sampleRate = kSampleRate;
    int channels = 2;
    int audioBitrate = 0;
};

// Fills out from param; an empty result means success, else it says what is wrong.
std::string MakeDvdSettings(const EncodeParam& param, DvdSettings& out);

} // namespace qzconv
