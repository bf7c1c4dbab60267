// What the source list decides about files: which files the video filter
// accepts, which dropped files are projects, which probed sources it takes,
// the name of a source's thumbnail picture and a file's change time.
#pragma once
#include "MediaTypes.h"

#include <filesystem>
#include <string>
#include <string_view>

// The extensions a file dialog filter lists ("Video files (*.avi;*.mp4)|*.avi;*.mp4"):
// a file is accepted when its extension, compared without case, is one of
// the filter's "*.ext" patterns exactly. Files without an extension are not.
bool IsAcceptedVideoFile(const std::u16string& path, std::u16string_view filterText);

// A project file of the program: its extension (".rlp") equals the given
// one, compared without case. An empty extension matches nothing.
bool IsProjectFile(const std::u16string& path, std::u16string_view projectExtension);

// The thumbnail format of [System] SnapshotFormat: ".jpg" when it is empty
// or "jpg" in any case, else ".bmp".
std::u16string ThumbnailExtension(std::u16string_view snapshotFormat);

// The thumbnail file for a source in the thumbnail folder: the source's name
// without folder and extension, then ".jpg" or ".bmp" (ThumbnailExtension);
// while a file of that name exists with either extension, "_2", "_3", ...
// go before the extension.
std::filesystem::path MakeThumbnailFileName(const std::filesystem::path& thumbnailFolder,
                                            const std::u16string& sourceFile,
                                            std::u16string_view snapshotFormat);

// The largest pictures a source may have. A job decodes each clip at its own
// size, a dozen pictures and more in flight, two clips at once in a
// transition, several titles at once, and plans for a few hundred megabytes
// per title. A 4K clip (3840 x 2160) adds about 350 MB to its title and
// decodes at about a quarter of the speed of full HD; an 8K one adds 1.4 GB
// (2.8 GB in a transition) and decodes four times slower again, which a job
// of several titles cannot carry on an ordinary machine. So 4K in its widest
// common shape, 4096 x 2304, is the limit, as that many pixels in any shape;
// no side may pass the longest the decoder library takes.
constexpr int32_t kMaxSourceWidth = 4096;
constexpr int32_t kMaxSourceHeight = 2304;
constexpr int64_t kMaxSourcePixels = int64_t(kMaxSourceWidth) * kMaxSourceHeight;
constexpr int32_t kMaxSourceSide = 16384;

// True when a probed picture is larger than the program takes: more pixels
// than kMaxSourcePixels, or a side longer than kMaxSourceSide.
bool PictureTooLarge(const QZVideoInfo& video);

// A probed source the list takes: capability flags of at most 2, a length
// (frames / frame rate) of at least one second, and pictures not too large.
bool IsLoadableSource(const QZVideoInfo& video);

// The sound a disc's titles carry; a clip's sound is converted to it.
constexpr int kDiscSampleRate = 48000;
constexpr int kDiscChannels = 2;

// Why a file could not be taken as a source, most basic reason first.
enum class SourceRefusal {
    None,          // nothing found against it
    Missing,       // no such file
    NotAFile,      // a folder, a device, a pipe: no regular file
    Unreadable,    // it cannot be opened for reading (permission)
    Empty,         // it holds no bytes
    NotVideoKind,  // its extension is none of the video filter's
    NotMedia,      // the decoder reads no streams from it
    NoVideo,       // it has streams, but no picture stream
    TooShort,      // its pictures last less than a second
    PictureTooLarge,   // its pictures are larger than the program takes
    SoundUndecodable,  // it has sound that cannot be decoded
    SoundUnmixable,    // its sound cannot be converted to the disc's sound
    Undecodable,   // its pictures cannot be decoded
};

// What the file itself has against it (Missing to Empty; None when it is a
// regular file with bytes that can be read). Its kind is looked at before
// anything opens it, and the open that tells whether it can be read never
// waits: a pipe's open would wait for a writer.
SourceRefusal FileRefusal(const std::u16string& path);

// What a file's sound has against it (SoundUndecodable, SoundUnmixable or
// None): `audio` is the file's sound decoder, null when none opened; its
// first block must come through the processing library (QZ_DataProcess,
// loaded) at the disc's sound. The decoder is read on.
SourceRefusal SoundRefusal(const std::u16string& path, AudioDecoder* audio);

// Looks at a file that failed to load: the file itself (FileRefusal), then
// its kind (NotVideoKind when the filter did not accept it), then what the
// decoder library (QZ_DecMgr, loaded) reads of it. `probed` (when given)
// gets the probed picture, whose size a PictureTooLarge refusal names.
SourceRefusal WhyNotLoadable(const std::u16string& path, bool acceptedKind = true,
                             QZVideoInfo* probed = nullptr);

// The last write time of a file that can be opened for reading; zero when it
// cannot. (FILETIME is WinFile.h's.)
struct FILETIME;
FILETIME GetFileWriteTime(const std::u16string& path);

// True when the file lies inside the folder (below it at any depth) once
// both are resolved: "..", "." and symbolic links do not lead out.
bool IsInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);
