// The titles the program makes against the ffmpeg program, at each quality
// of the output page (video 4000/4800, 6000/7200 and 8000/9600 kbit/s
// average/peak). Our titles are made as the converting window makes them:
// a timeline document per clip (the clip filled as the storyboard fills a
// source and given a 2-s tail transition, as "Add all" gives each clip), the
// track sources in encode mode fitting each clip by its display aspect into
// the title, the job's encode parameters (JobEncodeParam), the job's split
// of the cores (TitlesAtOnce, SplitCores) and as many titles at once as that
// allows, each in the child process "--encode-job" of this program.
//
// BM_TitleQualityAtEqualSize: clips made by ffmpeg's lavfi sources at run
// time, each standing for kinds of clip: HD (1920x1080) with a pan, a 16:9
// picture that scales (1280x720) with fast motion and a turn, a portrait
// phone clip stored turned (display matrix), a 4:3 picture that scales
// (640x480) scrolling fine detail, a cartoon (flat colours and sharp edges
// that move and change hue), a still, noise, film grain over moving
// gradients for 20 s; frame rates the title converts (50p into PAL, 25p and
// 23.976p into NTSC); start offsets (VP9 with Opus in WebM, whose sound's
// pre-skip starts the file 7 ms before the video; an MP4 cut 1 s into a GOP
// by a copy, whose edit list starts it there); the fitting path's own: a
// 1080p film at 23.976p under a credits crawl, a phone clip stored turned in
// full range; 8 s the others; NTSC and PAL, 4:3 and 16:9 titles. Each title
// is compared picture by picture with the clip on the title's clock (title
// picture n against the clip's picture on show at the title's time n / rate,
// counted from its first picture shown) brought to the title's picture by
// the reference fit, lanczos with exact rounding (ReferenceFit: the filter
// our titles fit by, ffmpeg's fit by bicubic) (PSNR, all planes, the mean of
// the pictures'), the tail transition left out; its size is the bits of the
// pictures compared.
// ffmpeg ("-target ntsc-dvd" / "pal-dvd", one thread, no slices) encodes the
// same pictures, fitted into our title's place by its own bicubic, at three
// average rates around our title's size, with the peak and buffer our title
// declares ("-maxrate:v", "-bufsize:v"; 9280 kbit/s at the highest
// quality, where the conversion engine keeps room for the sound; the bench
// stops when a stream declares other ones), at each of its settings
// (FfmpegSettings.h): plain -target, and the two strong sets, whose better
// at our size is the strong anchor. At equal size: ffmpeg's PSNR read off
// its curve (linear in log size) at our size; where the curve does not reach
// our size (ours outside its sizes,
// sizes that do not follow the rate asked, a PSNR that does not rise with the
// size) the row says it cannot compare and why, with both sides' figures.
// Beside it the title's first pictures (2 to 50) on their own, against the
// rest and at equal size; both buffer models of every title of ours
// (DvdVideoStream.h, beside the encoder's tests): the elementary stream's VBV
// at its declared peak and buffer, and the program stream's system buffer;
// and, at the first quality, our pictures against the clip a picture late and
// a picture early, which tells a title whose pictures are shown off time.
// Goals at each quality, over the clips: at equal size on average at least
// 0.50 dB above plain -target and none below it, none more than 0.10 dB below
// the strong anchor; a row that cannot compare fails unless both sides meet
// the same limit (ffmpeg's size the same whatever it is asked, and ours the
// same at every quality: it is then left out, and said); every title of ours within both
// buffer models and on time. The program ends with 1 when one is missed.
// Beside it, at the same setting: ffmpeg at the strong settings asked what
// each title of ours was asked (the quality's average, the peak and buffer
// ours declares), the tail transition left out. Goal: no title of ours
// smaller than ffmpeg's (sizes within 1 % count as one);
// REEL_SAME_SETTING_HANDICAP=ffmpeg-asked-more asks ffmpeg 10 % more, to
// show it fail.
//
// BM_TitleSpeed: one 30-s 1280x720 H.264 clip with sound made into a 16:9
// NTSC title by the job's road at the default quality against ffmpeg at the
// same rates (AC-3 at 320 kbit/s) at the strong settings (REEL_FFMPEG_SETTINGS
// names another set), in interleaved pairs whose order turns each round; the
// medians of the wall-time, CPU-time and peak-memory ratios. Goal: our CPU
// time at most 1.10 times ffmpeg's.
//
// BM_TransitionCost: the same clip made into the same title twice by the
// job's road, once ending in a 2-s Dissolve (a scatter of small squares;
// one of single pixels ran the buffer dry at the lowest quality) and once
// cut plainly, in
// interleaved pairs whose order turns each round. Goal: the Dissolve title's
// CPU time (the job's own account) at most 1.15 times the plain cut's.
//
// BM_TransitionKinds: one title per transition of the catalogue (all of
// them), each two clips of 4 s (a 1280x720 test picture, then a zoom into
// fine changing detail) joined by a 2-s transition, against the same two
// clips cut plainly where the transition's middle would lie (the same
// length), in interleaved pairs whose order turns each round: each kind's
// CPU time, wall time, size, picture types, lowest buffer and largest
// picture beside the cut's. Goal: every kind's CPU time (the median of its
// pairs) at most 1.15 times the plain cut's, and the decoder's buffer at its
// lowest holding no less than the title's largest picture.
//
//   build/bench/reel_lanereader_bench                                  # all three
//   build/bench/reel_lanereader_bench --benchmark_filter=Quality
//   build/bench/reel_lanereader_bench --benchmark_filter=Transition
//   build/bench/reel_lanereader_bench --benchmark_filter=TransitionKinds  # every kind
//   taskset -c 0-3 build/bench/reel_lanereader_bench                    # on 4 cores
// REEL_TITLE_ROUNDS sets the speed and transition rounds (default 3); REEL_TITLE_KINDS a
// comma-separated choice of clips (hd-pan, wide-fast, portrait, cartoon,
// tv-cells, still, noise, grain-long, pal-zoom, pal-50p, ntsc-25p, ntsc-film,
// webm-opus, mp4-edit, film-23.976, phone-turned); REEL_TITLE_CLIPS a folder
// that keeps the generated clips between runs. Worse settings, to show that a goal fails then:
// REEL_QUALITY_HANDICAP=preview has the track sources of our titles made for
// the preview (their faster, coarser scaling); REEL_SPEED_HANDICAP=no-simd
// runs our title's job with the media libraries' SIMD code turned off;
// REEL_TRANSITION_HANDICAP=no-simd the Dissolve title's alone (in both
// transition benchmarks), =no-simd:<kind> that kind's title alone in
// BM_TransitionKinds; REEL_TRANSITION_KINDS a comma-separated choice of
// kinds for it (e.g. Fade,Clock).
#include "DvdVideoStream.h"
#include "../FfmpegSettings.h"
#include "../Median.h"
#include "../RunProgram.h"
#include "BurnInfo.h"
#include "ConverterForm.h"
#include "Fadeworks.h"
#include "LaneReader.h"
#include "QZ_Converter.h"
#include "QZ_Timeline.h"
#include "VideoProcessor.h"

#include "WinSystem.h"
#include "WinText.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/cpu.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::Median;

// Set when a benchmark missed its goals or could not measure: the program
// then ends with 1.
bool goalsMissed = false;

void Fail(benchmark::State& state, const std::string& why)
{
    goalsMissed = true;
    state.SkipWithError(why.c_str());
}

constexpr double kNtscRate = 30000.0 / 1001.0;
// The tail transition "Add all" gives each clip, left out of the comparison.
constexpr double kTailSeconds = 2.0;
// The tail transitions a job can give its clips: the first one, as "Add
// all" gives, or none (a plain cut); any other name is that transition's.
constexpr const char* kFirstTransition = "first";
constexpr const char* kPlainCut = "none";
// A title of one clip: no clip after it.
constexpr const char* kNoClip = "-";
// The first pictures of a title, measured apart (pictures 2 to 50).
constexpr int kStartPictures = 50;
// The goals at each quality: at equal size, on average over the kinds this
// far above plain -target (and no kind below it), and no kind further below
// the strong anchor than this.
constexpr double kAheadOfPlainDb = 0.50;
constexpr double kStrongGoalDb = -0.10;
// Sizes within this part of each other count as one: an encoder that spends
// the same whatever it is asked (its finest quantiser).
constexpr double kSameSize = 0.01;
// A title a picture off matches the clip a picture apart better by more than this.
constexpr double kTimingDb = 0.5;

// The output page's qualities: video kbit/s average and peak.
struct Quality {
    const char* name;
    int video, peak;
};
const Quality kQualities[] = {{"4000/4800", 4000, 4800}, {"6000/7200", 6000, 7200}, {"8000/9600", 8000, 9600}};
// ffmpeg's average rates, as parts of our title's size.
const double kCurve[] = {0.85, 1.0, 1.15};

