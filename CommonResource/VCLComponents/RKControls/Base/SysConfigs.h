// A settings record naming one INI file, with the store's operations on it,
// and the program's main settings record.
//
// A write the file refuses raises "Unable to write to %s" (IniUtils.h),
// unless the record keeps unsaved values: then the value is kept in memory
// instead (reads answer it, later writes and Flush try to store it again)
// and the report given is told that values go unsaved.
#pragma once
#include "IniUtils.h"
#include "UnsavedSettings.h"

#include <memory>
#include <string>

struct TConfig {
    std::u16string FileName;
    // Set by KeepUnsavedValues; copies of the record share it.
    std::shared_ptr<TUnsavedSettings> Unsaved;

    // A new file starts with nothing unsaved.
    void Init(const std::u16string& fileName);
    void KeepUnsavedValues(TUnsavedSettings::TRefused onRefused);

    std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                              const std::u16string& defaultValue) const;
    std::string ReadStringA(const std::string& section, const std::string& key,
                            const std::string& defaultValue) const;
    int32_t ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue) const;
    TDateTime ReadDateTime(const std::u16string& section, const std::u16string& key, TDateTime defaultValue) const;
    bool ValueExists(const std::u16string& section, const std::u16string& key) const;

    void WriteString(const std::u16string& section, const std::u16string& key, const std::u16string& value) const;
    void WriteStringA(const std::string& section, const std::string& key, const std::string& value) const;
    void WriteBool(const std::u16string& section, const std::u16string& key, bool value) const;
    void WriteDateTime(const std::u16string& section, const std::u16string& key, TDateTime value) const;
    void EraseSection(const std::u16string& section) const;
    // Nothing for an empty file name; else stores what is unsaved, if it can.
    void Flush() const;

private:
    void Change(const std::u16string& section, const std::u16string* key, const std::u16string* value) const;
};

// The program's main settings: the program's file with the extension ".ini".
extern TConfig SysConfig;
// Fills SysConfig at start-up; it is flushed and cleared at program end.
void InitSysConfig();
