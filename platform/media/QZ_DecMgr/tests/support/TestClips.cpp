#include "TestClips.h"

#include "TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace testclips {

const std::filesystem::path& Folder()
{
    static testsupport::TempDir dir;
    return dir.path();
}

std::filesystem::path Make(const std::string& name, const std::vector<std::string>& args)
{
    static std::mutex lock;
    static std::map<std::string, std::filesystem::path> made;
    std::lock_guard<std::mutex> g(lock);
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::filesystem::path out = Folder() / name;
    QStringList list{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    list << QString::fromStdString(out.string());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", list);
    bool ok = ffmpeg.waitForFinished(180000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
              ffmpeg.exitCode() == 0;
    if (!ok) {
        ADD_FAILURE() << "ffmpeg failed for " << name << ": "
                      << ffmpeg.readAllStandardError().toStdString();
        return {};
    }
    made[name] = out;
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
    std::string src = "nullsrc=s=" + std::to_string(width) + "x" + std::to_string(height) +
                      ":r=" + rate + ":d=" + std::to_string(seconds) +
                      ",geq=lum='16+8*mod(N\\,28)':cb=128:cr=128,format=yuv420p";
    std::vector<std::string> args = Lavfi(src);
    args.insert(args.end(), codec.begin(), codec.end());
    return Make(name, args);
}

int FrameOfLuma(int luma)
{
    return int(std::lround((luma - 16) / 8.0));
}

std::u16string Wide(const std::filesystem::path& path)
{
    QString s = QString::fromStdString(path.string());
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

} // namespace testclips