const fs::path& WorkDir()
{
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("lanereader_bench_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Where the clips are made: REEL_TITLE_CLIPS keeps them between runs.
fs::path ClipDir()
{
    const char* kept = std::getenv("REEL_TITLE_CLIPS");
    fs::path d = kept && *kept ? fs::path(kept) : WorkDir() / "clips";
    fs::create_directories(d);
    return d;
}

std::string Replace(std::string text, const std::string& what, const std::string& by)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

std::vector<std::string> Ffmpeg(std::vector<std::string> args)
{
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    return args;
}

bool RunQuiet(const std::vector<std::string>& args)
{
    return bench::Run(args, WorkDir() / "run.log").ok;
}

// ---- the clips ----

// How a clip is stored.
enum class Form {
    Mp4,          // H.264 in MP4, no sound
    WebmOpus,     // VP9 with Opus sound in WebM: the sound's pre-skip starts the file 7 ms before the video
    Mp4EditList,  // H.264 with AAC in MP4, cut 1 s into a GOP: its edit list starts the clip there
};

// A clip of the comparison: a lavfi graph ({R} the clip's frame rate, {BIG}
// a detailed 3200x1800 picture: the edge of the Mandelbrot set, fine
// structure beside smooth gradients) and the job it goes into. The sources
// that start from a random fill (life, cellauto) are seeded: unseeded, every
// run that made the clips made others, and rows of its own.
struct Kind {
    const char* name;
    const char* shows;      // the kinds of clip it stands for
    const char* graph;
    int width, height;      // as shown (after the turn)
    int turn;               // the stored rotate tag, 0 none (270: shown a quarter turn clockwise)
    const char* sar;        // the stored pixels' shape; null for square
    bool pal, wide;         // the job: TV standard and title aspect
    int seconds;            // as the title shows it
    const char* rate = nullptr;  // the clip's frame rate; null for the title's
    Form form = Form::Mp4;
    bool fullRange = false;      // stored in full range (0-255), as many phones store
};

#define REEL_BIG "movie={BIG},loop=loop=-1:size=1,setpts=N/({R})/TB"
const Kind kKinds[] = {
    {"hd-pan", "HD, pan", REEL_BIG ",crop=1920:1080:x='n*2':y='n'", 1920, 1080, 0, nullptr, false, true, 8},
    {"wide-fast", "16:9 scaled, fast motion",
     REEL_BIG ",crop=1280:720:x='n*5':y='300+200*sin(n/9)',rotate=a='n*0.01':fillcolor=gray", 1280, 720, 0,
     nullptr, false, true, 8},
    {"portrait", "portrait, turned",
     "life=s=540x960:r={R}:mold=10:ratio=0.3:seed=1:life_color=#F0D060:death_color=#203070:mold_color=#40A040,"
     "scale=1080:1920:flags=neighbor,transpose=cclock",
     1080, 1920, 270, nullptr, false, false, 8},
    {"cartoon", "flat colours, sharp edges", "testsrc2=s=1280x720:r={R},hue=h=t*20", 1280, 720, 0, nullptr, false,
     true, 8},
    {"tv-cells", "4:3 scaled, fast scroll", "cellauto=s=640x480:r={R}:rule=30:seed=1,negate", 640, 480, 0, nullptr,
     false, false, 8},
    {"still", "still", REEL_BIG ",crop=720:480:1200:600", 720, 480, 0, "8/9", false, false, 8},
    {"noise", "noise", "color=c=gray:s=720x480:r={R},noise=alls=40:allf=t+u", 720, 480, 0, "8/9", false, false,
     8},
    // The gradients' colours and line named (the source's own pick differs
    // from run to run whatever its seed) and made 8-bit before the grain: the
    // source draws in floats, which the noise filter does not take as such.
    {"grain-long", "grain, 20 s",
     "gradients=s=1024x576:r={R}:n=4:c0=0x1f3a5f:c1=0xd98e04:c2=0x3f7d20:c3=0xb2dfdb:x0=0:y0=0:x1=1023:y1=575:"
     "speed=0.03,format=yuv420p,noise=alls=8:allf=t",
     1024, 576, 0, nullptr, true, true, 20},
    {"pal-zoom", "PAL, fast zoom",
     REEL_BIG ",zoompan=z='1.2+on*0.012':d=1:x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':s=1024x576:fps=25", 1024, 576,
     0, nullptr, true, true, 8},
    {"pal-50p", "50p to PAL", REEL_BIG ",crop=1280:720:x='n*2':y='n'", 1280, 720, 0, nullptr, true, true, 8, "50"},
    {"ntsc-25p", "25p to NTSC", REEL_BIG ",crop=1280:720:x='n*5':y='300+150*sin(n/12)'", 1280, 720, 0, nullptr,
     false, true, 8, "25"},
    {"ntsc-film", "23.976p to NTSC", REEL_BIG ",crop=1920:1080:x='n*5':y='n*2'", 1920, 1080, 0, nullptr, false,
     true, 8, "24000/1001"},
    {"webm-opus", "VP9 and Opus in WebM, sound first", REEL_BIG ",crop=640:480:x='600+n*3':y='400+n'", 640, 480, 0,
     nullptr, false, false, 8, nullptr, Form::WebmOpus},
    {"mp4-edit", "MP4 with an edit list 1 s into a GOP", REEL_BIG ",crop=1024:576:x='n*3':y='n'", 1024, 576, 0,
     nullptr, true, true, 8, nullptr, Form::Mp4EditList},
};

// The fitting path's kinds: a film (1080p at 23.976 pictures a second, a
// slow pan with grain under a credits crawl, whose thin letters show what
// the scaler keeps, converted to NTSC's rate) and a phone clip as phones
// store it (1920x1080 pictures in full range, a display matrix that shows
// them as 1080x1920, a shaking hand), in a 16:9 title.
const std::vector<Kind>& FitKinds()
{
    static const std::vector<Kind> kinds = {
        {"film-23.976", "1080p film, 23.976p to NTSC, credits crawl",
         REEL_BIG ",crop=1920:1080:x='200+n*3':y='300+n',noise=alls=6:allf=t,"
                  "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:fontsize=34:fontcolor=white:"
                  "borderw=2:line_spacing=14:x=(w-tw)/2:y=h-n*6:text='DIRECTED BY\nA. N. OTHER\n\nPRODUCED BY\n"
                  "SOMEBODY ELSE\n\nDIRECTOR OF PHOTOGRAPHY\nTHE CAMERA PERSON\n\nEDITED BY\nA CUTTER\n\n"
                  "MUSIC BY\nTHE COMPOSER'",
         1920, 1080, 0, nullptr, false, true, 8, "24000/1001"},
        {"phone-turned", "1080x1920 phone clip stored turned, full range",
         REEL_BIG ",crop=1920:1080:x='700+n*2+30*sin(n/5)':y='400+20*sin(n/7)'", 1080, 1920, 90, nullptr, false,
         true, 8, nullptr, Form::Mp4, true},
    };
    return kinds;
}
#undef REEL_BIG

double FrameRate(bool pal)
{
    return pal ? 25.0 : kNtscRate;
}

const char* RateText(bool pal)
{
    return pal ? "25" : "30000/1001";
}

int Pictures(const Kind& k)
{
    return int(std::lround(k.seconds * FrameRate(k.pal)));
}

// The pictures compared: the title without its tail transition.
int Compared(const Kind& k)
{
    return Pictures(k) - int(std::ceil(kTailSeconds * FrameRate(k.pal)));
}

std::vector<const Kind*> ChosenKinds()
{
    std::vector<const Kind*> kinds;
    const char* chosen = std::getenv("REEL_TITLE_KINDS");
    auto take = [&](const Kind& k) {
        if (!chosen || ("," + std::string(chosen) + ",").find("," + std::string(k.name) + ",") != std::string::npos)
            kinds.push_back(&k);
    };
    for (const Kind& k : kKinds)
        take(k);
    for (const Kind& k : FitKinds())
        take(k);
    return kinds;
}

// The clip's frame rate, as ffmpeg takes it and as a number.
std::string ClipRateText(const Kind& k)
{
    return k.rate ? k.rate : RateText(k.pal);
}

double ClipRate(const Kind& k)
{
    const std::string r = ClipRateText(k);
    const size_t slash = r.find('/');
    return slash == std::string::npos ? std::atof(r.c_str())
                                      : std::atof(r.substr(0, slash).c_str()) / std::atof(r.substr(slash + 1).c_str());
}

std::string Extension(const Kind& k)
{
    return k.form == Form::WebmOpus ? ".webm" : ".mp4";
}

fs::path ClipFile(const Kind& k)
{
    return ClipDir() / (std::string(k.name) + Extension(k));
}

// A run's own: two runs making the same clip at once each finish their own
// and the last renamed stands.
fs::path PartFile(const std::string& name, const char* part, const std::string& extension)
{
    return ClipDir() / (name + part + std::to_string(getpid()) + extension);
}

fs::path PartFile(const Kind& k, const char* part = ".part")
{
    return PartFile(k.name, part, Extension(k));
}

// A clip finished by a copy of its streams: a turned one (its display
// matrix goes in by a copy: an encode leaves it out) and one cut into a GOP.
bool FinishedByCopy(const Kind& k)
{
    return k.turn || k.form == Form::Mp4EditList;
}

// The encode that makes the clip's streams.
std::vector<std::string> ClipEncode(const Kind& k, const fs::path& big)
{
    std::string graph = Replace(Replace(k.graph, "{R}", ClipRateText(k)), "{BIG}", big.string());
    graph += k.fullRange ? ",scale=out_range=full,format=yuvj420p" : ",format=yuv420p";
    if (k.sar)
        graph += std::string(",setsar=") + k.sar;
    // A clip cut 1 s in is made 1 s longer, its GOPs 2 s long: the cut falls inside the first.
    const bool cut = k.form == Form::Mp4EditList;
    std::vector<std::string> c = {"-f", "lavfi", "-i", graph};
    if (k.form != Form::Mp4)
        c.insert(c.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"});
    c.insert(c.end(), {"-t", std::to_string(k.seconds + (cut ? 1 : 0)), "-r", ClipRateText(k)});
    if (k.form == Form::WebmOpus)
        c.insert(c.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-crf", "10", "-b:v",
                           "0", "-c:a", "libopus", "-b:a", "128k"});
    else
        c.insert(c.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "12"});
    if (cut)
        c.insert(c.end(), {"-g", std::to_string(std::lround(2 * ClipRate(k))), "-c:a", "aac", "-b:a", "128k"});
    c.push_back((FinishedByCopy(k) ? PartFile(k, ".stored") : PartFile(k)).string());
    return Ffmpeg(c);
}

// The copy that finishes such a clip.
std::vector<std::string> ClipCopy(const Kind& k)
{
    std::vector<std::string> c;
    if (k.form == Form::Mp4EditList)
        c.insert(c.end(), {"-ss", "1"});
    c.insert(c.end(), {"-i", PartFile(k, ".stored").string(), "-c", "copy"});
    if (k.turn)
        c.insert(c.end(), {"-metadata:s:v:0", "rotate=" + std::to_string(k.turn)});
    c.push_back(PartFile(k).string());
    return Ffmpeg(c);
}

// Makes the clips not made yet, side by side; false when one failed.
bool MakeClips(const std::vector<const Kind*>& kinds)
{
    const fs::path big = ClipDir() / "big.png", bigPart = PartFile("big", ".part", ".png");
    if (!fs::exists(big)) {
        if (!RunQuiet(Ffmpeg({"-f", "lavfi", "-i",
                              "mandelbrot=s=3200x1800:start_scale=0.01:end_scale=0.01:start_x=-0.743643887:"
                              "start_y=0.131825904:maxiter=400:inner=black",
                              "-frames:v", "1", bigPart.string()})))
            return false;
        fs::rename(bigPart, big);
    }
    // Made under another name first: a clip half made is never taken.
    std::vector<std::vector<std::string>> encodes, copies;
    for (const Kind* k : kinds) {
        if (fs::exists(ClipFile(*k)))
            continue;
        encodes.push_back(ClipEncode(*k, big));
        if (FinishedByCopy(*k))
            copies.push_back(ClipCopy(*k));
    }
    if (!bench::RunAll(encodes, win::CoresGiven(), WorkDir() / "clips.log").ok ||
        !bench::RunAll(copies, win::CoresGiven(), WorkDir() / "copies.log").ok)
        return false;
    for (const Kind* k : kinds) {
        fs::remove(PartFile(*k, ".stored"));
        if (fs::exists(PartFile(*k)))
            fs::rename(PartFile(*k), ClipFile(*k));
    }
    return true;
}

// The clip brought into the title's picture as our title fits it (by the
// track sources' own geometry), by the scaler flags given.
std::string FitGraph(const Kind& k, const char* flags)
{
    const int height = k.pal ? 576 : 480;
    const int ax = k.sar ? 4 : 0, ay = k.sar ? 3 : 0;  // 720x480 at 8/9 shows 4:3
    const RECT whole{0, 0, 0, 0};
    const dataprocess::Geometry g =
        dataprocess::ComputeGeometry(k.width, k.height, ax, ay, whole, 0, 720, height, k.wide ? 16 : 4, k.wide ? 9 : 3);
    std::string graph = "scale=" + std::to_string(g.dstW) + ":" + std::to_string(g.dstH) + ":flags=" + flags;
    if (g.dstW != 720 || g.dstH != height)
        graph += ",pad=720:" + std::to_string(height) + ":" + std::to_string(g.dstX) + ":" + std::to_string(g.dstY) +
                 ":black";
    return graph;
}

// The reference every title is compared with: the clip fitted by lanczos
// with exact rounding and chroma at full resolution. It is the filter our
// track sources fit by in encode mode; ffmpeg's titles are fitted by the
// bicubic the common DVD tools scale with.
std::string ReferenceFit(const Kind& k)
{
    return FitGraph(k, "lanczos+accurate_rnd+full_chroma_int");
}

// ---- our titles: the job's road, in a child process ----

struct JobTitle {
    std::string clip;
    int width = 0, height = 0;
    double seconds = 0;
    // A clip of the same size and length after it (kNoClip: none). The tail
    // transition then joins the two; cut plainly, they meet where the
    // transition's middle would lie, so that the title lasts as long.
    std::string then = kNoClip;
};

// Ends of the titles in flight, told by the encoders' callbacks.
struct JobEnds {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
    bool failed = false;
    static int Callback(void* user, int code, int status, ConvertInfo*)
    {
        if (code != kConvertEnd)
            return -1;
        auto* self = static_cast<JobEnds*>(user);
        std::lock_guard lock(self->mutex);
        ++self->count;
        self->failed = self->failed || status != kConvertFinished;
        self->ended.notify_all();
        return -1;
    }
};

double ProcessCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return bench::CpuSeconds(r);
}

