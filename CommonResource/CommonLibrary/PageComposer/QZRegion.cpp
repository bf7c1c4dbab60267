#include "QZRegion.h"

#include "Picture.h"
#include "TemplateIni.h"
#include "TextRender.h"
#include "ValueScan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------- QZRegion

int QZRegion::SameLayer(const QZRegion& other) const
{
    return layer == kLayerItem && other.layer == kLayerItem ? 1 : 0;
}

int QZRegion::CopyLook(const QZRegion& source)
{
    QZRegion::operator=(source);
    return 1;
}

void QZRegion::UpdateWindowRect(double scaleX, double scaleY)
{
    windowRect.left = LONG(pageRect.left * scaleX);
    windowRect.right = LONG(pageRect.right * scaleX);
    windowRect.top = LONG(pageRect.top * scaleY);
    windowRect.bottom = LONG(pageRect.bottom * scaleY);
    UpdateHandles();
}

void QZRegion::UpdatePageRect(double scaleX, double scaleY)
{
    if (scaleX == 0 || scaleY == 0)
        return;
    pageRect.left = LONG(windowRect.left / scaleX);
    pageRect.right = LONG(windowRect.right / scaleX);
    pageRect.top = LONG(windowRect.top / scaleY);
    pageRect.bottom = LONG(windowRect.bottom / scaleY);
    UpdateHandles();
}

void QZRegion::UpdateHandles()
{
    const RECT& r = windowRect;
    hitRect = r;
    hitRectGrown = RECT{r.left - halfSize, r.top - halfSize, r.right + halfSize, r.bottom + halfSize};
    const LONG midX = r.left + (r.right - r.left) / 2;
    const LONG midY = r.top + (r.bottom - r.top) / 2;
    const POINT points[8] = {{r.left, r.top},     {midX, r.top},     {r.right, r.top},
                             {r.left, midY},      {r.right, midY},   {r.left, r.bottom},
                             {midX, r.bottom},    {r.right, r.bottom}};
    for (int i = 0; i < 8; ++i)
        handles[i] = RECT{points[i].x - 3, points[i].y - 3, points[i].x + 3, points[i].y + 3};
}

int QZRegion::HitTest(int x, int y) const
{
    if (!RectHolds(hitRectGrown, x, y))
        return 0;
    for (int i = 0; i < 8; ++i)
        if (RectHolds(handles[i], x, y))
            return i + 1;
    return RectHolds(windowRect, x, y) ? 9 : 0;
}

// ------------------------------------------------------------- QZRegionBkg

QZRegionBkg::QZRegionBkg()
{
    layer = kLayerBackground;
    isVisible = 1;
    pageRect = RECT{0, 0, kPageWidth, kPageHeight};
}

std::unique_ptr<QZRegion> QZRegionBkg::Clone()
{
    auto copy = std::make_unique<QZRegionBkg>();
    static_cast<QZRegion&>(*copy) = *this;
    copy->picturePath = picturePath;
    copy->xmlPicturePath = xmlPicturePath;
    copy->previewPath = previewPath;
    copy->colour = colour;
    copy->fill = fill;
    // A source without a picture leaves the copy to build its own from the file.
    if (picture) {
        copy->picture = pagepix::Blank(RectWidth(pageRect), RectHeight(pageRect));
        *copy->picture = picture->copy();
    }
    return copy;
}

int QZRegionBkg::BuildImage(int force)
{
    if (force == 1)
        picture.reset();
    if (picture)
        return 1;
    picture = pagepix::Blank(RectWidth(pageRect), RectHeight(pageRect));
    if (picturePath.empty())
        return 1;
    QImage loaded;
    if (!pagepix::LoadScaled(picturePath, RectWidth(pageRect), RectHeight(pageRect), loaded))
        return 0;
    *picture = loaded;
    return 1;
}

// ------------------------------------------------------------- QZRegionBtn

