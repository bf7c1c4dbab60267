// Whole jobs through JobPilot's exports: menu pages and the blank clip
// encoded by the conversion engine, button highlights and VIDEO_TS by
// DiscForge with the real dvdauthor and spumux, read back with libdvdread.
#include "ForgeFixture.h"
#include "GuiWindows.h"
#include "JobController.h"
#include "JobPilot.h"
#include "QZ_Converter.h"
#include "TestSupport.h"
#include "WinMessages.h"
#include "WinProcess.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>
#include <vector>

using namespace forgetest;

namespace {

// One recorded window message. For progress wParam is the percentage; for a notification wParam
// says which event it is, and lParam carries the step that began or, on completion, the job's
// result.
struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Length of a media file in seconds, as ffprobe reports it. The options strip section wrappers and
// key names, so the output is a bare number that atof can read.
double Duration(const fs::path& file)
{
    const fs::path out = file.string() + ".duration";
    // An output left by an earlier call on the same file must not pass for this one if ffprobe
    // fails.
    fs::remove(out);
    win::RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                     "default=nw=1:nk=1", file.string()},
                    out.string());
    return std::atof(testsupport::readFile(out).c_str());
}

// Fixture for jobs that run in the background while the test pumps messages. The target window's
// procedure appends to messages during that pumping, so tests wait with pumpUntil, not with a
// plain sleep. A test that runs several jobs must clear messages between them, or Completion()
// finds the previous job's result at once.
class Job : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_JOBPILOT_PROGRESS || msg == WM_JOBPILOT_NOTIFY)
                messages.push_back({msg, w, l});
            return 0;
        });
        store = MakeTwoPageStore();
        titles = MakeTitles(3);
        fs::create_directories(temp);
    }
    void TearDown() override
    {
        // The window procedure captures this fixture, so the window must not outlive it.
        DestroyWindow(target);
        MTReleaseMenuData(store);
        TLRlease(titles);
    }

    // Runs one job through the exports; the completion message's result, or
    // -100 when none came.
    int Run(const Norm& norm, const std::u16string& tempPath, DWORD kind = 3)
    {
        return Finish(Start(norm, tempPath, kind));
    }
    // The trailing "/" sends the path through the trimming in OCSetTempPath; the short Start
    // overload passes the same folder without it.
    int Run(const Norm& norm) { return Run(norm, win::ToUtf16(temp.string() + "/")); }

    // Waits for the completion of a started job and destroys its controller.
    int Finish(OCHANDLE ctrl, std::chrono::milliseconds limit = std::chrono::seconds(240))
    {
        const bool done = testsupport::pumpUntil([&] { return Completion() != nullptr; }, limit);
        // The completion message is not taken as the end of the job: OCWait must also report that
        // nothing runs any more before the results are read. The limit above bounds the pumping
        // alone, not this wait.
        EXPECT_EQ(OCWait(ctrl, INFINITE), 0);
        // Folder, step and error text are copied out here because the handle is dead after
        // OCDestroyCtrl and the getters would then answer 0.
        outputFolder = win::CopyIn([&](WCHAR* b, int n) { return OCGetOutputFolder(ctrl, b, n); });
        failedStep = OCGetFailedStep(ctrl);
        errorText = win::ToUtf8(win::CopyIn([&](WCHAR* b, int n) { return OCGetErrorText(ctrl, b, n); }));
        OCDestroyCtrl(ctrl);
        return done ? int(Completion()->lParam) : -100;
    }

    OCHANDLE Start(const Norm& norm, bool holdBuild = false)
    {
        return Start(norm, win::ToUtf16(temp.string()), 3, holdBuild);
    }
    // Sets up a controller and starts it without waiting, so that a test can pause, abort or
    // release it midway. Whoever calls this must pass the handle to Finish, which destroys the
    // controller.
    OCHANDLE Start(const Norm& norm, const std::u16string& tempPath, DWORD kind, bool holdBuild = false)
    {
        OCHANDLE ctrl = OCCreateCtrl();
        EXPECT_NE(ctrl, nullptr);
        EncodeParam param;
        // Defaults first, then the fields that depend on the norm; the other way round the
        // defaults would overwrite them.
        OCInitEncParam(&param);
        param.VideoInfo.nHeight = norm.height;
        param.VideoInfo.dFrameRate = norm.norm == 1 ? 25.0 : 30000.0 / 1001.0;
        param.VideoInfo.dwNorm = norm.norm;
        param.VideoInfo.dwAspect = norm.aspect;
        // The window is registered before the start because the first step is announced as it
        // begins; a later registration could miss it.
        OCRegisterMsgHwnd(ctrl, target);
        OCSetMenuData(ctrl, store);
        OCSetTitleList(ctrl, titles);
        // OCSetTempPath and OCSetDvdFolder copy the text, so the temporary string in the next call
        // may die at the end of its statement.
        OCSetTempPath(ctrl, tempPath.c_str());
        OCSetDvdFolder(ctrl, win::ToUtf16(dvd.string()).c_str());
        OCSetDVDType(ctrl, kind);
        OCSetEncParam(ctrl, &param);
        // The hold is set before the start, so the job cannot reach the build before it knows that
        // it has to wait.
        EXPECT_EQ(OCHoldBuild(ctrl, holdBuild), 1);
        EXPECT_EQ(OCStartProcess(ctrl), 1);
        return ctrl;
    }

    // A page music of the given length, so that its menu encode lasts.
    void LongMenu(double seconds)
    {
        // The length in whole seconds is part of the name, so a second call with the same length
        // in one test reuses the file.
        const fs::path music = dir / ("music" + std::to_string(int(seconds)) + ".wav");
        if (!fs::exists(music)) {
            ASSERT_EQ(win::RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-y", "-f",
                                       "lavfi", "-i",
                                       "sine=frequency=440:duration=" + std::to_string(seconds),
                                       "-ac", "2", "-ar", "48000", music.string()}),
                      0);
        }
        // This changes the store the fixture holds now. A test that replaces the store has to do
        // so before it calls LongMenu, or the music is lost with the old one.
        MTSetMenuPageAudio(MTGetMenuPage(store, 0), win::ToUtf16(music.string()).c_str());
    }

    // The first completion among the recorded messages, or null. The pointer leads into the
    // vector, so the next recorded message can invalidate it; use it before pumping again.
    const Message* Completion() const
    {
        for (const Message& m : messages)
            if (m.msg == WM_JOBPILOT_NOTIFY && m.wParam == JOBPILOT_JOB_DONE)
                return &m;
        return nullptr;
    }
    int Count(UINT msg, WPARAM w) const
    {
        int n = 0;
        // Progress messages count whatever their percentage, since wParam holds a value there and
        // not an event: 12, 57 and 100 count as three. For notifications w selects the event.
        for (const Message& m : messages)
            n += m.msg == msg && (msg == WM_JOBPILOT_PROGRESS || m.wParam == w);
        return n;
    }

    // The folder comes first because the two paths below are built from it, and members are
    // initialized in the order of declaration. The space in "My DVD" takes such a path through the
    // whole build.
    testsupport::TempDir dir;
    fs::path temp = dir / "work";
    fs::path dvd = dir / "My DVD";
    HMENUDATA store = nullptr;
    TLHANDLE titles = nullptr;
    HWND target = nullptr;
    std::vector<Message> messages;
    std::u16string outputFolder;  // the finished job's, as the controller tells it
    int failedStep = -1;          // and the step that failed, with why
    std::string errorText;
};

