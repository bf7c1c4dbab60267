// A settings record naming one INI file, with the store's operations on it,
// and the program's main settings record.
#pragma once
#include "IniUtils.h"

#include <string>

struct TConfig {
    std::u16string FileName;

    void Init(const std::u16string& fileName) { FileName = fileName; }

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
    // Nothing for an empty file name.
    void Flush() const;
};

// The program's main settings: the program's file with the extension ".ini".
extern TConfig SysConfig;
// Fills SysConfig at start-up; it is flushed and cleared at program end.
void InitSysConfig();