// A clip of the title at the end of its track, filled as the storyboard
// fills a source, from `from` seconds into its file for `seconds`; the
// caller releases it.
TimelineClip* AddClip(TimelineTrack* track, const JobTitle& t, const std::string& file, double from,
                      double seconds)
{
    TimelineClip* c = TCCreate(kClipVideo);
    TCSetResizeStyle(c, 0);
    TCSetFileName(c, win::ToUtf16(file).c_str());
    TCSetClipVideoWidth(c, t.width);
    TCSetClipVideoHeight(c, t.height);
    TCSetBeginTime(c, 0, seconds);
    TCSetPhysicalBegin(c, from);
    TCSetPhysicalLength(c, t.seconds);
    TTInsertClipIndex(track, c, -1);
    return c;
}

// A timeline document over the title's clip (and the one after it), with the
// tail transition "Add all" gives it.
TimelineDocument* TitleDocument(const JobTitle& t, const std::u16string& transition)
{
    TimelineDocument* doc = TDCreate();
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    const bool pair = t.then != kNoClip;
    const double half = pair && transition.empty() ? kTailSeconds / 2 : 0;
    TimelineClip* c = AddClip(track, t, t.clip, 0, t.seconds - half);
    if (pair)
        TCRelease(AddClip(track, t, t.then, half, t.seconds - half));
    if (!transition.empty())
        if (TimelineClip* trans = TTSetClipTailTransID(track, c, transition.c_str(), kTailSeconds))
            TRSetTransID(trans, transition.c_str());
    TCRelease(c);
    return doc;
}

// --encode-job <pal 0|1> <wide 0|1> <video kbit/s> <peak kbit/s> <handicap> <tail> <folder>
//              (<clip> <shown width> <shown height> <seconds> <clip after or kNoClip>)...
// Encodes title i to <folder>/<i>.mpg as the converting window does, each
// clip with the tail transition named (kFirstTransition: the first one, as
// "Add all" gives; kPlainCut: none); prints the job's time and CPU time.
int EncodeJob(int argc, char** argv)
{
    TBurnInfo info;
    info.TVStandard = std::atoi(argv[2]);
    info.Aspect = std::atoi(argv[3]);
    info.VideoBitrate = std::atoi(argv[4]);
    info.MaxBitrate = std::atoi(argv[5]);
    const std::string handicap = argv[6];
    const std::string tail = argv[7];
    const fs::path folder = argv[8];
    std::vector<JobTitle> titles;
    for (int i = 9; i + 4 < argc; i += 5)
        titles.push_back(
            {argv[i], std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atof(argv[i + 3]), argv[i + 4]});

    if (handicap == "no-simd")
        av_force_cpu_flags(0);
    TMInitFadeworks();
    const char* first = TMGetTransTypeCount() > 0 && TMGetTransCount(0) > 0 ? TMGetTransID(0, 0) : nullptr;
    const std::u16string transition = tail == kPlainCut          ? std::u16string()
                                      : tail != kFirstTransition ? win::ToUtf16(tail)
                                      : first                    ? win::ToUtf16(first)
                                                                 : std::u16string();
    EncodeParam param = JobEncodeParam(info, true);
    const TitleSplit split = SplitCores(win::CoresGiven(), int(titles.size()), std::max(1, TitlesAtOnce()));

    struct Running {
        TimelineDocument* doc = nullptr;
        VideoDecoder* video = nullptr;
        AudioDecoder* audio = nullptr;
        void* encoder = nullptr;
    };
    std::vector<Running> all(titles.size());
    JobEnds ends;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessCpu();
    size_t next = 0;
    bool ok = true;
    std::unique_lock lock(ends.mutex);
    while (ok && (next < titles.size() || int(next) > ends.count)) {
        // As many titles in flight as the split allows; the next as one ends.
        while (ok && next < titles.size() && int(next) - ends.count < split.atOnce) {
            lock.unlock();
            Running& r = all[next];
            r.doc = TitleDocument(titles[next], transition);
            r.video = MTDVideoCreate(r.doc, 720, param.VideoInfo.nHeight, param.VideoInfo.dFrameRate,
                                     handicap == "preview" ? 0 : 1);
            MTDVideoSetAspect(r.video, param.VideoInfo.dwAspect);
            r.audio = MTDAudioCreate(r.doc, 48000, 2);
            r.encoder = QECreate(r.video, r.audio);
            const std::string out = (folder / (std::to_string(next) + ".mpg")).string();
            ok = r.encoder && QESetOutputFile(r.encoder, win::ToUtf16(out).c_str()) &&
                 QESetEncodeParam(r.encoder, &param) && QESetThreadCount(r.encoder, split.threads) &&
                 QEStart(r.encoder, 0, 0, nullptr, &JobEnds::Callback, &ends) == 0;
            ++next;
            lock.lock();
        }
        const int count = ends.count;
        ends.ended.wait(lock, [&] { return ends.count != count || !ok; });
        ok = ok && !ends.failed;
    }
    lock.unlock();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Running& r : all) {
        QEDestroy(r.encoder);
        MTDVideoDestroy(r.video);
        MTDAudioDestroy(r.audio);
        if (r.doc)
            TDDestroy(r.doc);
    }
    TMUninitFadeworks();
    std::printf("job: %.2f s, CPU %.2f s, %d at once, %d threads each\n", wall, ProcessCpu() - cpu, split.atOnce,
                split.threads);
    return ok ? 0 : 1;
}

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

std::string Named(const char* variable)
{
    const char* h = std::getenv(variable);
    return h && *h ? h : "none";
}

// REEL_QUALITY_HANDICAP=preview: the track sources of our titles made for
// the preview (their faster, coarser scaling).
std::string QualityHandicap()
{
    return Named("REEL_QUALITY_HANDICAP");
}

// REEL_SPEED_HANDICAP=no-simd: our title's job with the media libraries'
// SIMD code turned off (their plain C code throughout).
std::string SpeedHandicap()
{
    return Named("REEL_SPEED_HANDICAP");
}

// The job's command for the titles (clip, shown width and height, seconds),
// each with the tail transition named.
std::vector<std::string> JobCommand(bool pal, bool wide, const Quality& q, const fs::path& folder,
                                    const std::vector<JobTitle>& titles, const std::string& handicap,
                                    const std::string& tail = kFirstTransition)
{
    std::vector<std::string> args = {Self(), "--encode-job", pal ? "1" : "0", wide ? "1" : "0",
                                     std::to_string(q.video), std::to_string(q.peak), handicap, tail,
                                     folder.string()};
    for (const JobTitle& t : titles)
        args.insert(args.end(), {t.clip, std::to_string(t.width), std::to_string(t.height),
                                 std::to_string(t.seconds), t.then});
    return args;
}

