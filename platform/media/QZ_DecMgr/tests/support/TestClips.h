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

// A copy of an MP4 clip whose video carries the display matrix ffmpeg writes
// for the stream tag rotate=degrees (a stream copy); made once per name.
std::filesystem::path Rotated(const std::filesystem::path& clip, const std::string& name,
                              int degrees);
// A copy of an MP4 clip of one track whose track header holds the display
// matrix with first values a, b (first row) and c, d (second row), each -1, 0
// or 1: a stored point (x, y) is shown at (a x + c y, b x + d y).
std::filesystem::path WithDisplayMatrix(const std::filesystem::path& clip,
                                        const std::string& name, int a, int b, int c, int d);

// Arguments for a lavfi input: {"-f", "lavfi", "-i", graph}.
std::vector<std::string> Lavfi(const std::string& graph);

// The UTF-16 form of a path, for the libraries' wide calls.
std::u16string Wide(const std::filesystem::path& path);

} // namespace testclips
