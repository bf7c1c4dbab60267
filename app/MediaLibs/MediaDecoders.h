// The program's decoder interfaces and the file decoders behind them. A
// decoder goes when its last reference goes; its info pointer is never null,
// also when the library could not open the file.
#pragma once
#include "DecoderLib.h"

#include <memory>
#include <string>

class IVideoDecoder {
public:
    virtual ~IVideoDecoder() = default;
    // The outside decoder's handle, null when there is none.
    virtual VideoDecoder* GetHandle() const = 0;
    // Never null.
    virtual QZVideoInfo* GetVideoInfo() = 0;
};

class IAudioDecoder {
public:
    virtual ~IAudioDecoder() = default;
    virtual AudioDecoder* GetHandle() const = 0;
    // Never null.
    virtual QZAudioInfo* GetAudioInfo() = 0;
};

using IVideoDecoderPtr = std::shared_ptr<IVideoDecoder>;
using IAudioDecoderPtr = std::shared_ptr<IAudioDecoder>;

// The record that decodes a file: QZ_SWFDecoder for Flash files, QZ_DecMgr
// for everything else.
TDecoderLib& DecoderLibFor(const std::u16string& fileName);

// A video decoder over a file. Loads and initialises the decoder library
// (a load failure raises the library-load error); a file the library refuses
// leaves the handle null and raises nothing.
class TVideoDecoder : public TObject, public IVideoDecoder {
public:
    TVideoDecoder(const std::u16string& fileName, int openMode, const DecoderParam* param);
    ~TVideoDecoder() override;
    TVideoDecoder(const TVideoDecoder&) = delete;
    TVideoDecoder& operator=(const TVideoDecoder&) = delete;
    static std::shared_ptr<TVideoDecoder> Create(const std::u16string& fileName, int openMode,
                                                 const DecoderParam* param)
    {
        return std::make_shared<TVideoDecoder>(fileName, openMode, param);
    }

    VideoDecoder* GetHandle() const override { return handle_; }
    QZVideoInfo* GetVideoInfo() override;
    // What the library wrote into the result of its create call.
    int CreateResult() const { return result_; }
    TDecoderLib& Library() const { return lib_; }

private:
    TDecoderLib& lib_;
    VideoDecoder* handle_ = nullptr;
    int result_ = 0;
    QZVideoInfo emptyInfo_{};
};

class TAudioDecoder : public TObject, public IAudioDecoder {
public:
    TAudioDecoder(const std::u16string& fileName, int openMode, const DecoderParam* param);
    ~TAudioDecoder() override;
    TAudioDecoder(const TAudioDecoder&) = delete;
    TAudioDecoder& operator=(const TAudioDecoder&) = delete;
    static std::shared_ptr<TAudioDecoder> Create(const std::u16string& fileName, int openMode,
                                                 const DecoderParam* param)
    {
        return std::make_shared<TAudioDecoder>(fileName, openMode, param);
    }

    AudioDecoder* GetHandle() const override { return handle_; }
    QZAudioInfo* GetAudioInfo() override;
    int CreateResult() const { return result_; }
    TDecoderLib& Library() const { return lib_; }

private:
    TDecoderLib& lib_;
    AudioDecoder* handle_ = nullptr;
    int result_ = 0;
    QZAudioInfo emptyInfo_{};
};