struct Case {
    const Norm* norm;
    int videoFormat;  // libdvdread's: 0 NTSC, 1 PAL
    int aspect;       // libdvdread's: 0 4:3, 3 16:9
};

class WholeJob : public Job, public ::testing::WithParamInterface<Case> {};

} // namespace

// Runs a full job for each norm, then checks three things in turn: the messages it sent, the files
// in the temporary folder, and the finished disc as libdvdread sees it.
TEST_P(WholeJob, ThreeTitlesAndTwoMenuPagesBecomeAPlayableDvd)
{
    const Case& c = GetParam();
    CopyStreams(*c.norm, temp);  // the titles, and menu and blank streams of "an earlier job"
    // The store has two pages, menu0 and menu1, so a stream numbered 7 can only be left over from
    // another job.
    testsupport::writeFile(temp / "menu7.mpg", "stale");
    LogWatch log;
    ASSERT_EQ(Run(*c.norm), 0) << log.Since();

    EXPECT_EQ(Count(WM_JOBPILOT_NOTIFY, JOBPILOT_ENCODE_DONE), 3) << "two pages and the blank clip";
    // Each step is told as it begins, the DVD build's two included.
    std::vector<LPARAM> steps;
    // The order of arrival is kept, so the comparison below checks the sequence of the steps as
    // well as their presence.
    for (const Message& m : messages)
        if (m.msg == WM_JOBPILOT_NOTIFY && m.wParam == JOBPILOT_STEP_STARTED)
            steps.push_back(m.lParam);
    EXPECT_EQ(steps, (std::vector<LPARAM>{JOBPILOT_STEP_MENUS, JOBPILOT_STEP_BLANK, JOBPILOT_STEP_BUTTONS,
                                          JOBPILOT_STEP_AUTHORING}));
    EXPECT_GT(Count(WM_JOBPILOT_PROGRESS, 0), 3);
    for (const Message& m : messages) {
        if (m.msg == WM_JOBPILOT_PROGRESS) {
            // wParam is unsigned, so a negative percentage would show up as a huge number and fail
            // here too.
            EXPECT_LE(m.wParam, 100u);
        }
    }
    EXPECT_EQ(&messages.back(), Completion()) << "the completion comes last";
    EXPECT_FALSE(fs::exists(temp / "menu7.mpg")) << "a stale menu stream is removed";
    // The tolerance leaves room for whole frames and audio blocks, which seldom add up to exactly
    // three seconds.
    EXPECT_NEAR(Duration(temp / "blank.mpg"), 3.0, 0.2);

    EXPECT_EQ(outputFolder, win::ToUtf16(dvd.string())) << "an image's DVD is built in the folder given";
    const Disc disc = ReadDisc(dvd);
    ASSERT_TRUE(disc.opened);
    EXPECT_EQ(disc.titles, 3);
    EXPECT_EQ(disc.titlesetVideoFormat, c.videoFormat);
    EXPECT_EQ(disc.titlesetAspect, c.aspect);
    // Fatal on a mismatch, because the next two checks index into the menus.
    ASSERT_EQ(disc.menus.size(), 2u);
    EXPECT_EQ(disc.menus[0].buttons.size(), 4u) << "two titles, play, next";
    EXPECT_EQ(disc.menus[1].buttons.size(), 3u) << "one title, previous, play";
    for (const Disc::Menu& menu : disc.menus) {
        EXPECT_TRUE(menu.subpictureOn) << "the highlights are shown";
        // In DVD-Video a still time of 255 has no end: the menu stays up until the viewer presses
        // a button.
        EXPECT_EQ(menu.stillTime, 255);
        for (const Disc::Button& b : menu.buttons)
            EXPECT_TRUE(b.hasCommand);
    }
}

