// The QZ_ImageProc exports. Image handles are checked against the images
// made here (by DICreate and for QZ_Text); no exception leaves them.
#include "QZ_ImageProc.h"

#include "DibImageData.h"
#include "ExportGuard.h"

#include <QImageReader>
#include <QString>

namespace {

QImage Read(const WCHAR* fileName)
{
    if (!fileName || !*fileName)
        return {};
    QImageReader reader(QString::fromUtf16(fileName));
    // Applies the orientation stored in the file, so a photo marked as turned a quarter has its
    // width and height swapped here.
    reader.setAutoTransform(true);
    // A file that cannot be read gives a null picture, which Assign refuses; that is how the load
    // functions report failure.
    return reader.read();
}

} // namespace

QZ_IMAGEPROC_API HDIIMAGE DICreate()
{
    return ExportGuard<HDIIMAGE>(nullptr, [&]() -> HDIIMAGE {
        return Live<DIImage_>().Add(new DIImage_());
    });
}

QZ_IMAGEPROC_API void DIDestroy(HDIIMAGE image)
{
    ExportGuard([&] {
        // Deletes only what the live list still held, so a null handle or a second call for the
        // same image does nothing.
        if (Live<DIImage_>().Remove(image))
            delete image;
    });
}

QZ_IMAGEPROC_API BOOL DILoadImage(HDIIMAGE image, const WCHAR* fileName)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        // The handle is looked up before any access, because a stale pointer must not be
        // dereferenced; the other functions taking a handle do the same.
        image = Live<DIImage_>().Find(image);
        if (!image)
            return FALSE;
        QImage picture = Read(fileName);
        // Assign leaves the image untouched for a null picture, so a failed load keeps the old
        // one.
        return imageproc::Assign(*image, picture, picture.hasAlphaChannel()) ? TRUE : FALSE;
    });
}

QZ_IMAGEPROC_API BOOL DILoadImage32B(HDIIMAGE image, const WCHAR* fileName)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        image = Live<DIImage_>().Find(image);
        if (!image)
            return FALSE;
        // Passing true regardless of the file gives a picture without alpha a fourth byte of 255.
        return imageproc::Assign(*image, Read(fileName), true) ? TRUE : FALSE;
    });
}

QZ_IMAGEPROC_API BOOL DICopyImage(HDIIMAGE dest, HDIIMAGE source)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        dest = Live<DIImage_>().Find(dest);
        source = Live<DIImage_>().Find(source);
        // An empty source counts as failure and leaves dest as it was.
        if (!dest || !source || source->Empty())
            return FALSE;
        // Copying an image onto itself succeeds without work. Otherwise the pixels are duplicated,
        // and the two handles share nothing afterwards.
        if (dest != source)
            *dest = *source;
        return TRUE;
    });
}

QZ_IMAGEPROC_API BITMAPINFOHEADER* DIGetBitmapInfo(HDIIMAGE image)
{
    return ExportGuard<BITMAPINFOHEADER*>(nullptr, [&]() -> BITMAPINFOHEADER* {
        image = Live<DIImage_>().Find(image);
        // Points into the image itself: a later load changes the values behind it, and DIDestroy
        // ends it.
        return image && !image->Empty() ? &image->header : nullptr;
    });
}

QZ_IMAGEPROC_API uint8_t* DIGetBits(HDIIMAGE image)
{
    return ExportGuard<uint8_t*>(nullptr, [&]() -> uint8_t* {
        image = Live<DIImage_>().Find(image);
        // A successful load or a copy into this image can replace the buffer, so callers must
        // fetch the pointer again afterwards.
        return image && !image->Empty() ? image->bits.data() : nullptr;
    });
}

QZ_IMAGEPROC_API int DIGetPitch(HDIIMAGE image)
{
    return ExportGuard<int>(0, [&]() -> int {
        image = Live<DIImage_>().Find(image);
        // Worked out from the header at each call, by the same formula Assign used to lay out the
        // rows.
        return image && !image->Empty() ? imageproc::Pitch(image->header.biWidth, image->header.biBitCount)
                                        : 0;
    });
}

QZ_IMAGEPROC_API int DIGetBitCount(HDIIMAGE image)
{
    return ExportGuard<int>(0, [&]() -> int {
        image = Live<DIImage_>().Find(image);
        return image && !image->Empty() ? image->header.biBitCount : 0;
    });
}

QZ_IMAGEPROC_API int DIGetWidth(HDIIMAGE image)
{
    return ExportGuard<int>(0, [&]() -> int {
        image = Live<DIImage_>().Find(image);
        return image && !image->Empty() ? image->header.biWidth : 0;
    });
}

QZ_IMAGEPROC_API int DIGetHeight(HDIIMAGE image)
{
    return ExportGuard<int>(0, [&]() -> int {
        image = Live<DIImage_>().Find(image);
        // Positive for pictures stored by Assign, which marks them as bottom-up.
        return image && !image->Empty() ? image->header.biHeight : 0;
    });
}
