// The Fadeworks exports over the one transition manager; no exception
// leaves them.
#include "ColourConvert.h"
#include "ExportGuard.h"
#include "Fadeworks.h"
#include "MemPool.h"
#include "TransManager.h"

#include "WinSystem.h"

using fadeworks::Manager;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
// A change of the catalogue: no render runs meanwhile.
using ChangeGuard = std::scoped_lock<std::shared_mutex, std::recursive_mutex>;

} // namespace

FADEWORKS_API int TMInitFadeworks()
{
    return ExportGuard<int>(0, [&]() -> int {
        // The wait for the render lock matters because Scan unloads plug-ins whose code a running
        // render may be inside. scoped_lock takes both mutexes without a deadlock, whichever order
        // other threads use.
        ChangeGuard g(Manager().renders(), Manager().lock());
        DetectProcessorLevel();
        // A repeated init finds the block in place and MPInit changes nothing, so its result is
        // not needed here.
        fadeworks::MPInit();
        std::filesystem::path folder =
            win::ModulePath(reinterpret_cast<const void*>(&TMInitFadeworks)).parent_path() / "Transitions";
        // The result 1 means that a file with a plug-in name was found, even if every such file
        // then failed to load.
        return Manager().Scan(folder) ? 1 : 0;
    });
}

FADEWORKS_API void TMUninitFadeworks()
{
    ExportGuard([&] {
        ChangeGuard g(Manager().renders(), Manager().lock());
        // The plug-ins go first, then the pool. With the render lock held alone, no render still
        // owns a work buffer inside the block being released.
        Manager().Clear();
        fadeworks::MPUninit();
        fadeworks::MPReleaseBlock();
    });
}

FADEWORKS_API int TMGetTransTypeCount()
{
    return ExportGuard<int>(0, [&]() -> int {
        Guard g(Manager().lock());
        return Manager().TypeCount();
    });
}

FADEWORKS_API const char* TMGetTransTypeName(int type)
{
    return ExportGuard<const char*>(nullptr, [&]() -> const char* {
        Guard g(Manager().lock());
        fadeworks::TransType* t = Manager().Type(type);
        // The name lies in the catalogue itself. The lock ends with this call, so the pointer
        // holds only until the next init or uninit clears the catalogue.
        return t ? t->name : nullptr;
    });
}

FADEWORKS_API int TMGetTransCount(int type)
{
    return ExportGuard<int>(0, [&]() -> int {
        Guard g(Manager().lock());
        return Manager().Count(type);
    });
}

FADEWORKS_API const char* TMGetTransID(int type, int index)
{
    return ExportGuard<const char*>(nullptr, [&]() -> const char* {
        Guard g(Manager().lock());
        TransInfo* info = Manager().Info(type, index);
        return info ? info->id : nullptr;
    });
}

FADEWORKS_API const TransInfo* TMGetTransInfo(int type, int index)
{
    return ExportGuard<const TransInfo*>(nullptr, [&]() -> const TransInfo* {
        Guard g(Manager().lock());
        return Manager().Info(type, index);
    });
}

FADEWORKS_API int TMTransitionProc(TransFrame* dest, const TransFrame* from, const TransFrame* to,
                                   const TransParam* param)
{
    return ExportGuard<int>(-1, [&]() -> int {
        // No guard is taken here: RenderTransition holds the render lock shared and the catalogue
        // lock just for the lookup. The result is 0 even when it draws nothing, as for an unknown
        // identifier.
        fadeworks::RenderTransition(Manager(), dest, from, to, param);
        return 0;
    });
}

FADEWORKS_API const char* TMGetRandomID()
{
    return ExportGuard<const char*>(nullptr, [&]() -> const char* {
        Guard g(Manager().lock());
        return Manager().RandomId();
    });
}
