/*
 * Lists live windows and handed-out page references, and tests a handle by comparing addresses
 * alone, so even a stale one can be asked about without being followed.
 */
#include "QZPageComposerMgr.h"

#include <algorithm>

QZPageComposerMgr& QZPageComposerMgr::Instance()
{
    static QZPageComposerMgr manager;
    return manager;
}

bool QZPageComposerMgr::RemoveWindow(QZPageComposerWnd* wnd)
{
    auto at = std::find(windows_.begin(), windows_.end(), wnd);
    if (at == windows_.end())
        return false;
    windows_.erase(at);
    return true;
}

bool QZPageComposerMgr::IsWindow(const void* handle) const
{
    return handle && std::any_of(windows_.begin(), windows_.end(), [&](auto* w) { return static_cast<const void*>(w) == handle; });
}

void QZPageComposerMgr::RemovePage(QZMenuPage* page)
{
    // A page taken twice stands here twice, so IsPage still holds after one removal.
    auto at = std::find(pages_.begin(), pages_.end(), page);
    if (at != pages_.end())
        pages_.erase(at);
}

bool QZPageComposerMgr::IsPage(const void* handle) const
{
    return handle && std::any_of(pages_.begin(), pages_.end(), [&](auto* p) { return static_cast<const void*>(p) == handle; });
}
