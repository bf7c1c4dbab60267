/*
 * Binds the video and audio processing library and wraps its entries for the rest of the program.
 * Free functions create and destroy processors, save snapshots and turn pixel rectangles into
 * fractions. TVideoMediaProcessor holds one video handle, makes sure the library is loaded when it
 * is constructed, and then passes each setting straight to the matching entry. A setting whose
 * entry is not bound is dropped silently, while calls with a result answer a fallback.
 */
#include "DataProcessLib.h"

#include "BoundCall.h"

// The odd spellings, such as PCSetVolum and PCSetVideoDeintelace, are part of the names asked for,
// so tidying a string would ask for a different entry.
void TDataProcessLib::BindEntries()
{
    Bind(PCCreate, "PCCreate");
    Bind(PCDestroy, "PCDestroy");
    Bind(PCAudioCreate, "PCAudioCreate");
    Bind(PCAudioDestroy, "PCAudioDestroy");
    Bind(PCGetVideoInfo, "PCGetVideoInfo");
    Bind(PCGetAudioInfo, "PCGetAudioInfo");
    Bind(PCSetCropRect, "PCSetCropRect");
    Bind(PCSetCropRectEx, "PCSetCropRectEx");
    Bind(PCSetVideoBrightness, "PCSetVideoBrightness");
    Bind(PCSetContrast, "PCSetContrast");
    Bind(PCSetVideoSaturation, "PCSetVideoSaturation");
    Bind(PCSetUserWatermarkImage, "PCSetUserWatermarkImage");
    Bind(PCSetVolum, "PCSetVolum");
    Bind(PCSaveSnapshot, "PCSaveSnapshot");
    Bind(PCSetExFilterFlag, "PCSetExFilterFlag");
    Bind(PCSetFlipFlag, "PCSetFlipFlag");
    Bind(PCSetVideoDeintelace, "PCSetVideoDeintelace");
    Bind(PCSetUserSubPicture, "PCSetUserSubPicture");
    Bind(PCSetDisplayAspect, "PCSetDisplayAspect");
    Bind(PCGetPictureRect, "PCGetPictureRect");
}

// Mirrors BindEntries pointer for pointer; one left out would still look bound to the null tests
// after the others were cleared.
void TDataProcessLib::ClearEntries()
{
    PCCreate = nullptr;
    PCDestroy = nullptr;
    PCAudioCreate = nullptr;
    PCAudioDestroy = nullptr;
    PCGetVideoInfo = nullptr;
    PCGetAudioInfo = nullptr;
    PCSetCropRect = nullptr;
    PCSetCropRectEx = nullptr;
    PCSetVideoBrightness = nullptr;
    PCSetContrast = nullptr;
    PCSetVideoSaturation = nullptr;
    PCSetUserWatermarkImage = nullptr;
    PCSetVolum = nullptr;
    PCSaveSnapshot = nullptr;
    PCSetExFilterFlag = nullptr;
    PCSetFlipFlag = nullptr;
    PCSetVideoDeintelace = nullptr;
    PCSetUserSubPicture = nullptr;
    PCSetDisplayAspect = nullptr;
    PCGetPictureRect = nullptr;
}

TDataProcessLib& DataProcessLib()
{
    static TDataProcessLib lib;
    return lib;
}

bool LoadDataProcessLibrary(TDataProcessLib& lib, const std::string& fileName)
{
    return lib.Load(fileName);
}

VideoDecoder* PCCreate(TDataProcessLib& lib, VideoDecoder* decoder)
{
    return BoundCall(lib.PCCreate, static_cast<VideoDecoder*>(nullptr), decoder,
                     static_cast<const PCVideoParam*>(nullptr), -1.0);
}

void PCDestroy(TDataProcessLib& lib, VideoDecoder* processor)
{
    if (auto f = lib.PCDestroy)
        f(processor);
}

// A rate or channel count above 0 asks for a conversion, and one of them is enough. For example
// 48000 and 0 pass on 48000, 0, 16, 1, while 0 and 0 pass four zeros.
AudioDecoder* PCAudioCreate(TDataProcessLib& lib, AudioDecoder* decoder, int sampleRate, int channels)
{
    const bool converts = sampleRate > 0 || channels > 0;
    return BoundCall(lib.PCAudioCreate, static_cast<AudioDecoder*>(nullptr), decoder, sampleRate, channels,
                     converts ? 16 : 0, converts ? 1 : 0);
}

void PCAudioDestroy(TDataProcessLib& lib, AudioDecoder* processor)
{
    if (auto f = lib.PCAudioDestroy)
        f(processor);
}

// False means either that the entry is not bound or that the library answered FALSE; the caller
// cannot tell which.
bool PCSaveSnapshot(TDataProcessLib& lib, VideoDecoder* processor, const std::u16string& fileName, bool jpeg)
{
    return BoundCall(lib.PCSaveSnapshot, BOOL(FALSE), processor, fileName.c_str(), 0,
                     BOOL(jpeg)) != FALSE;
}

