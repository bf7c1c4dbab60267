// Folder searches with Windows wildcards, answered in name order.
#include "WinFile.h"
#include "WinSystem.h"
#include "WinText.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The state behind a search handle: FindFirstFileW allocates it and returns it as the HANDLE,
// FindNextFileW advances it and FindClose deletes it. The names are read once, so a file created
// later does not turn up in a running search.
struct Search {
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
};

// Queries the file when its turn comes, not when the folder is read. data is written only after
// stat succeeds, so a failed name leaves it untouched.
bool Fill(const Search& s, const std::string& name, WIN32_FIND_DATAW* data)
{
    const std::string full = s.folder + "/" + name;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0)
        return false; // gone since the folder was read, or a dangling link
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = GetFileAttributesW(win::ToUtf16(full).c_str());
    if (name == "." || name == "..")
        data->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    data->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    const unsigned long long size = S_ISDIR(st.st_mode) ? 0 : (unsigned long long)st.st_size;
    // The size is split over two 32-bit halves: 5368709120 bytes (5 GiB) gives high 1 and low
    // 0x40000000.
    data->nFileSizeHigh = DWORD(size >> 32);
    data->nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
    const std::u16string wide = win::ToUtf16(name);
    // A longer name is cut to leave room for the terminating zero.
    const size_t n = std::min<size_t>(wide.size(), MAX_PATH - 1);
    std::memcpy(data->cFileName, wide.data(), n * sizeof(WCHAR));
    data->cFileName[n] = 0;
    return true;
}

// Moves next on before filling, so a name that has vanished is passed over once and never retried.
bool Step(Search& s, WIN32_FIND_DATAW* data)
{
    while (s.next < s.names.size()) {
        if (Fill(s, s.names[s.next++], data))
            return true;
    }
    return false;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data)
{
    const std::string text = win::ToUtf8(win::View(pattern));
    const size_t slash = text.rfind('/');
    std::string folder = slash == std::string::npos ? "." : text.substr(0, slash);
    if (folder.empty())
        folder = "/";
    std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    if (mask == "*.*")
        mask = "*";
    // Only "*" and "?" are wildcards here: a bracket is an ordinary character.
    std::string glob;
    // "a[1]*" becomes "a[[]1]*", where "[[]" is a set holding just the bracket.
    for (char c : mask)
        glob += c == '[' ? std::string("[[]") : std::string(1, c);
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? win::SystemError(ERROR_PATH_NOT_FOUND, errno)
                                                         : win::ErrorFromErrno(errno, folder));
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new Search{folder, {}, 0};
    while (dirent* entry = ::readdir(dir)) {
        // FNM_NOESCAPE keeps a backslash ordinary; without FNM_PERIOD, "*" also matches names with
        // a leading dot.
        if (::fnmatch(glob.c_str(), entry->d_name, FNM_NOESCAPE) == 0)
            search->names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order. Names compare by bytes, so "B" comes before "a".
    std::sort(search->names.begin(), search->names.end());
    // The first match is answered here, so FindNextFileW starts with the second.
    if (!Step(*search, data)) {
        delete search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return search;
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data)
{
    if (find == nullptr || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!Step(*static_cast<Search*>(find), data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    if (find == nullptr || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Search*>(find);
    return TRUE;
}
