// Names the program makes in a folder the user chose. Such a name may be
// predictable (a time stamp) and the folder writable by others: every name
// is made new, never taken over, and nothing is written through a link the
// program did not make. Where a name is taken (by a file, a folder or a
// link), the name with a random tail is used, "name-k3J9aQ" (before the
// extension where one is kept): no one can make those first, and however
// many names are taken, the next one tried is as likely free as the first.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace win {

// path with a random tail: its stem, "-", six letters or digits from the
// system's random source and, when keepExtension, its extension.
std::filesystem::path RandomName(const std::filesystem::path& path, bool keepExtension);

// Moves the file or folder from (in the same folder) to path without taking
// over what is there: a regular file of the user's at path is replaced by a
// file only when replaceFile is set (never a link, anything else, or what
// another user owns), else a name with a random tail is used. The name it
// has now, empty (errno telling why) when it could not be moved. heldBy,
// when given, tells what held path when it was taken ("a folder of user
// nobody (65534)"), and is empty when it was not.
std::filesystem::path MoveToNewName(const std::filesystem::path& from, const std::filesystem::path& path,
                                    bool replaceFile, std::string* heldBy = nullptr);

// Writes bytes into a file made new at path (nothing there is taken over, no
// link followed) with the given permissions: 0, or the errno of what failed,
// the partial file then removed.
int WriteNewFile(const std::filesystem::path& path, std::string_view bytes, int mode = 0600);

} // namespace win