namespace {

// Loads path into a picture of the region's page size; a missing path gives a
// blank picture resized the same way, a failed load a blank 40 x 30.
int BuildItemPicture(const std::u16string& path, const RECT& pageRect, std::optional<QImage>& picture,
                     QZRegionFrame* frame)
{
    const QImage blank = pagepix::Blank(kBlankItemWidth, kBlankItemHeight);
    QImage loaded;
    if (!path.empty() && !pagepix::Load(path, loaded)) {
        picture = blank;
        return 0;
    }
    if (frame)
        frame->ComputeThumbnailRect();
    if (path.empty())
        picture = pagepix::Resized(blank, RectWidth(pageRect), RectHeight(pageRect));
    else if (!pagepix::LoadScaled(path, RectWidth(pageRect), RectHeight(pageRect), picture.emplace()))
        picture = pagepix::Blank(RectWidth(pageRect), RectHeight(pageRect));
    return 1;
}

void BlendAtPageRect(QImage& target, const QImage& picture, const RECT& r)
{
    pagepix::Blend(target, picture, r.left, r.top, RectWidth(r), RectHeight(r));
}

// Brings a selectable region's picture up to date before it is drawn.
template <class Region>
bool Refresh(Region& region, int mode)
{
    if (!region.picture || mode == 1) {
        region.BuildImage(1);
    } else if (region.rebuild) {
        region.BuildImage(1);
        region.rebuild = 0;
    }
    return region.picture.has_value();
}

} // namespace

QZRegionBtn::QZRegionBtn(int buttonType)
    : type(buttonType)
{
    layer = kLayerItem;
}

std::unique_ptr<QZRegion> QZRegionBtn::Clone()
{
    auto copy = std::make_unique<QZRegionBtn>(*this);
    copy->picture.reset();
    return copy;
}

int QZRegionBtn::BuildImage(int force)
{
    if (force == 1)
        picture.reset();
    if (picture)
        return 1;
    return BuildItemPicture(imagePath, pageRect, picture, nullptr);
}

int QZRegionBtn::Draw(QImage& target, int mode)
{
    if (!Refresh(*this, mode))
        return 0;
    BlendAtPageRect(target, *picture, pageRect);
    return 1;
}

int QZRegionBtn::CopyLook(const QZRegion& source)
{
    const auto* from = dynamic_cast<const QZRegionBtn*>(&source);
    if (!from || typeid(*from) != typeid(*this))
        return 0;
    const int visible = isVisible, sel = isSel, focus = isFocus;
    QZRegion::operator=(*from);
    rebuild = from->rebuild;
    savedRect = from->savedRect;
    imagePath = from->imagePath;
    type = from->type;
    isVisible = visible;
    isSel = sel;
    isFocus = focus;
    picture.reset();
    return 1;
}

// ----------------------------------------------------------- QZRegionFrame

QZRegionFrame::QZRegionFrame()
{
    layer = kLayerItem;
}

std::unique_ptr<QZRegion> QZRegionFrame::Clone()
{
    auto copy = std::make_unique<QZRegionFrame>();
    static_cast<QZRegion&>(*copy) = *this;
    copy->isSel = isSel;
    copy->isFocus = isFocus;
    copy->rebuild = rebuild;
    copy->savedRect = savedRect;
    copy->framePath = framePath;
    copy->thumbnailPath = thumbnailPath;
    copy->thumbRect = thumbRect;
    copy->marginLeft = marginLeft;
    copy->marginRight = marginRight;
    copy->marginTop = marginTop;
    copy->marginBottom = marginBottom;
    copy->picture = std::move(picture);
    copy->thumbnail = std::move(thumbnail);
    picture.reset();
    thumbnail.reset();
    return copy;
}

void QZRegionFrame::FreeImage()
{
    picture.reset();
    thumbnail.reset();
}

int QZRegionFrame::BuildImage(int force)
{
    if (force == 1)
        picture.reset();
    if (picture)
        return 1;
    return BuildItemPicture(framePath, pageRect, picture, this);
}

void QZRegionFrame::ComputeThumbnailRect()
{
    const RECT& r = pageRect;
    if (RectIsZero(r)) {
        thumbRect = RECT{};
        return;
    }
    const TemplateIni ini(templatepath::FolderOf(framePath) + u"template.ini");
    marginTop = marginBottom = marginLeft = marginRight = 0;
    int* margins[] = {&marginTop, &marginBottom, &marginLeft, &marginRight};
    valuescan::ScanInts(ini.ReadString("main", "ThumbMargin"), margins, 4);
    thumbRect = RECT{r.left + marginLeft, r.top + marginTop, r.right - marginRight, r.bottom - marginBottom};
    const bool empty = thumbRect.left >= thumbRect.right || thumbRect.top >= thumbRect.bottom;
    if (empty || (!marginTop && !marginBottom && !marginLeft && !marginRight)) {
        const int w = RectWidth(r), h = RectHeight(r);
        thumbRect = RECT{r.left + LONG(w * 0.07), r.top + LONG(h * 0.09), r.left + LONG(w * 0.93),
                         r.top + LONG(h * 0.91)};
    }
}

bool QZRegionFrame::SetThumbnail(const BITMAPINFOHEADER* packed)
{
    QImage image = pagepix::Unpack(packed);
    if (image.isNull())
        return false;
    thumbnail = image;
    return true;
}