struct JobTime {
    double wall = 0, cpu = 0;
    std::string split;
};

// Runs the job; its own account of time and CPU.
bool RunJob(const std::vector<std::string>& command, JobTime* time)
{
    const bench::Usage u = bench::Run(command, WorkDir() / "job.log");
    double wall = 0, cpu = 0;
    int atOnce = 0, threads = 0;
    const size_t at = u.output.find("job: ");
    if (!u.ok || at == std::string::npos ||
        std::sscanf(u.output.c_str() + at, "job: %lf s, CPU %lf s, %d at once, %d threads each", &wall, &cpu,
                    &atOnce, &threads) != 4)
        return false;
    *time = {wall, cpu,
             std::to_string(atOnce) + " at once, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads") +
                 " each"};
    return true;
}

// ---- measuring a title ----

struct Measured {
    fs::path file;
    std::string problem;      // why it cannot be measured; empty when it can
    int64_t peak = 0;         // declared, bits/s
    int64_t buffer = 0;       // declared VBV buffer, bits
    int pictures = 0;
    double asked = 0;         // the average rate asked of ffmpeg, kbit/s
    double kbps = 0;          // the pictures compared (the first shown)
    dvdvideo::BufferCheck vbv, system;
    std::vector<double> psnr;  // per picture
    double Psnr(int from, int to) const
    {
        double sum = 0;
        to = std::min(to, int(psnr.size()));
        for (int i = from; i < to; ++i)
            sum += psnr[size_t(i)];
        return to > from ? sum / (to - from) : 0;
    }
};

// The bits of the first pictures shown, as many as asked. The stream holds
// each anchor ahead of the B-pictures shown before it: its first pictures
// are not the first shown, and where the pictures compared end at a GOP,
// they would count the next GOP's I-picture (a tail transition's first
// picture in our titles) and leave out the B-pictures shown before it.
int64_t BitsOfFirstShown(const dvdvideo::DvdVideoStream& v, size_t shown)
{
    int64_t bits = 0;
    size_t count = 0;
    const auto show = [&](const dvdvideo::VideoPicture& p) {
        if (count++ < shown)
            bits += p.Bits();
    };
    const dvdvideo::VideoPicture* anchor = nullptr;  // shown after the B-pictures that follow it
    for (const dvdvideo::VideoPicture& p : v.pictures) {
        if (p.type == 'B') {
            show(p);
            continue;
        }
        if (anchor)
            show(*anchor);
        anchor = &p;
    }
    if (anchor)
        show(*anchor);
    return bits;
}

Measured ReadTitle(const fs::path& file, const Kind& k)
{
    Measured m;
    m.file = file;
    const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(file);
    if (!v.error.empty()) {
        m.problem = file.filename().string() + ": " + v.error;
        return m;
    }
    m.peak = v.bitRate;
    m.buffer = v.vbvBufferBits;
    m.pictures = int(v.pictures.size());
    m.kbps = double(BitsOfFirstShown(v, size_t(Compared(k)))) / 1000 / (Compared(k) / FrameRate(k.pal));
    m.vbv = dvdvideo::CheckVbv(v);
    m.system = dvdvideo::CheckSystemBuffer(v);
    if (m.pictures != Pictures(k))
        m.problem = file.filename().string() + ": " + std::to_string(m.pictures) + " pictures, the clip has " +
                    std::to_string(Pictures(k));
    return m;
}

// The clip's pictures on the title's clock: title picture n is the clip's
// picture on show at the title's time n / rate (the last one begun by then),
// counting from the clip's first picture shown.
std::string OnTitleClock(const Kind& k)
{
    return "settb=1/(" + ClipRateText(k) + "),setpts=N,fps=" + RateText(k.pal) + ":round=up";
}

// One title compared picture by picture with the clip on the title's clock,
// into stats; a picture apart when said: the title's picture n + 1 against
// the clip's n (a title one picture late matches best), or the title's n
// against the clip's n + 1 (one picture early).
struct Comparison {
    fs::path title, stats;
    bool titleOneOn = false, clipOneOn = false;
};

std::string OneOn(bool on)
{
    return on ? ",trim=start_frame=1,setpts=PTS-STARTPTS" : "";
}

// Per-picture PSNR of titles of the kind against the clip brought to the
// title's picture, one ffmpeg run for all of them. The title's pictures are
// counted on the clock the clip is brought to (whole ticks of one picture):
// a time worked out in seconds and divided by the title's own time base
// (N/rate/TB) falls a hair short of its tick on many pictures (144 of a
// 20-s PAL title's 500, 36 of an 8-s NTSC title's 240),
// and the comparison then paired that picture with the clip's picture before.
std::vector<std::string> PsnrCommand(const Kind& k, const std::vector<Comparison>& titles)
{
    const std::string pts = std::string("settb=1/(") + RateText(k.pal) + "),setpts=N";
    std::vector<std::string> args = {"-i", ClipFile(k).string()};
    std::string graph = "[0:v]" + OnTitleClock(k) + "," + ReferenceFit(k) + ",split=" + std::to_string(titles.size());
    for (size_t i = 0; i < titles.size(); ++i)
        graph += "[r" + std::to_string(i) + "]";
    for (size_t i = 0; i < titles.size(); ++i) {
        const Comparison& c = titles[i];
        args.insert(args.end(), {"-i", c.title.string()});
        const std::string n = std::to_string(i);
        graph += ";[" + std::to_string(i + 1) + ":v]" + pts + OneOn(c.titleOneOn) + "[t" + n + "];[r" + n +
                 "]null" + OneOn(c.clipOneOn) + "[c" + n + "];[t" + n + "][c" + n +
                 "]psnr=stats_file=" + c.stats.string() + "[o" + n + "]";
    }
    args.insert(args.end(), {"-filter_complex", graph});
    for (size_t i = 0; i < titles.size(); ++i)
        args.insert(args.end(), {"-map", "[o" + std::to_string(i) + "]", "-f", "null", "-"});
    return Ffmpeg(args);
}

// The pictures' PSNR of a comparison's stats.
std::vector<double> ReadPsnr(const fs::path& stats)
{
    std::ifstream in(stats);
    std::vector<double> psnr;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("psnr_avg:");
        if (at != std::string::npos)
            psnr.push_back(std::min(99.0, std::atof(line.c_str() + at + 9)));
    }
    return psnr;
}

fs::path Stats(const Measured& m)
{
    return m.file.string() + ".psnr";
}

bool ReadPsnr(Measured& m, const Kind& k)
{
    m.psnr = ReadPsnr(Stats(m));
    if (int(m.psnr.size()) < Compared(k)) {
        m.problem = m.file.filename().string() + ": only " + std::to_string(m.psnr.size()) + " pictures compared";
        return false;
    }
    return true;
}

// ffmpeg's title of the clip at an average rate and settings, with the peak
// and buffer of ours, from the clip's pictures on the title's clock.
std::vector<std::string> FfmpegTitle(const Kind& k, double kbps, const Measured& ours,
                                     const bench::FfmpegSettings& settings, const fs::path& out)
{
    std::vector<std::string> c = {"-i", ClipFile(k).string(), "-vf", OnTitleClock(k) + "," + FitGraph(k, "bicubic"),
                                  "-frames:v", std::to_string(Pictures(k)), "-target", k.pal ? "pal-dvd" : "ntsc-dvd"};
    c.insert(c.end(), settings.args.begin(), settings.args.end());
    c.insert(c.end(), {"-aspect", k.wide ? "16:9" : "4:3", "-an", "-threads", "1", "-b:v",
                       std::to_string(int(std::lround(kbps))) + "k", "-maxrate:v", std::to_string(ours.peak),
                       "-bufsize:v", std::to_string(ours.buffer), out.string()});
    return Ffmpeg(c);
}

// The value at kbps along a curve of (kbit/s, value) points, linear in log
// size between the two around it. Points within 1 % of each other's size
// count as one (an encoder that spends the same whatever it is asked, at its
// finest quantiser); empty when the curve has fewer than two sizes or kbps
// lies outside them (half a percent of leeway at the ends), with why in why.
std::optional<double> AtSize(std::vector<std::pair<double, double>> points, double kbps, std::string* why)
{
    std::sort(points.begin(), points.end());
    std::vector<std::pair<double, double>> curve;
    for (const auto& p : points) {
        if (!curve.empty() && p.first < curve.back().first * (1 + kSameSize))
            curve.back() = {(curve.back().first + p.first) / 2, (curve.back().second + p.second) / 2};
        else
            curve.push_back(p);
    }
    char text[160];
    if (curve.size() < 2) {
        std::snprintf(text, sizeof text, "cannot compare: ffmpeg makes %.0f-%.0f kbit/s whatever it is asked",
                      points.front().first, points.back().first);
        *why = text;
        return std::nullopt;
    }
    if (kbps < curve.front().first * 0.995 || kbps > curve.back().first * 1.005) {
        std::snprintf(text, sizeof text, "cannot compare: ours outside ffmpeg's %.0f-%.0f kbit/s",
                      curve.front().first, curve.back().first);
        *why = text;
        return std::nullopt;
    }
    kbps = std::clamp(kbps, curve.front().first, curve.back().first);
    size_t i = 1;
    while (i + 1 < curve.size() && curve[i].first < kbps)
        ++i;
    const auto& a = curve[i - 1];
    const auto& b = curve[i];
    if (b.second <= a.second) {
        std::snprintf(text, sizeof text, "cannot compare: ffmpeg's PSNR does not rise from %.0f to %.0f kbit/s",
                      a.first, b.first);
        *why = text;
        return std::nullopt;
    }
    const double t = (std::log(kbps) - std::log(a.first)) / (std::log(b.first) - std::log(a.first));
    return a.second + t * (b.second - a.second);
}

// ffmpeg's titles of a clip at one set of settings, around our title's size.
struct Anchor {
    const bench::FfmpegSettings* settings;
    std::vector<Measured> points;
};

// The anchors: plain -target, then the strong sets.
std::vector<const bench::FfmpegSettings*> AnchorSettings()
{
    std::vector<const bench::FfmpegSettings*> all = {&bench::PlainTarget()};
    for (const bench::FfmpegSettings* s : bench::StrongSettings())
        all.push_back(s);
    return all;
}

