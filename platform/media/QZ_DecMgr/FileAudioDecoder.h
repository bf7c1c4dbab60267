// The audio decoder of QZ_DecMgr over one file: 16-bit interleaved blocks at
// the stream's own rate and channel count, any count, each block telling the
// channels' speakers when the file does. Sound that cannot be converted
// raises kSourceFailedFlag and ends.
#pragma once
#include "MediaFile.h"
#include "MediaTypes.h"
#include "QZ_DecMgr.h"

#include <string>
#include <vector>

struct SwrContext;

namespace decmgr {

class FileAudioDecoder final : public AudioDecoder {
public:
    static FileAudioDecoder* Create(const std::string& utf8Path, const DecoderParam& param,
                                    int* error);
    ~FileAudioDecoder() override;

    void Close() override;
    int Open(int, int, int) override { return 1; }
    double Seek(double seconds) override;
    MediaFrame* GetChunk() override;
    double GetPos() override { return pos_; }
    QZAudioInfo* GetAudioInfo() override { return &info_; }
    void* Reserved7() override { return nullptr; }

private:
    template <class Decoder, class Param>
    friend Decoder* CreateOpened(const std::string& utf8Path, const Param& param, int* error);
    FileAudioDecoder() = default;
    bool Init(const std::string& utf8Path, const DecoderParam& param);
    bool DecodeNext();
    // Puts `leadingSilence` samples of silence into buffer_, then frame_
    // converted from its sample `skip` on; answers the samples put there.
    int Convert(int skip, int leadingSilence);
    // Puts `samples` samples of silence alone into buffer_; answers them.
    int Silence(int samples);
    // out_ over the first `samples` of buffer_, at pos_, which moves past it.
    MediaFrame* Block(int samples);

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;
    double origin_ = 0;     // the file's time origin on its clock, seconds
    double duration_ = 0;
    QZAudioInfo info_{};

    double pos_ = 0;
    bool aligning_ = true;   // the next block is cut or padded to start at pos_
    bool held_ = false;      // frame_ is decoded and waits to be converted
    bool demuxEnded_ = false;
    bool decoderEnded_ = false;
    uint64_t speakers_ = 0;  // of the samples in buffer_ (MediaAudioBlock)
    std::vector<uint8_t> buffer_;
    MediaFrame out_{};
};

} // namespace decmgr
