// QZ_DecMgr: source decoders opened by file name, over FFmpeg.
//
// A file's time 0 is where its first sound or picture is presented (a
// codec's start padding and an edit list's cut not counted), for its
// pictures, sound and subtitles alike. A video decoder (QVDCreate) presents
// VideoDecoder: a constant-rate grid of frames at the stream's frame rate,
// frame k at k / rate seconds after time 0, the first picture in the slot it
// begins in (and shown before it too); GetFrame gives the source picture that
// shows at the current position (frame-accurate: after a seek the stream is
// decoded on from the key frame before the position), as planar 4:2:0
// whatever the file's pixel format, at the stream's own size. An audio
// decoder (QADCreate) presents AudioDecoder: blocks of interleaved 16-bit
// samples at the stream's own rate and channel count, from the seek position
// on (silence before the sound begins).
//
// Decoder handles are the source objects themselves; destroying one through
// QVDDestroy / QADDestroy or through its destructor is the same. Only local
// files are opened: every name is read through the file protocol, whatever
// it looks like.
#pragma once
#include "MediaTypes.h"
#include "WinTypes.h"

#define QZ_DECMGR_API extern "C" __attribute__((visibility("default")))

// The parameter blocks of the create calls (nine 32-bit words; a null block
// reads as all zero). Track identifiers are the ones DecGetFileInfo reports.
struct DecoderParam {
    int32_t reserved0;
    int32_t titleId;       // DVD title; unused for files
    int32_t audioTrackId;  // audio decoders: the audio track, 0 the main one
    int32_t subtitleId;    // the selected subtitle track, 0 none
    int32_t reserved[5];
};
static_assert(sizeof(DecoderParam) == 36);

// What is known of a video stream's pictures beyond its information record,
// whose frame count and rate describe the steady grid the decoders present:
// how many pictures the stream holds, and whether they come at one rate.
struct DecPictureFacts {
    int32_t frames;        // pictures in the stream; 0 when not known
    int32_t variableRate;  // 1 when the time between pictures varies
    double averageRate;    // pictures per second over the stream; 0 when not known
};
static_assert(sizeof(DecPictureFacts) == 16);

// Open mode of DecGetFileInfo: counts the pictures of a stream whose file
// does not tell, when the file is small enough to read through at once
// (kDecCountLimit bytes); of a larger one only the first pictures are read,
// to tell whether they come at one rate.
constexpr int kDecCountPictures = 0x100;
constexpr int64_t kDecCountLimit = 64 << 20;

// One stream of a title: its identifier, and its video or audio information.
struct DecStreamInfo {
    DecPictureFacts pictures;  // video streams
    uint8_t reserved[408 - sizeof(DecPictureFacts)];
    int32_t streamId;
    int32_t reserved2;
    QZVideoInfo video;  // video streams
    QZAudioInfo audio;  // audio streams
};
static_assert(offsetof(DecStreamInfo, streamId) == 408);
static_assert(offsetof(DecStreamInfo, video) == 416);
static_assert(offsetof(DecStreamInfo, audio) == 456);
static_assert(sizeof(DecStreamInfo) == 488);

// One subtitle track of a title.
struct DecSubtitleInfo {
    int32_t reserved0;
    int32_t trackId;            // 0 for an empty entry
    uint8_t reserved[132];
    char16_t description[128];  // zero-terminated
};
static_assert(offsetof(DecSubtitleInfo, description) == 140);
static_assert(sizeof(DecSubtitleInfo) == 396);

// One title; a file has one.
struct DecTitleInfo {
    int32_t reserved0;
    int32_t titleId;
    double length;  // seconds
    int32_t flags;
    int32_t videoCount;
    int32_t audioCount;
    DecStreamInfo* videoStreams;  // videoCount records
    DecStreamInfo* audioStreams;  // audioCount records
    int32_t subtitleCount;
    DecSubtitleInfo* subtitles;   // subtitleCount records
};

// What DecGetFileInfo answers; freed by DecFreeFileInfo.
struct MediaFileInfo {
    uint8_t reserved[392];
    double duration;  // seconds
    int32_t reserved2;
    int32_t titleCount;
    DecTitleInfo* titles;
};
static_assert(offsetof(MediaFileInfo, duration) == 392);
static_assert(offsetof(MediaFileInfo, titleCount) == 404);
static_assert(offsetof(MediaFileInfo, titles) == 408);

// Starts the library (quietens FFmpeg's own console messages); answers 1.
QZ_DECMGR_API int DecInitialize();
// Frees the library's caches.
QZ_DECMGR_API void DecUninitialize();

// Streams and length of a file, or null when it cannot be read. Open mode
// kDecCountPictures counts pictures (see there).
QZ_DECMGR_API MediaFileInfo* DecGetFileInfo(const WCHAR* fileName, int openMode);
QZ_DECMGR_API void DecFreeFileInfo(MediaFileInfo* info);

// A video decoder over the file's video stream, or null (no video, unreadable
// file). *result (when given) gets 0 on success, else a negative error.
QZ_DECMGR_API VideoDecoder* QVDCreate(const WCHAR* fileName, int openMode, int* result,
                                      const DecoderParam* param);
QZ_DECMGR_API void QVDDestroy(VideoDecoder* decoder);
// Why a video decoder's pictures stopped before its stream's end, when the
// decoder itself failed (out of memory, an error of its own): words to show
// the user after the file's name. String getter convention: the length
// needed with the terminating zero, copied only when capacity suffices (a
// null buffer asks for the length); 0 when the decoder met no such error,
// or is no decoder of this library.
QZ_DECMGR_API int QVDGetLastError(VideoDecoder* decoder, WCHAR* buffer, int capacity);
// The decoder's stream information (any VideoDecoder); null for null.
QZ_DECMGR_API QZVideoInfo* QVDGetVideoInfo(VideoDecoder* decoder);

// An audio decoder over the file's main audio stream (or the parameter
// block's track), or null.
QZ_DECMGR_API AudioDecoder* QADCreate(const WCHAR* fileName, int openMode, int* result,
                                      const DecoderParam* param);
QZ_DECMGR_API void QADDestroy(AudioDecoder* decoder);
QZ_DECMGR_API QZAudioInfo* QADGetAudioInfo(AudioDecoder* decoder);
