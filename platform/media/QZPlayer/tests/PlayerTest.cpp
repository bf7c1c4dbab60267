// The player through its exports, on a generated 3-second clip with a tone,
// played into a view under the offscreen platform.
#include "ForwardingVideo.h"
#include "PlayerTestHooks.h"
#include "PlayerView.h"
#include "QZPlayer.h"
#include "QZ_DataProcess.h"
#include "QZ_DecMgr.h"

#include "GuiTestSupport.h"
#include "GuiWindows.h"
#include "TestClips.h"
#include "TestSupport.h"
#include "WinMessages.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::pumpUntil;

namespace {

// The clip's rate, so one picture lasts 40 ms; the time checks below are built on it.
constexpr double kFps = 25.0;

std::filesystem::path ToneClip()
{
    // A plain blue picture (so bars around it show) and a 440 Hz tone.
    auto args = testclips::Lavfi("color=c=0x3080c0:size=320x240:rate=25:duration=3");
    // The tone is a second generated input beside the picture; both run 3 seconds and are encoded
    // into one MPEG file, which the tests open once for video and once for audio.
    for (const char* a : {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3",
                          "-c:v", "mpeg2video", "-q:v", "4", "-c:a", "mp2", "-b:a", "128k"})
        args.push_back(a);
    return testclips::Make("tone.mpg", args);
}

// Collects the player's notifications posted to a message-only window.
struct Notifications {
    HWND hwnd = nullptr;
    std::vector<WPARAM> got;
    Notifications()
    {
        // The callback runs when the test pumps messages, so got grows only during a pump. It
        // holds this, so the object must stay where it was made.
        hwnd = CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg == WM_QZPLAYER_NOTIFY)
                got.push_back(w);
            return 0;
        });
    }
    ~Notifications() { DestroyWindow(hwnd); }
    int Count(WPARAM what) const { return int(std::count(got.begin(), got.end(), what)); }
};

// Gives each test a stopped player with one 400 x 300 view, the clip as both sources and
// notifications going to notes. Sound is forced silent, so timing does not depend on the machine's
// audio device unless a test turns that off. The fixture owns the two decoders; the player merely
// borrows them.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VPTestForceSilent(TRUE);
        DecInitialize();
        const auto clip = ToneClip();
        ASSERT_FALSE(clip.empty());
        video = QVDCreate(testclips::Wide(clip).c_str(), 0, nullptr, nullptr);
        audio = QADCreate(testclips::Wide(clip).c_str(), 0, nullptr, nullptr);
        ASSERT_NE(video, nullptr);
        ASSERT_NE(audio, nullptr);
        parent = guitest::MakeShownParent(u"Player Test Parent", 420, 320);
        ASSERT_NE(parent, nullptr);
        player = VPCreate();
        ASSERT_NE(player, nullptr);
        RECT r{10, 10, 410, 310};
        // The 0 is the display mode, not the resize mode, which starts as kViewKeepAspect.
        view = VPCreateView(player, parent, &r, 0);
        ASSERT_NE(view, nullptr);
        VPSetSource(player, video, audio);
        VPSetCallBack(player, notes.hwnd);
    }
    void TearDown() override
    {
        // The player goes first, as it may still be reading from the decoders. A test that has
        // destroyed it already leaves null here, which is ignored.
        VPDestroy(player);
        QVDDestroy(video);
        QADDestroy(audio);
        gui::DestroyWindow(parent);
        VPTestForceSilent(FALSE);
    }

    // Asks for the number of records first, then fetches that many and keeps those of one kind in
    // their recorded order.
    std::vector<VPPresentation> Presented(int kind)
    {
        std::vector<VPPresentation> all(size_t(VPTestPresentations(player, nullptr, 0)));
        VPTestPresentations(player, all.data(), int(all.size()));
        std::vector<VPPresentation> out;
        for (const auto& p : all)
            if (p.kind == kind)
                out.push_back(p);
        return out;
    }
    // NAN when nothing was shown: it compares false with everything, so an EXPECT_NEAR on it fails
    // instead of passing by chance.
    double LastPicture()
    {
        const auto pictures = Presented(kMediaFrameVideo);
        return pictures.empty() ? NAN : pictures.back().mediaTime;
    }
    // Waits up to 3 seconds for a picture, since a play just started may not have shown one yet.
    double FirstPicture()
    {
        pumpUntil([&] { return !Presented(kMediaFrameVideo).empty(); }, 3s);
        const auto pictures = Presented(kMediaFrameVideo);
        return pictures.empty() ? NAN : pictures.front().mediaTime;
    }
    // Takes the ticks queued for the window, not pumping, until `atLeast`
    // have come (however slowly the machine plays); how many were taken.
    int TakeQueuedTicks(int atLeast)
    {
        int queued = 0;
        // The deadline keeps a player that never ticks from hanging the test; the caller then sees
        // a count that is too low.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (queued < atLeast && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            queued += RemovePostedMessages(notes.hwnd, WM_QZPLAYER_NOTIFY, WM_QZPLAYER_NOTIFY);
        }
        return queued;
    }
    // Looks at everything collected so far, so a test that plays twice must clear notes.got in
    // between, or the first end answers for the second.
    bool WaitForEnd(std::chrono::milliseconds timeout = 8s)
    {
        return pumpUntil([&] { return notes.Count(kPlayerNotifyEnd) > 0; }, timeout);
    }
    // Pixel positions in the result are client coordinates of the view, 400 x 300 here.
    QImage Grab() { return gui::WidgetOf(VPGetPlayerHwnd(player, view))->grab().toImage(); }

    // Members are destroyed after TearDown, so this window outlives the player that posts to it.
    Notifications notes;
    VideoDecoder* video = nullptr;
    AudioDecoder* audio = nullptr;
    HWND parent = nullptr;
    HVPPLAYER player = nullptr;
    HVPVIEW view = nullptr;
};

