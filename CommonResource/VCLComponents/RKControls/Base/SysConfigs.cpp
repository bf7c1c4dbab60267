#include "SysConfigs.h"

#include "WideFileUtils.h"
#include "WinText.h"

#include <filesystem>

TConfig SysConfig;

namespace {

// Flushes and clears the main settings when the program ends.
struct SysConfigFinaliser {
    ~SysConfigFinaliser()
    {
        SysConfig.Flush();
        SysConfig.FileName.clear();
    }
} finaliser;

} // namespace

void InitSysConfig()
{
    // The extension is replaced on the file name only: a dot in a folder
    // name of the program's path is no extension.
    std::filesystem::path program = win::ToUtf8(WideParamStr(0));
    program.replace_extension(".ini");
    SysConfig.Init(win::ToUtf16(program.string()));
}

std::u16string TConfig::ReadString(const std::u16string& section, const std::u16string& key,
                                   const std::u16string& defaultValue) const
{
    return IniReadString(FileName, section, key, defaultValue);
}

std::string TConfig::ReadStringA(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    return IniReadStringA(FileName, section, key, defaultValue);
}

int32_t TConfig::ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue) const
{
    return IniReadInteger(FileName, section, key, defaultValue);
}

TDateTime TConfig::ReadDateTime(const std::u16string& section, const std::u16string& key,
                                TDateTime defaultValue) const
{
    return IniReadDateTime(FileName, section, key, defaultValue);
}

bool TConfig::ValueExists(const std::u16string& section, const std::u16string& key) const
{
    return IniValueExists(FileName, section, key);
}

void TConfig::WriteString(const std::u16string& section, const std::u16string& key,
                          const std::u16string& value) const
{
    IniWriteString(FileName, section, key, value);
}

void TConfig::WriteStringA(const std::string& section, const std::string& key, const std::string& value) const
{
    IniWriteStringA(FileName, section, key, value);
}

void TConfig::WriteBool(const std::u16string& section, const std::u16string& key, bool value) const
{
    IniWriteBool(FileName, section, key, value);
}

void TConfig::WriteDateTime(const std::u16string& section, const std::u16string& key, TDateTime value) const
{
    IniWriteDateTime(FileName, section, key, value);
}

void TConfig::EraseSection(const std::u16string& section) const { IniEraseSection(FileName, section); }

void TConfig::Flush() const
{
    if (!FileName.empty())
        IniUpdateFile(FileName);
}
