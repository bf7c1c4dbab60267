// The FadeGlass exports. Previews handed out are remembered, so that a stray
// handle is refused like a null one.
#include "FadeGlass.h"
#include "TransView.h"

#include <mutex>
#include <new>
#include <set>

namespace {

std::set<const TransView*>& Live()
{
    static std::set<const TransView*> live;
    return live;
}

TransView* Checked(TransView* preview)
{
    return preview && Live().count(preview) ? preview : nullptr;
}

} // namespace

FADEGLASS_API TransView* TPCreate(HWND parent, const RECT* rect)
{
    auto* view = new (std::nothrow) TransView();
    if (!view)
        return nullptr;
    if (!view->CreateIn(parent, rect)) {
        delete view;
        return nullptr;
    }
    Live().insert(view);
    return view;
}

FADEGLASS_API void TPDestroy(TransView* preview)
{
    if (!Checked(preview))
        return;
    Live().erase(preview);
    delete preview;
}

FADEGLASS_API void TPSetTransID(TransView* preview, const char* id, double duration)
{
    if (TransView* view = Checked(preview))
        view->SetTransId(id, duration);
}

FADEGLASS_API int TPSetImage(TransView* preview, const BITMAPINFOHEADER* header1,
                             const void* bits1, const BITMAPINFOHEADER* header2, const void* bits2)
{
    TransView* view = Checked(preview);
    return view ? view->SetImage(header1, bits1, header2, bits2) : 0;
}

FADEGLASS_API int TPPlay(TransView* preview)
{
    TransView* view = Checked(preview);
    return view ? view->Play() : 0;
}

FADEGLASS_API void TPStop(TransView* preview)
{
    if (TransView* view = Checked(preview))
        view->Stop();
}

FADEGLASS_API HWND TPGetHwnd(TransView* preview)
{
    TransView* view = Checked(preview);
    return view ? view->Handle() : nullptr;
}
