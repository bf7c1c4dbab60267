#include "MediaDecoders.h"

#include <utility>

TDecoderLib& DecoderLibFor(const std::u16string& fileName)
{
    return IsSwfFile(fileName) ? SwfDecoderLib() : DecMgrLib();
}

TVideoDecoder::TVideoDecoder(const std::u16string& fileName, int openMode, const DecoderParam* param)
    : lib_(DecoderLibFor(fileName))
{
    if (LoadAndInitDecoderLibrary(lib_))
        handle_ = QVDCreate(lib_, fileName, openMode, &result_, param);
}

TVideoDecoder::~TVideoDecoder()
{
    if (handle_)
        QVDDestroy(lib_, std::exchange(handle_, nullptr));
}

QZVideoInfo* TVideoDecoder::GetVideoInfo()
{
    QZVideoInfo* info = QVDGetVideoInfo(lib_, handle_);
    return info ? info : &emptyInfo_;
}

TAudioDecoder::TAudioDecoder(const std::u16string& fileName, int openMode, const DecoderParam* param)
    : lib_(DecoderLibFor(fileName))
{
    if (LoadAndInitDecoderLibrary(lib_))
        handle_ = QADCreate(lib_, fileName, openMode, &result_, param);
}

TAudioDecoder::~TAudioDecoder()
{
    if (handle_)
        QADDestroy(lib_, std::exchange(handle_, nullptr));
}

QZAudioInfo* TAudioDecoder::GetAudioInfo()
{
    QZAudioInfo* info = QADGetAudioInfo(lib_, handle_);
    return info ? info : &emptyInfo_;
}
