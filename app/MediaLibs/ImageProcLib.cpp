#include "ImageProcLib.h"

#include "BoundCall.h"

void TImageProcLib::BindEntries()
{
    Bind(DICreate, "DICreate");
    Bind(DIDestroy, "DIDestroy");
    Bind(DILoadImage, "DILoadImage");
    Bind(DILoadImage32B, "DILoadImage32B");
    Bind(DICopyImage, "DICopyImage");
    Bind(DIGetBitmapInfo, "DIGetBitmapInfo");
    Bind(DIGetBits, "DIGetBits");
    Bind(DIGetWidth, "DIGetWidth");
    Bind(DIGetHeight, "DIGetHeight");
}

void TImageProcLib::ClearEntries()
{
    DICreate = nullptr;
    DIDestroy = nullptr;
    DILoadImage = nullptr;
    DILoadImage32B = nullptr;
    DICopyImage = nullptr;
    DIGetBitmapInfo = nullptr;
    DIGetBits = nullptr;
    DIGetWidth = nullptr;
    DIGetHeight = nullptr;
}

TImageProcLib& ImageProcLib()
{
    static TImageProcLib lib;
    return lib;
}

TDibImage::TDibImage() : owns_(true)
{
    ImageProcLib().Load();
    handle_ = BoundCall(ImageProcLib().DICreate, HDIIMAGE(nullptr));
}

TDibImage::TDibImage(HDIIMAGE handle, bool owns) : handle_(handle), owns_(owns)
{
    ImageProcLib().Load();
}

TDibImage::~TDibImage()
{
    if (handle_ && owns_ && ImageProcLib().DIDestroy)
        ImageProcLib().DIDestroy(handle_);
}

std::unique_ptr<TDibImage> TDibImage::Clone() const
{
    auto copy = std::make_unique<TDibImage>();
    if (!BoundCall(ImageProcLib().DICopyImage, BOOL(FALSE), copy->handle_, handle_))
        return nullptr;
    return copy;
}

std::unique_ptr<TDibImage> TDibImage::LoadFromFile(const std::u16string& fileName)
{
    auto image = std::make_unique<TDibImage>();
    image->Load(fileName);
    return image;
}

std::unique_ptr<TDibImage> TDibImage::LoadFromFile32(const std::u16string& fileName)
{
    auto image = std::make_unique<TDibImage>();
    image->Load32(fileName);
    return image;
}

bool TDibImage::Load(const std::u16string& fileName)
{
    return BoundCall(ImageProcLib().DILoadImage, BOOL(FALSE), handle_, fileName.c_str()) != FALSE;
}

bool TDibImage::Load32(const std::u16string& fileName)
{
    return BoundCall(ImageProcLib().DILoadImage32B, BOOL(FALSE), handle_, fileName.c_str()) != FALSE;
}

BITMAPINFOHEADER* TDibImage::GetBitmapInfo() const
{
    return BoundCall(ImageProcLib().DIGetBitmapInfo, static_cast<BITMAPINFOHEADER*>(nullptr), handle_);
}

uint8_t* TDibImage::GetBits() const
{
    return BoundCall(ImageProcLib().DIGetBits, static_cast<uint8_t*>(nullptr), handle_);
}

int TDibImage::GetWidth() const
{
    return BoundCall(ImageProcLib().DIGetWidth, 0, handle_);
}

int TDibImage::GetHeight() const
{
    return BoundCall(ImageProcLib().DIGetHeight, 0, handle_);
}
