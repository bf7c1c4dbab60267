/*
 * Forwards decoder calls to whichever of two dynamically loaded libraries the caller names by its
 * binding record. Initialising loads the record and sets its Initialized mark; the create, query
 * and free wrappers load nothing themselves, and do nothing or answer null while their entry is
 * unbound. The mark also decides whether the library's uninitialisation is still owed, which is
 * settled before unloading.
 */
#include "DecoderLib.h"

#include "WideFileUtils.h"
#include "WinText.h"

void TDecoderLib::BindEntries()
{
    Bind(DecInitialize, "DecInitialize");
    Bind(DecUninitialize, "DecUninitialize");
    Bind(DecGetFileInfo, "DecGetFileInfo");
    Bind(DecFreeFileInfo, "DecFreeFileInfo");
    Bind(QVDCreate, "QVDCreate");
    Bind(QVDDestroy, "QVDDestroy");
    Bind(QVDGetVideoInfo, "QVDGetVideoInfo");
    Bind(QADCreate, "QADCreate");
    Bind(QADDestroy, "QADDestroy");
    Bind(QADGetAudioInfo, "QADGetAudioInfo");
}

// The mark is reset along with the pointers, so a later DecInitialize starts over instead of
// trusting an earlier load.
void TDecoderLib::ClearEntries()
{
    Initialized = 0;
    DecInitialize = nullptr;
    DecUninitialize = nullptr;
    DecGetFileInfo = nullptr;
    DecFreeFileInfo = nullptr;
    QVDCreate = nullptr;
    QVDDestroy = nullptr;
    QVDGetVideoInfo = nullptr;
    QADCreate = nullptr;
    QADDestroy = nullptr;
    QADGetAudioInfo = nullptr;
}

// Runs while the entries are still bound, because the stop goes through one of them. The leading
// :: is needed: inside the class the plain name means the pointer member, not the free function.
void TDecoderLib::BeforeUnload()
{
    ::DecUninitialize(*this);
}

TDecoderLib& DecMgrLib()
{
    static TDecoderLib lib(kDecMgrFileName);
    return lib;
}

TDecoderLib& SwfDecoderLib()
{
    static TDecoderLib lib(kSwfDecoderFileName);
    return lib;
}

bool LoadDecoderLibrary(TDecoderLib& lib, const std::string& fileName)
{
    return lib.Load(fileName);
}

int DecInitialize(TDecoderLib& lib)
{
    if (int mark = lib.Initialized)
        return mark;
    if (!lib.Load() || !lib.DecInitialize)
        return 0;
    lib.DecInitialize(); // its answer carries nothing the program uses
    // Set whatever the library answered, unlike the encoder manager's mark, which keeps the
    // answer.
    lib.Initialized.exchange(1);
    return 1;
}

void DecUninitialize(TDecoderLib& lib)
{
    // The exchange reads and clears the mark in one step, so a second call, even from another
    // thread, finds 0 and does not stop the library twice.
    if (lib.Initialized.exchange(0) && lib.DecUninitialize)
        lib.DecUninitialize();
}

bool LoadAndInitDecoderLibrary(TDecoderLib& lib, const std::string& fileName)
{
    // The named load must come first, as DecInitialize itself loads without a file name.
    return LoadDecoderLibrary(lib, fileName) && DecInitialize(lib) != 0;
}

MediaFileInfo* DecGetFileInfo(TDecoderLib& lib, const std::u16string& fileName, int openMode)
{
    return lib.DecGetFileInfo ? lib.DecGetFileInfo(fileName.c_str(), openMode) : nullptr;
}

void DecFreeFileInfo(TDecoderLib& lib, MediaFileInfo* info)
{
    if (lib.DecFreeFileInfo)
        lib.DecFreeFileInfo(info);
}

VideoDecoder* QVDCreate(TDecoderLib& lib, const std::u16string& fileName, int openMode, int* result,
                        const DecoderParam* param)
{
    // Without the entry, *result is left unwritten, so null alone tells the caller of this
    // failure.
    return lib.QVDCreate ? lib.QVDCreate(fileName.c_str(), openMode, result, param) : nullptr;
}

void QVDDestroy(TDecoderLib& lib, VideoDecoder* decoder)
{
    if (lib.QVDDestroy)
        lib.QVDDestroy(decoder);
}

QZVideoInfo* QVDGetVideoInfo(TDecoderLib& lib, VideoDecoder* decoder)
{
    return lib.QVDGetVideoInfo ? lib.QVDGetVideoInfo(decoder) : nullptr;
}

AudioDecoder* QADCreate(TDecoderLib& lib, const std::u16string& fileName, int openMode, int* result,
                        const DecoderParam* param)
{
    return lib.QADCreate ? lib.QADCreate(fileName.c_str(), openMode, result, param) : nullptr;
}

void QADDestroy(TDecoderLib& lib, AudioDecoder* decoder)
{
    if (lib.QADDestroy)
        lib.QADDestroy(decoder);
}

QZAudioInfo* QADGetAudioInfo(TDecoderLib& lib, AudioDecoder* decoder)
{
    return lib.QADGetAudioInfo ? lib.QADGetAudioInfo(decoder) : nullptr;
}

bool IsSwfFile(const std::u16string& fileName)
{
    // Blanks here are all code units up to the space, control characters included. For ".SWF "
    // last drops from 5 to 4, leaving ".SWF", which matches; an extension of blanks only shrinks
    // to nothing and does not.
    std::u16string ext = WideExtractFileExt(fileName);
    size_t first = 0, last = ext.size();
    while (first < last && ext[first] <= u' ')
        ++first;
    while (last > first && ext[last - 1] <= u' ')
        --last;
    return win::EqualsNoCase(std::u16string_view(ext).substr(first, last - first), u".swf");
}
