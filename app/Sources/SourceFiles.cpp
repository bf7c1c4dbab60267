/*
 * Decides which files may become sources and, when one fails to load, finds the reason.
 * WhyNotLoadable runs the checks from cheap to costly: the file itself, its kind, the streams the
 * decoder library reports, then the sound, and stops at the first refusal. The picture limits are
 * shared by IsLoadableSource and WhyNotLoadable, so acceptance and explanation agree on size. The
 * remaining functions name thumbnails, read change times and test whether a file lies below a
 * folder.
 */
#include "SourceFiles.h"

#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "WinFile.h"
#include "WinText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The extension with its dot; empty when the name has none.
std::u16string ExtensionOf(const std::u16string& path)
{
    return fs::path(path).extension().u16string();
}

} // namespace

bool IsAcceptedVideoFile(const std::u16string& path, std::u16string_view filterText)
{
    const std::u16string ext = win::ToLower(ExtensionOf(path));
    // A name ending in a dot has the extension "." alone, which counts as none.
    if (ext.size() < 2)
        return false;
    const std::u16string filter = win::ToLower(filterText);
    const std::u16string pattern = u"*" + ext;
    // A pattern ends at ";", "|", ")" or a blank, or at the end of the text.
    for (size_t at = filter.find(pattern); at != std::u16string::npos; at = filter.find(pattern, at + 1)) {
        // The character after the hit decides: for ".mp4" in "*.mp4v;*.mp4" the first hit is
        // followed by "v", so the search goes on and accepts the second, which ends the text.
        const size_t end = at + pattern.size();
        if (end == filter.size() || std::u16string_view(u";|) \t").find(filter[end]) != std::u16string_view::npos)
            return true;
    }
    return false;
}

bool IsProjectFile(const std::u16string& path, std::u16string_view projectExtension)
{
    return !projectExtension.empty() && win::EqualsNoCase(ExtensionOf(path), projectExtension);
}

std::u16string ThumbnailExtension(std::u16string_view snapshotFormat)
{
    return snapshotFormat.empty() || win::EqualsNoCase(snapshotFormat, u"jpg") ? u".jpg" : u".bmp";
}

fs::path MakeThumbnailFileName(const fs::path& thumbnailFolder, const std::u16string& sourceFile,
                               std::u16string_view snapshotFormat)
{
    const std::u16string stem = fs::path(sourceFile).stem().u16string();
    const std::u16string ext = ThumbnailExtension(snapshotFormat);
    std::u16string name = stem;
    std::error_code ec;
    // Both extensions are tested whichever is wanted, so two sources never share a stem. With
    // clip.bmp and clip_2.jpg present the result is clip_3. When existence cannot be determined,
    // exists gives false and the loop ends.
    for (int n = 2; fs::exists(thumbnailFolder / (name + u".bmp"), ec) ||
                    fs::exists(thumbnailFolder / (name + u".jpg"), ec);
         ++n)
        name = stem + u"_" + win::ToUtf16(std::to_string(n));
    return thumbnailFolder / (name + ext);
}

bool IsInsideFolder(const fs::path& file, const fs::path& folder)
{
    if (file.empty() || folder.empty())
        return false;
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so the file
    // need not exist yet.
    const fs::path realFile = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec)
        return false;
    const fs::path realFolder = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec || realFolder.empty())
        return false;
    const fs::path relative = realFile.lexically_relative(realFolder);
    // "." is the folder itself and does not count as inside. Only a whole first component ".."
    // leads out, so a file named "..a" in the folder still counts.
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

bool PictureTooLarge(const QZVideoInfo& video)
{
    // The product is taken in 64 bits because two large sides would overflow 32. The limit is
    // 9437184 pixels: 2304 x 4096 passes as 4096 x 2304 does, and 16384 x 576 just fits.
    return int64_t(video.width) * video.height > kMaxSourcePixels || video.width > kMaxSourceSide ||
           video.height > kMaxSourceSide;
}

bool IsLoadableSource(const QZVideoInfo& video)
{
    // The cast turns negative flags into huge values, so one comparison refuses them too. The rate
    // is tested before it divides; 24 frames at 25 per second last 0.96 seconds and are refused.
    return uint32_t(video.flags) <= 2 && video.frame_rate > 0 &&
           double(video.total_frames) / video.frame_rate >= 1.0 && !PictureTooLarge(video);
}

