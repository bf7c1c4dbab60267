/*
 * Produces the media clips the decoder tests read, by running the ffmpeg program or by patching
 * bytes of a finished file. Numbered and Rotated build an argument list and hand it to Make, which
 * runs ffmpeg and remembers the result by name. WithDisplayMatrix goes around Make and writes its
 * own altered copy. All outputs land in the one directory that Folder creates on first use, so
 * clip names must be unique across the whole test program.
 */
#include "TestClips.h"

#include "TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace testclips {

const std::filesystem::path& Folder()
{
    // Built at the first call and shared by all later ones, so the returned reference and the clip
    // paths hold until static objects are destroyed.
    static testsupport::TempDir dir;
    return dir.path();
}

// The name alone is the key: a second call with the same name but other arguments gets the first
// clip back and ffmpeg does not run.
std::filesystem::path Make(const std::string& name, const std::vector<std::string>& args)
{
    static std::mutex lock;
    static std::map<std::string, std::filesystem::path> made;
    // Held for the whole ffmpeg run, so two threads asking for the same name cannot both write the
    // file; requests for other names wait too.
    std::lock_guard<std::mutex> g(lock);
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::filesystem::path out = Folder() / name;
    // -nostdin keeps ffmpeg from waiting on the console, and -y lets a new attempt overwrite what
    // a failed one left behind.
    QStringList list{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    // The output path comes last because ffmpeg applies options to the file that follows them.
    list << QString::fromStdString(out.string());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", list);
    // Waits up to three minutes; a program that never started also makes waitForFinished false.
    bool ok = ffmpeg.waitForFinished(180000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
              ffmpeg.exitCode() == 0;
    if (!ok) {
        ADD_FAILURE() << "ffmpeg failed for " << name << ": "
                      << ffmpeg.readAllStandardError().toStdString();
        // Nothing is recorded for a failure, so the next call with this name runs ffmpeg again.
        return {};
    }
    made[name] = out;
    return out;
}

std::filesystem::path Rotated(const std::filesystem::path& clip, const std::string& name,
                              int degrees)
{
    return Make(name, {"-i", clip.string(), "-map", "0", "-c", "copy", "-metadata:s:v:0",
                       "rotate=" + std::to_string(degrees)});
}

std::filesystem::path WithDisplayMatrix(const std::filesystem::path& clip,
                                        const std::string& name, int a, int b, int c, int d)
{
    // Patches the first track header in memory and keeps the file length, so offsets stored
    // elsewhere in the clip stay right. Unlike Make, each call writes the copy anew.
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t box = bytes.find("tkhd");
    if (clip.empty() || box == std::string::npos || box + 100 > bytes.size()) {
        ADD_FAILURE() << "no track header in " << clip;
        return {};
    }
    // After the box name: version and flags, two times, the track number, 4
    // reserved bytes, the duration (times and duration 8 bytes each in
    // version 1), 8 reserved bytes, layer, group, volume, 2 reserved bytes.
    const bool wide = bytes[box + 4] == 1;
    // Counted from the box name, the matrix starts at byte 44 in version 0 and at 56 in version 1.
    // Its 36 bytes then end at 92 at the latest, within the 100 checked above.
    size_t at = box + 4 + 4 + (wide ? 16 : 8) + 4 + 4 + (wide ? 8 : 4) + 8 + 8;
    // Writes one value with the high byte first, as MP4 stores integers, and moves on to the next.
    auto put = [&](int32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes[at++] = char((uint32_t(v) >> shift) & 0xFF);
    };
    // Rows of three: the first two columns are 16.16 fixed point, the last is 2.30, so 1 << 30
    // means 1.0. An a of -1 is stored as FF FF 00 00.
    for (int32_t v : {a << 16, b << 16, 0, c << 16, d << 16, 0, 0, 0, 1 << 30})
        put(v);
    std::filesystem::path out = Folder() / name;
    std::ofstream(out, std::ios::binary) << bytes;
    return out;
}

std::vector<std::string> Lavfi(const std::string& graph)
{
    return {"-f", "lavfi", "-i", graph};
}

std::filesystem::path Numbered(const std::string& name, int width, int height,
                               const std::string& rate, double seconds,
                               const std::vector<std::string>& codec)
{
    // Luma runs from 16 to 16 + 8 * 27 = 232, then starts over: frame 30 has 30 % 28 = 2 and so
    // luma 32.
    std::string src = "nullsrc=s=" + std::to_string(width) + "x" + std::to_string(height) +
                      ":r=" + rate + ":d=" + std::to_string(seconds) +
                      ",geq=lum='16+8*mod(N\\,28)':cb=128:cr=128,format=yuv420p";
    std::vector<std::string> args = Lavfi(src);
    args.insert(args.end(), codec.begin(), codec.end());
    return Make(name, args);
}

int FrameOfLuma(int luma)
{
    // Steps of 8 leave room for coding loss: 29 to 35 all give 2. The answer is the frame number
    // modulo 28, so frame 30 also reads as 2.
    return int(std::lround((luma - 16) / 8.0));
}

std::u16string Wide(const std::filesystem::path& path)
{
    QString s = QString::fromStdString(path.string());
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

} // namespace testclips
