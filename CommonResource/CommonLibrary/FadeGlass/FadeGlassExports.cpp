// The FadeGlass exports. Previews handed out are remembered, so that a stray
// handle is refused like a null one; no exception leaves them.
#include "FadeGlass.h"

#include "ExportGuard.h"
#include "TransView.h"

#include <memory>

namespace {

TransView* Checked(TransView* preview) { return Live<TransView>().Find(preview); }

} // namespace

FADEGLASS_API TransView* TPCreate(HWND parent, const RECT* rect)
{
    return ExportGuard<TransView*>(nullptr, [&]() -> TransView* {
        auto view = std::make_unique<TransView>();
        if (!view->CreateIn(parent, rect))
            return nullptr;
        return Live<TransView>().Add(view.release());
    });
}

FADEGLASS_API void TPDestroy(TransView* preview)
{
    ExportGuard([&] {
        if (Live<TransView>().Remove(preview))
            delete preview;
    });
}

FADEGLASS_API void TPSetTransID(TransView* preview, const char* id, double duration)
{
    ExportGuard([&] {
        if (TransView* view = Checked(preview))
            view->SetTransId(id, duration);
    });
}

FADEGLASS_API int TPSetImage(TransView* preview, const BITMAPINFOHEADER* header1,
                             const void* bits1, const BITMAPINFOHEADER* header2, const void* bits2)
{
    return ExportGuard(0, [&] {
        TransView* view = Checked(preview);
        return view ? view->SetImage(header1, bits1, header2, bits2) : 0;
    });
}

FADEGLASS_API int TPPlay(TransView* preview)
{
    return ExportGuard(0, [&] {
        TransView* view = Checked(preview);
        return view ? view->Play() : 0;
    });
}

FADEGLASS_API void TPStop(TransView* preview)
{
    ExportGuard([&] {
        if (TransView* view = Checked(preview))
            view->Stop();
    });
}

FADEGLASS_API HWND TPGetHwnd(TransView* preview)
{
    return ExportGuard<HWND>(nullptr, [&] {
        TransView* view = Checked(preview);
        return view ? view->Handle() : nullptr;
    });
}