struct Row {
    const Kind* kind;
    const Quality* quality;
    Measured ours;
    std::vector<Anchor> anchors;  // as AnchorSettings() lists them
    // Ours a picture apart from the clip (at the first quality): the
    // title's picture n + 1 against the clip's n, and its n against the clip's n + 1.
    std::vector<double> late, early;
    bool Timed() const { return quality == &kQualities[0]; }
};

std::string Cell(const Measured& m, const Kind& k)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f : %.2f", m.kbps, m.Psnr(0, Compared(k)));
    return text;
}

std::string Kb(double bits)
{
    return std::to_string(int(std::lround(bits / 1000))) + " kbit";
}

// Our titles: a job per TV standard and aspect, at each quality; a line per
// job in jobs. Why it failed, empty when it did not.
std::string MakeOurTitles(const std::vector<const Kind*>& kinds, std::vector<Row>& rows, std::string& jobs)
{
    for (const Quality& q : kQualities) {
        for (int job = 0; job < 4; ++job) {
            const bool pal = job / 2 == 1, wide = job % 2 == 1;
            std::vector<JobTitle> titles;
            std::vector<const Kind*> in;
            for (const Kind* k : kinds)
                if (k->pal == pal && k->wide == wide) {
                    titles.push_back({ClipFile(*k).string(), k->width, k->height, double(k->seconds)});
                    in.push_back(k);
                }
            if (titles.empty())
                continue;
            const fs::path folder = WorkDir() / ("ours_" + std::to_string(q.video) + "_" + std::to_string(job));
            fs::create_directories(folder);
            JobTime time;
            if (!RunJob(JobCommand(pal, wide, q, folder, titles, QualityHandicap()), &time))
                return "a job of ours failed";
            char line[256];
            std::snprintf(line, sizeof line, "  %s %s %s, %zu titles: %.1f s, CPU %.1f s (%s)\n", q.name,
                          pal ? "PAL" : "NTSC", wide ? "16:9" : "4:3", titles.size(), time.wall, time.cpu,
                          time.split.c_str());
            jobs += line;
            std::printf("%s", line);
            std::fflush(stdout);
            for (size_t i = 0; i < in.size(); ++i) {
                rows.push_back({in[i], &q, ReadTitle(folder / (std::to_string(i) + ".mpg"), *in[i]), {}, {}, {}});
                if (!rows.back().ours.problem.empty())
                    return rows.back().ours.problem;
            }
        }
    }
    return {};
}

// ffmpeg's titles around each of ours at every anchor's settings, with the
// peak and buffer ours declares.
std::string MakeFfmpegTitles(std::vector<Row>& rows)
{
    std::vector<std::vector<std::string>> encodes;
    for (size_t r = 0; r < rows.size(); ++r) {
        Row& row = rows[r];
        for (const bench::FfmpegSettings* settings : AnchorSettings()) {
            Anchor anchor{settings, {}};
            for (double part : kCurve) {
                const double kbps = std::min(row.ours.kbps * part, row.ours.peak / 1000.0);
                if (!anchor.points.empty() && std::fabs(kbps - anchor.points.back().asked) < 1)
                    continue;  // held at the peak
                Measured m;
                m.file = WorkDir() / ("ffmpeg_" + std::to_string(r) + "_" + settings->name + "_" +
                                      std::to_string(anchor.points.size()) + ".mpg");
                m.asked = kbps;
                encodes.push_back(FfmpegTitle(*row.kind, kbps, row.ours, *settings, m.file));
                anchor.points.push_back(m);
            }
            row.anchors.push_back(anchor);
        }
    }
    if (!bench::RunAll(encodes, win::CoresGiven(), WorkDir() / "ffmpeg.log").ok)
        return "an ffmpeg encode failed";
    for (Row& row : rows) {
        for (Anchor& anchor : row.anchors) {
            for (Measured& m : anchor.points) {
                const double asked = m.asked;
                m = ReadTitle(m.file, *row.kind);
                m.asked = asked;
                if (m.problem.empty() && (m.peak != row.ours.peak || m.buffer != row.ours.buffer))
                    m.problem = m.file.filename().string() + " declares a peak of " + std::to_string(m.peak) +
                                " bit/s and a buffer of " + std::to_string(m.buffer) + " bits, ours " +
                                std::to_string(row.ours.peak) + " and " + std::to_string(row.ours.buffer) +
                                ": ffmpeg did not take the rates asked";
                if (!m.problem.empty())
                    return m.problem;
            }
        }
    }
    return {};
}

fs::path ShiftStats(const Measured& ours, const char* shift)
{
    return ours.file.string() + "." + shift + ".psnr";
}

// Every title's pictures against the clip, a run per row: ours, ffmpeg's,
// and at the first quality ours a picture apart.
std::string MeasurePictures(std::vector<Row>& rows)
{
    std::vector<std::vector<std::string>> psnr;
    for (const Row& row : rows) {
        std::vector<Comparison> titles = {{row.ours.file, Stats(row.ours)}};
        for (const Anchor& anchor : row.anchors)
            for (const Measured& m : anchor.points)
                titles.push_back({m.file, Stats(m)});
        if (row.Timed()) {
            titles.push_back({row.ours.file, ShiftStats(row.ours, "late"), true, false});
            titles.push_back({row.ours.file, ShiftStats(row.ours, "early"), false, true});
        }
        psnr.push_back(PsnrCommand(*row.kind, titles));
    }
    if (!bench::RunAll(psnr, win::CoresGiven(), WorkDir() / "psnr.log").ok)
        return "the PSNR could not be measured";
    for (Row& row : rows) {
        bool read = ReadPsnr(row.ours, *row.kind);
        for (Anchor& anchor : row.anchors)
            for (Measured& m : anchor.points)
                read = ReadPsnr(m, *row.kind) && read;
        if (!read)
            return row.ours.problem.empty() ? "the PSNR could not be read" : row.ours.problem;
        if (row.Timed()) {
            row.late = ReadPsnr(ShiftStats(row.ours, "late"));
            row.early = ReadPsnr(ShiftStats(row.ours, "early"));
        }
    }
    return {};
}

std::string Joined(const std::string& list, const std::string& item)
{
    return list.empty() ? item : list + ", " + item;
}

std::string Db(double db)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dB", db);
    return text;
}

// Ours against an anchor at our size, over pictures [from, to).
struct AtOurSize {
    std::optional<double> db;  // ours less the anchor
    std::string why;           // why it cannot compare
    // It cannot, but both sides meet the same limit: the anchor spends the
    // same whatever it is asked (its finest quantiser), and so does ours at
    // every quality.
    bool sameLimit = false;
    double direct = 0;         // then ours less the anchor as they stand
    std::string Text() const
    {
        return db ? Db(*db) : sameLimit ? "same limit, " + Db(direct) : why;
    }
};

AtOurSize Against(const Anchor& anchor, const Measured& ours, bool oursAtLimit, int from, int to)
{
    AtOurSize a;
    std::vector<std::pair<double, double>> points;
    double low = 1e18, high = 0, theirs = 0;
    for (const Measured& t : anchor.points) {
        points.push_back({t.kbps, t.Psnr(from, to)});
        low = std::min(low, t.kbps);
        high = std::max(high, t.kbps);
        theirs += t.Psnr(from, to) / double(anchor.points.size());
    }
    const double mine = ours.Psnr(from, to);
    if (const std::optional<double> other = AtSize(points, ours.kbps, &a.why))
        a.db = mine - *other;
    else
        a.sameLimit = high < low * (1 + kSameSize) && oursAtLimit;
    a.direct = mine - theirs;
    return a;
}

// Ours against the better of the strong sets at our size: the one whose
// PSNR there is higher (ours less it the lower), of those whose curve
// reaches our size (the curves' table says why another does not).
AtOurSize AgainstStrong(const Row& row, bool oursAtLimit, int from, int to)
{
    AtOurSize best;
    bool sameLimit = true;
    for (size_t i = 1; i < row.anchors.size(); ++i) {
        const AtOurSize a = Against(row.anchors[i], row.ours, oursAtLimit, from, to);
        sameLimit = sameLimit && a.sameLimit;
        if (a.db && (!best.db || *a.db < *best.db))
            best = a;
        else if (!best.db)
            best.why = Joined(best.why, std::string(row.anchors[i].settings->name) + ": " + a.why);
        best.direct = i == 1 ? a.direct : std::min(best.direct, a.direct);
    }
    best.sameLimit = !best.db && sameLimit;
    return best;
}

// Whether our titles of the kind spend the same at every quality (our
// encoder at its finest quantiser).
bool AtLimit(const std::vector<Row>& rows, const Kind& k)
{
    double low = 1e18, high = 0;
    for (const Row& row : rows)
        if (row.kind == &k) {
            low = std::min(low, row.ours.kbps);
            high = std::max(high, row.ours.kbps);
        }
    return high > 0 && high < low * (1 + kSameSize);
}

// What a kind's first quality says of its pictures' times: the mean PSNR of
// ours against the clip on time, a picture late and a picture early.
struct Timing {
    double onTime = 0, late = 0, early = 0;
    std::string finding;
    bool Off() const { return finding.rfind("ONE PICTURE", 0) == 0; }
};

double Mean(const std::vector<double>& v, int to)
{
    to = std::min(to, int(v.size()));
    double sum = 0;
    for (int i = 0; i < to; ++i)
        sum += v[size_t(i)];
    return to > 0 ? sum / to : 0;
}

Timing TimingOf(const Row& row)
{
    const int m = Compared(*row.kind) - 1;
    Timing t{Mean(row.ours.psnr, m), Mean(row.late, m), Mean(row.early, m), {}};
    if (std::max(t.late, t.early) < t.onTime + kTimingDb && std::min(t.late, t.early) > t.onTime - kTimingDb)
        t.finding = "cannot tell: the pictures hardly change from one to the next";
    else if (t.late > t.onTime + kTimingDb && t.late > t.early)
        t.finding = "ONE PICTURE LATE: title picture n + 1 shows the clip's n";
    else if (t.early > t.onTime + kTimingDb)
        t.finding = "ONE PICTURE EARLY: title picture n shows the clip's n + 1";
    else
        t.finding = "on time";
    return t;
}

