// The picture library's binding and TDibImage, a picture held by one of its
// handles.
#pragma once
#include "LibraryBinding.h"
#include "QZ_ImageProc.h"

#include <memory>
#include <string>

class TImageProcLib : public TLibraryBinding {
public:
    TImageProcLib() : TLibraryBinding("libQZ_ImageProc.so") {}
    decltype(&::DICreate) DICreate = nullptr;
    decltype(&::DIDestroy) DIDestroy = nullptr;
    decltype(&::DILoadImage) DILoadImage = nullptr;
    decltype(&::DILoadImage32B) DILoadImage32B = nullptr;
    decltype(&::DICopyImage) DICopyImage = nullptr;
    decltype(&::DIGetBitmapInfo) DIGetBitmapInfo = nullptr;
    decltype(&::DIGetBits) DIGetBits = nullptr;
    decltype(&::DIGetWidth) DIGetWidth = nullptr;
    decltype(&::DIGetHeight) DIGetHeight = nullptr;

protected:
    void BindEntries() override;
    void ClearEntries() override;
};

TImageProcLib& ImageProcLib();

class TDibImage : public TObject {
public:
    // Loads the library (a load failure raises the library-load error) and
    // takes a new empty image of its own.
    TDibImage();
    // Keeps a given handle; destroying the object frees it only when owned.
    TDibImage(HDIIMAGE handle, bool owns);
    ~TDibImage() override;
    TDibImage(const TDibImage&) = delete;
    TDibImage& operator=(const TDibImage&) = delete;

    // A new image holding a copy of this one; null when the copy fails.
    std::unique_ptr<TDibImage> Clone() const;
    // A new image with the file loaded, empty when the file did not load.
    static std::unique_ptr<TDibImage> LoadFromFile(const std::u16string& fileName);
    // The same, always 32 bits per pixel.
    static std::unique_ptr<TDibImage> LoadFromFile32(const std::u16string& fileName);
    // Load into this image; the library's answer.
    bool Load(const std::u16string& fileName);
    bool Load32(const std::u16string& fileName);

    HDIIMAGE Handle() const { return handle_; }
    bool OwnsHandle() const { return owns_; }
    BITMAPINFOHEADER* GetBitmapInfo() const;
    uint8_t* GetBits() const;
    int GetWidth() const;
    int GetHeight() const;

private:
    HDIIMAGE handle_ = nullptr;
    bool owns_ = false;
};
