// Playing a 1080p H.264 clip with a tone for 10 s through the player into a
// 640x360 view on the offscreen platform: pictures shown per second, pictures
// dropped and the process's CPU time, printed beside the CPU time the ffmpeg
// program takes to decode the same clip at its own pace ("-re", no output).
// Sound goes to the audio device when there is one, else the clock is silent.
#include "PlayerTestHooks.h"
#include "QZPlayer.h"
#include "QZ_DecMgr.h"

#include "GuiWindows.h"
#include "WinText.h"

#include "../RunProgram.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets the play range, the polling limit and ffmpeg's "-t" together. The generated clip lasts 11
// s, so a larger value also needs a longer clip.
constexpr double kSeconds = 10.0;

using bench::CpuSeconds;
using bench::RunProgram;

// RUSAGE_SELF covers all threads of this process but no child processes, so ffmpeg's work never
// enters the player's figure.
double SelfCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return CpuSeconds(r);
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path dir = fs::temp_directory_path() / "reel-player-bench";
    fs::create_directories(dir);
    const fs::path clip = dir / "clip1080.mp4";
    // A clip left by an earlier run is used again. After changing the arguments below, delete the
    // old file or rename it, or the change has no effect.
    if (!fs::exists(clip) &&
        !RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
              "testsrc2=size=1920x1080:rate=30:duration=11", "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=48000:duration=11", "-c:v", "libx264", "-preset",
              "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", clip.string()})) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    DecInitialize();
    const std::u16string name = win::ToUtf16(clip.string());
    VideoDecoder* video = QVDCreate(name.c_str(), 0, nullptr, nullptr);
    AudioDecoder* audio = QADCreate(name.c_str(), 0, nullptr, nullptr);
    if (!video || !audio) {
        std::fprintf(stderr, "the clip does not open\n");
        return 1;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"Player Bench";
    RegisterClassW(&wc);
    HWND parent = CreateWindowExW(0, u"Player Bench", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  660, 380, nullptr, nullptr, nullptr, nullptr);
    HVPPLAYER player = VPCreate();
    // The edges are left, top, right and bottom: 650 - 10 = 640 wide and 370 - 10 = 360 high.
    RECT r{10, 10, 650, 370};
    VPCreateView(player, parent, &r, 0);
    VPSetSource(player, video, audio);
    VPSetPlayTime(player, 0.0, kSeconds);

    // Both readings start after the decoders and the view exist, so opening the clip is not
    // counted.
    const double cpu0 = SelfCpu();
    const auto t0 = std::chrono::steady_clock::now();
    VPPlay(player);
    {
        // The GUI thread only waits for its events meanwhile.
        QEventLoop loop;
        QTimer poll;
        // Playing ends when the player is no longer active, or after 11 s if it never stops by
        // itself. The check runs every 50 ms, so the wall time can run slightly past the real end,
        // which lowers the pictures per second a little: 300 pictures over 10.05 s give 29.9.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!VPIsActivate(player) ||
                std::chrono::steady_clock::now() - t0 > std::chrono::duration<double>(kSeconds + 1))
                loop.quit();
        });
        poll.start(50);
        loop.exec();
    }
    // Wall and CPU time are taken before the statistics are fetched, which keeps that work out of
    // them.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = SelfCpu() - cpu0;
    VPPlayStats stats{};
    VPTestStats(player, &stats);
    // The first call, with no buffer, gives the number of entries to make room for; the second
    // fills them in.
    std::vector<VPPresentation> shown(size_t(VPTestPresentations(player, nullptr, 0)));
    VPTestPresentations(player, shown.data(), int(shown.size()));
    // Stays -1 in the printed line when no video picture was presented.
    double firstPicture = -1;
    for (const VPPresentation& p : shown)
        if (p.kind == kMediaFrameVideo) {
            // The subtraction has meaning only while wallNs counts from the same epoch as
            // steady_clock. A picture 80,000,000 ns after t0 gives 0.08 s.
            firstPicture = (p.wallNs - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           t0.time_since_epoch()).count()) / 1e9;
            break;
        }
    // The player goes before the two decoders it was given as its source, so it never outlives
    // them.
    VPDestroy(player);
    QVDDestroy(video);
    QADDestroy(audio);

    double ffmpegCpu = 0;
    // Run after the player is gone, so the two do not compete for the processor. "-re" reads at
    // the clip's own pace, which makes this step take about another 10 s.
    const bool ffmpegOk =
        RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-t",
             std::to_string(kSeconds), "-i", clip.string(), "-f", "null", "-"},
            &ffmpegCpu);

    std::printf("1080p H.264 at 30 fps with AAC sound, %.1f s into a 640x360 view (%s)\n", kSeconds,
                stats.soundDevice ? "sound device" : "silent clock");
    std::printf("  played for          %8.2f s  (first picture after %.3f s)\n", wall, firstPicture);
    std::printf("  pictures shown      %8lld  (%.1f per second)\n", (long long)stats.framesShown,
                stats.framesShown / wall);
    std::printf("  pictures handed     %8lld\n", (long long)stats.framesHanded);
    std::printf("  pictures dropped    %8lld\n", (long long)stats.framesDropped);
    std::printf("  player CPU time     %8.2f s\n", cpu);
    // A ratio above 1 means the player used more CPU: 1.5 s against 1.2 s prints 1.25. A zero
    // reading prints 0.00 instead of dividing by zero, and a failed ffmpeg run leaves the exit
    // code at 0.
    if (ffmpegOk)
        std::printf("  ffmpeg -re CPU time %8.2f s  (player / ffmpeg %.2f)\n", ffmpegCpu,
                    ffmpegCpu > 0 ? cpu / ffmpegCpu : 0.0);
    else
        std::printf("  ffmpeg -re did not run\n");
    return 0;
}
