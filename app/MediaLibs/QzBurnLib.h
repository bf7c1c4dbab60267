// The burning library's binding and TQzBurner, which turns the library's
// progress callback into a call of its owner's progress method.
#pragma once
#include "LibraryBinding.h"
#include "QzBurn.h"

#include <string>

class TQzBurnLib : public TLibraryBinding {
public:
    TQzBurnLib() : TLibraryBinding("libQzBurn.so") {}
    decltype(&::QzBurn_Eject) Eject = nullptr;
    decltype(&::QzBurn_Erase) Erase = nullptr;
    decltype(&::QzBurn_GetDiscInformation) GetDiscInformation = nullptr;
    decltype(&::QzBurn_GetDiscSpace) GetDiscSpace = nullptr;
    decltype(&::QzBurn_FromTreeToImage) FromTreeToImage = nullptr;
    decltype(&::QzBurn_FromTreeToDisc) FromTreeToDisc = nullptr;
    decltype(&::QzBurn_GetLastErrorText) GetLastErrorText = nullptr;
    decltype(&::QzBurn_GetLastImageFile) GetLastImageFile = nullptr;

protected:
    void BindEntries() override;
    void ClearEntries() override;
};

// The one binding record of the burning library; it stays loaded until the program ends.
TQzBurnLib& QzBurnLib();

class TQzBurner;
// (sender, code, third argument, fourth argument) of the library's callback.
using TQzBurnProgress = TEvent<TQzBurner*, int, void*, void*>;

class TQzBurner : public TObject {
public:
    // Loads the library; a load failure raises the library-load error.
    TQzBurner(TQzBurnProgress progress, TObject* owner);

    // Each answers 0 on success and 1 when the library lacks the operation.
    int Eject(const std::string& drive);
    int Erase(const std::string& drive);
    int BurnFolderToDisc(const std::string& folder, const std::string& drive, const std::string& volumeLabel);
    int BurnFolderToImage(const std::string& folder, const std::string& imageFile, const std::string& volumeLabel);
    int GetDiscInformation(const std::string& drive, QzBurnDiscInformation& info);
    int GetDiscSpace(const std::string& drive, QzBurnDiscSpace& space);
    // Why the last operation of the calling thread failed, in the words of
    // the system, libburn or the tool; empty when the library does not say.
    std::string LastErrorText() const;
    // The file the last image of the calling thread went into (a numbered
    // name where the one asked for was taken by a link or a folder).
    std::string LastImageFile() const;

    TObject* Owner() const { return owner_; }

private:
    static int ProgressCallback(int code, void* context, void* third, void* fourth);
    TQzBurnProgress progress_;
    TObject* owner_;
};