// Gives the left, top, right and bottom edges as fractions of the frame, not a width and height.
// In a 720 x 576 frame, left 72, top 144, width 360 and height 288 give 0.1, 0.25, 0.6 and 0.75.
// Nothing is clamped, so a rectangle reaching past the frame gives values below 0 or above 1.
void RectToRelative(int left, int top, int width, int height, int frameWidth, int frameHeight,
                    float relative[4])
{
    // A frame without a size would divide by zero, so it gives an empty rectangle at the origin.
    if (frameWidth == 0 || frameHeight == 0) {
        relative[0] = relative[1] = relative[2] = relative[3] = 0;
        return;
    }
    relative[0] = float(left) / float(frameWidth);
    relative[1] = float(top) / float(frameHeight);
    relative[2] = float(left + width) / float(frameWidth);
    relative[3] = float(top + height) / float(frameHeight);
}

// Loading comes first because the setters skip entries that are not bound. If Load throws, the
// destructor does not run and the handle stays with the caller, even with owns set.
TVideoMediaProcessor::TVideoMediaProcessor(VideoDecoder* handle, bool owns) : handle_(handle), owns_(owns)
{
    DataProcessLib().Load();
}

// A borrowed handle is left alone; its owner must keep it alive as long as this object uses it.
TVideoMediaProcessor::~TVideoMediaProcessor()
{
    if (owns_ && handle_)
        PCDestroy(DataProcessLib(), handle_);
}

// The information comes from the decoder manager's binding, not this library's. The result is
// never null: without an answer it points to a member of this object, so it must not be kept
// longer than the object.
QZVideoInfo* TVideoMediaProcessor::GetVideoInfo()
{
    QZVideoInfo* info = QVDGetVideoInfo(DecMgrLib(), handle_);
    return info ? info : &emptyInfo_;
}

namespace {
// Calls a bound setter of the processing handle.
template <typename F, typename... A>
void Set(F f, VideoDecoder* handle, A... args)
{
    if (f)
        f(handle, args...);
}
} // namespace

void TVideoMediaProcessor::SetBrightness(int value)
{
    Set(DataProcessLib().PCSetVideoBrightness, handle_, value);
}

void TVideoMediaProcessor::SetContrast(int value)
{
    Set(DataProcessLib().PCSetContrast, handle_, value);
}

void TVideoMediaProcessor::SetSaturation(int value)
{
    Set(DataProcessLib().PCSetVideoSaturation, handle_, value);
}

// The flags go over as one whole value, so a caller changing one effect passes the others again.
void TVideoMediaProcessor::SetEffect(int flags)
{
    Set(DataProcessLib().PCSetExFilterFlag, handle_, flags);
}

void TVideoMediaProcessor::SetDeinterlace(int mode)
{
    Set(DataProcessLib().PCSetVideoDeintelace, handle_, mode);
}

// The flags are remembered even when the entry is not bound, so flipFlags_ holds what was last
// asked for, not proof that it was applied.
void TVideoMediaProcessor::SetFlip(int flags)
{
    flipFlags_ = flags;
    Set(DataProcessLib().PCSetFlipFlag, handle_, flags);
}

// Prefers the entry that takes a zoom mode. With only the plain one bound, the crop still goes
// through but zoomMode is ignored.
void TVideoMediaProcessor::SetCrop(const RECT& rect, int zoomMode)
{
    if (DataProcessLib().PCSetCropRectEx)
        DataProcessLib().PCSetCropRectEx(handle_, &rect, zoomMode);
    else
        Set(DataProcessLib().PCSetCropRect, handle_, &rect);
}

void TVideoMediaProcessor::SetDisplayAspect(int x, int y)
{
    Set(DataProcessLib().PCSetDisplayAspect, handle_, x, y);
}

// When the entry is not bound this answers false and leaves rect as the caller had it, so check
// the result before reading it.
bool TVideoMediaProcessor::PictureRect(RECT& rect) const
{
    return BoundCall(DataProcessLib().PCGetPictureRect, BOOL(FALSE), handle_, &rect) != FALSE;
}

void TVideoMediaProcessor::SetSubtitle(const SubtitleStyle* style, int opacity)
{
    Set(DataProcessLib().PCSetUserSubPicture, handle_, style, opacity);
}

// The header, bits and placement pointers are handed on as they are, with no copy made here and no
// check for null.
void TVideoMediaProcessor::SetWatermark(const BITMAPINFOHEADER* header, const void* bits, int opacity,
                                        const float* placement)
{
    Set(DataProcessLib().PCSetUserWatermarkImage, handle_, header, bits, opacity, placement);
}