// What the rows of one quality come to.
struct QualityVerdict {
    const Quality* quality = nullptr;
    int kinds = 0, compared = 0;
    double meanPlain = 0, lowestPlain = 1e9, lowestStrong = 1e9;
    std::string lowestPlainKind, lowestStrongKind;
    std::string cannot;     // rows that cannot compare: the verdict fails
    std::string sameLimit;  // rows that cannot, both sides at the same limit: left out
    bool Met() const
    {
        return compared > 0 && cannot.empty() && meanPlain >= kAheadOfPlainDb && lowestPlain >= 0 &&
               lowestStrong >= kStrongGoalDb;
    }
};

// The tables of the rows and what they come to.
struct Verdict {
    std::string rows, curves, qualities, timing;
    std::vector<QualityVerdict> byQuality;
    std::string illegal, offTime, strongSets;
    bool Met() const
    {
        bool met = !byQuality.empty() && illegal.empty() && offTime.empty();
        for (const QualityVerdict& q : byQuality)
            met = met && q.Met();
        return met;
    }
};

// A row's comparison with an anchor: said in the rows' table, and counted
// into its quality's verdict.
void Count(QualityVerdict& q, const std::string& name, const AtOurSize& a, bool plain)
{
    if (!a.db) {
        if (a.sameLimit)
            q.sameLimit = Joined(q.sameLimit, name + (plain ? " (plain)" : " (strong)"));
        else
            q.cannot = Joined(q.cannot, name + (plain ? " against plain: " : " against strong: ") + a.why);
        return;
    }
    double& lowest = plain ? q.lowestPlain : q.lowestStrong;
    std::string& where = plain ? q.lowestPlainKind : q.lowestStrongKind;
    if (*a.db < lowest) {
        lowest = *a.db;
        where = name;
    }
    if (plain) {
        q.meanPlain += *a.db;
        ++q.compared;
    }
}

std::string Buffers(const Measured& o)
{
    return (o.vbv.ok ? Kb(o.vbv.lowestBits) : o.vbv.problem) + " / " +
           (o.system.ok ? Kb(o.system.lowestBits) : o.system.problem);
}

// ffmpeg's titles at one setting; one outside a buffer model says where.
std::string CurveCell(const Anchor& anchor, const Kind& k)
{
    std::string cell;
    for (const Measured& t : anchor.points) {
        std::string point = Cell(t, k);
        if (!t.vbv.ok || !t.system.ok)
            point += " (" + (t.vbv.ok ? t.system.problem : t.vbv.problem) + ")";
        cell = Joined(cell, point);
    }
    return cell;
}

Verdict Judge(const std::vector<Row>& rows)
{
    Verdict v;
    v.rows = "| clip | stands for | quality | ours kbit/s : dB | against plain -target | against the strong "
             "anchor | pictures 2-50 against plain / strong | ours: pictures 2-50 against the rest | "
             "VBV lowest / system lowest |\n|---|---|---|---|---|---|---|---|---|\n";
    v.curves = "| clip | quality |";
    std::string rule = "|---|---|";
    for (const bench::FfmpegSettings* s : AnchorSettings()) {
        v.curves += std::string(" ffmpeg ") + s->name + " kbit/s : dB | ours against it |";
        rule += "---|---|";
    }
    v.curves += "\n" + rule + "\n";
    v.timing = "| clip | stands for | on time | one picture late | one picture early | finding |\n"
               "|---|---|---|---|---|---|\n";
    int strongRows = 0, firstAhead = 0;
    double firstLead = 0;
    for (const Quality& quality : kQualities) {
        QualityVerdict q;
        q.quality = &quality;
        for (const Row& row : rows) {
            if (row.quality != &quality)
                continue;
            const Kind& k = *row.kind;
            const int m = Compared(k);
            const std::string name = std::string(k.name) + " at " + quality.name;
            ++q.kinds;
            const bool limit = AtLimit(rows, k);
            const AtOurSize plain = Against(row.anchors[0], row.ours, limit, 0, m);
            const AtOurSize strong = AgainstStrong(row, limit, 0, m);
            Count(q, k.name, plain, true);
            Count(q, k.name, strong, false);
            const AtOurSize plainStart = Against(row.anchors[0], row.ours, limit, 1, kStartPictures);
            const AtOurSize strongStart = AgainstStrong(row, limit, 1, kStartPictures);
            const Measured& o = row.ours;
            if (!o.vbv.ok || !o.system.ok)
                v.illegal = Joined(v.illegal, name);
            char starting[96];
            std::snprintf(starting, sizeof starting, "%+.2f dB (%.2f / %.2f)",
                          o.Psnr(1, kStartPictures) - o.Psnr(kStartPictures, m), o.Psnr(1, kStartPictures),
                          o.Psnr(kStartPictures, m));
            v.rows += "| " + std::string(k.name) + " | " + k.shows + " | " + quality.name + " (peak " +
                      std::to_string(o.peak / 1000) + ") | " + Cell(o, k) + " | " + plain.Text() + " | " +
                      strong.Text() + " | " + (plainStart.db ? Db(*plainStart.db) : "-") + " / " +
                      (strongStart.db ? Db(*strongStart.db) : "-") + " | " + starting + " | " + Buffers(o) + " |\n";
            v.curves += "| " + std::string(k.name) + " | " + quality.name + " |";
            for (const Anchor& anchor : row.anchors)
                v.curves += " " + CurveCell(anchor, k) + " | " + Against(anchor, o, limit, 0, m).Text() + " |";
            v.curves += "\n";
            // Which strong set is ahead at our size (ours less it the lower).
            const AtOurSize first = Against(row.anchors[1], o, limit, 0, m), second = Against(row.anchors[2], o, limit, 0, m);
            if (first.db && second.db) {
                ++strongRows;
                firstAhead += *first.db < *second.db;
                firstLead += (*second.db - *first.db);
            }
            if (row.Timed()) {
                const Timing t = TimingOf(row);
                char line[320];
                std::snprintf(line, sizeof line, "| %s | %s | %.2f dB | %.2f dB | %.2f dB | %s |\n", k.name, k.shows,
                              t.onTime, t.late, t.early, t.finding.c_str());
                v.timing += line;
                if (t.Off())
                    v.offTime = Joined(v.offTime, std::string(k.name) + " (" + t.finding + ")");
            }
        }
        if (q.compared)
            q.meanPlain /= q.compared;
        if (q.kinds)
            v.byQuality.push_back(q);
    }
    v.qualities = "| quality | kinds | compared | mean against plain | lowest against plain | lowest against "
                  "strong | cannot compare (fails) | same limit (left out) | goals |\n"
                  "|---|---|---|---|---|---|---|---|---|\n";
    for (const QualityVerdict& q : v.byQuality) {
        char line[256];
        std::snprintf(line, sizeof line, "| %s | %d | %d | %+.2f dB | %+.2f dB (%s) | %+.2f dB (%s) | ", q.quality->name,
                      q.kinds, q.compared, q.meanPlain, q.compared ? q.lowestPlain : 0, q.lowestPlainKind.c_str(),
                      q.lowestStrong < 1e9 ? q.lowestStrong : 0, q.lowestStrongKind.c_str());
        v.qualities += line + (q.cannot.empty() ? "none" : q.cannot) + " | " +
                       (q.sameLimit.empty() ? "none" : q.sameLimit) + " | " + (q.Met() ? "met" : "MISSED") + " |\n";
    }
    char sets[256];
    std::snprintf(sets, sizeof sets, "%s ahead of %s at our size on %d of %d rows, by %+.2f dB on average",
                  bench::StrongSettings()[0]->name, bench::StrongSettings()[1]->name, firstAhead, strongRows,
                  strongRows ? firstLead / strongRows : 0);
    v.strongSets = sets;
    return v;
}

// ---- our titles' size against ffmpeg's asked the same ----

// REEL_SAME_SETTING_HANDICAP=ffmpeg-asked-more: ffmpeg's titles asked 10 %
// more on average and at the peak than ours.
std::string SameSettingHandicap()
{
    return Named("REEL_SAME_SETTING_HANDICAP");
}

// Every row's ffmpeg title at the strong settings, asked what ours was asked
// (the quality's average, the peak and buffer our title declares), and how
// ours compares: the table, and the rows where ours came out smaller.
struct SameSetting {
    std::string table, below;
    bool Met() const { return below.empty(); }
};

SameSetting AskedTheSame(const std::vector<Row>& rows)
{
    SameSetting same;
    const bench::FfmpegSettings& settings = bench::Strong();
    const double more = SameSettingHandicap() == "ffmpeg-asked-more" ? 1.10 : 1.0;
    std::vector<Measured> theirs(rows.size());
    std::vector<std::vector<std::string>> encodes, psnr;
    for (size_t r = 0; r < rows.size(); ++r) {
        Measured asked = rows[r].ours;
        asked.peak = int64_t(double(asked.peak) * more);
        theirs[r].file = WorkDir() / ("same_" + std::to_string(r) + ".mpg");
        encodes.push_back(FfmpegTitle(*rows[r].kind, rows[r].quality->video * more, asked, settings, theirs[r].file));
        psnr.push_back(PsnrCommand(*rows[r].kind, {{theirs[r].file, Stats(theirs[r])}}));
    }
    if (!bench::RunAll(encodes, win::CoresGiven(), WorkDir() / "same.log").ok ||
        !bench::RunAll(psnr, win::CoresGiven(), WorkDir() / "same_psnr.log").ok) {
        same.below = "ffmpeg's titles asked the same could not be made or measured";
        return same;
    }
    same.table = std::string("| clip | quality | ours kbit/s : dB | ffmpeg ") + settings.name +
                 " asked the same, kbit/s : dB | size ours / theirs | ours less theirs | goal |\n"
                 "|---|---|---|---|---|---|---|\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const Kind& k = *row.kind;
        Measured t = ReadTitle(theirs[r].file, k);
        if (!t.problem.empty() || !ReadPsnr(t, k)) {
            same.below = Joined(same.below, std::string(k.name) + " at " + row.quality->name + ": " + t.problem);
            continue;
        }
        const double ratio = row.ours.kbps / t.kbps;
        const bool met = ratio >= 1 - kSameSize;
        if (!met)
            same.below = Joined(same.below, std::string(k.name) + " at " + row.quality->name);
        char line[320];
        std::snprintf(line, sizeof line, "| %s | %s | %s | %s | %.3f | %s | %s |\n", k.name, row.quality->name,
                      Cell(row.ours, k).c_str(), Cell(t, k).c_str(), ratio,
                      Db(row.ours.Psnr(0, Compared(k)) - t.Psnr(0, Compared(k))).c_str(), met ? "met" : "BELOW");
        same.table += line;
    }
    return same;
}

