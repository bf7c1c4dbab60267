// Turning a file or a picture into the picture of a thumbnail: loading a
// picture file by its image kind, an icon picture that draws stretched, the
// thumbnail box sizes and drawing a picture into a box. Safe on a worker
// thread (the pictures made here are not animated).
#pragma once
#include "GPGraphics.h"
#include "ImageKinds.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include <memory>
#include <string>

enum TThumbnailSize { ts40x30, ts80x60, ts120x90, ts160x120, ts320x240, tsCustom };

// The box of a thumbnail: the five fixed sizes are square (ts40x30 gives 40
// by 40); tsCustom takes the custom width and height; a border adds 2 to both
// sides of any box.
QSize ThumbBoxSize(TThumbnailSize size, int customWidth, int customHeight, bool border);

// A new picture read from the file (the path is used as it is, Unicode
// included): BMP and icon kinds through their picture classes, every other
// kind through the class registered for the file's extension. Raises when the
// file cannot be read as a picture or no class is registered for it.
std::unique_ptr<TGraphic> LoadPictureFile(const std::u16string& fileName, TImageKind kind);

// An icon picture that draws itself stretched to the rectangle; its size is
// its own picture's.
class TIconEx : public TGraphic {
public:
    explicit TIconEx(QImage icon) : icon_(std::move(icon)) {}
    void Draw(QPainter* canvas, const QRect& rect) override;
    bool Empty() const override { return icon_.isNull(); }
    int Width() const override { return icon_.width(); }
    int Height() const override { return icon_.height(); }
    void SetWidth(int) override { RaiseNotSizable(); }
    void SetHeight(int) override { RaiseNotSizable(); }
    void LoadFromStream(TStream&) override { RaiseNotSizable(); }
    void SaveToStream(TStream&) override { RaiseNotSizable(); }
    const QImage& Image() const { return icon_; }

private:
    [[noreturn]] static void RaiseNotSizable();
    QImage icon_;
};

// Draws the picture into the box: a picture of the picture layer draws with
// the quality as its interpolation and, for the sizes up to ts160x120, a
// picture larger than the box both ways is first reduced to a thumbnail of
// the box. The picture keeps its aspect ratio, shrinks to fit when larger,
// keeps its natural size when smaller, and is centred. False when drawing
// failed.
bool DrawPictureInBox(QPainter& canvas, TGraphic& picture, const QRect& box, TThumbnailSize size, int quality);