// Audio time heard at a wall time, from the sound's presentations.
double HeardAt(const std::vector<VPPresentation>& sound, int64_t wallNs)
{
    // Finds the first sound presented after the wall time; the one before it was being heard. If
    // sound at 1.000 s was presented 15 ms earlier, the answer is 1.015 s. The records must be in
    // wall time order.
    auto it = std::upper_bound(sound.begin(), sound.end(), wallNs,
                               [](int64_t w, const VPPresentation& p) { return w < p.wallNs; });
    // No sound had been presented by then, so there is nothing to compare with; callers skip the
    // NAN.
    if (it == sound.begin())
        return NAN;
    --it;
    return it->mediaTime + (wallNs - it->wallNs) / 1e9;
}

} // namespace

TEST_F(PlayerTest, PlaysTheRangeWithTicksAndEndsOnce)
{
    EXPECT_NEAR(VPGetMovieLength(player), 3.0, 0.1);
    // The range is 1.0 to 2.2 s of the source, while played time runs from 0 to 1.2.
    VPSetPlayTime(player, 1.0, 1.2);
    const auto begin = std::chrono::steady_clock::now();
    VPPlay(player);
    EXPECT_TRUE(VPIsActivate(player));
    double midway = -1;
    ASSERT_TRUE(pumpUntil([&] {
        // Sampled once, at the second tick, which at five a second falls near 0.4 s.
        if (notes.Count(kPlayerNotifyTick) == 2 && midway < 0)
            midway = VPGetPlayedTime(player);
        return notes.Count(kPlayerNotifyEnd) > 0;
    }, 8s));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GT(took, 1.1) << "played at its own pace, not as fast as it decodes";
    EXPECT_LT(took, 5.0) << "no stall (its pace on a busy machine is the benchmark's matter)";
    EXPECT_GE(notes.Count(kPlayerNotifyTick), 4) << "about five ticks a second";
    EXPECT_GT(midway, 0.2) << "played time counts from the range start";
    EXPECT_LT(midway, 1.0);
    EXPECT_NEAR(VPGetPlayedTime(player), 1.2, 1e-6) << "at the end: the range length";

    const auto pictures = Presented(kMediaFrameVideo);
    ASSERT_FALSE(pictures.empty());
    EXPECT_NEAR(pictures.front().mediaTime, 1.0, 1e-6);
    EXPECT_LT(pictures.back().mediaTime, 2.2);
    // The range's last picture starts at 2.16 s; the bound of 2.12 s also allows the one before
    // it.
    EXPECT_GE(pictures.back().mediaTime, 2.2 - 2 / kFps);
    const auto sound = Presented(kMediaFrameAudio);
    ASSERT_FALSE(sound.empty());
    EXPECT_NEAR(sound.front().mediaTime, 1.0, 0.02);

    // Nothing follows the end.
    pumpUntil([] { return false; }, 300ms);
    // The extra 300 ms of pumping would have delivered a second end or a late tick.
    EXPECT_EQ(notes.Count(kPlayerNotifyEnd), 1);
    EXPECT_FALSE(VPIsActivate(player));

    // Played again after the end: from the range start.
    notes.got.clear();
    VPPlay(player);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_NEAR(FirstPicture(), 1.0, 1e-6);
}

