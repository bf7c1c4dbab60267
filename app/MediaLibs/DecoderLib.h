// The two decoder libraries: QZ_DecMgr for every source file and
// QZ_SWFDecoder for Flash files. Both export the same operations; each has
// its own binding record, loaded and initialised on first use.
#pragma once
#include "LibraryBinding.h"
#include "QZ_DecMgr.h"

#include <atomic>
#include <string>

class TDecoderLib : public TLibraryBinding {
public:
    explicit TDecoderLib(std::string defaultFileName) : TLibraryBinding(std::move(defaultFileName)) {}

    // 1 once the library's initialisation has run, 0 before and after unloading.
    std::atomic<int> Initialized{0};
    decltype(&::DecInitialize) DecInitialize = nullptr;
    decltype(&::DecUninitialize) DecUninitialize = nullptr;
    decltype(&::DecGetFileInfo) DecGetFileInfo = nullptr;
    decltype(&::DecFreeFileInfo) DecFreeFileInfo = nullptr;
    decltype(&::QVDCreate) QVDCreate = nullptr;
    decltype(&::QVDDestroy) QVDDestroy = nullptr;
    decltype(&::QVDGetVideoInfo) QVDGetVideoInfo = nullptr;
    decltype(&::QADCreate) QADCreate = nullptr;
    decltype(&::QADDestroy) QADDestroy = nullptr;
    decltype(&::QADGetAudioInfo) QADGetAudioInfo = nullptr;

protected:
    void BindEntries() override;
    void ClearEntries() override;
    void BeforeUnload() override;
};

constexpr const char* kDecMgrFileName = "libQZ_DecMgr.so";
constexpr const char* kSwfDecoderFileName = "libQZ_SWFDecoder.so";

// The program's two decoder records; they stay loaded until the program ends.
TDecoderLib& DecMgrLib();
TDecoderLib& SwfDecoderLib();

// Loads the library (an empty name: the record's default); raises the
// library-load error when it does not load.
bool LoadDecoderLibrary(TDecoderLib& lib, const std::string& fileName = {});
// Loads the library when needed and runs its initialisation once; answers
// the initialised mark (0 when the library lacks the export).
int DecInitialize(TDecoderLib& lib);
// Runs the uninitialisation when initialised and clears the mark.
void DecUninitialize(TDecoderLib& lib);
// Both steps; true only when both succeed.
bool LoadAndInitDecoderLibrary(TDecoderLib& lib, const std::string& fileName = {});

// Wrappers: the fallback value when the entry is not bound.
MediaFileInfo* DecGetFileInfo(TDecoderLib& lib, const std::u16string& fileName, int openMode);
void DecFreeFileInfo(TDecoderLib& lib, MediaFileInfo* info);
VideoDecoder* QVDCreate(TDecoderLib& lib, const std::u16string& fileName, int openMode, int* result,
                        const DecoderParam* param);
void QVDDestroy(TDecoderLib& lib, VideoDecoder* decoder);
QZVideoInfo* QVDGetVideoInfo(TDecoderLib& lib, VideoDecoder* decoder);
AudioDecoder* QADCreate(TDecoderLib& lib, const std::u16string& fileName, int openMode, int* result,
                        const DecoderParam* param);
void QADDestroy(TDecoderLib& lib, AudioDecoder* decoder);
QZAudioInfo* QADGetAudioInfo(TDecoderLib& lib, AudioDecoder* decoder);

// True when the file's extension, blanks trimmed, is ".swf" (any case).
bool IsSwfFile(const std::u16string& fileName);
