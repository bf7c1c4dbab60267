// Building one thumbnail into a reused drawing surface of the box size: the
// box is prepared (frame, fill, the before-event), the file or the picture
// is drawn into it (the file's icon when it is no picture), the after-event
// runs. The events run on the GUI thread through the caller given; on the
// GUI thread itself the caller calls directly.
#pragma once
#include "ShellIcons.h"
#include "ThumbJob.h"

#include <functional>

class TThumbBuilder {
public:
    using TGuiCaller = TShellIconCache::TGuiCaller;
    TThumbBuilder(const TThumbSettings& settings, IThumbSink& sink, TGuiCaller callOnGui);

    // Raises only what a GUI call raised; the loader gives the item the
    // error placeholder then.
    TThumbResult Build(const TThumbJob& job);
    // A placeholder: the box with the picture (the error picture), or the
    // empty frame for a null picture; the events see the serial given.
    QImage DrawPlaceholder(const QImage& picture, uint64_t serial);

    int IconRenders() const { return icons_.Renders(); }

private:
    // The box rectangle after frame, before-event and margins; false when the
    // before-event turned default drawing off. Raises ECancelled when the
    // GUI call was refused.
    bool PrepareBox(QPainter& canvas, uint64_t serial, QRect& inner);
    void AfterBuild(QPainter& canvas, uint64_t serial, const QRect& inner);
    bool DrawFile(QPainter& canvas, const std::u16string& fileName, const QRect& inner, bool& loadFailed);
    void CallOnGui(const std::function<void()>& method);

    TThumbSettings settings_;
    IThumbSink& sink_;
    TGuiCaller callOnGui_;
    TShellIconCache icons_;
    QImage surface_;
};

// The loader was told to stop while it waited for the GUI thread.
RK_DECLARE_EXCEPTION(EThumbCancelled, Exception);

// The picture of a file that cannot be shown: the view's resource
// "PhotoError" (RCDATA, an 80 by 80 PNG); a null image when it is missing.
QImage PhotoErrorPicture();
