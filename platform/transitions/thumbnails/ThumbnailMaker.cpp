// Writes the pictures the program shows for its transitions into the
// transitions folder given: in "Thumbnail", for every transition of the
// catalogue "<identifier>.bmp" (its middle position between two sample
// pictures) and the shared default pictures "Trans.bmp" and "trans.bmp"
// (the program reads both spellings); beside them the two sample pictures
// the transition preview plays between, "TrFrom.jpg" and "TrTo.jpg".
#include "ColourConvert.h"
#include "Fadeworks.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int kWidth = 96, kHeight = 72;

// A picture as planar 4:2:0 (from a QImage, rows top first).
struct Planes {
    std::vector<uint8_t> y, u, v;
    TransFrame frame{};
    explicit Planes(const QImage& image)
        : y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4)
    {
        QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        RGB32ToYUV420(rgb.constBits(), int(rgb.bytesPerLine()), y.data(), u.data(), v.data(), kWidth,
                      kWidth / 2, kWidth / 2, kWidth, kHeight);
        frame = TransFrame{kTransFrameYUV420, y.data(), u.data(), v.data(), nullptr,
                           kWidth, kHeight, kWidth, kWidth / 2, kWidth / 2};
    }
    QImage ToImage() const
    {
        QImage out(kWidth, kHeight, QImage::Format_RGB32);
        YUV420ToRGB32(y.data(), u.data(), v.data(), kWidth, kWidth / 2, kWidth / 2, out.bits(),
                      int(out.bytesPerLine()), kWidth, kHeight, 255);
        return out;
    }
};

// Sample pictures: a warm sunset and a cool sea, with a horizon each.
QImage Sample(QRgb top, QRgb bottom, int width = kWidth, int height = kHeight)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, y < height * 3 / 5 ? top : bottom);
    return img;
}

const QRgb kFromTop = qRgb(240, 150, 60), kFromBottom = qRgb(90, 60, 40);
const QRgb kToTop = qRgb(90, 160, 230), kToBottom = qRgb(30, 70, 140);

bool Save(const QImage& image, const std::filesystem::path& path)
{
    return image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path.string()), "BMP");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <transitions folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path transitions = argv[1];
    const std::filesystem::path folder = transitions / "Thumbnail";
    std::filesystem::create_directories(folder);
    if (!TMInitFadeworks())
        return 1;
    Planes from(Sample(kFromTop, kFromBottom));
    Planes to(Sample(kToTop, kToBottom));
    bool ok = Sample(kFromTop, kFromBottom, 320, 240)
                  .save(QString::fromStdString((transitions / "TrFrom.jpg").string()), "JPG") &&
              Sample(kToTop, kToBottom, 320, 240)
                  .save(QString::fromStdString((transitions / "TrTo.jpg").string()), "JPG");
    for (int t = 0; t < TMGetTransTypeCount(); ++t) {
        for (int i = 0; i < TMGetTransCount(t); ++i) {
            const char* id = TMGetTransID(t, i);
            Planes dest(Sample(qRgb(0, 0, 0), qRgb(0, 0, 0)));
            TransParam param{};
            std::strncpy(param.id, id, 63);
            param.duration = 1.0;
            param.position = 0.5;
            TMTransitionProc(&dest.frame, &from.frame, &to.frame, &param);
            ok = Save(dest.ToImage(), folder / (std::string(id) + ".bmp")) && ok;
        }
    }
    // The shared pictures: the two samples side by side.
    QImage shared(kWidth, kHeight, QImage::Format_RGB32);
    QImage a = from.ToImage(), b = to.ToImage();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            shared.setPixel(x, y, (x < kWidth / 2 ? a : b).pixel(x, y));
    ok = Save(shared, folder / "Trans.bmp") && Save(shared, folder / "trans.bmp") && ok;
    TMUninitFadeworks();
    return ok ? 0 : 1;
}
