// Replacing a file without ever losing the one that was there: the new content
// is written into a temporary file in the same folder, flushed to the disk and
// only then renamed over the old file in one step. When writing fails, the
// temporary file is removed and the old file stays as it was.
//
// The temporary file is hidden beside the target: "." + its name + "." and six
// letters or digits. One left behind by a write that was cut off (a kill, a
// power loss) is removed at the next write of that file, or earlier by
// RemoveStaleReplacements.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace win {

// write(temporary path) fills the temporary file and answers whether it
// succeeded. The new file takes the old file's permissions (0644 for a new
// file). False when the folder cannot take the temporary file, write fails,
// or the rename fails; the last-error code (GetLastError) then tells the
// system's reason (ERROR_DISK_FULL for a full disk; 0 when the write failed
// for a reason of its own). With flush false the temporary file is renamed
// without waiting for the disk (for small files written very often).
bool WriteFileReplacing(const std::filesystem::path& path,
                        const std::function<bool(const std::filesystem::path& temporary)>& write,
                        bool flush = true);

// Removes the temporary files of writes of path that were cut off before
// this program started (older than its start; a write of this run is never
// touched). Answers how many were removed.
int RemoveStaleReplacements(const std::filesystem::path& path);
// The same for the files of folder named prefix and six letters or digits
// (as MakeTempFile names them).
int RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix);

} // namespace win
