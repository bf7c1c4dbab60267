// Small media files made at test time with the ffmpeg program, once per test
// program, in a folder removed when the program ends.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testclips {

// The folder the clips are made in.
const std::filesystem::path& Folder();

// Runs ffmpeg with `args` (input and codec options) writing Folder()/name,
// once per program; answers the path, empty (with a test failure) when ffmpeg
// fails.
std::filesystem::path Make(const std::string& name, const std::vector<std::string>& args);

// A video whose frame n has luma 16 + 8 * (n % 28) and neutral chroma, so a
// decoded picture tells its frame number. `codec` holds the encoder options.
std::filesystem::path Numbered(const std::string& name, int width, int height,
                               const std::string& rate, double seconds,
                               const std::vector<std::string>& codec);
// The frame number a picture of Numbered() shows, from its centre luma.
int FrameOfLuma(int luma);

// Arguments for a lavfi input: {"-f", "lavfi", "-i", graph}.
std::vector<std::string> Lavfi(const std::string& graph);

// The UTF-16 form of a path, for the libraries' wide calls.
std::u16string Wide(const std::filesystem::path& path);

} // namespace testclips
