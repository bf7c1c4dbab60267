#include "Picture.h"

#include "WinText.h"

#include <QImageReader>
#include <QPainter>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>

namespace pagepix {

bool Drawable(int width, int height);

namespace {
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }
}

bool Drawable(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

QImage Blank(int width, int height)
{
    if (!Drawable(width, height))
        return QImage();
    QImage image(width, height, kFormat);
    image.fill(Qt::transparent);
    return image;
}

namespace {

struct CacheKey {
    std::u16string path;
    uintmax_t size = 0;
    std::filesystem::file_time_type time;
    int width = 0; // 0: the file as decoded
    int height = 0;
    bool operator==(const CacheKey& o) const
    {
        return path == o.path && size == o.size && time == o.time && width == o.width && height == o.height;
    }
};

class PictureCache {
public:
    bool Find(const CacheKey& key, QImage& out)
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == key) {
                entries_.splice(entries_.begin(), entries_, it);
                out = it->second;
                return true;
            }
        return false;
    }
    void Add(const CacheKey& key, const QImage& image)
    {
        std::lock_guard lock(mutex_);
        entries_.emplace_front(key, image);
        bytes_ += size_t(image.sizeInBytes());
        while (entries_.size() > 1 && bytes_ > kBudget) {
            bytes_ -= size_t(entries_.back().second.sizeInBytes());
            entries_.pop_back();
        }
    }

private:
    // About a dozen page-sized pictures, or many more frames and buttons.
    static constexpr size_t kBudget = 24u << 20;
    std::mutex mutex_;
    std::list<std::pair<CacheKey, QImage>> entries_;
    size_t bytes_ = 0;
};

PictureCache& Cache()
{
    static PictureCache cache;
    return cache;
}

bool KeyOf(const std::u16string& path, int width, int height, CacheKey& key)
{
    std::error_code ec;
    const std::filesystem::path file(QString::fromStdU16String(path).toStdString());
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    key.path = path;
    key.size = std::filesystem::file_size(file, ec);
    key.time = std::filesystem::last_write_time(file, ec);
    key.width = width;
    key.height = height;
    return !ec;
}

} // namespace

bool Load(const std::u16string& path, QImage& out)
{
    if (path.empty())
        return false;
    CacheKey key;
    if (!KeyOf(path, 0, 0, key))
        return false;
    if (Cache().Find(key, out))
        return true;
    QImageReader reader(QString::fromStdU16String(path));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    out = image.convertToFormat(kFormat);
    Cache().Add(key, out);
    return true;
}

bool LoadScaled(const std::u16string& path, int width, int height, QImage& out)
{
    CacheKey key;
    if (path.empty() || !Drawable(width, height) || !KeyOf(path, width, height, key))
        return false;
    if (Cache().Find(key, out))
        return true;
    QImage decoded;
    if (!Load(path, decoded))
        return false;
    out = Resized(decoded, width, height);
    Cache().Add(key, out);
    return true;
}

QImage Resized(const QImage& source, int width, int height)
{
    if (!Drawable(width, height) || source.isNull())
        return Blank(width, height);
    if (source.width() == width && source.height() == height)
        return source.convertToFormat(kFormat);
    return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(kFormat);
}

void Blend(QImage& target, const QImage& source, int x, int y, int width, int height, int sx, int sy)
{
    if (target.isNull() || source.isNull() || width <= 0 || height <= 0)
        return;
    if (target.format() != kFormat)
        target = target.convertToFormat(kFormat);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(x, y), source, QRect(sx, sy, width, height));
}

std::vector<uint8_t> Pack(const QImage& image)
{
    const QImage rows = image.convertToFormat(QImage::Format_ARGB32);
    const int width = rows.width();
    const int height = rows.height();
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + rowBytes * size_t(height));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(rowBytes * size_t(height));
    std::memcpy(block.data(), &header, sizeof header);
    uint8_t* out = block.data() + sizeof header;
    for (int row = 0; row < height; ++row)
        std::memcpy(out + size_t(row) * rowBytes, rows.constScanLine(height - 1 - row), rowBytes);
    return block;
}

size_t PackedSize(const BITMAPINFOHEADER* header)
{
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > 1024)
        return 0;
    if (header->biWidth <= 0 || header->biHeight == 0 || header->biWidth > 16384 ||
        header->biHeight > 16384 || header->biHeight < -16384)
        return 0;
    if ((header->biBitCount != 24 && header->biBitCount != 32) || header->biCompression != BI_RGB)
        return 0;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const size_t needed = size_t(RowBytes(header->biWidth, header->biBitCount)) * size_t(height);
    if (header->biSizeImage != 0 && header->biSizeImage < needed)
        return 0;
    return header->biSize + needed;
}

QImage Unpack(const BITMAPINFOHEADER* header)
{
    if (PackedSize(header) == 0)
        return QImage();
    const int width = header->biWidth;
    const bool bottomUp = header->biHeight > 0;
    const int height = bottomUp ? header->biHeight : -header->biHeight;
    const int bits = header->biBitCount;
    const int stride = RowBytes(width, bits);
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(header) + header->biSize;

    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + size_t(bottomUp ? height - 1 - y : y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = src + x * (bits / 8);
            const int alpha = bits == 32 ? p[3] : 255;
            anyAlpha = anyAlpha || alpha != 0;
            dst[x] = qRgba(p[2], p[1], p[0], alpha);
        }
    }
    if (bits == 32 && !anyAlpha) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] |= 0xFF000000u;
        }
    }
    return image.convertToFormat(kFormat);
}

} // namespace pagepix
