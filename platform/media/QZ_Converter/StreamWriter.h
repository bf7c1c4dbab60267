// The FFmpeg side of an encode: MPEG-2 video and AC-3 or MP2 audio into the
// DVD program-stream muxer, with sound resampling on the way in (the
// pictures come fitted from the picture stage).
//
// The video's packets are held a GOP or two before they go into the program
// stream, while the writer follows the decoder's video buffer as a player
// fills it for a variable-rate title. A GOP in which a picture would run the
// buffer dry (noise, a dissolve's scattered pixels: more than the peak
// brings in even at the coarsest step of the usual quantiser scale) is
// thrown away and made again from its first picture by a new encoder with
// the wide quantiser scale, from a step beyond the usual scale's coarsest,
// and without B-pictures, starting from the buffer as the GOPs before left
// it; the wide scale is kept a GOP at a time while its pictures need steps
// the usual scale does not have. Every encoder's first GOP is closed, so
// the stream stays whole where one takes over from another.
//
// Where each picture brings mostly new noise (film grain, noise) B-pictures
// cost more than they save: such stretches are made of I- and P-pictures,
// but for a pair of B-pictures in each GOP whose prediction, as the encoder
// reports it, tells when B-pictures pay again.
#pragma once
#include "DvdSettings.h"
#include "MediaTypes.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct AVAudioFifo;
struct SwrContext;

namespace qzconv {

class StreamWriter {
public:
    StreamWriter() = default;
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // Opens the encoders and the file and writes the stream header; an empty
    // result means success, else what failed.
    std::string Open(const std::string& path, const DvdSettings& settings);

    // Encodes picture index with the source picture's kPicture* flags (a
    // null frame gives black). The writer takes its own reference.
    bool WriteVideo(AVFrame* frame, int32_t flags, int64_t index);
    // Queues one block of source sound, converted to the output format.
    bool QueueAudio(const MediaFrame* chunk);
    // Output samples queued or encoded so far.
    int64_t AudioSamples() const { return audioEncoded_ + queued_; }
    // Encodes whole audio frames up to `until` output samples; with pad,
    // silence makes up what the queue lacks.
    bool EncodeAudio(int64_t until, bool pad);

    // Drains the encoders, writes the end of the stream and closes the file.
    bool Finish();
    // Closes without finishing (the file is left incomplete).
    void Close();

    const std::string& Error() const { return error_; }
    // The system's error number behind the last failure (0 when the failure
    // was no system error), e.g. ENOSPC for a full disk.
    int SystemError() const { return systemError_; }
    // Records what went wrong; answers false.
    bool Fail(const std::string& what, int err = 0);
    int64_t VideoFrames() const { return videoFrames_; }
    // Pictures the video encoders were given, those made again included.
    int64_t PicturesEncoded() const { return picturesEncoded_; }
    // GOPs made again with the wide quantiser scale.
    int Mends() const { return mends_; }
    // The first picture that ran the decoder's video buffer dry even at the
    // wide scale's coarsest step, -1 when none did: the title stutters or
    // stops there on a player.
    int64_t DryPicture() const { return dryPicture_; }

private:
    // A GOP's packets not yet in the program stream, and what the decoder's
    // buffer held before its first.
    struct HeldGop {
        int64_t first = 0;  // its first picture in display order
        double bufferBits = 0;
        std::vector<AVPacket*> packets;
    };

    std::string OpenVideo();
    // (Re)opens the video encoder: progressive, or interlaced in that field
    // order; the usual or the wide quantiser scale; its first picture and
    // what the decoder's buffer holds then (0: the start of the title).
    std::string OpenVideoCodec(bool interlaced, bool topFirst, bool wide = false, int64_t first = 0,
                               double bufferBits = 0);
    bool WriteHeader();
    std::string OpenAudio();
    // Gives the sound encoder a block (null: its end) and writes what it makes.
    bool SendSound(AVFrame* frame);
    bool EncodeAudioFrame(int samples);
    // Gives the video encoder a picture (null: its end) and takes what it makes.
    bool SendPicture(AVFrame* picture);
    bool TakeVideoPacket();
    // Whether the encoder may be coding a transition's picture when given this one.
    bool InTransition(const AVFrame* picture) const;
    // The share of what the decoder's buffer holds that a transition's
    // picture may take, as the rate control guesses its size.
    float TransitionShare() const;
    bool WriteOldestGop();
    // Makes the held GOPs again with the wide scale after a picture ran the
    // buffer dry; false on an encoder failure.
    bool Mend();
    // At a GOP's start in a wide stretch: back to the usual scale when the
    // last GOP needed no step beyond it.
    bool LeaveWideScale(int64_t next);
    // Adds a coded picture to what the B-pictures' prediction was worth.
    void NotePrediction(const char* stats);
    // The type asked of picture index (its position in the GOP), deciding
    // at each GOP's start whether B-pictures go on.
    int ChoosePictureType(int64_t index);

    DvdSettings settings_;
    std::string path_;
    std::string error_;
    int systemError_ = 0;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* videoCodec_ = nullptr;
    AVCodecContext* audioCodec_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int inRate_ = 0, inChannels_ = 0, inBits_ = 0;
    int64_t queued_ = 0;
    int64_t audioEncoded_ = 0;
    int64_t videoFrames_ = 0;
    int64_t picturesEncoded_ = 0;
    double bufferBits_ = kVbvBufferBits;  // what the decoder's video buffer holds
    double writtenLargestBits_ = 0;       // the largest picture in the program stream so far
    float fullShare_ = 0;                 // the share of the buffer a picture may take, as the encoder opened
    // The latest run of transition pictures (-1: none yet).
    int64_t transitionFirst_ = -1, transitionLast_ = -1;
    // Pictures from the first held GOP's on, in display order (pts = index).
    std::deque<AVFrame*> pictures_;
    std::deque<HeldGop> held_;
    bool wide_ = false;          // the encoder uses the wide quantiser scale
    int64_t encoderFirst_ = 0;   // the encoder's first picture
    int64_t lastPts_ = -1;       // the latest picture the encoder's packets showed so far
    int64_t sentPts_ = -1;       // the latest picture the encoder was given
    int widestCode_ = 0;         // the coarsest quantiser code of the wide stretch's GOP so far
    // Noise-like stretches (grain, noise) get I- and P-pictures only, but
    // for a pair of B-pictures in each GOP that keeps measuring them.
    bool anchorsOnly_ = false;
    double bError_ = 0;          // the B-pictures' prediction error since the last choice
    double detail_ = 0;          // the anchors' own detail since then
    int bPictures_ = 0, anchors_ = 0;
    double intra_ = 0;           // the macroblocks coded afresh in anchors a GOP does not start with
    int predicted_ = 0;          // those anchors
    bool dry_ = false;           // a held picture ran the buffer dry
    int64_t dryAt_ = -1;         // that picture
    int64_t dryPicture_ = -1;
    int mends_ = 0;
    int mendsSinceWrite_ = 0;
    bool opened_ = false;
    bool headerWritten_ = false;
    bool interlaced_ = false;  // the title's pictures are coded as two fields
    bool topFirst_ = true;     // their field order when a picture does not say
};

} // namespace qzconv
