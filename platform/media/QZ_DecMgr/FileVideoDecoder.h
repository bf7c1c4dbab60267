// The video decoder of QZ_DecMgr over one file.
#pragma once
#include "DecodedPicture.h"
#include "MediaFile.h"
#include "MediaTypes.h"
#include "Orientation.h"
#include "QZ_DecMgr.h"

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

struct SwsContext;

namespace decmgr {

class FileVideoDecoder final : public VideoDecoder {
public:
    // Null when the file has no decodable video; *error gets the reason.
    static FileVideoDecoder* Create(const std::string& utf8Path, const DecoderParam& param,
                                    int* error);
    ~FileVideoDecoder() override;

    void Close() override;
    int Open(int, int, int) override { return 1; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return &info_; }
    void* GetExtra() override { return nullptr; }
    double Seek(double seconds, int flag) override;
    int SeekFrame(int frame, int flag) override;
    MediaFrame* GetFrame() override;
    int GetFrameNo() override { return frameNo_; }
    int Step(int n) override;
    // The picture GetFrame would present, before it is converted or turned.
    DecodedPicture Decoded();
    // Positions at the picture on show `seconds` into the stream by the
    // pictures' own times (ShowAt in DecodedPicture.h); Seek, SeekFrame and
    // Step go back to the frame grid.
    double ShowAt(double seconds, double notBefore);

    const std::string& path() const { return path_; }
    // Why decoding stopped before the stream's end: the decoder's own error
    // in words; empty when it met none (the end, or a read that failed).
    std::string DecodeError() const;
    int subtitleId() const { return param_.subtitleId; }

private:
    template <class Decoder, class Param>
    friend Decoder* CreateOpened(const std::string& utf8Path, const Param& param, int* error);
    FileVideoDecoder() = default;
    bool Init(const std::string& utf8Path, const DecoderParam& param);
    // Where GetFrame and Decoded look: the time ShowAt asked, or the frame
    // grid's slot.
    double Target() const { return exact_ >= 0 ? exact_ : frameNo_ / fps_; }
    // Makes cur_ the picture showing at `target` seconds; false when none.
    bool Advance(double target);
    // Past a picture that begins before the cut ShowAt was given.
    void PassCut();
    void SeekTo(double target);
    void DropFrames();
    // The next decoded picture (in presentation order) or null at the end.
    AVFrame* DecodeNext();
    void EndDecoding();
    void NoteDecodeError(int error);
    // The decoder's picture buffers, as FFmpeg gives them; a failure is noted.
    static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    bool EndsEarly() const;
    void Recycle(AVFrame*& frame);
    double FrameTime(const AVFrame* frame);
    MediaFrame* Present();
    bool StoredPlanes(const AVFrame* frame, bool fields, MediaVideoPlanes& planes);
    static void AllocatePlanes(std::vector<uint8_t>& buffer, int width, int height,
                               MediaVideoPlanes& planes);

    std::string path_;
    DecoderParam param_{};
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;   // seconds per stream tick
    double origin_ = 0;     // where frame 0 lies on the file's clock, seconds
    double fps_ = 25;
    double duration_ = 0;
    QZVideoInfo info_{};     // as shown: turned by the display matrix
    int codedW_ = 0, codedH_ = 0;  // as stored
    Orientation orientation_;

    int frameNo_ = 0;
    double exact_ = -1;          // the time ShowAt asked, seconds; negative on the frame grid
    double notBefore_ = 0;       // no picture that begins before this is shown there
    double cutPicture_ = -HUGE_VAL;  // the time of the first picture at or after it, once found
    AVFrame* cur_ = nullptr;
    double curTime_ = 0;
    AVFrame* next_ = nullptr;
    double nextTime_ = 0;
    std::vector<AVFrame*> spare_;
    bool demuxEnded_ = false;
    bool decoderEnded_ = false;
    bool readFailed_ = false;    // the demuxer stopped on an error, not at the end
    int decodeError_ = 0;        // the decoder's error that stopped it, or its lack of memory
    double errorAt_ = 0;         // the time decoding had reached then, seconds
    // A picture buffer could not be had (the decoder then reports bad data);
    // set by the decoder's threads.
    std::atomic<bool> outOfMemory_{false};
    double lastDecoded_ = -1;    // time of the latest picture decoded, seconds
    double lastLasts_ = 0;       // how long that picture shows, seconds
    double lastTime_ = -1;       // for pictures without a time stamp
    double firstTime_ = -1;      // time of the stream's first picture, once known
    bool fromStart_ = true;      // decoding runs from the file's start, not a seek

    SwsContext* sws_ = nullptr;
    std::vector<uint8_t> converted_;  // the stored picture in 4:2:0
    std::vector<uint8_t> turned_;     // the shown picture, when turned
    const AVFrame* presented_ = nullptr;
    MediaFrame out_{};
};

} // namespace decmgr