// The norm's name becomes the suffix of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Norms, WholeJob,
                         ::testing::Values(Case{&kNtsc43, 0, 0}, Case{&kPal169, 1, 3}),
                         [](const auto& info) { return std::string(info.param.norm->name); });

// Spoils one input of the build per case and expects the matching error code both as the
// completion's result and in the log.
TEST_F(Job, FailuresReachTheCompletionMessageNeverAsSuccess)
{
    struct FailCase {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture the fixture and receive
        // both folders as arguments.
        void (*spoil)(const fs::path& temp, const fs::path& dvd);
        int result;
    } cases[] = {
        {"VIDEO_TS already present",
         [](const fs::path&, const fs::path& dvd) { fs::create_directories(dvd / "VIDEO_TS"); }, 10},
        {"a missing title stream", [](const fs::path& t, const fs::path&) { fs::remove(t / "slide1.mpg"); }, 23},
        {"a broken title stream",
         [](const fs::path& t, const fs::path&) {
             testsupport::writeFile(t / "slide2.mpg", std::string(4096, 'x'));
         },
         22},
    };
    for (const FailCase& f : cases) {
        SCOPED_TRACE(f.what);
        fs::remove_all(temp);
        fs::remove_all(dvd);
        messages.clear();
        CopyStreams(kNtsc43, temp);
        // The damage has to come after CopyStreams, which would otherwise put the removed or
        // broken title back.
        f.spoil(temp, dvd);
        LogWatch log;
        EXPECT_EQ(Run(kNtsc43), f.result);
        // The text repeats the log's own spelling, so both have to change together.
        EXPECT_TRUE(log.Has("MakeDvdFolder faild with error[" + std::to_string(f.result) + "]"))
            << log.Since();
    }
}