void PrintSameSetting(const SameSetting& same)
{
    std::printf("\nOur titles against ffmpeg at %s (%s) asked the same average, peak and buffer (handicap: %s), "
                "the tail transition left out. Goal: none of ours smaller than ffmpeg's (sizes within %.0f %% count "
                "as one).\n\n%s\n%s%s\n",
                bench::Strong().name, bench::Strong().shows, SameSettingHandicap().c_str(), kSameSize * 100,
                same.table.c_str(), same.Met() ? "same-setting goal met" : "SAME-SETTING GOAL MISSED: ",
                same.below.c_str());
    std::fflush(stdout);
}

void BM_TitleQualityAtEqualSize(benchmark::State& state)
{
    for (auto _ : state) {
        const std::vector<const Kind*> kinds = ChosenKinds();
        std::vector<Row> rows;
        std::string jobs;
        std::string problem = MakeClips(kinds) ? "" : "ffmpeg could not make the clips";
        if (problem.empty())
            problem = MakeOurTitles(kinds, rows, jobs);
        if (problem.empty())
            problem = MakeFfmpegTitles(rows);
        if (problem.empty())
            problem = MeasurePictures(rows);
        if (!problem.empty()) {
            Fail(state, problem);
            return;
        }
        const Verdict v = Judge(rows);
        const SameSetting same = AskedTheSame(rows);
        state.SetIterationTime(1);
        std::printf("\nOur titles (the job's road; handicap: %s) against ffmpeg at equal size and the same peak, "
                    "%d cores, the tail transition left out. Anchors: plain -target (%s); strong: the better at "
                    "our size of",
                    QualityHandicap().c_str(), win::CoresGiven(), bench::PlainTarget().shows);
        for (const bench::FfmpegSettings* s : bench::StrongSettings())
            std::printf(" %s (%s)", s->name, s->shows);
        std::printf(".\n\n%s\nffmpeg's titles (kbit/s : dB) and ours against each at our size:\n\n%s\n"
                    "The jobs of ours:\n%s\n"
                    "Our pictures' times (the first quality; mean PSNR against the clip on the title's clock):\n\n%s\n"
                    "Goals at each quality: on average over the kinds at least %+.2f dB against plain -target and "
                    "none below it, none below %+.2f dB against the strong anchor; a row that cannot compare "
                    "fails unless both sides meet the same limit; every title within both buffer models; every "
                    "title on time.\n\n%s\n"
                    "strong sets: %s\n"
                    "titles outside a buffer model: %s\n"
                    "titles off time: %s\n"
                    "%s\n",
                    v.rows.c_str(), v.curves.c_str(), jobs.c_str(), v.timing.c_str(), kAheadOfPlainDb,
                    kStrongGoalDb, v.qualities.c_str(), v.strongSets.c_str(),
                    v.illegal.empty() ? "none" : v.illegal.c_str(), v.offTime.empty() ? "none" : v.offTime.c_str(),
                    v.Met() ? "goals met" : "GOALS MISSED");
        std::fflush(stdout);
        for (const QualityVerdict& q : v.byQuality) {
            state.counters[std::string("mean_plain_dB_") + std::to_string(q.quality->video)] = q.meanPlain;
            state.counters[std::string("lowest_strong_dB_") + std::to_string(q.quality->video)] = q.lowestStrong;
        }
        PrintSameSetting(same);
        if (!v.Met() || !same.Met())
            Fail(state, "goals missed");
    }
}

// ---- speed ----

constexpr int kSpeedSeconds = 30;

// The speed clip: 1280x720 H.264 at 30000/1001 with a tone.
fs::path SpeedClip()
{
    static fs::path clip = [] {
        fs::path p = WorkDir() / "speed.mp4";
        const std::string d = std::to_string(kSpeedSeconds);
        RunQuiet(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30000/1001:d=" + d, "-f", "lavfi", "-i",
                         "sine=f=440:r=44100:d=" + d, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                         "yuv420p", "-c:a", "aac", "-ac", "2", p.string()}));
        return p;
    }();
    return clip;
}

int Rounds()
{
    const char* r = std::getenv("REEL_TITLE_ROUNDS");
    return r ? std::max(1, std::atoi(r)) : 3;
}

// The peak a title declares, 0 when it cannot be read.
int64_t DeclaredPeak(const fs::path& title)
{
    return dvdvideo::ReadDvdVideoFile(title, 256 * 1024).bitRate;
}

// One title's CPU time at most this many times ffmpeg's.
constexpr double kSpeedCpuGoal = 1.10;

void BM_TitleSpeed(benchmark::State& state)
{
    const Quality& q = kQualities[0];
    const bench::FfmpegSettings* settings = bench::ChosenSettings();
    if (!settings) {
        Fail(state, "REEL_FFMPEG_SETTINGS names no set of settings");
        return;
    }
    const fs::path folder = WorkDir() / "speed";
    fs::create_directories(folder);
    const std::vector<std::string> ours = JobCommand(
        false, true, q, folder, {{SpeedClip().string(), 1280, 720, double(kSpeedSeconds)}}, SpeedHandicap());
    const fs::path theirs = WorkDir() / "speed_ffmpeg.mpg";
    std::vector<std::string> ffmpeg = {"-i", SpeedClip().string(), "-target", "ntsc-dvd"};
    ffmpeg.insert(ffmpeg.end(), settings->args.begin(), settings->args.end());
    ffmpeg.insert(ffmpeg.end(), {"-aspect", "16:9", "-b:v", std::to_string(q.video) + "k", "-maxrate:v",
                                 std::to_string(q.peak) + "k", "-bufsize:v", "1835008", "-b:a", "320k",
                                 theirs.string()});
    ffmpeg = Ffmpeg(ffmpeg);
    for (auto _ : state) {
        std::vector<double> time, cpu, memory, oursS, theirsS, oursCpu, theirsCpu, oursMb, theirsMb;
        for (int round = 0; round < Rounds(); ++round) {
            bench::Usage f, o;
            if (round % 2 == 0) {
                o = bench::Run(ours, WorkDir() / "speed.log");
                f = bench::Run(ffmpeg, WorkDir() / "speed.log");
            } else {
                f = bench::Run(ffmpeg, WorkDir() / "speed.log");
                o = bench::Run(ours, WorkDir() / "speed.log");
            }
            if (!f.ok || !o.ok) {
                Fail(state, "an encode failed");
                return;
            }
            if (round == 0 && DeclaredPeak(folder / "0.mpg") != DeclaredPeak(theirs)) {
                Fail(state, "our title and ffmpeg's declare different peaks");
                return;
            }
            time.push_back(o.wall / f.wall);
            cpu.push_back(o.cpu / f.cpu);
            memory.push_back(o.peakMb / f.peakMb);
            oursS.push_back(o.wall);
            theirsS.push_back(f.wall);
            oursCpu.push_back(o.cpu);
            theirsCpu.push_back(f.cpu);
            oursMb.push_back(o.peakMb);
            theirsMb.push_back(f.peakMb);
        }
        state.SetIterationTime(Median(oursS));
        state.counters["time_ratio"] = Median(time);
        state.counters["cpu_ratio"] = Median(cpu);
        state.counters["memory_ratio"] = Median(memory);
        const bool met = Median(cpu) <= kSpeedCpuGoal;
        std::printf("a %d-s 16:9 title at %s kbit/s on %d cores (handicap: %s) against ffmpeg at %s (%s), median "
                    "of %d pairs: time %.2f s against %.2f s, ratio %.2f; CPU %.1f s against %.1f s, ratio %.2f "
                    "(goal <= %.2f); peak memory %.0f MB against %.0f MB, ratio %.2f\n%s\n",
                    kSpeedSeconds, q.name, win::CoresGiven(), SpeedHandicap().c_str(), settings->name,
                    settings->shows, Rounds(), Median(oursS), Median(theirsS), Median(time), Median(oursCpu),
                    Median(theirsCpu), Median(cpu), kSpeedCpuGoal, Median(oursMb), Median(theirsMb),
                    Median(memory), met ? "speed goal met" : "SPEED GOAL MISSED");
        std::fflush(stdout);
        if (!met)
            Fail(state, "speed goal missed");
    }
}
// ---- a transition's cost ----

// The Dissolve title's CPU time at most this many times the plain cut's.
constexpr double kTransitionCpuGoal = 1.15;

// REEL_TRANSITION_HANDICAP=no-simd: the Dissolve title made with the media
// libraries' SIMD code turned off (the plain cut keeps it).
std::string TransitionHandicap()
{
    return Named("REEL_TRANSITION_HANDICAP");
}

