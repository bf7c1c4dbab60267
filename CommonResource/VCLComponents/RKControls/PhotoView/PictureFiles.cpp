/*
 * Reads a picture file into a picture object and paints such an object, scaled and centred, into a
 * thumbnail box. The functions share no state: the box from ThumbBoxSize and the picture from
 * LoadPictureFile meet only in DrawPictureInBox. Loading reports failure by raising, drawing by
 * returning false.
 */
#include "PictureFiles.h"

#include "SkinRoutines.h"
#include "WinText.h"

QSize ThumbBoxSize(TThumbnailSize size, int customWidth, int customHeight, bool border)
{
    QSize box;
    switch (size) {
    case ts40x30: box = QSize(40, 40); break;
    case ts80x60: box = QSize(80, 80); break;
    case ts120x90: box = QSize(120, 120); break;
    case ts160x120: box = QSize(160, 160); break;
    case ts320x240: box = QSize(320, 320); break;
    case tsCustom: box = QSize(customWidth, customHeight); break;
    }
    // The border comes on top of the chosen size: ts80x60 gives 82 by 82, a custom 100 by 50 gives
    // 102 by 52.
    if (border)
        box += QSize(2, 2);
    return box;
}

std::unique_ptr<TGraphic> LoadPictureFile(const std::u16string& fileName, TImageKind kind)
{
    std::unique_ptr<TGraphic> picture;
    if (kind == TImageKind::Bmp)
        picture = std::make_unique<TBMPImage>();
    else if (kind == TImageKind::Icon)
        picture = std::make_unique<TICONImage>();
    else
        picture = GraphicForFile(fileName);
    if (!picture)
        throw EInvalidGraphicOperation("Unknown picture file extension (" + win::ToUtf8(fileName) + ")");
    picture->LoadFromFile(fileName);
    return picture;
}

void TIconEx::Draw(QPainter* canvas, const QRect& rect)
{
    if (!canvas || icon_.isNull())
        return;
    // Save and restore keep the smoothing hint from leaking into the caller's later painting.
    canvas->save();
    canvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas->drawImage(rect, icon_);
    canvas->restore();
}

void TIconEx::RaiseNotSizable()
{
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

bool DrawPictureInBox(QPainter& canvas, TGraphic& picture, const QRect& box, TThumbnailSize size, int quality)
{
    try {
        TGraphic* drawn = &picture;
        std::unique_ptr<TBMPImage> thumbnail;
        // On a surface with more pixels than logical ones, a reduced picture
        // keeps as many more.
        const qreal ratio = canvas.device() ? canvas.device()->devicePixelRatio() : 1;
        if (auto* gp = dynamic_cast<TGPGraphic*>(&picture)) {
            gp->InterpolationMode = quality;
            const int w = qRound(box.width() * ratio), h = qRound(box.height() * ratio);
            // The test relies on the enum's order, and both sides must be larger. With a 160 box
            // at ratio 2, w and h are 320, so a 400 by 300 picture is drawn unreduced.
            if (size <= ts160x120 && gp->Width() > w && gp->Height() > h) {
                thumbnail = gp->GetThumbnail(w, h);
                // Without a thumbnail, the full picture is drawn instead.
                if (thumbnail) {
                    thumbnail->InterpolationMode = quality;
                    drawn = thumbnail.get();
                }
            }
        }
        const QRect target = FitImageRect(box, drawn->Width(), drawn->Height(), false, true);
        drawn->Draw(&canvas, target);
        return true;
    } catch (...) {
        // The canvas may already be partly painted here.
        return false;
    }
}