TEST_F(Job, MenuPageErrorsStopTheJob)
{
    CopyStreams(kNtsc43, temp);
    // The first page loses its picture: error 2, and the second page is not encoded.
    HMENUDATA bare = MTCreateMenuData();
    MTInsertMenuPage(bare, MTCreateMenuPage(bare), -1);
    HMENUPAGE second = MTCreateMenuPage(bare);
    MTInsertMenuPage(bare, second, -1);
    // The second page borrows the picture from the old store, so this must happen before that
    // store is released below.
    MTSetMenuPagePicture(second, MTGetMenuPagePicture(MTGetMenuPage(store, 0)));
    // The swap puts the new store into the fixture and leaves the old one in the local handle.
    // That way one is released here and the other in TearDown, and neither twice.
    std::swap(store, bare);
    MTReleaseMenuData(bare);
    LogWatch log;
    EXPECT_EQ(Run(kNtsc43), 2);
    EXPECT_TRUE(log.Has("Convert menu page[0] faild with error[2].")) << log.Since();
    EXPECT_FALSE(fs::exists(temp / "menu1.mpg"));
    EXPECT_FALSE(fs::exists(temp / "blank.mpg")) << "later steps are skipped";

    // An empty temporary folder path: error 10 for the first page.
    MTReleaseMenuData(store);
    store = MakeTwoPageStore();
    // Without this the first run's completion, with result 2, would be found before the second job
    // had ended.
    messages.clear();
    LogWatch log2;
    // The empty path goes in through the longer overload, because Run(norm) supplies the fixture's
    // folder.
    EXPECT_EQ(Run(kNtsc43, u""), 10);
    EXPECT_TRUE(log2.Has("Convert menu page[0] faild with error[10].")) << log2.Since();
}

TEST_F(Job, MenuLengthFollowsItsMusicAndStoresWithoutPagesStillFinish)
{
    CopyStreams(kNtsc43, temp);
    const fs::path music = dir / "theme.wav";
    ASSERT_EQ(win::RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi",
                               "-i", "sine=frequency=440:duration=1.5", music.string()}),
              0);
    MTSetMenuPageAudio(MTGetMenuPage(store, 0), win::ToUtf16(music.string()).c_str());
    // A path that cannot be opened is not an error for the job: Run still returns 0 and the page
    // gets its default length.
    MTSetMenuPageAudio(MTGetMenuPage(store, 1), u"/no/such/theme.mp3");
    LogWatch log;
    EXPECT_EQ(Run(kNtsc43), 0) << log.Since();
    EXPECT_NEAR(Duration(temp / "menu0.mpg"), 1.5, 0.2) << "as long as the music";
    EXPECT_NEAR(Duration(temp / "menu1.mpg"), 3.0, 0.2) << "music that does not open: 3 s of silence";

    // No pages: no menu stream, the blank clip and the build still run, the completion comes.
    HMENUDATA empty = MTCreateMenuData();
    std::swap(store, empty);
    MTReleaseMenuData(empty);
    fs::remove_all(temp);
    // A VIDEO_TS left from the run before would end the build with error 10, so the DVD folder is
    // cleared before each new job.
    fs::remove_all(dvd);
    CopyStreams(kNtsc43, temp);
    messages.clear();
    // The result is ignored on purpose: this part checks that a completion arrives at all and
    // which streams exist by then.
    Run(kNtsc43);
    ASSERT_NE(Completion(), nullptr);
    EXPECT_FALSE(fs::exists(temp / "menu0.mpg"));
    EXPECT_TRUE(fs::exists(temp / "blank.mpg"));
    // The blank clip alone; with two pages the count would be 3.
    EXPECT_EQ(Count(WM_JOBPILOT_NOTIFY, JOBPILOT_ENCODE_DONE), 1);
}

