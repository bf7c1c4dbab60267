// The frame records and frame-source interfaces shared by every producer of
// pictures and sound (the track sources, the still and silent sources, the
// file decoders) and every consumer (the conversion engine, the player, the
// effect processors, the transitions).
//
// The records keep the field order of the original 32-bit layouts. Records
// without pointers keep their exact sizes; records holding pointers grow on
// x86-64 (pointers are 8 bytes and 8-aligned), which the asserts below pin.
#pragma once
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// MediaFrame: one video picture (kind 2) or one block of audio samples (kind 3).
// The producer owns it; a pointer returned by GetFrame or GetChunk stays valid
// until the next call on the same source. Both time stamps always carry the
// same value, in 100-ns units.

constexpr int32_t kMediaFrameVideo = 2;
constexpr int32_t kMediaFrameAudio = 3;

struct MediaVideoPlanes {
    uint8_t* y;        // Y plane, width x height samples
    uint8_t* u;        // Cb plane, ((width + 1) / 2) x ((height + 1) / 2)
    uint8_t* v;        // Cr plane, same size as u
    uint8_t* alpha;    // alpha plane, or null
    int32_t width;
    int32_t height;
    int32_t strideY;
    int32_t strideU;
    int32_t strideV;
    int32_t zero[2];
};

struct MediaAudioBlock {
    int32_t bitsPerSample;
    uint8_t* samples;  // interleaved PCM
    int32_t length;    // bytes of sample data
    int32_t capacity;  // bytes the sample buffer holds
    // Where the channels sound, in their order: the speaker bits of a WAVE
    // file's channel mask (bit 0 front left, 1 front right, 2 front centre,
    // 3 low frequency, ...; the same bits as FFmpeg's channel layouts), low
    // word first. 0 when the producer does not tell: then one channel is
    // mono, two are a left and right pair, and more have no known place.
    uint32_t speakers[2];
    int32_t zero[6];
};

struct MediaFrame {
    int32_t kind;        // kMediaFrameVideo or kMediaFrameAudio
    int32_t sampleRate;  // audio: Hz; video frames carry 1 here
    int32_t channels;    // audio: channel count; video frames carry 2 here
    union {
        MediaVideoPlanes video;
        MediaAudioBlock audio;
    };
    int64_t timestamp;   // 100-ns units
    int64_t timestamp2;  // always equal to timestamp
    int32_t duration;    // 100-ns units
    int32_t flags;       // video: kPicture* bits; 0 a progressive picture. Audio: 0
};
// 80 bytes with 32-bit pointers; on x86-64 the planes start at 16 and the
// stamps at 80.
static_assert(offsetof(MediaFrame, video) == 16);
static_assert(offsetof(MediaFrame, video.width) == 48);
static_assert(offsetof(MediaFrame, timestamp) == 80);
static_assert(offsetof(MediaFrame, audio.speakers) == 40);
static_assert(sizeof(MediaFrame) == 104);

// The speaker bits of an audio block as one mask, and back.
inline uint64_t SpeakerMask(const MediaAudioBlock& block)
{
    return uint64_t(block.speakers[0]) | (uint64_t(block.speakers[1]) << 32);
}

inline void SetSpeakerMask(MediaAudioBlock& block, uint64_t mask)
{
    block.speakers[0] = uint32_t(mask);
    block.speakers[1] = uint32_t(mask >> 32);
}

// Picture flags of a video frame. A producer that does not know writes 0
// (progressive); a picture of two fields says so, and which comes first.
constexpr int32_t kPictureInterlaced = 1;
constexpr int32_t kPictureTopFieldFirst = 2;
// A transition's picture, two clips mixed: the encoder keeps room in the
// decoder's buffer there.
constexpr int32_t kPictureTransition = 4;

// Sets the header of a video frame: kind 2 and the two values every video
// producer writes (1 and 2).
inline void SetVideoFrameHeader(MediaFrame& frame)
{
    frame.kind = kMediaFrameVideo;
    frame.sampleRate = 1;
    frame.channels = 2;
}

// Chroma plane size of a planar 4:2:0 picture.
constexpr int32_t ChromaWidth(int32_t width) { return (width + 1) / 2; }
constexpr int32_t ChromaHeight(int32_t height) { return (height + 1) / 2; }

// ---------------------------------------------------------------------------
// Stream information.

struct QZVideoInfo {
    int32_t width;
    int32_t height;
    double frame_rate;     // frames per second
    int32_t total_frames;
    int32_t aspect_x;      // picture aspect ratio; 0 from this system's producers
    int32_t aspect_y;      // 0 when unknown
    uint32_t fourcc;       // "YV12" from the still source, 0 from the track sources
    int32_t bits_per_pixel;
    int32_t flags;         // capability flags, 0 from this system's producers
};
static_assert(sizeof(QZVideoInfo) == 40);
static_assert(offsetof(QZVideoInfo, frame_rate) == 8);
static_assert(offsetof(QZVideoInfo, fourcc) == 28);

