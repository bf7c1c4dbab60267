/*
 * Sends every read and write of a settings record either through its store of unsaved values or
 * straight to the INI file. The typed reads and writes convert to and from text around ReadString
 * and WriteString, while writes and section erases meet in Change, so the choice between store and
 * file is made in few places. SysConfig needs InitSysConfig before use, since its file name is
 * empty until then.
 */
#include "SysConfigs.h"

#include "WideFileUtils.h"
#include "WinText.h"

#include <filesystem>

TConfig SysConfig;

namespace {

// Flushes and clears the main settings when the program ends.
struct SysConfigFinaliser {
    // Declared after SysConfig in the same source file, so it is destroyed first and the record is
    // still alive when it is flushed.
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

void TConfig::Init(const std::u16string& fileName)
{
    FileName = fileName;
    // Copies of the record made earlier keep the old store with its changes; this record alone
    // moves to the empty one.
    if (Unsaved)
        Unsaved = Unsaved->Fresh();
}

void TConfig::KeepUnsavedValues(TUnsavedSettings::TRefused onRefused)
{
    // A second call puts an empty store in place of the old one, whose changes this record then no
    // longer sees.
    Unsaved = std::make_shared<TUnsavedSettings>(std::move(onRefused));
}

std::u16string TConfig::ReadString(const std::u16string& section, const std::u16string& key,
                                   const std::u16string& defaultValue) const
{
    if (Unsaved) {
        std::u16string value;
        switch (Unsaved->Find(section, key, value)) {
        // An unsaved value is answered up to 4095 characters, but the store keeps the full text
        // and writes that to the file.
        case TUnsavedSettings::TKnown::Value: return value.substr(0, 4095);
        case TUnsavedSettings::TKnown::Gone: return defaultValue;
        case TUnsavedSettings::TKnown::No: break;
        }
    }
    return IniReadString(FileName, section, key, defaultValue);
}

std::string TConfig::ReadStringA(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    return IniTextToAnsi(ReadString(win::ToUtf16(section), win::ToUtf16(key), win::ToUtf16(defaultValue)));
}

int32_t TConfig::ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue) const
{
    // The default goes to the conversion, not to ReadString: an absent key arrives as empty text.
    return IniTextToInteger(ReadString(section, key, u""), defaultValue);
}

TDateTime TConfig::ReadDateTime(const std::u16string& section, const std::u16string& key,
                                TDateTime defaultValue) const
{
    return IniTextToDateTime(ReadString(section, key, u""), defaultValue);
}

bool TConfig::ValueExists(const std::u16string& section, const std::u16string& key) const
{
    std::u16string value;
    // An erase the file refused may have left the key there, so Gone must answer false without
    // asking the file.
    if (Unsaved)
        if (const auto known = Unsaved->Find(section, key, value); known != TUnsavedSettings::TKnown::No)
            return known == TUnsavedSettings::TKnown::Value;
    return IniValueExists(FileName, section, key);
}

void TConfig::Change(const std::u16string& section, const std::u16string* key, const std::u16string* value) const
{
    // A null key stands for erasing the section. With a key, value must not be null, as the direct
    // path dereferences it.
    if (Unsaved)
        Unsaved->Write(FileName, section, key, value);
    else if (key)
        IniWriteString(FileName, section, *key, *value);
    else
        IniEraseSection(FileName, section);
}

void TConfig::WriteString(const std::u16string& section, const std::u16string& key,
                          const std::u16string& value) const
{
    Change(section, &key, &value);
}

void TConfig::WriteStringA(const std::string& section, const std::string& key, const std::string& value) const
{
    WriteString(win::ToUtf16(section), win::ToUtf16(key), win::ToUtf16(value));
}

void TConfig::WriteBool(const std::u16string& section, const std::u16string& key, bool value) const
{
    WriteString(section, key, value ? u"1" : u"0");
}

void TConfig::WriteDateTime(const std::u16string& section, const std::u16string& key, TDateTime value) const
{
    WriteString(section, key, win::ToUtf16(DateTimeToIniText(value)));
}

void TConfig::EraseSection(const std::u16string& section) const
{
    Change(section, nullptr, nullptr);
}

void TConfig::Flush() const
{
    if (FileName.empty())
        return;
    // The retry comes first, so that values it manages to store are in place before the file is
    // updated.
    if (Unsaved)
        Unsaved->Retry(FileName);
    IniUpdateFile(FileName);
}
