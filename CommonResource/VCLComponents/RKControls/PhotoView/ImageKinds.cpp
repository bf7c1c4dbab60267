/*
 * Maps a file name's extension to an image kind through a fixed table, falling back to JPEG.
 */
#include "ImageKinds.h"

#include <QString>

namespace {

struct KindName {
    const char* extension;
    TImageKind kind;
};

const KindName kKinds[] = {
    {"bmp", TImageKind::Bmp},  {"dib", TImageKind::Bmp},       {"jpg", TImageKind::Jpeg},
    {"jpeg", TImageKind::Jpeg}, {"gif", TImageKind::Gif},      {"png", TImageKind::Png},
    {"jp2", TImageKind::Jpeg2000}, {"tif", TImageKind::Tiff},  {"tiff", TImageKind::Tiff},
    {"ico", TImageKind::Icon}, {"wmf", TImageKind::Wmf},       {"emf", TImageKind::Emf},
};

} // namespace

TImageKind ImageKindOf(const std::u16string& fileName)
{
    const QString name = QString::fromStdU16String(fileName);
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    // In "a.b/pic" the last dot comes before the slash and is no extension; a name with neither
    // gives -1 for both and also ends here.
    if (dot <= slash)
        return TImageKind::Jpeg;
    const QString extension = name.mid(dot + 1).toLower();
    for (const KindName& k : kKinds) {
        if (extension == QLatin1String(k.extension))
            return k.kind;
    }
    return TImageKind::Jpeg;
}
