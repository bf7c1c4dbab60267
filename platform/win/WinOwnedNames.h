// Names of temporary files, folders and shared-memory blocks that carry the
// id of the process they belong to: "<prefix>-<pid>-" and whatever follows.
// A process that ends without cleaning up (killed, crashed) leaves them
// behind; a later one tells them from what a running process still uses by
// that id, and removes only those whose process is gone.
#pragma once
#include <filesystem>
#include <string>

namespace win {

// "<prefix>-<owner>-"; the owner is this process unless given.
std::string OwnedPrefix(const std::string& prefix, int owner = 0);
// The process id a name carries after OwnedPrefix's prefix; 0 when the name
// is not of that form.
int OwnerOf(const std::string& name, const std::string& prefix);
// True when no process of that id runs (a zombie waiting to be reaped counts
// as gone). A process of the id that runs is never taken for gone, also when
// it is not the owner but a later process given the same id.
bool ProcessGone(int pid);
// Removes the user's entries of folder (files, and folders with what they
// hold; links are removed, never followed) named with prefix whose process is
// gone, but for the entry at keep (one a gone process handed on). Answers how
// many were removed.
int RemoveLeftoversOfGoneProcesses(const std::filesystem::path& folder, const std::string& prefix,
                                   const std::filesystem::path& keep = {});

} // namespace win
