// The player's exports. A handle that is not a live player (or a view not of
// that player) is ignored; calls answer 0 then.
#include "Player.h"

#include <mutex>
#include <set>

namespace qzplayer {
extern std::atomic<bool> gForceSilent;
} // namespace qzplayer

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::set<const VPPlayer_*>& Live()
{
    static std::set<const VPPlayer_*> live;
    return live;
}

VPPlayer_* Player(HVPPLAYER player)
{
    std::lock_guard<std::mutex> g(Lock());
    return player && Live().count(player) ? player : nullptr;
}

VPView_* View(VPPlayer_* player, HVPVIEW view)
{
    return player && player->HasView(view) ? view : nullptr;
}

} // namespace

QZPLAYER_API HVPPLAYER VPCreate()
{
    auto* player = new (std::nothrow) VPPlayer_();
    if (player) {
        std::lock_guard<std::mutex> g(Lock());
        Live().insert(player);
    }
    return player;
}

QZPLAYER_API void VPDestroy(HVPPLAYER player)
{
    {
        std::lock_guard<std::mutex> g(Lock());
        if (!player || !Live().erase(player))
            return;
    }
    delete player;
}

QZPLAYER_API void VPSetSource(HVPPLAYER player, VideoDecoder* video, AudioDecoder* audio)
{
    if (VPPlayer_* p = Player(player))
        p->SetSource(video, audio);
}

QZPLAYER_API void VPSetPlayTime(HVPPLAYER player, double start, double length)
{
    if (VPPlayer_* p = Player(player))
        p->SetPlayTime(start, length);
}

QZPLAYER_API void VPPlay(HVPPLAYER player)
{
    if (VPPlayer_* p = Player(player))
        p->Play();
}

QZPLAYER_API void VPStop(HVPPLAYER player)
{
    if (VPPlayer_* p = Player(player))
        p->Stop();
}

QZPLAYER_API void VPPause(HVPPLAYER player)
{
    if (VPPlayer_* p = Player(player))
        p->Pause();
}

QZPLAYER_API void VPResume(HVPPLAYER player)
{
    if (VPPlayer_* p = Player(player))
        p->Resume();
}

QZPLAYER_API void VPSeek(HVPPLAYER player, double time, int)
{
    if (VPPlayer_* p = Player(player))
        p->Seek(time, false);
}

QZPLAYER_API void VPSyncSeek(HVPPLAYER player, double time, int)
{
    if (VPPlayer_* p = Player(player))
        p->Seek(time, true);
}

QZPLAYER_API void VPForward(HVPPLAYER player)
{
    if (VPPlayer_* p = Player(player))
        p->Forward(false);
}

QZPLAYER_API void VPSyncForward(HVPPLAYER player)
{
    if (VPPlayer_* p = Player(player))
        p->Forward(true);
}

QZPLAYER_API void VPUpdate(HVPPLAYER player)
{
    if (VPPlayer_* p = Player(player))
        p->Update();
}

QZPLAYER_API void VPSetCallBack(HVPPLAYER player, HWND window)
{
    if (VPPlayer_* p = Player(player))
        p->SetCallback(window);
}

QZPLAYER_API HWND VPGetPlayerHwnd(HVPPLAYER player, HVPVIEW view)
{
    VPView_* v = View(Player(player), view);
    return v ? v->Hwnd() : nullptr;
}

QZPLAYER_API double VPGetPlayedTime(HVPPLAYER player)
{
    VPPlayer_* p = Player(player);
    return p ? p->PlayedTime() : 0.0;
}

QZPLAYER_API int VPSetVolume(HVPPLAYER player, int volume)
{
    VPPlayer_* p = Player(player);
    return p ? p->SetVolume(volume) : 0;
}

QZPLAYER_API double VPGetMovieLength(HVPPLAYER player)
{
    VPPlayer_* p = Player(player);
    return p ? p->MovieLength() : 0.0;
}

QZPLAYER_API HVPVIEW VPCreateViewEx(HVPPLAYER player, HWND parent, const RECT* rect,
                                    const VPViewSize* size, int displayMode)
{
    VPPlayer_* p = Player(player);
    return p ? p->CreateView(parent, rect, size, displayMode) : nullptr;
}

QZPLAYER_API HVPVIEW VPCreateView(HVPPLAYER player, HWND parent, const RECT* rect, int displayMode)
{
    return VPCreateViewEx(player, parent, rect, nullptr, displayMode);
}

QZPLAYER_API void VPDestroyView(HVPPLAYER player, HVPVIEW view)
{
    if (VPPlayer_* p = Player(player))
        p->DestroyView(view);
}

QZPLAYER_API int VPGetDisplayResizeMode(HVPPLAYER player, HVPVIEW view)
{
    VPView_* v = View(Player(player), view);
    return v ? v->ResizeMode() : 0;
}

QZPLAYER_API int VPSetDisplayResizeMode(HVPPLAYER player, HVPVIEW view, int mode)
{
    VPView_* v = View(Player(player), view);
    return v ? v->SetResizeMode(mode) : 0;
}

QZPLAYER_API int VPSetCropEditStyle(HVPPLAYER player, HVPVIEW view, int style)
{
    VPView_* v = View(Player(player), view);
    return v ? v->SetCropEditStyle(style) : 0;
}

QZPLAYER_API int VPSetCropMaskMode(HVPPLAYER player, HVPVIEW view, int mode)
{
    VPView_* v = View(Player(player), view);
    return v ? v->SetCropMaskMode(mode) : 0;
}

QZPLAYER_API void VPSetCropRect(HVPPLAYER player, HVPVIEW view, const RECT* rect)
{
    if (VPView_* v = View(Player(player), view))
        v->SetCrop(rect);
}

QZPLAYER_API void VPGetCropRect(HVPPLAYER player, HVPVIEW view, RECT* rect)
{
    if (!rect)
        return;
    VPView_* v = View(Player(player), view);
    *rect = v ? v->Crop() : RECT{};
}

QZPLAYER_API BOOL VPIsActivate(HVPPLAYER player)
{
    VPPlayer_* p = Player(player);
    return p && p->Playing() ? TRUE : FALSE;
}

QZPLAYER_API int VPSendCommand(HVPPLAYER, int, WPARAM, LPARAM)
{
    return 0;
}

QZPLAYER_API VideoDecoder* VPGetVideoDataProcessHandle(HVPPLAYER player, HVPVIEW view)
{
    VPView_* v = View(Player(player), view);
    return v ? v->Processor() : nullptr;
}

QZPLAYER_API void VPTestForceSilent(BOOL on)
{
    qzplayer::gForceSilent = on != FALSE;
}

QZPLAYER_API int VPTestPresentations(HVPPLAYER player, VPPresentation* out, int capacity)
{
    VPPlayer_* p = Player(player);
    return p ? p->Presentations(out, capacity) : 0;
}

QZPLAYER_API void VPTestStats(HVPPLAYER player, VPPlayStats* stats)
{
    if (!stats)
        return;
    VPPlayer_* p = Player(player);
    *stats = p ? p->Stats() : VPPlayStats{};
}