void BM_TransitionCost(benchmark::State& state)
{
    const Quality& q = kQualities[0];
    const fs::path folder = WorkDir() / "transition";
    fs::create_directories(folder);
    const std::vector<JobTitle> title = {{SpeedClip().string(), 1280, 720, double(kSpeedSeconds)}};
    const std::vector<std::string> cut = JobCommand(false, true, q, folder, title, "none", kPlainCut);
    const std::vector<std::string> dissolve =
        JobCommand(false, true, q, folder, title, TransitionHandicap(), "Dissolve");
    for (auto _ : state) {
        std::vector<double> ratio, cutCpu, dissolveCpu;
        for (int round = 0; round < Rounds(); ++round) {
            JobTime c, d;
            const bool ok = round % 2 == 0 ? RunJob(cut, &c) && RunJob(dissolve, &d)
                                           : RunJob(dissolve, &d) && RunJob(cut, &c);
            if (!ok) {
                Fail(state, "an encode failed");
                return;
            }
            ratio.push_back(d.cpu / c.cpu);
            cutCpu.push_back(c.cpu);
            dissolveCpu.push_back(d.cpu);
        }
        state.SetIterationTime(Median(dissolveCpu));
        state.counters["cpu_ratio"] = Median(ratio);
        const bool met = Median(ratio) <= kTransitionCpuGoal;
        std::printf("a %d-s 16:9 title at %s kbit/s on %d cores (handicap: %s) ending in a 2-s Dissolve against "
                    "the same title cut plainly, median of %d pairs: CPU %.1f s against %.1f s, ratio %.2f "
                    "(goal <= %.2f)\n%s\n",
                    kSpeedSeconds, q.name, win::CoresGiven(), TransitionHandicap().c_str(), Rounds(),
                    Median(dissolveCpu), Median(cutCpu), Median(ratio), kTransitionCpuGoal,
                    met ? "transition goal met" : "TRANSITION GOAL MISSED");
        std::fflush(stdout);
        if (!met)
            Fail(state, "transition goal missed");
    }
}

// ---- every transition kind's cost ----

// Each side of a transition in the kinds' titles, seconds.
constexpr int kKindSeconds = 4;

// The two clips the kinds' titles join: the speed clip's test picture, then
// a zoom into the Mandelbrot set's edge (fine detail that changes), both
// 1280x720 H.264 at 30000/1001 with a tone. The zoom's end is counted in
// pictures: given in seconds, it went past what doubles can tell within a
// few pictures, and the clip was one flat colour from 0.4 s on.
std::pair<fs::path, fs::path> KindClips()
{
    static const std::pair<fs::path, fs::path> clips = [] {
        const std::string d = std::to_string(kKindSeconds);
        const std::string pictures = std::to_string(kKindSeconds * 30000 / 1001);
        const std::pair<fs::path, fs::path> made = {WorkDir() / "kind_a.mp4", WorkDir() / "kind_b.mp4"};
        const std::string graphs[] = {"testsrc2=s=1280x720:r=30000/1001:d=",
                                      "mandelbrot=s=1280x720:r=30000/1001:maxiter=256:end_scale=0.02:end_pts=" +
                                          pictures + ":start_x=-0.743643887:start_y=0.131825904,trim=duration="};
        const fs::path* files[] = {&made.first, &made.second};
        for (int i = 0; i < 2; ++i)
            RunQuiet(Ffmpeg({"-f", "lavfi", "-i", graphs[i] + d, "-f", "lavfi", "-i",
                             "sine=f=" + std::to_string(440 + 220 * i) + ":r=48000:d=" + d, "-c:v", "libx264",
                             "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                             files[i]->string()}));
        return made;
    }();
    return clips;
}

// The catalogue's transitions, in its order; REEL_TRANSITION_KINDS, a
// comma-separated choice of them, keeps those alone.
std::vector<std::string> TransitionKinds()
{
    const char* chosen = std::getenv("REEL_TRANSITION_KINDS");
    const std::string choice = chosen ? "," + std::string(chosen) + "," : "";
    std::vector<std::string> kinds;
    TMInitFadeworks();
    for (int type = 0; type < TMGetTransTypeCount(); ++type)
        for (int i = 0; i < TMGetTransCount(type); ++i)
            if (const char* id = TMGetTransID(type, i))
                if (choice.empty() || choice.find("," + std::string(id) + ",") != std::string::npos)
                    kinds.push_back(id);
    TMUninitFadeworks();
    return kinds;
}

// REEL_TRANSITION_HANDICAP names what makes one transition's title dearer:
// no-simd (the Dissolve's, as BM_TransitionCost has it) or no-simd:<kind>.
std::string HandicappedKind()
{
    const std::string h = TransitionHandicap();
    return h == "no-simd" ? "Dissolve" : h.rfind("no-simd:", 0) == 0 ? h.substr(8) : "";
}

// What a title of the kinds' row comes to.
struct KindTitle {
    double kbps = 0, lowestBuffer = 0, largestPicture = 0;  // buffer and picture in bits
    std::string types;  // its I-, P- and B-pictures, "I/P/B"
};

// A kind's title against the plain cut, medians over the rounds' pairs.
struct KindCost {
    std::string kind;
    double cpuRatio = 0, wallRatio = 0, cpu = 0, cutCpu = 0, wall = 0, cutWall = 0;
    KindTitle title, cut;
    bool CheapEnough() const { return cpuRatio <= kTransitionCpuGoal; }
    // The decoder's buffer keeps one largest picture's worth at its lowest.
    bool Margin() const { return title.lowestBuffer >= title.largestPicture; }
    bool Met() const { return CheapEnough() && Margin(); }
};

KindTitle ReadKindTitle(const fs::path& title)
{
    const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(title);
    KindTitle k;
    double seconds = 0;
    int count[3] = {};
    for (const dvdvideo::VideoPicture& p : v.pictures) {
        seconds += p.period;
        k.largestPicture = std::max(k.largestPicture, double(p.Bits()));
        ++count[p.type == 'I' ? 0 : p.type == 'P' ? 1 : 2];
    }
    k.kbps = seconds > 0 ? double(v.Bits(0, v.pictures.size())) / seconds / 1000 : 0;
    k.lowestBuffer = dvdvideo::CheckVbv(v).lowestBits;
    k.types = std::to_string(count[0]) + "/" + std::to_string(count[1]) + "/" + std::to_string(count[2]);
    return k;
}

void BM_TransitionKinds(benchmark::State& state)
{
    const Quality& q = kQualities[0];
    const auto [a, b] = KindClips();
    const std::vector<std::string> kinds = TransitionKinds();
    const std::string handicapped = HandicappedKind();
    const JobTitle title{a.string(), 1280, 720, double(kKindSeconds), b.string()};
    const auto folder = [](const std::string& name) {
        const fs::path f = WorkDir() / ("kinds_" + name);
        fs::create_directories(f);
        return f;
    };
    const std::vector<std::string> cut = JobCommand(false, true, q, folder(kPlainCut), {title}, "none", kPlainCut);
    for (auto _ : state) {
        if (kinds.empty() || !fs::exists(a) || !fs::exists(b)) {
            Fail(state, "no transitions or no clips");
            return;
        }
        std::vector<KindCost> costs;
        for (const std::string& kind : kinds) {
            const std::vector<std::string> made = JobCommand(false, true, q, folder(kind), {title},
                                                             kind == handicapped ? "no-simd" : "none", kind);
            std::vector<double> cpuRatio, wallRatio, cpu, cutCpu, wall, cutWall;
            for (int round = 0; round < Rounds(); ++round) {
                JobTime c, k;
                const bool ok = round % 2 == 0 ? RunJob(cut, &c) && RunJob(made, &k)
                                               : RunJob(made, &k) && RunJob(cut, &c);
                if (!ok) {
                    Fail(state, "an encode failed: " + kind);
                    return;
                }
                cpuRatio.push_back(k.cpu / c.cpu);
                wallRatio.push_back(k.wall / c.wall);
                cpu.push_back(k.cpu);
                cutCpu.push_back(c.cpu);
                wall.push_back(k.wall);
                cutWall.push_back(c.wall);
            }
            const KindCost cost{kind,          Median(cpuRatio), Median(wallRatio),
                                Median(cpu),   Median(cutCpu),   Median(wall),
                                Median(cutWall), ReadKindTitle(folder(kind) / "0.mpg"),
                                ReadKindTitle(folder(kPlainCut) / "0.mpg")};
            std::printf("  %s: CPU %.2f s against %.2f s, ratio %.2f\n", kind.c_str(), cost.cpu, cost.cutCpu,
                        cost.cpuRatio);
            std::fflush(stdout);
            costs.push_back(cost);
        }
        std::string missed;
        double worst = 0;
        std::printf("\nEvery transition kind's title (%d s of clip each side, a %.0f-s transition between, %s "
                    "kbit/s, NTSC 16:9) against the same title cut plainly at the transition's middle, on %d "
                    "cores (handicap: %s), median of %d pairs:\n\n"
                    "| kind | CPU s | cut CPU s | CPU ratio | wall s | cut wall s | wall ratio | kbit/s | cut kbit/s "
                    "| I/P/B | cut I/P/B | lowest buffer kbit | largest picture kbit | goal |\n"
                    "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
                    kKindSeconds, kTailSeconds, q.name, win::CoresGiven(), TransitionHandicap().c_str(), Rounds());
        for (const KindCost& c : costs) {
            std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.0f | %.0f | %s | %s | %.0f | %.0f | %s |\n",
                        c.kind.c_str(), c.cpu, c.cutCpu, c.cpuRatio, c.wall, c.cutWall, c.wallRatio, c.title.kbps,
                        c.cut.kbps, c.title.types.c_str(), c.cut.types.c_str(), c.title.lowestBuffer / 1000,
                        c.title.largestPicture / 1000, c.Met() ? "met" : "MISSED");
            worst = std::max(worst, c.cpuRatio);
            if (!c.CheapEnough())
                missed = Joined(missed, c.kind);
            if (!c.Margin())
                missed = Joined(missed, c.kind + " (buffer)");
        }
        state.SetIterationTime(1);
        state.counters["worst_cpu_ratio"] = worst;
        std::printf("\nGoal: every kind's CPU at most %.2f times the plain cut's, and its lowest buffer no less "
                    "than its largest picture; the dearest %.2f. %s%s\n",
                    kTransitionCpuGoal, worst, missed.empty() ? "transition kinds' goal met" : "MISSED: ",
                    missed.c_str());
        std::fflush(stdout);
        if (!missed.empty())
            Fail(state, "transition kinds' goal missed");
    }
}

// The speed first: it measures its children's memory, and a child reports
// this process's peak as its own when that is higher (the comparison reads
// whole titles).
BENCHMARK(BM_TitleSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TransitionCost)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TransitionKinds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_TitleQualityAtEqualSize)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 14 && std::strcmp(argv[1], "--encode-job") == 0)
        return EncodeJob(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return goalsMissed ? 1 : 0;
}
