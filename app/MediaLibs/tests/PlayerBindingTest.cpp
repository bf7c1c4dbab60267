// The player binding and TMediaPlayer over the real player library, on
// generated clips, with views in real windows under the offscreen platform.
#include "DataProcessLib.h"
#include "PlayerLib.h"
#include "PlayerTestHooks.h"

#include "GuiWindows.h"
#include "QueuedMessages.h"
#include "TestClips.h"
#include "TestSupport.h"
#include "WinMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using testsupport::pumpUntil;

namespace {

// 2 s with a tone.
std::filesystem::path Clip()
{
    auto args = testclips::Lavfi("color=c=0x3080c0:size=160x120:rate=25:duration=2");
    auto tone = testclips::Lavfi("sine=f=440:r=48000:d=2");
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), {"-c:v", "mpeg4", "-c:a", "mp2", "-ac", "2"});
    return testclips::Make("player.mkv", args);
}

// This clip has no audio stream, for the case where a player gets a picture without sound.
std::filesystem::path SilentClip()
{
    auto args = testclips::Lavfi("color=c=0x3080c0:size=160x120:rate=25:duration=1");
    args.insert(args.end(), {"-c:v", "mpeg4"});
    return testclips::Make("picture-only.mkv", args);
}

// What the windows' own procedure saw.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
};
// A window procedure is a plain function that cannot reach the fixture, so its records go into one
// static list. SetUp empties it for each test, and the entries carry their window because a test
// may have two.
std::vector<Seen>& SeenMessages()
{
    static std::vector<Seen> seen;
    return seen;
}

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message a window receives, so it shows that the procedure was still
    // reached at the very end. The player hooks its window's procedure, so what the hook keeps to
    // itself is missing from this list.
    if (msg == WM_QZPLAYER_NOTIFY || msg == WM_NCDESTROY)
        SeenMessages().push_back(Seen{hwnd, msg, wParam});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeParent()
{
    // A static initialiser runs once, which matters because registering the same class name a
    // second time would fail.
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"Player Binding Parent";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, u"Player Binding Parent", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           200, 160, nullptr, nullptr, nullptr, nullptr);
}

int Notifications(HWND hwnd)
{
    int n = 0;
    // The condition counts as 1 or 0, so the sum is the number of notifications that reached this
    // window.
    for (const Seen& s : SeenMessages())
        n += s.hwnd == hwnd && s.msg == WM_QZPLAYER_NOTIFY;
    return n;
}

// Gives each test a new window and player joined by one view, and records the state and progress
// callbacks in the order they arrive. Events come through the window's message queue, so tests
// have to pump messages before they can expect progress.
class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the player is created and taken back in TearDown after it is gone, so the
        // setting holds for the player's whole life.
        VPTestForceSilent(TRUE);
        SeenMessages().clear();
        parent = MakeParent();
        ASSERT_NE(parent, nullptr);
        player = std::make_unique<TMediaPlayer>();
        ASSERT_NE(player->Handle(), nullptr);
        // The callbacks capture the fixture, so the player must not outlive it; TearDown frees the
        // player first.
        player->OnStateChange = [this](TMediaPlayer*, int s) { states.push_back(s); };
        player->OnProgress = [this](TMediaPlayer*, double pos, double len) {
            progress.push_back({pos, len});
        };
        view = player->CreateView(parent, RECT{0, 0, 160, 120}, VPViewSize{0, 0, 0, 1}, 0);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // The player goes while its window still exists, so it can take its hook off a living
        // window.
        player.reset();
        // One test destroys the window itself, and after a failed SetUp the handle may be null;
        // IsWindow answers false for both.
        if (IsWindow(parent))
            gui::DestroyWindow(parent);
        VPTestForceSilent(FALSE);
    }
    bool Open() { return player->OpenFile(testclips::Wide(Clip()), 0, nullptr, nullptr); }
    // Waits, not pumping, until the playing player has queued a tick for the
    // window, however slowly the machine plays; the ticks stay queued.
    bool TickQueued()
    {
        return testsupport::queuedFor(parent, WM_QZPLAYER_NOTIFY, [](const PostedMessage&) { return true; });
    }

    HWND parent = nullptr;
    std::unique_ptr<TMediaPlayer> player;
    HVPVIEW view = nullptr;
    std::vector<int> states;
    std::vector<std::pair<double, double>> progress;
};

} // namespace

