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

// A probed source the list takes: capability flags of at most 2 and a length
// (frames / frame rate) of at least one second.
bool IsLoadableSource(const QZVideoInfo& video);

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
    Undecodable,   // its pictures cannot be decoded
};

// What the file itself has against it (Missing to Empty; None when it is a
// regular file with bytes that can be read). Its kind is looked at before
// anything opens it, and the open that tells whether it can be read never
// waits: a pipe's open would wait for a writer.
SourceRefusal FileRefusal(const std::u16string& path);

// Looks at a file that failed to load: the file itself (FileRefusal), then
// its kind (NotVideoKind when the filter did not accept it), then what the
// decoder library (QZ_DecMgr, loaded) reads of it.
SourceRefusal WhyNotLoadable(const std::u16string& path, bool acceptedKind = true);

// The last write time of a file that can be opened for reading; zero when it
// cannot. (FILETIME is WinFile.h's.)
struct FILETIME;
FILETIME GetFileWriteTime(const std::u16string& path);

// True when the file lies inside the folder (below it at any depth) once
// both are resolved: "..", "." and symbolic links do not lead out.
bool IsInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);
