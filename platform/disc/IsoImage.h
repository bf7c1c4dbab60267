// DVD-Video ISO images of a DVD folder, made by genisoimage (-dvd-video gives
// the UDF bridge and file order a DVD-Video disc needs).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace win {
class CapturedOutput;
class Process;
} // namespace win

namespace disc {

// The volume label as ISO 9660 takes it: at most 32 bytes, cut on a
// character boundary.
std::string IsoVolumeLabel(const std::string& label);

// genisoimage's argument vector for a DVD folder, the folder last: only the
// folder's AUDIO_TS and VIDEO_TS go on the disc.
std::vector<std::string> IsoArguments(const std::string& folder, const std::string& label);

// The image size in bytes, -1 when the folder cannot be imaged (LastFailure
// says why).
int64_t IsoImageSize(const std::string& folder, const std::string& label);

// The failure of a folder without VIDEO_TS (BurnNoFolder), with its words.
int NoDvdFolder(const std::string& folder);
// How a tool's run ended, for a failure's words: its exit code (or the
// signal that ended it) and the last lines it wrote.
std::string ToolEnding(const std::string& tool, const win::Process& run, const win::CapturedOutput& output);

// (total bytes, bytes done)
using ProgressFn = std::function<void(int64_t total, int64_t done)>;

// Writes the image to a new temporary file beside imageFile and puts it in
// place only when genisoimage succeeded and wrote the whole image it
// announced; 0 on success, else an error code (LastFailure says why).
// It takes the place of a regular file of the user's at imageFile (the user
// was asked); where anything else is there (a link, a folder, another
// user's file) it goes to the name with a random tail, "<name>-k3J9aQ.iso".
// LastImageFile then tells the file made.
int WriteIsoImage(const std::string& folder, const std::string& imageFile,
                  const std::string& label, const ProgressFn& progress);
// The file the calling thread's last image went into; empty when it failed.
const std::string& LastImageFile();

} // namespace disc