TEST(PlayerBinding, BindsEveryExportTheLibraryHas)
{
    TPlayerLib& lib = PlayerLib();
    ASSERT_TRUE(LoadPlayerLibrary(lib));
    // The casts bring entry points of different function types into one list. A name that the
    // binding fails to find would leave its pointer null.
    for (const void* entry :
         {(void*)lib.VPCreate, (void*)lib.VPDestroy, (void*)lib.VPSetSource, (void*)lib.VPSetPlayTime,
          (void*)lib.VPPlay, (void*)lib.VPStop, (void*)lib.VPPause, (void*)lib.VPResume,
          (void*)lib.VPSeek, (void*)lib.VPSyncSeek, (void*)lib.VPForward, (void*)lib.VPSyncForward,
          (void*)lib.VPUpdate, (void*)lib.VPSetCallBack, (void*)lib.VPGetPlayerHwnd,
          (void*)lib.VPGetPlayedTime, (void*)lib.VPSetVolume, (void*)lib.VPGetMovieLength,
          (void*)lib.VPCreateView, (void*)lib.VPCreateViewEx, (void*)lib.VPDestroyView,
          (void*)lib.VPGetDisplayResizeMode, (void*)lib.VPSetDisplayResizeMode,
          (void*)lib.VPSetCropEditStyle, (void*)lib.VPSetCropMaskMode, (void*)lib.VPSetCropRect,
          (void*)lib.VPGetCropRect, (void*)lib.VPIsActivate, (void*)lib.VPSendCommand,
          (void*)lib.VPGetVideoDataProcessHandle, (void*)lib.EVCreate, (void*)lib.EVDestroy,
          (void*)lib.EVShowDib, (void*)lib.EVShowYUVImage, (void*)lib.EVGetHwnd})
        EXPECT_NE(entry, nullptr);

    // An empty record: every wrapper answers its fallback.
    TPlayerLib empty;
    // The calls pass null handles, which is fine here because with no entry bound nothing is there
    // to receive them. VPPlay has no result, so returning at all is its check.
    EXPECT_EQ(VPCreate(empty), nullptr);
    EXPECT_EQ(VPGetPlayedTime(empty, nullptr), 0.0);
    EXPECT_EQ(VPCreateView(empty, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_FALSE(EVShowYUVImage(empty, nullptr, nullptr));
    VPPlay(empty, nullptr);

    TPlayerLib missing;
    EXPECT_THROW(LoadPlayerLibrary(missing, "libNoSuchPlayer.so"), EOSError);
}

TEST_F(MediaPlayerTest, OpensPlaysAndStopsAtTheEndOfTheRange)
{
    // Creating a player and a view is no state change, so the list must still be empty.
    EXPECT_EQ(states, std::vector<int>{});
    ASSERT_TRUE(Open());
    EXPECT_EQ(player->State(), kPlayerLoaded);
    EXPECT_EQ(player->FileName(), testclips::Wide(Clip()));
    EXPECT_EQ(player->VideoInfo().width, 160);
    EXPECT_EQ(player->AudioInfo().sample_rate, 48000);

    // The start of 5.0 lies beyond the 2-second clip, yet a length of 0 still gives the whole
    // movie length, not what is left after the start.
    player->SetPlayTime(5.0, 0.0);
    EXPECT_NEAR(player->PlayLength(), 2.0, 0.1) << "0: the movie length";
    // The range runs from 0.5 to 0.5 + 1.2 = 1.7 seconds. If the second value were an end, the
    // length would be 0.7.
    player->SetPlayTime(0.5, 1.2);
    EXPECT_EQ(player->PlayLength(), 1.2) << "a length, not an end";
    player->Play();
    EXPECT_EQ(player->State(), kPlayerPlaying);
    ASSERT_TRUE(pumpUntil([&] { return player->State() == kPlayerStopped; }, 6s));
    EXPECT_EQ(states, (std::vector<int>{kPlayerLoaded, kPlayerPlaying, kPlayerStopped}));
    // Without some reports the loop below would pass having checked nothing.
    ASSERT_GE(progress.size(), 3u);
    for (const auto& [pos, len] : progress) {
        // Positions count from the start of the range: the moment 1.0 in the file is reported as
        // 0.5.
        EXPECT_GE(pos, 0.0);
        EXPECT_LE(pos, 1.2) << "relative to the range start";
        EXPECT_EQ(len, 1.2);
    }
}

TEST_F(MediaPlayerTest, ASecondViewKeepsTheFirstWindowsHook)
{
    HWND other = MakeParent();
    // The procedure is noted before the second view exists, so the later comparison shows that
    // this window was left unhooked.
    const LONG_PTR otherProc = GetWindowLongPtrW(other, GWLP_WNDPROC);
    HVPVIEW second = player->CreateView(other, RECT{0, 0, 80, 60}, VPViewSize{0, 0, 0, 1}, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(player->FirstView(), view);
    EXPECT_EQ(player->HookedWindow(), parent);
    EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), otherProc);
    ASSERT_TRUE(Open());
    player->Play();
    ASSERT_TRUE(pumpUntil([&] { return progress.size() >= 2; }, 4s));
    EXPECT_GT(Notifications(parent), 0);
    EXPECT_EQ(Notifications(other), 0) << "notifications go to the first view's window only";
    // The view goes before the window that holds it.
    player->DestroyView(second);
    gui::DestroyWindow(other);
}

TEST_F(MediaPlayerTest, SourceChangesKeepOrEndThePlay)
{
    ASSERT_TRUE(Open());
    player->Play();
    player->Pause();
    // Clearing here leaves just the changes that the next Open makes, so the exact list can be
    // compared.
    states.clear();
    ASSERT_TRUE(Open());
    EXPECT_EQ(player->State(), kPlayerLoaded) << "paused: loaded afterwards";
    EXPECT_EQ(states, std::vector<int>{kPlayerLoaded});

    player->Play();
    states.clear();
    // Opening while playing passes through loaded and then plays on by itself, where the paused
    // player above stayed at loaded.
    ASSERT_TRUE(Open());
    EXPECT_EQ(states, (std::vector<int>{kPlayerLoaded, kPlayerPlaying}));
    EXPECT_NEAR(player->PlayLength(), 2.0, 0.1) << "the whole new source";

    player->Stop();
    states.clear();
    // Two null sources are a valid request: the call succeeds and the player becomes empty.
    EXPECT_TRUE(player->SetSource(nullptr, nullptr));
    EXPECT_EQ(player->State(), kPlayerEmpty);
    EXPECT_EQ(states, std::vector<int>{kPlayerEmpty});
}

TEST_F(MediaPlayerTest, APictureOnlyFileStillPlays)
{
    EXPECT_TRUE(player->OpenFile(testclips::Wide(SilentClip()), 0, nullptr, nullptr));
    EXPECT_EQ(player->State(), kPlayerLoaded);
    // The missing sound shows as a rate of 0 and does not make opening fail.
    EXPECT_EQ(player->AudioInfo().sample_rate, 0);
    EXPECT_EQ(player->VideoInfo().width, 160);
}

TEST_F(MediaPlayerTest, ProgressOnlyWhilePlayingAndNoneAfterStopAndFlush)
{
    ASSERT_TRUE(Open());
    player->Play();
    // Not pumping: ticks queue up for the window.
    ASSERT_TRUE(TickQueued());
    // Stops the playing and removes the ticks already waiting for the window, so the pumping below
    // finds none to deliver.
    player->StopAndFlush();
    EXPECT_EQ(player->State(), kPlayerPlaying) << "the state is left as it was";
    // A condition that is never true makes this pump for its full 300 ms, long enough for a
    // leftover tick to show up.
    pumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(Notifications(parent), 0);

    // A tick that arrives while paused fires nothing.
    player->Pause();
    // The tick is posted by hand because a paused player cannot be relied on to send one.
    PostMessage(parent, WM_QZPLAYER_NOTIFY, kPlayerNotifyTick, 0);
    pumpUntil([] { return false; }, 100ms);
    EXPECT_TRUE(progress.empty());
    // An end moves to stopped.
    PostMessage(parent, WM_QZPLAYER_NOTIFY, kPlayerNotifyEnd, 0);
    // Unlike the tick, an end is acted on even while the player is paused.
    ASSERT_TRUE(pumpUntil([&] { return player->State() == kPlayerStopped; }, 2s));
    EXPECT_EQ(states.back(), kPlayerStopped);
}

// The end of a play still waiting for the window when the next play starts
// does not stop that one.
TEST_F(MediaPlayerTest, AnEarlierPlaysQueuedEndLeavesTheNextPlayGoing)
{
    ASSERT_TRUE(Open());
    player->Stop();
    // Posted by hand, this takes the place of an end that the earlier play left in the queue.
    PostMessage(parent, WM_QZPLAYER_NOTIFY, kPlayerNotifyEnd, 0);
    player->Play();
    // The queued end is handled in the first pass; the play must outlive it.
    bool stayedPlaying = true;
    // The condition also keeps a record: if any pass finds a state other than playing, the flag
    // stays false, even if playing resumed later. The wait ends at that moment or once more than
    // 0.1 s has been played, which shows real progress after the old end was handled.
    pumpUntil([&] {
        stayedPlaying = stayedPlaying && player->State() == kPlayerPlaying;
        return !stayedPlaying || player->GetPlayedTime() > 0.1;
    }, 5s);
    EXPECT_TRUE(stayedPlaying);
    EXPECT_GT(player->GetPlayedTime(), 0.1);
}

TEST_F(MediaPlayerTest, PendingMessagesAreDispatchedOrDropped)
{
    // The values 7, 8 and 9 merely mark the messages so they can be told apart. The unrelated
    // message in between must not hide the second notification from the search.
    PostMessage(parent, WM_QZPLAYER_NOTIFY, 7, 0);
    PostMessage(parent, WM_USER + 9, 0, 0);
    PostMessage(parent, WM_QZPLAYER_NOTIFY, 8, 0);
    // With false the waiting messages are dispatched, with true they are thrown away; the result
    // tells whether there were any. The second call finds none left and answers false.
    EXPECT_TRUE(ProcessPendingMessages(parent, WM_QZPLAYER_NOTIFY, false));
    ASSERT_EQ(Notifications(parent), 2) << "dispatched at once, in order";
    EXPECT_EQ(SeenMessages()[1].wParam, 8u);
    EXPECT_FALSE(ProcessPendingMessages(parent, WM_QZPLAYER_NOTIFY, true));
    PostMessage(parent, WM_QZPLAYER_NOTIFY, 9, 0);
    EXPECT_TRUE(ProcessPendingMessages(parent, WM_QZPLAYER_NOTIFY, true));
    // The message marked 9 was dropped, so pumping on must leave the count at 2.
    pumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(Notifications(parent), 2);
}

TEST_F(MediaPlayerTest, DestroyingTheHookedWindowWhilePlayingStopsFirst)
{
    ASSERT_TRUE(Open());
    player->Play();
    ASSERT_TRUE(TickQueued());
    // Destroying the window has to stop the player, remove the hook and still pass the message on
    // to the window's own procedure. From here on the parent handle names no window, though it
    // still serves to filter the records.
    gui::DestroyWindow(parent);
    EXPECT_EQ(player->State(), kPlayerStopped);
    EXPECT_EQ(player->HookedWindow(), nullptr);
    ASSERT_FALSE(SeenMessages().empty());
    EXPECT_EQ(SeenMessages().back().msg, UINT(WM_NCDESTROY)) << "the window's own procedure ran";
    EXPECT_EQ(Notifications(parent), 0) << "no notification reached the going window";
    // The play was really ended in the library, not just marked as stopped: the played time is
    // back at 0.
    EXPECT_EQ(VPGetPlayedTime(PlayerLib(), player->Handle()), 0.0);

    // Playing on without a window: nothing is posted anywhere.
    player->Play();
    pumpUntil([] { return false; }, 400ms);
    EXPECT_TRUE(progress.empty());
}

TEST_F(MediaPlayerTest, DestroyingAPlayingPlayerPostsNothingMore)
{
    ASSERT_TRUE(Open());
    player->Play();
    ASSERT_TRUE(TickQueued());
    // The later reset in TearDown then finds an empty pointer and does nothing.
    player.reset();
    pumpUntil([] { return false; }, 400ms);
    EXPECT_EQ(Notifications(parent), 0);
    // For a window that no longer exists this call would return 0.
    EXPECT_NE(GetWindowLongPtrW(parent, GWLP_WNDPROC), 0) << "the window lives on";
}

TEST_F(MediaPlayerTest, ViewProcessorAndCropComeFromTheView)
{
    ASSERT_TRUE(Open());
    // The caller owns the returned object but not the handle inside it, which still belongs to the
    // view.
    std::unique_ptr<TVideoMediaProcessor> processor(player->GetVideoProcessor(view));
    ASSERT_NE(processor->GetHandle(), nullptr);
    EXPECT_EQ(processor->GetVideoInfo()->width, 160);
    processor->SetCrop(RECT{10, 10, 90, 70}, 0);
    RECT crop{};
    // The crop was set through the processor and is read through the player, so the two must work
    // on the same view.
    player->GetCropRect(view, crop);
    EXPECT_EQ(crop.left, 10);
    EXPECT_EQ(crop.right, 90);
    EXPECT_EQ(player->SetDisplayResizeMode(view, 2), 1);
    EXPECT_EQ(player->GetDisplayResizeMode(view), 2);
    EXPECT_NE(player->GetPlayerHwnd(view), nullptr);
    // Freed early on purpose, so that the next line can ask for the handle after the object is
    // gone.
    processor.reset();
    EXPECT_NE(player->GetVideoProcessHandle(view), nullptr) << "freeing the object left the handle";
}
