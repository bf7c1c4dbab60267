/*
 * Points the process-wide skin, language, settings and link handling at what a test needs; all but
 * the skin are undone by LeaveProgramFolder or by a destructor.
 */
#include "WindowsTestSupport.h"

#include "Phrasery.h"
#include "SkinEngine.h"

#include <QDesktopServices>

namespace wintest {

void UseProgramFolder()
{
    const std::filesystem::path bin = testsupport::programDir();
    const QString skin = QString::fromStdString((bin / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != skin)
        SkinEngine().SetSkinPath(skin);
    for (const char16_t* file : {u"Controls", u"Pictures", u"SkinForm"})
        ASSERT_TRUE(SkinEngine().LoadSkinFile(file));
    const std::u16string pattern = QString::fromStdString((bin / "Languages" / "*.dat").string()).toStdU16String();
    ASSERT_GE(MLInit(pattern.c_str()), 1);
    ASSERT_TRUE(MLLoadLanguageResByName(u"English"));
}

void LeaveProgramFolder()
{
    MLClose();
}

// The settings are copied before the body runs, so saved_ holds the state from before Init.
TestSettings::TestSettings(const std::string& ini) : saved_(SysConfig)
{
    testsupport::writeFile(dir_ / "Reelpress.ini", ini);
    SysConfig.Init(QString::fromStdString(Path()).toStdU16String());
}

TestSettings::~TestSettings()
{
    SysConfig = saved_;
}

UrlRecorder::UrlRecorder()
{
    // Qt finds the receiver by this name, so it must match the slot Open in the header.
    QDesktopServices::setUrlHandler("http", this, "Open");
    QDesktopServices::setUrlHandler("https", this, "Open");
}

UrlRecorder::~UrlRecorder()
{
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

} // namespace wintest