// A source slower than the pictures' pace: each picture comes 70 ms after
// it is asked for, where a picture lasts 40 ms.
class SlowVideo : public ForwardingVideo {
public:
    using ForwardingVideo::ForwardingVideo;
    MediaFrame* GetFrame() override
    {
        std::this_thread::sleep_for(70ms);
        return ForwardingVideo::GetFrame();
    }
};

// Pictures that come late are left out to keep the pace, but not the
// range's last: it is the one that stays on show once the play has ended.
TEST_F(PlayerTest, ThePlayEndsOnTheLastPictureHoweverLateItComes)
{
    SlowVideo slow(video);
    VPSetSource(player, &slow, audio);
    // 0.4 s holds ten pictures, which at 70 ms each would need 0.7 s, so the player has to leave
    // some out.
    VPSetPlayTime(player, 1.0, 0.4);
    VPPlay(player);
    ASSERT_TRUE(WaitForEnd());
    const auto pictures = Presented(kMediaFrameVideo);
    ASSERT_FALSE(pictures.empty());
    EXPECT_LT(pictures.size(), 10u) << "the late pictures were all shown";
    // The range ends at 1.4 s, so its last picture is the one at 1.36 s.
    EXPECT_NEAR(pictures.back().mediaTime, 1.4 - 1 / kFps, 1e-6);
    // slow lives on this test's stack, so the player must be stopped and given the fixture's
    // sources again before the test returns.
    VPStop(player);
    VPSetSource(player, video, audio);
}

TEST_F(PlayerTest, PausesSeeksAndResumes)
{
    VPPlay(player);
    ASSERT_TRUE(pumpUntil([&] { return VPGetPlayedTime(player) > 0.4; }, 5s));
    VPPause(player);
    EXPECT_FALSE(VPIsActivate(player));
    const double pausedAt = VPGetPlayedTime(player);
    // The ticks posted before the pause are handled ahead of a mark posted
    // after it.
    constexpr WPARAM kMark = 0x7E57;
    // Posted messages arrive in order, so once the mark is seen no earlier tick is left. Its value
    // differs from both the tick and the end codes, so it cannot be counted as either.
    PostMessage(notes.hwnd, WM_QZPLAYER_NOTIFY, kMark, 0);
    ASSERT_TRUE(pumpUntil([&] { return notes.Count(kMark) > 0; }));
    notes.got.clear();
    pumpUntil([] { return false; }, 400ms);
    // Compared exactly: a clock still running would have moved on by about 0.4 s.
    EXPECT_EQ(VPGetPlayedTime(player), pausedAt) << "the clock stands while paused";
    EXPECT_TRUE(notes.got.empty()) << "no ticks while paused";

    // A seek while paused shows the picture there and stays paused.
    VPSyncSeek(player, 2.0, -1);
    // No play range was set, so seconds from the range start and seconds of the source are the
    // same here.
    EXPECT_NEAR(LastPicture(), 2.0, 1e-6);
    EXPECT_NEAR(VPGetPlayedTime(player), 2.0, 1e-6);
    VPSyncForward(player);
    // One step is one picture, 40 ms: the picture and the played time both move to 2.04 s.
    EXPECT_NEAR(LastPicture(), 2.0 + 1 / kFps, 1e-6);
    EXPECT_NEAR(VPGetPlayedTime(player), 2.0 + 1 / kFps, 1e-6);
    EXPECT_FALSE(VPIsActivate(player));

    const auto resumed = std::chrono::steady_clock::now();
    VPResume(player);
    EXPECT_TRUE(VPIsActivate(player));
    ASSERT_TRUE(WaitForEnd());
    const double rest = std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
    // From 2.04 s to the end of the clip is about 0.96 s. Going on from the pause near 0.4 s would
    // take some 2.6 s and break the upper bound.
    EXPECT_GT(rest, 0.75);
    EXPECT_LT(rest, 1.8);
    const auto pictures = Presented(kMediaFrameVideo);
    for (size_t i = 1; i < pictures.size(); ++i) {
        // Pictures recorded before the resume are passed over; wall times are steady clock
        // nanoseconds, so the two can be compared.
        if (pictures[i].wallNs >= std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       resumed.time_since_epoch()).count()) {
            EXPECT_GT(pictures[i].mediaTime, 2.0) << "on from the seek, not from the pause";
        }
    }
}

