/*
 * Turns the caller's encode parameters into the settings of a DVD program stream, or into a
 * sentence saying why they cannot be used. The container and the choice of streams are checked
 * first, then the sound, then the pictures, because the rate picked for the sound decides how much
 * is left for the video. Codec, picture size and frame rate are refused when they do not fit,
 * while bit rates and channel counts are moved to the nearest usable value. On failure the output
 * may be partly filled and must not be used.
 */
#include "DvdSettings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

extern "C" {
#include <libswscale/swscale.h>
}

namespace qzconv {
namespace {

// Bit rates the audio encoders take at 48 kHz, ascending.
constexpr int kAc3Rates[] = {64000, 80000, 96000, 112000, 128000, 160000, 192000,
                             224000, 256000, 320000, 384000, 448000};
constexpr int kMp2Rates[] = {64000, 80000, 96000, 112000, 128000, 160000, 192000,
                             224000, 256000, 320000, 384000};

// The highest rate of the table not above wanted (the lowest when all are).
template <size_t N>
int SnapDown(const int (&rates)[N], int wanted)
{
    // Relies on the table being in ascending order. A request for 200000 gives 192000, and 50000,
    // below the whole table, gives 64000.
    int best = rates[0];
    for (int r : rates)
        if (r <= wanted)
            best = r;
    return best;
}

std::string VideoSettings(const EncodeVideoInfo& v, bool audio, DvdSettings& out,
                          int audioBitrate)
{
    if (v.dwFourCC != 0 && v.dwFourCC != kFourCC_MP2V)
        return "the video codec is not MPEG-2";
    if (v.nWidth < 16 || v.nHeight < 16 || v.nWidth > 720 || v.nHeight > 576 || (v.nWidth & 1) ||
        (v.nHeight & 1))
        return "the picture size is not one a DVD takes";
    out.width = v.nWidth;
    out.height = v.nHeight;
    // The tolerance lets a rounded 29.97 through as 30000/1001, but not 30, which is 0.03 away.
    // The exact fraction is stored so that later time sums do not drift.
    if (std::fabs(v.dFrameRate - 25.0) < 0.01) {
        out.frameRate = {25, 1};
        out.gop = kGopPAL;
    } else if (std::fabs(v.dFrameRate - 30000.0 / 1001.0) < 0.01) {
        out.frameRate = {30000, 1001};
        out.gop = kGopNTSC;
    } else {
        return "the frame rate is neither 25 nor 30000/1001";
    }
    // With 448000 for the sound the video may take 9152000; without sound the budget of 9600000 is
    // the tighter limit. The cap therefore stays well above the 1000000 floor, as std::clamp
    // needs.
    const int cap = std::min(kMaxVideoBitrate, kStreamBudget - (audio ? audioBitrate : 0));
    out.vbr = v.bIsVBR != 0;
    // A rate of zero or less means 5000000.
    out.bitrate = std::clamp(v.nBitrate > 0 ? v.nBitrate : 5000000, 1000000, cap);
    // A maximum below the average is raised to the average. At constant rate the two are equal.
    out.maxBitrate = out.vbr ? std::clamp(std::max(v.nMaxBitrate, out.bitrate), out.bitrate, cap)
                             : out.bitrate;
    // Values other than the 16:9 one become 4:3.
    out.displayAspect = v.dwAspect == kAspect16x9 ? AVRational{16, 9} : AVRational{4, 3};
    out.interlaced = v.bFieldEnc != 0;
    out.resizeStyle = v.nResizeStyle == 1 ? 1 : 0;
    out.scaleFlags = v.nInterpolation == 0   ? SWS_POINT
                     : v.nInterpolation == 1 ? SWS_BILINEAR
                                             : SWS_BICUBIC;
    return {};
}

std::string AudioSettings(const EncodeAudioInfo& a, DvdSettings& out)
{
    const int wanted = a.nBitrate > 0 ? a.nBitrate : 192000;
    // The codec may be given in several four-letter spellings, which lead to the same encoder.
    if (a.dwFourCC == kFourCC_AC3 || a.dwFourCC == MakeFourCC('a', 'c', '3', ' ') ||
        a.dwFourCC == MakeFourCC('A', 'C', '-', '3')) {
        out.audioCodec = AV_CODEC_ID_AC3;
        // Sound of more than two channels is brought down to stereo, and a count of zero or less
        // becomes mono.
        out.channels = std::clamp(a.nChannels, 1, 2);
        out.audioBitrate = SnapDown(kAc3Rates, wanted);
    } else if (a.dwFourCC == kFourCC_MP2 || a.dwFourCC == MakeFourCC('m', 'p', '2', ' ') ||
               a.dwFourCC == MakeFourCC('M', 'P', 'A', ' ') ||
               a.dwFourCC == MakeFourCC('M', 'P', '2', 'A')) {
        out.audioCodec = AV_CODEC_ID_MP2;
        out.channels = std::clamp(a.nChannels, 1, 2);
        out.audioBitrate = SnapDown(kMp2Rates, wanted);
    } else {
        return "the audio codec is neither AC-3 nor MPEG-1 Layer II";
    }
    // A DVD carries these at 48 kHz only; sources of other rates are resampled.
    out.sampleRate = kSampleRate;
    return {};
}

} // namespace

std::string MakeDvdSettings(const EncodeParam& param, DvdSettings& out)
{
    // Starts from the defaults so that nothing of an earlier call is left over.
    out = DvdSettings{};
    if (param.dwFourCC != 0 && param.dwFourCC != kFourCC_mpg2)
        return "the container is not an MPEG-2 program stream";
    out.video = param.bVideoDisable == 0;
    out.audio = param.bAudioDisable == 0;
    if (!out.video && !out.audio)
        return "both streams are disabled";
    // The sound must come before the pictures, since VideoSettings subtracts the audio rate found
    // here from the stream budget.
    if (out.audio) {
        if (std::string err = AudioSettings(param.AudioInfo, out); !err.empty())
            return err;
    }
    if (out.video) {
        if (std::string err = VideoSettings(param.VideoInfo, out.audio, out, out.audioBitrate);
            !err.empty())
            return err;
    }
    return {};
}

} // namespace qzconv
