/*
 * Builds a thumbnail in a fixed sequence: PrepareBox fills the box and runs the before-event,
 * DrawFile or the job's picture fills the inner rectangle, and AfterBuild runs the after-event.
 * Events reach the sink through CallOnGui, which throws when the call is refused and so abandons
 * the build. Build paints into surface_, which is kept from job to job, and returns a copy; one
 * builder therefore serves one thread at a time. DrawPlaceholder runs the same steps on a surface
 * of its own.
 */
#include "ThumbBuilder.h"

#include "WideFileUtils.h"

#include <algorithm>

// callOnGui_ takes a copy and icons_ the moved original. Members are initialised in the order of
// their declaration, so callOnGui_ must stay declared before icons_.
TThumbBuilder::TThumbBuilder(const TThumbSettings& settings, IThumbSink& sink, TGuiCaller callOnGui)
    : settings_(settings), sink_(sink), callOnGui_(callOnGui), icons_(std::move(callOnGui))
{
}

void TThumbBuilder::CallOnGui(const std::function<void()>& method)
{
    if (!callOnGui_(method))
        throw EThumbCancelled("The thumbnail loader is stopping");
}

bool TThumbBuilder::PrepareBox(QPainter& canvas, uint64_t serial, QRect& inner)
{
    const QSize box = settings_.Box();
    inner = QRect(0, 0, box.width(), box.height());
    // Source mode replaces the pixels instead of blending, so nothing of the previous thumbnail
    // shows through when a colour is translucent.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    if (settings_.Border) {
        // The frame is one logical pixel wide at any pixel ratio.
        canvas.fillRect(inner, settings_.BorderColor);
        inner.adjust(1, 1, -1, -1);
        canvas.fillRect(inner, settings_.Color);
    } else {
        canvas.fillRect(inner, settings_.Color);
    }
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    bool defaultDraw = true;
    if (settings_.HasBeforeBuildThumb) {
        QRect rect = inner;
        CallOnGui([&] { sink_.BeforeBuildThumb(serial, &canvas, rect, defaultDraw); });
        inner = rect;
    }
    const QMargins& m = settings_.Margins;
    // The margins are taken from whatever rectangle the event left. For a 42 by 32 box with a
    // border and margins of 2, inner goes from (1, 1) 40 by 30 to (3, 3) 36 by 26.
    inner.adjust(m.left(), m.top(), -m.right(), -m.bottom());
    return defaultDraw;
}

void TThumbBuilder::AfterBuild(QPainter& canvas, uint64_t serial, const QRect& inner)
{
    if (settings_.HasAfterBuildThumb)
        CallOnGui([&] { sink_.AfterBuildThumb(serial, &canvas, inner); });
}

bool TThumbBuilder::DrawFile(QPainter& canvas, const std::u16string& fileName, const QRect& inner, bool& loadFailed)
{
    std::unique_ptr<TGraphic> picture;
    try {
        picture = LoadPictureFile(fileName, ImageKindOf(fileName));
    } catch (...) {
        // Whatever the loader throws only means that the file is no usable picture; the icon is
        // tried next.
        loadFailed = true;
    }
    if (loadFailed) {
        QImage icon;
        // Physical pixels of the longer side: an inner box of 40 by 30 at ratio 2 asks for an 80
        // pixel icon, which the ratio set below brings back to 40 logical pixels.
        const int size = qRound(std::max(inner.width(), inner.height()) * settings_.PixelRatio);
        if (icons_.IconOf(fileName, size, icon)) {
            icon.setDevicePixelRatio(settings_.PixelRatio);
            picture = std::make_unique<TIconEx>(icon);
            // With an icon the item counts as loaded, so Build returns a thumbnail; without one
            // the flag stays set and Build returns Failed.
            loadFailed = false;
        }
    }
    return picture && DrawPictureInBox(canvas, *picture, inner, settings_.Size, settings_.Quality);
}

TThumbResult TThumbBuilder::Build(const TThumbJob& job)
{
    TThumbResult result;
    result.Serial = job.Serial;
    if (!settings_.ThumbnailStyle) {
        result.What = TThumbResult::ListIcon;
        result.ListImageIndex = TSystemImageList::Instance().IndexOf(job.FileName);
        return result;
    }
    if (!settings_.HasBox())
        return result;
    // A picture in the job takes precedence over its file name, and the file is then not touched
    // at all.
    const bool fromFile = !job.HasPicture && !job.FileName.empty();
    if (fromFile && !WideFileExists(job.FileName)) {
        result.What = TThumbResult::Failed;
        result.LoadFailed = true;
        return result;
    }
    if (fromFile && IsFileLocked(job.FileName)) {
        result.What = TThumbResult::Unchanged;
        return result;
    }
    // settings_ stays the same for the builder's life, so this makes the surface on the first
    // build, when surface_ is still null, and later builds reuse it.
    if (surface_.deviceIndependentSize().toSize() != settings_.Box() || surface_.devicePixelRatio() != settings_.PixelRatio)
        surface_ = settings_.NewSurface();
    QPainter canvas(&surface_);
    QRect inner;
    const bool defaultDraw = PrepareBox(canvas, job.Serial, inner);
    bool built = false;
    bool loadFailed = false;
    if (fromFile) {
        built = defaultDraw && DrawFile(canvas, job.FileName, inner, loadFailed);
    } else if (!defaultDraw) {
        built = true;
    } else if (job.HasPicture) {
        TGPGraphic picture;
        picture.Assign(job.Picture);
        built = DrawPictureInBox(canvas, picture, inner, settings_.Size, settings_.Quality);
    }
    // Runs after a failed load as well, so each before-event that returned has its after-event.
    AfterBuild(canvas, job.Serial, inner);
    canvas.end();
    if (loadFailed) {
        result.What = TThumbResult::Failed;
        result.LoadFailed = true;
        return result;
    }
    result.What = TThumbResult::Thumbnail;
    // A deep copy leaves surface_ unshared; if the result shared its pixels, the next painter
    // would have to detach and allocate a new buffer.
    result.Image = surface_.copy();
    result.Built = built;
    return result;
}

QImage TThumbBuilder::DrawPlaceholder(const QImage& picture, uint64_t serial)
{
    if (!settings_.HasBox())
        return {};
    QImage image = settings_.NewSurface();
    QPainter canvas(&image);
    QRect inner;
    if (PrepareBox(canvas, serial, inner) && !picture.isNull()) {
        TIconEx drawn(picture);
        DrawPictureInBox(canvas, drawn, inner, settings_.Size, settings_.Quality);
    }
    AfterBuild(canvas, serial, inner);
    return image;
}

QImage PhotoErrorPicture()
{
    // Read once, on whichever thread first makes the placeholders.
    static const QImage picture = [] {
        QImage image;
        try {
            TPNGImage error;
            error.LoadFromResourceName(nullptr, u"PhotoError", RT_RCDATA);
            error.AssignTo(image);
        } catch (const Exception&) {
            // Without its picture the placeholder shows the frame alone.
        }
        return image;
    }();
    return picture;
}