TEST_F(PlayerTest, SeekAndStepWhileStoppedShowPictures)
{
    VPSeek(player, 1.2, -1);
    // Read without pumping: while stopped, the picture must be on record by the time VPSeek
    // returns.
    EXPECT_NEAR(LastPicture(), 1.2, 1e-6);
    EXPECT_NEAR(VPGetPlayedTime(player), 1.2, 1e-6);
    VPForward(player);
    EXPECT_NEAR(LastPicture(), 1.24, 1e-6);
    // Play goes on from there; a stop goes back to the range start.
    VPPlay(player);
    // The seek had shown 1.2 s before, so this also needs the record to start anew with the play.
    EXPECT_NEAR(FirstPicture(), 1.24, 1e-6);
    VPStop(player);
    EXPECT_EQ(VPGetPlayedTime(player), 0.0);
    EXPECT_FALSE(VPIsActivate(player));
}

TEST_F(PlayerTest, StopLeavesNothingToDeliverOnceFlushed)
{
    VPPlay(player);
    ASSERT_GE(TakeQueuedTicks(2), 2) << "the playing player posted its ticks";
    VPStop(player);
    // Throws away ticks posted before the stop, so whatever the next removal finds was posted
    // after it.
    RemovePostedMessages(notes.hwnd, WM_QZPLAYER_NOTIFY, WM_QZPLAYER_NOTIFY);
    // Longer than the gap of about 200 ms between ticks, so a player still running would have
    // posted by now.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(RemovePostedMessages(notes.hwnd, WM_QZPLAYER_NOTIFY, WM_QZPLAYER_NOTIFY), 0)
        << "nothing is posted after the stop returned";
    pumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(notes.got.empty());
}

TEST_F(PlayerTest, DestroyingAPlayingPlayerStopsItsPosting)
{
    VPPlay(player);
    // Destroyed once it is posting.
    ASSERT_GE(TakeQueuedTicks(1), 1) << "the playing player posted its ticks";
    VPDestroy(player);
    // Keeps TearDown from destroying the player a second time.
    player = nullptr;
    RemovePostedMessages(notes.hwnd, WM_QZPLAYER_NOTIFY, WM_QZPLAYER_NOTIFY);
    std::this_thread::sleep_for(300ms);
    pumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(notes.got.empty());
}

TEST_F(PlayerTest, SoundAndPictureStayTogetherOnTheSilentClock)
{
    VPPlay(player);
    ASSERT_TRUE(WaitForEnd());
    VPPlayStats stats{};
    VPTestStats(player, &stats);
    EXPECT_EQ(stats.soundDevice, 0);
    const auto pictures = Presented(kMediaFrameVideo);
    const auto sound = Presented(kMediaFrameAudio);
    ASSERT_GT(sound.size(), 50u);
    EXPECT_GT(sound.back().mediaTime, 2.9);
    // Three seconds at 25 a second make 75 pictures; one may be missing at the edge of the clip.
    EXPECT_GE(int(pictures.size()) + stats.framesDropped, 74) << "every picture shown or counted";
    EXPECT_LE(stats.framesDropped, 8);
    EXPECT_GT(stats.framesShown, 0);
    double worst = 0;
    for (const auto& p : pictures) {
        const double heard = HeardAt(sound, p.wallNs);
        if (!std::isnan(heard))
            worst = std::max(worst, std::abs(p.mediaTime - heard));
    }
    // Picture and sound may be apart by less than one picture's length.
    EXPECT_LT(worst, 0.040);
}

TEST_F(PlayerTest, PlaysWithoutASoundDeviceOrThroughIt)
{
    // Whether or not this machine has a sound device, playing ends normally;
    // with one, picture and sound keep together by the sound's clock.
    VPTestForceSilent(FALSE);
    VPSetPlayTime(player, 0.0, 1.5);
    VPPlay(player);
    ASSERT_TRUE(WaitForEnd());
    VPPlayStats stats{};
    VPTestStats(player, &stats);
    // Without a device, reaching the end is all there is to check.
    if (!stats.soundDevice)
        return;
    const auto pictures = Presented(kMediaFrameVideo);
    const auto sound = Presented(kMediaFrameAudio);
    double worst = 0;
    for (const auto& p : pictures) {
        const double heard = HeardAt(sound, p.wallNs);
        // Pictures of the first 0.2 s are not judged, so the bound applies to playback that is
        // already under way.
        if (!std::isnan(heard) && p.mediaTime > 0.2)
            worst = std::max(worst, std::abs(p.mediaTime - heard));
    }
    EXPECT_LT(worst, 0.040);
}

