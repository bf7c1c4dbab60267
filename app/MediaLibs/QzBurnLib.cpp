#include "QzBurnLib.h"

namespace {
constexpr int kNotBound = 1;
}

void TQzBurnLib::BindEntries()
{
    Bind(Eject, "QzBurn_Eject");
    Bind(Erase, "QzBurn_Erase");
    Bind(GetDiscInformation, "QzBurn_GetDiscInformation");
    Bind(GetDiscSpace, "QzBurn_GetDiscSpace");
    Bind(FromTreeToImage, "QzBurn_FromTreeToImage");
    Bind(FromTreeToDisc, "QzBurn_FromTreeToDisc");
    Bind(GetLastErrorText, "QzBurn_GetLastErrorText");
    Bind(GetLastImageFile, "QzBurn_GetLastImageFile");
}

void TQzBurnLib::ClearEntries()
{
    Eject = nullptr;
    Erase = nullptr;
    GetDiscInformation = nullptr;
    GetDiscSpace = nullptr;
    FromTreeToImage = nullptr;
    FromTreeToDisc = nullptr;
    GetLastErrorText = nullptr;
    GetLastImageFile = nullptr;
}

TQzBurnLib& QzBurnLib()
{
    static TQzBurnLib lib;
    return lib;
}

TQzBurner::TQzBurner(TQzBurnProgress progress, TObject* owner) : progress_(progress), owner_(owner)
{
    QzBurnLib().Load();
}

int TQzBurner::ProgressCallback(int code, void* context, void* third, void* fourth)
{
    auto* burner = static_cast<TQzBurner*>(context);
    if (burner && burner->progress_)
        burner->progress_(burner, code, third, fourth);
    return 0;
}

int TQzBurner::Eject(const std::string& drive)
{
    auto f = QzBurnLib().Eject;
    return f ? f(drive.c_str()) : kNotBound;
}

int TQzBurner::Erase(const std::string& drive)
{
    auto f = QzBurnLib().Erase;
    return f ? f(drive.c_str()) : kNotBound;
}

int TQzBurner::BurnFolderToDisc(const std::string& folder, const std::string& drive, const std::string& volumeLabel)
{
    auto f = QzBurnLib().FromTreeToDisc;
    return f ? f(folder.c_str(), drive.c_str(), volumeLabel.c_str(), &ProgressCallback, this) : kNotBound;
}

int TQzBurner::BurnFolderToImage(const std::string& folder, const std::string& imageFile,
                                 const std::string& volumeLabel)
{
    auto f = QzBurnLib().FromTreeToImage;
    return f ? f(folder.c_str(), imageFile.c_str(), volumeLabel.c_str(), &ProgressCallback, this) : kNotBound;
}

int TQzBurner::GetDiscInformation(const std::string& drive, QzBurnDiscInformation& info)
{
    auto f = QzBurnLib().GetDiscInformation;
    return f ? f(drive.c_str(), &info) : kNotBound;
}

int TQzBurner::GetDiscSpace(const std::string& drive, QzBurnDiscSpace& space)
{
    auto f = QzBurnLib().GetDiscSpace;
    return f ? f(drive.c_str(), &space) : kNotBound;
}

namespace {

// A text of the library by the string getter convention; empty when the
// library lacks the getter.
std::string TextOf(int (*f)(char*, int))
{
    const int needed = f ? f(nullptr, 0) : 0;
    if (needed <= 1)
        return {};
    std::string text(size_t(needed), '\0');
    if (f(text.data(), needed) != needed)
        return {};
    text.resize(size_t(needed - 1));
    return text;
}

} // namespace

std::string TQzBurner::LastErrorText() const
{
    return TextOf(QzBurnLib().GetLastErrorText);
}

std::string TQzBurner::LastImageFile() const
{
    return TextOf(QzBurnLib().GetLastImageFile);
}