TEST_F(Job, ProgressHiddenWindowAndExports)
{
    // This controller is made directly and so is missing from the exports' live table.
    // OCDestroyCtrl below must refuse it, since deleting an object on the stack would be
    // undefined.
    JobController ctrl;
    ASSERT_TRUE(ctrl.MakeWindow());
    EXPECT_FALSE(IsWindowVisible(ctrl.Window()));
    for (UINT msg : {3125u, 1074u, 2135u})
        EXPECT_EQ(SendMessage(ctrl.Window(), msg, 0, 0), 1);
    EXPECT_EQ(SendMessage(ctrl.Window(), WM_USER, 0, 0), 0);

    ctrl.RegisterWindow(target);
    JobController::ConverterCallback(&ctrl, kConvertProgress, 57, nullptr);
    JobController::ConverterCallback(&ctrl, kConvertEnd, 0, nullptr);
    // Event 7 is neither progress nor end, so it must send nothing: three callbacks, two messages.
    JobController::ConverterCallback(&ctrl, 7, 0, nullptr);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[0].msg, WM_JOBPILOT_PROGRESS);
    EXPECT_EQ(messages[0].wParam, 57u);
    EXPECT_EQ(messages[1].msg, WM_JOBPILOT_NOTIFY);
    EXPECT_EQ(messages[1].wParam, JOBPILOT_ENCODE_DONE);

    // Dead handles are answered in two ways: abort, pause, resume and wait give -1, because 0 is a
    // regular answer there, while the other exports give 0.
    EXPECT_EQ(OCAbort(nullptr, 0, 0), -1);
    EXPECT_EQ(OCPause(nullptr), -1);
    EXPECT_EQ(OCResume(nullptr), -1);
    EXPECT_EQ(OCWait(nullptr, 0), -1);
    EXPECT_EQ(OCStartProcess(nullptr), 0);
    EXPECT_EQ(OCGetOutputFolder(nullptr, nullptr, 0), 0);
    EXPECT_EQ(OCDestroyCtrl(&ctrl), 0) << "not a controller of the exports";
    OCHANDLE made = OCCreateCtrl();
    ASSERT_NE(made, nullptr);
    // Both paths have ten characters with their trailing slashes, and the returned length still
    // counts the one that is cut off.
    EXPECT_EQ(OCSetTempPath(made, u"/tmp/work/"), 10);
    EXPECT_EQ(OCSetDvdFolder(made, u"/tmp/dvd//"), 10);
    EXPECT_EQ(OCSetTempPath(made, nullptr), 0);
    // With no job started there is nothing to wait for and nothing to stop, so both calls answer
    // 0, not the -1 of a dead handle.
    EXPECT_EQ(OCWait(made, 0), 0) << "nothing runs";
    EXPECT_EQ(OCAbort(made, 0, 0), 0);
    EXPECT_EQ(OCDestroyCtrl(made), 1);
}