TEST_F(PlayerTest, ViewsPlaceThePictureByTheirModeAndCrop)
{
    VPSeek(player, 0.5, -1);
    // The view paints when messages are pumped, so the test waits for the middle to stop being
    // black.
    ASSERT_TRUE(pumpUntil([&] { QImage i = Grab(); return i.pixelColor(200, 150) != QColor(Qt::black); }));
    // Mode 1 (the default): 4:3 in 400 x 300 fills it.
    EXPECT_EQ(VPGetDisplayResizeMode(player, view), kViewKeepAspect);
    EXPECT_NE(Grab().pixelColor(2, 2), QColor(Qt::black));
    // 16:9: bars above and below.
    EXPECT_EQ(VPSetDisplayResizeMode(player, view, kView16x9), kViewKeepAspect);
    // Pictures are converted to the window's layout when they are rendered, so a new mode needs
    // the current picture rendered again.
    VPUpdate(player);
    ASSERT_TRUE(pumpUntil([&] { return Grab().pixelColor(200, 10) == QColor(Qt::black); }));
    EXPECT_NE(Grab().pixelColor(200, 150), QColor(Qt::black));
    // At 16:9 the picture is 225 high in a window of 300, leaving bars of about 37 rows: row 10
    // lies in the bar, row 40 in the picture.
    EXPECT_NE(Grab().pixelColor(200, 40), QColor(Qt::black));

    RECT crop{};
    VPGetCropRect(player, view, &crop);
    EXPECT_EQ(crop.right, 320);
    EXPECT_EQ(crop.bottom, 240) << "no crop set: the whole picture";
    const RECT quarter{0, 0, 160, 120};
    VPSetCropRect(player, view, &quarter);
    VPGetCropRect(player, view, &crop);
    EXPECT_EQ(crop.right, 160);
    EXPECT_EQ(crop.bottom, 120);
    VideoDecoder* processor = VPGetVideoDataProcessHandle(player, view);
    ASSERT_NE(processor, nullptr);
    RECT viaChain{};
    // Reads the crop back from the processor itself, past the player's own call.
    ASSERT_TRUE(PCGetCropRect(processor, &viaChain));
    EXPECT_EQ(viaChain.right, 160) << "the crop is the view's chain's";

    // A change of the chain shows on the next update.
    const QColor before = Grab().pixelColor(200, 150);
    PCSetExFilterFlag(processor, kEffectNegative);
    VPUpdate(player);
    ASSERT_TRUE(pumpUntil([&] { return Grab().pixelColor(200, 150) != before; }));
    // Red is the weakest part of the clip's colour, 0x30, so inverting it gives a high value. The
    // crop does not matter, as the picture is a single colour.
    EXPECT_GT(Grab().pixelColor(200, 150).red(), before.red()) << "blue turned to orange";
}

TEST_F(PlayerTest, DisplayRectangleFollowsTheResizeMode)
{
    // Checks the placement alone, without a window. An aspect of 0:0 means unknown, so the shape
    // comes from the pixel size: 200 x 400 at height 300 is 150 wide and sits from 125 to 275. At
    // the window's height, 1920 x 1080 is 533 wide, so it starts at -66 and ends at 467, past both
    // sides.
    struct Case {
        int mode, w, h, ax, ay;
        RECT want;
    } cases[] = {
        {kViewStretch, 320, 240, 0, 0, {0, 0, 400, 300}},
        {kView16x9, 320, 240, 0, 0, {0, 37, 400, 262}},
        {kView4x3, 720, 576, 0, 0, {0, 0, 400, 300}},
        {kViewKeepAspect, 720, 480, 16, 9, {0, 37, 400, 262}},
        {kViewKeepAspect, 200, 400, 0, 0, {125, 0, 275, 300}},
        {kViewFillHeight, 1920, 1080, 0, 0, {-66, 0, 467, 300}},
    };
    for (const Case& c : cases) {
        const RECT r = qzplayer::DisplayRect(RECT{0, 0, 400, 300}, c.w, c.h, c.ax, c.ay, c.mode);
        EXPECT_EQ(r.left, c.want.left) << c.mode;
        EXPECT_EQ(r.top, c.want.top) << c.mode;
        EXPECT_EQ(r.right, c.want.right) << c.mode;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.mode;
    }
}
