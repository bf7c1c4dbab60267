/*
 * Turns entries of the shared SysConfig record into a loaded skin, product names and descrambled
 * texts. Each function reads the record anew on every call, so a changed entry counts from the
 * next call on. Apart from the skin functions, which set up the skin engine and the hints, they
 * only return values.
 */
#include "SettingsRoutines.h"

#include "LiveUpdateCheck.h"
#include "QZLogFile.h"
#include "RKHintWindow.h"
#include "SkinEngine.h"
#include "SysConfigs.h"
#include "WinSystem.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

bool SetupSkinFromSettings()
{
    return SetupSkin(SysConfig.ReadString(u"System", u"DefSkin", u"Default"));
}

bool SetupSkin(const std::u16string& skinName)
{
    // With the defaults this is the program's folder + "/Skin/Default".
    const QString folder = QString::fromStdString(win::ProgramPath().parent_path().string()) + "/" +
                           QString::fromStdU16String(SysConfig.ReadString(u"System", u"SkinPath", u"Skin")) +
                           "/" + QString::fromStdU16String(skinName);
    // A folder that is not there leaves the windows without a skin; the log
    // says which folder was looked for.
    if (!QFileInfo(folder).isDir())
        WriteLog("The skin folder " + folder.toStdString() + " does not exist: the windows are drawn without a skin.");
    TRKSkinEngine& engine = SkinEngine();
    // The path has to be set before the files are loaded. A missing folder does not end the
    // function: loading and the hints still follow.
    engine.SetSkinPath(folder);
    for (const char16_t* file : {u"Controls", u"Pictures", u"SkinForm"})
        engine.LoadSkinFile(file);
    // Every hint of the program is drawn by the skin.
    formkit::InstallSkinnedHints();
    // Tells only whether a name was given, not whether the skin loaded.
    return !skinName.empty();
}

std::u16string GetConfiguredProductName(bool full)
{
    return full ? SysConfig.ReadString(u"System", u"FullName", u"Norvale Morphwell")
                : SysConfig.ReadString(u"System", u"Name", u"Morphwell");
}

bool IsKnownProductName(const std::u16string& name)
{
    // An exact comparison, case included; the default full name, "Norvale Morphwell", is not among
    // them.
    return name == u"Norvale Reelpress Studio" || name == u"Norvale Reelpress Basic" ||
           name == u"Tellbrook Platterwise";
}

std::string ReadProductID()
{
    return SysConfig.ReadStringA("System", "ProductID", "");
}

std::string ReadCodeKey()
{
    return SysConfig.ReadStringA("System", "CodeKey2", "");
}

std::u16string ReadDescrambledSetting(const std::string& section, const std::string& key)
{
    const std::string codeKey = ReadCodeKey();
    if (codeKey.empty())
        return {};
    const std::string text = DescrambleConfigValue(SysConfig.ReadStringA(section, key, ""), codeKey);
    return QString::fromStdString(text).toStdU16String();
}