namespace {

// Clears the alpha of every thumbnail pixel that the frame picture's opaque
// border does not surround, so that the thumbnail shows through the opening
// only. Rows count from the bottom, as in a packed picture. A pixel is
// enclosed when, scanning the frame from its place with the step s, an
// opaque pixel lies below and above it in its column (row 0 never counts
// above) and then right and left of it in its row (column 0 never counts
// left). The scans are answered from the last and first opaque row of each
// column, and column of each row, among the places the step reaches.
void MaskThumbnail(QImage& thumb, const QImage& frame)
{
    const int W = frame.width(), H = frame.height();
    const int w = thumb.width(), h = thumb.height();
    if (W <= 0 || H <= 0)
        return;
    const int s = ((W >= 150 && H >= 145) || H == 124) ? 4 : 1;
    const QImage alpha = frame.convertToFormat(QImage::Format_ARGB32);
    auto opaque = [&](int rowFromBottom, int col) {
        return qAlpha(reinterpret_cast<const QRgb*>(alpha.constScanLine(H - 1 - rowFromBottom))[col]) >= 128;
    };
    constexpr int kNone = -1;
    constexpr int kFar = 1 << 30;
    std::vector<int> lastRow(size_t(W) * s, kNone), firstRow(size_t(W) * s, kFar);
    std::vector<int> lastCol(size_t(H) * s, kNone), firstCol(size_t(H) * s, kFar);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!opaque(y, x))
                continue;
            int& lr = lastRow[size_t(x) * s + y % s];
            lr = std::max(lr, y);
            if (y > 0) {
                int& fr = firstRow[size_t(x) * s + y % s];
                fr = std::min(fr, y);
            }
            int& lc = lastCol[size_t(y) * s + x % s];
            lc = std::max(lc, x);
            if (x > 0) {
                int& fc = firstCol[size_t(y) * s + x % s];
                fc = std::min(fc, x);
            }
        }
    for (int i = 0; i < h; ++i) {
        const int r = std::max(0, (H - h) / 2 + i - 1);
        auto* line = reinterpret_cast<QRgb*>(thumb.scanLine(h - 1 - i));
        for (int j = 0; j < w; ++j) {
            const int c = std::max(0, (W - w) / 2 + j - 1);
            bool enclosed = false;
            if (r < H && c < W) {
                const size_t column = size_t(c) * s + r % s;
                const size_t row = size_t(r) * s + c % s;
                enclosed = lastRow[column] >= r && firstRow[column] <= r && lastCol[row] >= c &&
                           firstCol[row] <= c;
            }
            if (!enclosed)
                line[j] = 0;
        }
    }
}

} // namespace

namespace {

// The middle of a picture in the shape of a width x height box: the title's
// picture fills its opening with its own proportions, its overflow cut.
QImage FillingCut(const QImage& picture, int width, int height)
{
    if (width <= 0 || height <= 0 || picture.width() <= 0 || picture.height() <= 0)
        return picture;
    const double box = double(width) / height;
    const double own = double(picture.width()) / picture.height();
    if (own > box) {
        const int w = std::max(1, int(std::lround(picture.height() * box)));
        return picture.copy((picture.width() - w) / 2, 0, w, picture.height());
    }
    const int h = std::max(1, int(std::lround(picture.width() / box)));
    return picture.copy(0, (picture.height() - h) / 2, picture.width(), h);
}

} // namespace

int QZRegionFrame::Draw(QImage& target, int mode)
{
    if (!Refresh(*this, mode))
        return 0;
    ComputeThumbnailRect();
    if (thumbnail && !thumbnail->isNull()) {
        QImage thumb = pagepix::Resized(FillingCut(*thumbnail, RectWidth(thumbRect), RectHeight(thumbRect)),
                                        RectWidth(thumbRect), RectHeight(thumbRect));
        if (!thumb.isNull()) {
            MaskThumbnail(thumb, *picture);
            BlendAtPageRect(target, thumb, thumbRect);
        }
    }
    BlendAtPageRect(target, *picture, pageRect);
    return 1;
}

int QZRegionFrame::CopyLook(const QZRegion& source)
{
    const auto* from = dynamic_cast<const QZRegionFrame*>(&source);
    if (!from)
        return 0;
    framePath = from->framePath;
    layer = from->layer;
    halfSize = from->halfSize;
    pageRect = from->pageRect;
    ComputeThumbnailRect();
    return 1;
}

// ------------------------------------------------------------ QZRegionText

QZRegionText::QZRegionText()
{
    layer = kLayerText;
    isVisible = 1;
}

