#include "Folders.h"

#include "SysConfigs.h"
#include "WideFileUtils.h"
#include "WinOwnedNames.h"
#include "WinSystem.h"

#include <QStandardPaths>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using win::Fd;

namespace {

fs::path PathOf(const std::string& folder)
{
    return fs::path(folder);
}

// The path with links and "..", "." resolved as far as it exists.
fs::path Resolved(const fs::path& path)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec)
        resolved = path.lexically_normal();
    // "/a/b/" and "/a/b" are the same folder.
    if (resolved.has_relative_path() && !resolved.has_filename())
        resolved = resolved.parent_path();
    return resolved;
}

// True when folder is guarded itself or lies above a guarded folder.
bool IsAtOrAbove(const fs::path& folder, const fs::path& guarded)
{
    auto f = folder.begin();
    auto g = guarded.begin();
    for (; f != folder.end(); ++f, ++g)
        if (g == guarded.end() || *f != *g)
            return false;
    return true;
}

constexpr char kNeverEmptied[] =
    "the program never empties it: it is no full path, the root, your home or documents folder, or lies above them";
constexpr char kMarkerText[] = "Work folder of Reelpress: emptied and deleted by the program.\n";

// Empty when the folder the system told of is the user's own and no one
// else can write into it; else what it is, its owner and mode named.
std::string WhyNotOwnAlone(const struct stat& st)
{
    if (st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return {};
    return "it is " + win::NameHolderAndMode(st) + ": only a folder of your own that no one else can write into serves as the work folder";
}

bool HoldsOwnMarker(int folder)
{
    struct stat st {};
    return ::fstatat(folder, kWorkFolderMarker, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid();
}

bool IsEmptyFolder(int folder)
{
    const int listing = ::dup(folder);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    ::rewinddir(dir); // the offset is the folder handle's too
    bool empty = true;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    ::closedir(dir);
    return empty;
}

// Marks the folder; another copy marking it at the same moment does as well.
bool WriteMarker(int folder)
{
    const Fd marker(::openat(folder, kWorkFolderMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (marker.get() < 0)
        return errno == EEXIST && HoldsOwnMarker(folder);
    const size_t length = sizeof kMarkerText - 1;
    return ::write(marker.get(), kMarkerText, length) == ssize_t(length);
}

// The folder with one trailing "/" removed.
std::string WithoutTrailingSlash(const std::string& folder)
{
    if (folder.size() > 1 && folder.back() == '/')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

std::u16string WithTrailingSlash(const std::u16string& folder)
{
    return !folder.empty() && folder.back() == u'/' ? folder : folder + u'/';
}

// The folder part of a path, up to and including its last "/".
std::u16string FolderOf(const std::u16string& fileName)
{
    const size_t slash = fileName.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : fileName.substr(0, slash + 1);
}

} // namespace

bool IsProtectedFolder(const std::string& folder)
{
    const fs::path path = PathOf(folder);
    if (folder.empty() || !path.is_absolute())
        return true;
    const fs::path resolved = Resolved(path);
    if (resolved == resolved.root_path())
        return true;
    for (const fs::path& guarded : {Resolved(win::HomeFolder()), Resolved(win::DocumentsFolder())})
        if (!guarded.empty() && IsAtOrAbove(resolved, guarded))
            return true;
    return false;
}

namespace {

// The work folder open, found the user's own alone and marked, -1 with why
// in words. With make it is made first when missing (the user's alone), and
// marked when empty.
int OpenWorkFolder(const std::string& folder, bool make, std::string& why)
{
    why.clear();
    const std::string target = WithoutTrailingSlash(folder);
    if (IsProtectedFolder(target)) {
        why = kNeverEmptied;
        return -1;
    }
    if (make && ::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        why = WhyFolderTakesNoFiles(target);
        if (why.empty())
            why = std::strerror(error);
        return -1;
    }
    // Links are followed: what the folder is, is told by its handle.
    Fd work(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = work.get();
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        why = ::stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? "it is no folder"
                                                                       : WhyFolderTakesNoFiles(target);
        if (why.empty() && make)
            why = std::strerror(error);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return -1;
    }
    // A work folder of the user's that others may write into (made by an
    // earlier version under a umask of 002, say) is closed to them; what
    // they may have put there is theirs, and no job's.
    if (st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && HoldsOwnMarker(fd) &&
        ::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH)) == 0)
        ::fstat(fd, &st);
    why = WhyNotOwnAlone(st);
    if (!why.empty())
        return -1;
    if (!HoldsOwnMarker(fd)) {
        if (!IsEmptyFolder(fd)) {
            why = "it holds files the program did not put there";
            return -1;
        }
        if (!make) {
            why = WhyFolderTakesNoFiles(target); // empty: it can be made one
            return -1;
        }
        if (!WriteMarker(fd)) {
            why = std::strerror(errno);
            return -1;
        }
    }
    return work.release();
}

} // namespace

bool IsWorkFolder(const std::string& folder)
{
    std::string why;
    const Fd work(OpenWorkFolder(folder, false, why));
    return work.get() >= 0;
}

bool MakeWorkFolder(const std::string& folder)
{
    std::string why;
    const Fd work(OpenWorkFolder(folder, true, why));
    return work.get() >= 0;
}

std::string WhyNoWorkFolder(const std::string& folder)
{
    std::string why;
    const Fd work(OpenWorkFolder(folder, false, why));
    return work.get() >= 0 ? WhyFolderTakesNoFiles(WithoutTrailingSlash(folder)) : why;
}

std::u16string DefaultWorkFolder(const std::u16string& name)
{
    return widefmt::ToUtf16(UserCacheFolder()) + u"/" + name + u"Temp/";
}

std::string WhyFolderTakesNoFiles(const std::string& folder)
{
    std::error_code ec;
    fs::path path = PathOf(WithoutTrailingSlash(folder));
    if (folder.empty())
        return "no folder is given";
    if (!path.is_absolute())
        return "it is no full path";
    while (!fs::exists(path, ec) && path != path.parent_path())
        path = path.parent_path();
    if (!fs::is_directory(path, ec))
        return path.string() + " is no folder";
    // Tried, not guessed from the permissions: some file systems refuse
    // every new file whatever their bits say (and root passes every bit).
    std::string probe = (path / ".reelpress-probe-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    fs::remove(probe, ec);
    return {};
}

bool FolderTakesFiles(const std::string& folder)
{
    return WhyFolderTakesNoFiles(folder).empty();
}

bool MakeJobFolder(const std::string& workFolder, win::OwnedFolder& job, win::SweepResult& swept, std::string& why)
{
    const std::string target = WithoutTrailingSlash(workFolder);
    const Fd work(OpenWorkFolder(target, true, why));
    if (work.get() < 0)
        return false;
    swept = RemoveGoneJobFolders(target);
    if (!job.MakeTempAt(work.get(), PathOf(target), kJobFolder)) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

win::SweepResult RemoveGoneJobFolders(const std::string& workFolder)
{
    const std::string target = WithoutTrailingSlash(workFolder);
    if (!IsWorkFolder(target))
        return {};
    return win::RemoveLeftovers(PathOf(target), kJobFolder, win::NameTail::Random);
}

std::string GetMyDocumentsFolder()
{
    std::string folder = win::DocumentsFolder().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string UserCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/')
        return std::string(cache) + "/Reelpress";
    return (win::HomeFolder() / ".cache/Reelpress").string();
}

bool ForceDirectoriesW(const std::u16string& path)
{
    if (path.empty() || path.find(u'/') == std::u16string::npos)
        return false;
    bool result = false;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != u'/' && i + 1 != path.size())
            continue;
        const std::u16string prefix = path.substr(0, i + 1);
        if (prefix == u"/" || WideDirectoryExists(prefix))
            continue;
        std::error_code ec;
        result = fs::create_directory(fs::path(prefix), ec);
    }
    return result;
}

std::u16string VirtualStorePath(const std::u16string& fileName)
{
    const std::u16string data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdU16String();
    std::u16string folder = FolderOf(fileName);
    if (!folder.empty() && folder.front() == u'/')
        folder.erase(0, 1);
    return WithTrailingSlash(data) + u"VirtualStore/" + folder;
}

void ReadFileWriteTime(const std::u16string& fileName, TDateTime& time)
{
    TDateTime creation = 0;
    TDateTime access = 0;
    TDateTime write = 0;
    if (GetFileTimes(widefmt::ToUtf8(fileName), creation, access, write))
        time = write;
}

bool IsProgramOrWindowsPath(const std::u16string& fileName)
{
    const fs::path path(fileName);
    auto first = path.begin();
    if (!path.is_absolute() || first == path.end() || ++first == path.end())
        return false;
    return *first == "usr" || *first == "opt";
}

// The copy when both exist and the file is not newer than it; the one that
// exists; with neither, the copy for a file in a system program folder.
std::u16string PickNewerFileCopy(const std::u16string& fileName)
{
    const std::u16string copy = VirtualStorePath(fileName) + WideExtractFileName(fileName);
    const bool fileExists = WideFileExists(fileName);
    const bool copyExists = WideFileExists(copy);
    if (fileExists && copyExists) {
        TDateTime fileTime = 0;
        TDateTime copyTime = 0;
        ReadFileWriteTime(fileName, fileTime);
        ReadFileWriteTime(copy, copyTime);
        return fileTime <= copyTime ? copy : fileName;
    }
    if (fileExists || copyExists)
        return fileExists ? fileName : copy;
    return IsProgramOrWindowsPath(fileName) ? copy : fileName;
}

std::u16string MakeISOFileNameIn(const std::u16string& folder, TDateTime time)
{
    std::u16string base = folder;
    if (base.find_first_not_of(u'/') == std::u16string::npos)
        base = WithTrailingSlash(widefmt::ToUtf16(GetMyDocumentsFolder()) +
                                 SysConfig.ReadString(u"System", u"name", u"")) + u"ISO";
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(time, year, month, day, hour, minute, second, msec);
    return WithTrailingSlash(base) +
           widefmt::ToUtf16(Format("%04d-%02d-%02d-%02d%02d%02d.iso", year, month, day, hour, minute, second));
}

std::u16string MakeISOFileName()
{
    return MakeISOFileNameIn(SysConfig.ReadString(u"System", u"ISOOutPath", u""), Now());
}