SourceRefusal SoundRefusal(const std::u16string& path, AudioDecoder* audio)
{
    if (!audio) {
        // No decoder: right for a file without sound only.
        TDecoderLib& dec = DecMgrLib();
        MediaFileInfo* info = DecGetFileInfo(dec, path, 0);
        const bool sound = info && info->titleCount > 0 && info->titles[0].audioCount > 0;
        DecFreeFileInfo(dec, info);
        return sound ? SourceRefusal::SoundUndecodable : SourceRefusal::None;
    }
    AudioDecoder* processor = PCAudioCreate(DataProcessLib(), audio, kDiscSampleRate, kDiscChannels);
    if (!processor)
        return SourceRefusal::SoundUnmixable;
    // One block is pulled first, because the two checks below ask whether decoding and converting
    // it failed. The decoder is asked before the processor, so a decoding failure is not reported
    // as a conversion failure.
    processor->GetChunk();
    SourceRefusal why = SourceRefusal::None;
    if (SourceFailed(audio->GetAudioInfo()))
        why = SourceRefusal::SoundUndecodable;
    else if (SourceFailed(processor->GetAudioInfo()))
        why = SourceRefusal::SoundUnmixable;
    // Only the processor is freed here; the decoder stays the caller's to destroy.
    PCAudioDestroy(DataProcessLib(), processor);
    return why;
}

FILETIME GetFileWriteTime(const std::u16string& path)
{
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the process's controlling one.
    const int fd = ::open(fs::path(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FILETIME{};
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok ? FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) : FILETIME{};
}

SourceRefusal FileRefusal(const std::u16string& path)
{
    const fs::path file(path);
    struct stat st {};
    if (path.empty() || ::stat(file.c_str(), &st) != 0)
        return errno == EACCES || errno == EPERM ? SourceRefusal::Unreadable : SourceRefusal::Missing;
    if (!S_ISREG(st.st_mode))
        return SourceRefusal::NotAFile;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The file was there for stat, so ENOENT means it was removed in between.
    if (fd < 0)
        return errno == ENOENT ? SourceRefusal::Missing : SourceRefusal::Unreadable;
    // What was opened is what counts: the name may have been given to
    // something else since it was looked at.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return SourceRefusal::NotAFile;
    // The size comes from the fstat of the opened file, which overwrote the earlier stat.
    return st.st_size == 0 ? SourceRefusal::Empty : SourceRefusal::None;
}

SourceRefusal WhyNotLoadable(const std::u16string& path, bool acceptedKind, QZVideoInfo* probed)
{
    if (const SourceRefusal why = FileRefusal(path); why != SourceRefusal::None)
        return why;
    if (!acceptedKind)
        return SourceRefusal::NotVideoKind;
    TDecoderLib& dec = DecMgrLib();
    if (!DecInitialize(dec))
        return SourceRefusal::NotMedia;
    MediaFileInfo* info = DecGetFileInfo(dec, path, 0);
    if (!info)
        return SourceRefusal::NotMedia;
    // Undecodable stands until something more exact is found. It is both the signal to examine the
    // sound and the final answer when the sound is fine as well.
    SourceRefusal why = SourceRefusal::Undecodable;
    if (info->titleCount < 1 || info->titles[0].videoCount < 1) {
        why = SourceRefusal::NoVideo;
    } else {
        const QZVideoInfo& v = info->titles[0].videoStreams[0].video;
        // Filled as soon as a picture stream exists, whatever the verdict. It has to be a copy,
        // since v points into info, which is freed below.
        if (probed)
            *probed = v;
        // A rate of zero or less gives no length to judge, so such a file is not called too short.
        if (v.frame_rate > 0 && v.total_frames / v.frame_rate < 1.0)
            why = SourceRefusal::TooShort;
        else if (PictureTooLarge(v))
            why = SourceRefusal::PictureTooLarge;
    }
    DecFreeFileInfo(dec, info);
    if (why == SourceRefusal::Undecodable) {
        AudioDecoder* audio = QADCreate(dec, path, 0, nullptr, nullptr);
        // A null decoder is passed on deliberately: SoundRefusal then finds out whether the file
        // has sound at all.
        if (const SourceRefusal sound = SoundRefusal(path, audio); sound != SourceRefusal::None)
            why = sound;
        if (audio)
            QADDestroy(dec, audio);
    }
    return why;
}
