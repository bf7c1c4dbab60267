// Replacing a file without ever losing the one that was there: the new content
// is written into a temporary file in the same folder, flushed to the disk and
// only then renamed over the old file in one step. When writing fails, the
// temporary file is removed and the old file stays as it was.
#pragma once
#include <filesystem>
#include <functional>

namespace win {

// write(temporary path) fills the temporary file and answers whether it
// succeeded. The new file takes the old file's permissions (0644 for a new
// file). False when the folder cannot take the temporary file, write fails,
// or the rename fails.
bool WriteFileReplacing(const std::filesystem::path& path,
                        const std::function<bool(const std::filesystem::path& temporary)>& write);

} // namespace win