std::unique_ptr<QZRegion> QZRegionText::Clone()
{
    auto copy = std::make_unique<QZRegionText>(*this);
    copy->picture.reset();
    return copy;
}

std::unique_ptr<QZRegion> QZRegionFrameText::Clone()
{
    auto copy = std::make_unique<QZRegionFrameText>(*this);
    copy->picture.reset();
    return copy;
}

int QZRegionText::BuildImage(int force)
{
    if (force == 1)
        picture.reset();
    if (picture)
        return 1;
    if (remeasure) {
        const auto size = textrender::Measure(fontName, fontSize, style, content);
        pageRect.right = pageRect.left + (size.width ? size.width : 25);
        pageRect.bottom = pageRect.top + (size.height ? size.height : 25);
        remeasure = 0;
    }
    const int w = RectWidth(pageRect), h = RectHeight(pageRect);
    if (!content.empty()) {
        // A box placed too narrow for the whole text to stay readable shows
        // as much of it as does, cut short with "…"; a box the user sized
        // has the whole text stretched to it.
        const std::u16string words = fitted ? textrender::Readable(fontName, fontSize, style, content, w) : content;
        QImage rendered;
        textrender::Render(rendered, words, fontName, style, fontSize, colour, w, h);
        picture = rendered;
    } else {
        picture = (w && h) ? pagepix::Blank(w, h) : pagepix::Blank(20, 10);
    }
    return 1;
}

int QZRegionText::Draw(QImage& target, int mode)
{
    if (!Refresh(*this, mode))
        return 0;
    BlendAtPageRect(target, *picture, pageRect);
    return 1;
}

int QZRegionText::CopyLook(const QZRegion& source)
{
    const auto* from = dynamic_cast<const QZRegionText*>(&source);
    if (!from || typeid(*from) != typeid(*this))
        return 0;
    const int visible = isVisible, sel = isSel, focus = isFocus;
    const std::u16string keep = content;
    QZRegion::operator=(*from);
    rebuild = from->rebuild;
    savedRect = from->savedRect;
    fontName = from->fontName;
    fontSize = from->fontSize;
    colour = from->colour;
    style = from->style;
    remeasure = from->remeasure;
    isVisible = visible;
    isSel = sel;
    isFocus = focus;
    content = keep;
    picture.reset();
    return 1;
}

void QZRegionText::Remeasure(float size)
{
    if (!content.empty() && RectWidth(pageRect) > 0 && RectHeight(pageRect) > 0) {
        const auto measured = textrender::Measure(fontName, size, style, content);
        pageRect.right = pageRect.left + measured.width;
        pageRect.bottom = pageRect.top + measured.height;
        remeasure = 1;
    }
    fontSize = size;
}

namespace {

// Where a text of its own size natural, centred at centre, stands between
// low and high along one axis: its first pixel and its size.
struct Placed {
    long long from;
    long long size;
};
Placed PlaceWithin(long long centre, long long natural, long long low, long long high, bool narrowed)
{
    const long long room = high - low;
    if (room <= 0)
        return {centre - natural / 2, natural};
    long long size = std::min(natural, room);
    // Narrowed about a centre within the room, but never below what stays
    // readable; a text that needs more room than that about its centre, or
    // whose centre lies outside, moves in (cut short when even the whole
    // room is too narrow for it, see textrender::Readable).
    if (narrowed && centre > low && centre < high) {
        const long long about = 2 * std::min(centre - low, high - centre);
        const long long readable = textrender::ReadableWidth(int(std::min<long long>(natural, INT32_MAX)));
        size = std::min(size, std::max({about, room / 2, readable}));
    }
    return {std::clamp(centre - size / 2, low, high - size), size};
}

} // namespace

void QZRegionText::FitCentred(const RECT& area)
{
    if (content.empty())
        return;
    const auto measured = textrender::Measure(fontName, fontSize, style, content);
    // The centre rounded down stays the centre rounded down of the new box,
    // so fitting again and again never walks the text aside.
    const long long x = FloorHalf((long long)pageRect.left + pageRect.right);
    const long long y = FloorHalf((long long)pageRect.top + pageRect.bottom);
    const Placed across = PlaceWithin(x, measured.width ? measured.width : 25, area.left, area.right, true);
    const Placed down = PlaceWithin(y, measured.height ? measured.height : 25, area.top, area.bottom, false);
    pageRect.left = LONG(across.from);
    pageRect.right = LONG(across.from + across.size);
    pageRect.top = LONG(down.from);
    pageRect.bottom = LONG(down.from + down.size);
    remeasure = 0;
    fitted = 1;
    picture.reset();
}