// A failed job names the step that failed and why, in the words of the
// system or of the tool; a job that went well names none.
TEST_F(Job, AFailedJobNamesItsStepAndCause)
{
    struct Case {
        const char* what;
        const char* standIn;  // an outside tool that makes nothing, or null
        bool pictureless;     // the first menu page lost its picture
        int step;
        const char* words;
    } cases[] = {
        {"a page without its picture", nullptr, true, JOBPILOT_STEP_MENUS, "menu page 1 has no picture"},
        {"spumux makes nothing", "spumux", false, JOBPILOT_STEP_BUTTONS,
         "spumux ended without an error but wrote nothing"},
        {"dvdauthor makes nothing", "dvdauthor", false, JOBPILOT_STEP_AUTHORING,
         "dvdauthor ended without an error but made no VIDEO_TS.IFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp);
        fs::remove_all(dvd);
        messages.clear();
        MTReleaseMenuData(store);
        // A fresh store for each case, because the first one takes the picture away from its page.
        store = MakeTwoPageStore();
        if (c.pictureless)
            MTSetMenuPagePicture(MTGetMenuPage(store, 0), nullptr);
        CopyStreams(kNtsc43, temp);
        std::unique_ptr<StandInTool> tool;
        if (c.standIn)
            tool = std::make_unique<StandInTool>(c.standIn, "exit 0\n");
        EXPECT_NE(Run(kNtsc43), 0);
        EXPECT_EQ(failedStep, c.step);
        EXPECT_NE(errorText.find(c.words), std::string::npos) << errorText;
    }
    fs::remove_all(dvd);
    messages.clear();
    // After three failures a good run must report step 0 and an empty text, and not carry over an
    // earlier cause.
    ASSERT_EQ(Run(kNtsc43), 0);
    EXPECT_EQ(failedStep, 0);
    EXPECT_EQ(errorText, "");
}

// ---- abort and pause ----

TEST_F(Job, AbortStopsEachStepWithinTwoSecondsAndLeavesNothingPartial)
{
    struct Case {
        const char* what;
        const char* standIn;  // the outside tool replaced by one that never ends, or null
    } cases[] = {
        {"during a menu encode", nullptr},
        {"during the menu multiplex", "spumux"},
        {"during dvdauthor", "dvdauthor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp);
        fs::remove_all(dvd);
        messages.clear();
        MTReleaseMenuData(store);
        store = MakeTwoPageStore();
        CopyStreams(kNtsc43, temp);
        std::unique_ptr<StandInTool> tool;
        if (c.standIn)
            tool = std::make_unique<StandInTool>(c.standIn);
        else
            LongMenu(60);
        LogWatch log;
        OCHANDLE ctrl = Start(kNtsc43);
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return tool ? tool->Started() : Count(WM_JOBPILOT_PROGRESS, 0) > 0; },
            std::chrono::seconds(60)))
            << log.Since();
        ASSERT_EQ(Completion(), nullptr) << "the step is still running";

        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(OCAbort(ctrl, 0, 0), 1);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return Completion() != nullptr; },
                                           std::chrono::seconds(2)));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
        // The completion is already recorded, so Finish returns its result without further pumping
        // and then destroys the controller.
        EXPECT_EQ(Finish(ctrl, std::chrono::seconds(10)), JOBPILOT_ABORTED) << log.Since();
        EXPECT_TRUE(log.Has("JobPilot: the job was aborted.")) << log.Since();
        EXPECT_FALSE(log.Has("faild with error")) << "an abort is no failure of a step";

        // No partial stream, no temporary file, no half-made disc; the titles stay.
        for (const auto& [name, bytes] : FilesOf(temp))
            EXPECT_EQ(name.rfind("slide", 0), 0u) << name << " is left behind";
        EXPECT_EQ(FilesOf(temp).size(), 3u);
        EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
        EXPECT_FALSE(fs::exists(dvd / "AUDIO_TS"));
        if (tool) {
            EXPECT_TRUE(
                testsupport::pumpUntil([&] { return tool->Ended(); }, std::chrono::seconds(2)))
                << "the tool and the program it ran are gone";
        }
    }
}

