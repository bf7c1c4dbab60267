// Names the program makes in a folder the user chose. Such a name may be
// predictable (a time stamp) and the folder writable by others: every name
// is made new, never taken over, and nothing is written through a link the
// program did not make. Where a name is taken (by a file, a folder or a
// link), the next free one is used: "name-2", "name-3", ... before the
// extension where one is kept.
#pragma once
#include <filesystem>
#include <string_view>

namespace win {

// The n-th name tried for path: path itself for n below 2, else its stem
// with "-n" and, when keepExtension, its extension after that.
std::filesystem::path NumberedName(const std::filesystem::path& path, int n, bool keepExtension);

// Makes a new folder at path, or at the next free name; the folder made,
// empty (errno telling why) when none could be.
std::filesystem::path MakeNewFolder(const std::filesystem::path& path);

// Moves the file or folder from (in the same folder) to path without taking
// over what is there: a regular file at path is replaced by a file only when
// replaceFile is set (never a link or anything else), else the next free name
// is used. The name it has now, empty (errno telling why) when it could not
// be moved.
std::filesystem::path MoveToNewName(const std::filesystem::path& from, const std::filesystem::path& path,
                                    bool replaceFile);

// Writes bytes into a file made new at path (nothing there is taken over, no
// link followed) with the given permissions: 0, or the errno of what failed,
// the partial file then removed.
int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, int mode = 0600);

} // namespace win