struct QZAudioInfo {
    int32_t sample_rate;
    int32_t channels;
    int32_t bitspersample;
    int32_t bytespersecond;  // sample_rate x channels x bits / 8
    double length;           // seconds
    int32_t reserved[2];
};
static_assert(sizeof(QZAudioInfo) == 32);
static_assert(offsetof(QZAudioInfo, length) == 16);

// A source that met an error it cannot mend (a clip's file that cannot be
// opened or decoded) raises this bit in the flags of its information record:
// QZVideoInfo::flags, and the audio record's flags word (reserved[0]). It
// goes on giving pictures or sound, so that a preview plays on, but what it
// gives is no longer the document's: an encoder must check the bit after
// every GetFrame and GetChunk and fail. The source's owner tells why.
constexpr int32_t kSourceFailedFlag = 0x40000000;

inline bool SourceFailed(const QZVideoInfo* info)
{
    return info && (info->flags & kSourceFailedFlag) != 0;
}

inline bool SourceFailed(const QZAudioInfo* info)
{
    return info && (info->reserved[0] & kSourceFailedFlag) != 0;
}

// A four-character code: the four characters in reading order in memory.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t kFourCC_YV12 = MakeFourCC('Y', 'V', '1', '2');

// ---------------------------------------------------------------------------
// Frame sources. Operations are in their fixed slot order; slot 0 is the
// destructor (destroying a source frees what it holds).

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    // Releases what the source holds; later calls find it empty.
    virtual void Close() = 0;
    virtual int Open(int a, int b, int c) = 0;
    virtual int Reserved3(int a, int b, int c) = 0;
    // Owned by the source.
    virtual QZVideoInfo* GetVideoInfo() = 0;
    // A block owned by the source, or null.
    virtual void* GetExtra() = 0;
    // The time reached, or -1 when nothing lies at that time. Flag 0 or 1.
    virtual double Seek(double seconds, int flag) = 0;
    // The frame reached.
    virtual int SeekFrame(int frame, int flag) = 0;
    // The picture at the current position, or null.
    virtual MediaFrame* GetFrame() = 0;
    virtual int GetFrameNo() = 0;
    // Advances n frames; the new frame number, or an end mark (see each source).
    virtual int Step(int n) = 0;
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    virtual void Close() = 0;
    virtual int Open(int a, int b, int c) = 0;
    // The time reached, or -1.
    virtual double Seek(double seconds) = 0;
    // The next block of samples; null when the source has nothing more.
    virtual MediaFrame* GetChunk() = 0;
    // Current position in seconds.
    virtual double GetPos() = 0;
    // Owned by the source.
    virtual QZAudioInfo* GetAudioInfo() = 0;
    virtual void* Reserved7() = 0;
};

// ---------------------------------------------------------------------------
// Transition records.

// One planar picture handed to a transition render.
struct TransFrame {
    int32_t format;  // 2 = YUV 4:2:0; 0 = YUV 4:4:4 with alpha
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    uint8_t* alpha;  // or null
    int32_t width;
    int32_t height;
    int32_t strideY;
    int32_t strideU;
    int32_t strideV;
};
// 40 bytes with 32-bit pointers.
static_assert(offsetof(TransFrame, y) == 8);
static_assert(sizeof(TransFrame) == 64);

constexpr int32_t kTransFrameYUV420 = 2;
constexpr int32_t kTransFrameYUV444A = 0;

// One render request.
struct TransParam {
    char id[64];       // 8-bit identifier, NUL-terminated, at most 63 characters
    double duration;   // seconds
    double position;   // seconds inside the transition
    uint8_t zero[48];
};
static_assert(sizeof(TransParam) == 128);
static_assert(offsetof(TransParam, duration) == 64);

// A 32-bit RGB picture of a transition render: a 40-byte bitmap information
// header (positive height, 1 plane, 32 bits) and its rows, top row first,
// bytes blue, green, red and an unused fourth byte.
struct TransImage {
    BITMAPINFOHEADER* header;
    uint8_t* bits;
};

using TransYUVProc = int (*)(TransFrame* dest, const TransFrame* from, const TransFrame* to,
                             const TransParam* param);
using TransRGBProc = int (*)(TransImage* dest, const TransImage* from, const TransImage* to,
                             const TransParam* param);

constexpr int32_t kTransKindYUV420 = 0;
constexpr int32_t kTransKindYUV444A = 1;

// One transition as a plug-in describes it. Kinds 0 and 1 render through
// fnYUVTransProc, any other kind through fnRGBTransProc.
struct TransInfo {
    int32_t kind;
    char id[64];
    TransYUVProc fnYUVTransProc;
    TransRGBProc fnRGBTransProc;
};
// 76 bytes with 32-bit pointers.
static_assert(offsetof(TransInfo, id) == 4);
static_assert(offsetof(TransInfo, fnYUVTransProc) == 72);
static_assert(sizeof(TransInfo) == 88);
