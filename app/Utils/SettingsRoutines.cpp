#include "SettingsRoutines.h"

#include "SkinEngine.h"
#include "SysConfigs.h"
#include "WinSystem.h"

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
    const QString folder = QString::fromStdString(win::ProgramPath().parent_path().string()) + "/" +
                           QString::fromStdU16String(SysConfig.ReadString(u"System", u"SkinPath", u"Skin")) +
                           "/" + QString::fromStdU16String(skinName);
    TRKSkinEngine& engine = SkinEngine();
    engine.SetSkinPath(folder);
    for (const char16_t* file : {u"Controls", u"Pictures", u"SkinForm"})
        engine.LoadSkinFile(file);
    return !skinName.empty();
}

std::u16string GetConfiguredProductName(bool full)
{
    return full ? SysConfig.ReadString(u"System", u"FullName", u"Norvale Morphwell")
                : SysConfig.ReadString(u"System", u"Name", u"Morphwell");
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

// The stored form: the text's bytes, each combined with a character of the
// key and with the byte stored before it, then reversed in runs whose
// lengths the key's characters give, written as hexadecimal digits.
namespace {

using Bytes = std::vector<uint8_t>;

uint8_t KeyByte(const std::string& key, size_t i)
{
    return uint8_t(key[i % key.size()]);
}

// Reversing the same runs twice gives the bytes back.
void ReverseRuns(Bytes& data, const std::string& key)
{
    size_t start = 0;
    for (size_t run = 0; start < data.size(); ++run) {
        const size_t length = std::min<size_t>(KeyByte(key, run) % 7 + 2, data.size() - start);
        std::reverse(data.begin() + long(start), data.begin() + long(start + length));
        start += length;
    }
}

uint8_t ChainSeed(const std::string& key)
{
    return uint8_t(key.size() * 31 + 0x5A);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string ScrambleConfigValue(const std::string& text, const std::string& key)
{
    if (key.empty())
        return {};
    Bytes data(text.size());
    uint8_t previous = ChainSeed(key);
    for (size_t i = 0; i < text.size(); ++i) {
        data[i] = uint8_t(uint8_t(text[i]) ^ KeyByte(key, i) ^ previous);
        previous = data[i];
    }
    ReverseRuns(data, key);
    static const char digits[] = "0123456789ABCDEF";
    std::string stored;
    for (uint8_t b : data) {
        stored += digits[b >> 4];
        stored += digits[b & 0x0F];
    }
    return stored;
}

std::string DescrambleConfigValue(const std::string& stored, const std::string& key)
{
    if (key.empty() || stored.size() % 2 != 0)
        return {};
    Bytes data(stored.size() / 2);
    for (size_t i = 0; i < data.size(); ++i) {
        const int high = HexDigit(stored[2 * i]);
        const int low = HexDigit(stored[2 * i + 1]);
        if (high < 0 || low < 0)
            return {};
        data[i] = uint8_t(high << 4 | low);
    }
    ReverseRuns(data, key);
    std::string text(data.size(), '\0');
    uint8_t previous = ChainSeed(key);
    for (size_t i = 0; i < data.size(); ++i) {
        text[i] = char(data[i] ^ KeyByte(key, i) ^ previous);
        previous = data[i];
    }
    // A text ends at its first zero byte.
    text.resize(std::min(text.size(), text.find('\0')));
    // Bytes that are not UTF-8 text were not stored with this key.
    if (QString::fromStdString(text).toStdString() != text)
        return {};
    return text;
}