TEST_F(Job, PauseHoldsTheJobAndResumeFinishesItAsIfUninterrupted)
{
    CopyStreams(kNtsc43, temp);
    LongMenu(20);
    LogWatch log;
    // The first run is left alone and serves as the reference. The second uses the same store,
    // music and titles, so any difference in its files comes from the pause.
    ASSERT_EQ(Run(kNtsc43), 0) << log.Since();
    const auto uninterrupted = FilesOf(dvd / "VIDEO_TS");
    ASSERT_GT(uninterrupted.size(), 3u);
    fs::remove_all(dvd);
    messages.clear();

    OCHANDLE ctrl = Start(kNtsc43);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return Count(WM_JOBPILOT_PROGRESS, 0) > 0; },
                                       std::chrono::seconds(60)));
    EXPECT_EQ(OCPause(ctrl), 1);
    // The encode holds at its next step, however late a busy machine brings
    // it there: once the progress and the file stood still over 300 ms.
    std::error_code ec;
    int progress = Count(WM_JOBPILOT_PROGRESS, 0);
    // With an error code, file_size does not throw for a file that is not there yet but returns
    // the same largest value each time, which compares equal between rounds.
    auto written = fs::file_size(temp / "menu0.mpg", ec);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // The condition is never true, so this is a sleep that goes on dispatching messages. With
        // a plain sleep the progress count would stand still even while the encoder worked.
        testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        const int progressNow = Count(WM_JOBPILOT_PROGRESS, 0);
        const auto writtenNow = fs::file_size(temp / "menu0.mpg", ec);
        if (progressNow == progress && writtenNow == written)
            break;
        ASSERT_TRUE(std::chrono::steady_clock::now() < giveUp) << "the encode never came to rest";
        progress = progressNow;
        written = writtenNow;
    }
    // Once things have come to rest, a further 800 ms without progress or growth separates a real
    // hold from a slow stretch.
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(800));
    EXPECT_EQ(Count(WM_JOBPILOT_PROGRESS, 0), progress) << "the encode holds";
    EXPECT_EQ(fs::file_size(temp / "menu0.mpg", ec), written);
    EXPECT_EQ(Completion(), nullptr);
    EXPECT_EQ(OCResume(ctrl), 0);
    EXPECT_EQ(Finish(ctrl), 0) << log.Since();

    const auto resumed = FilesOf(dvd / "VIDEO_TS");
    // Fatal on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(resumed.size(), uninterrupted.size());
    for (size_t i = 0; i < resumed.size(); ++i) {
        EXPECT_EQ(resumed[i].first, uninterrupted[i].first);
        // Compared inside EXPECT_TRUE so that a failure prints the file's name and not the
        // contents of two whole files.
        EXPECT_TRUE(resumed[i].second == uninterrupted[i].second) << resumed[i].first << " differs";
    }
}

// A held build: the menu pages and the blank clip are encoded while the
// titles are still on their way; the build waits for the release and then
// makes the DVD. An abort ends the wait at once.
TEST_F(Job, HeldBuildEncodesTheMenusFirstAndBuildsOnRelease)
{
    LogWatch log;
    // No titles have been copied yet: the menus and the blank clip must get by without them, and a
    // build that did not wait would fail.
    OCHANDLE ctrl = Start(kNtsc43, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return Count(WM_JOBPILOT_NOTIFY, JOBPILOT_ENCODE_DONE) == 3; },
                                       std::chrono::seconds(120)))
        << log.Since();
    // Three finished encodes mean that the job has reached the hold; the extra 300 ms give a build
    // that ignores it time to show itself.
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Completion(), nullptr) << "the build waits";
    EXPECT_FALSE(fs::exists(dvd / "VIDEO_TS"));
    for (const char* name : {"menu0.mpg", "menu1.mpg", "blank.mpg"})
        EXPECT_TRUE(fs::exists(temp / name)) << name;
    CopyStreams(kNtsc43, temp);  // the titles are in
    // The titles must be complete before this release, because the build reads them as soon as it
    // may go on.
    EXPECT_EQ(OCHoldBuild(ctrl, 0), 1);
    EXPECT_EQ(Finish(ctrl), 0) << log.Since();
    EXPECT_TRUE(fs::exists(dvd / "VIDEO_TS" / "VIDEO_TS.IFO"));

    messages.clear();
    fs::remove_all(dvd);
    ctrl = Start(kNtsc43, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return Count(WM_JOBPILOT_NOTIFY, JOBPILOT_ENCODE_DONE) == 3; },
                                       std::chrono::seconds(120)));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(OCAbort(ctrl, 0, 0), 1);
    // An abort that takes longer than two seconds yields -100 here and fails the comparison.
    EXPECT_EQ(Finish(ctrl, std::chrono::seconds(2)), JOBPILOT_ABORTED);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    // The clip was already finished when the abort came, so completed streams are removed as well
    // as partial ones.
    EXPECT_FALSE(fs::exists(temp / "blank.mpg")) << "the aborted job's streams go";
}
