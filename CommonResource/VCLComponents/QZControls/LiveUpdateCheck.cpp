#include "LiveUpdateCheck.h"

#include "RKThread.h"
#include "WideFileUtils.h"
#include "WinText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

TConfig& LiveUpdateConfig()
{
    static TConfig config = [] {
        TConfig c;
        c.Init(WideExtractFilePath(WideParamStr(0)) + u"LiveUpdate.ini");
        return c;
    }();
    return config;
}

// --- scrambled values ---------------------------------------------------------------
// Each byte is combined with a key character and with the scrambled byte
// before it; then runs of bytes, their lengths taken from the key, are
// reversed in place.

namespace {

void ReverseRuns(std::string& bytes, const std::string& key)
{
    size_t at = 0;
    for (size_t k = 0; at < bytes.size(); ++k) {
        size_t run = size_t((unsigned char)key[k % key.size()] % 7) + 1;
        size_t end = std::min(bytes.size(), at + run);
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(end));
        at = end;
    }
}

int HexValue(char c)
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
    std::string bytes(text.size(), '\0');
    unsigned char previous = (unsigned char)key.size();
    for (size_t i = 0; i < text.size(); ++i) {
        previous = (unsigned char)text[i] ^ (unsigned char)key[i % key.size()] ^ previous;
        bytes[i] = char(previous);
    }
    ReverseRuns(bytes, key);
    std::string hex;
    for (unsigned char b : bytes) {
        char two[3];
        snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

std::string DescrambleConfigValue(const std::string& stored, const std::string& key)
{
    if (key.empty() || stored.size() % 2 != 0)
        return {};
    std::string bytes;
    for (size_t i = 0; i < stored.size(); i += 2) {
        int hi = HexValue(stored[i]), lo = HexValue(stored[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        bytes += char(hi * 16 + lo);
    }
    ReverseRuns(bytes, key);
    std::string text(bytes.size(), '\0');
    unsigned char previous = (unsigned char)key.size();
    for (size_t i = 0; i < bytes.size(); ++i) {
        text[i] = char((unsigned char)bytes[i] ^ (unsigned char)key[i % key.size()] ^ previous);
        previous = (unsigned char)bytes[i];
    }
    return text;
}

// --- the address -----------------------------------------------------------------------

std::u16string GetUpdateUrl()
{
    if (SysConfig.FileName.empty())
        SysConfig = LiveUpdateConfig();
    if (SysConfig.ValueExists(u"Http", u"UpdateUrl")) {
        std::string stored = SysConfig.ReadStringA("Http", "UpdateUrl", "");
        std::string plain = DescrambleConfigValue(stored, SysConfig.ReadStringA("System", "CodeKey2", ""));
        if (plain.rfind("http://", 0) == 0 || plain.rfind("https://", 0) == 0)
            return win::ToUtf16(plain);
        return win::ToUtf16(stored);
    }
    return LiveUpdateConfig().ReadString(u"System", u"UpdateUrl", u"");
}

bool FillUpdateAddress(const std::u16string& templ, const std::u16string& productId, const std::u16string& version,
                       std::u16string& address)
{
    address.clear();
    const std::u16string* values[] = {&productId, &version};
    size_t used = 0;
    for (size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != u'%') {
            address += templ[i];
            continue;
        }
        char16_t next = i + 1 < templ.size() ? templ[i + 1] : 0;
        if (next == u'%') {
            address += u'%';
        } else if (next == u's' && used < 2) {
            address += *values[used++];
        } else {
            address.clear();
            return false;
        }
        ++i;
    }
    return true;
}

// --- versions ---------------------------------------------------------------------------------

int CompareVersionText(const std::u16string& a, const std::u16string& b)
{
    auto parts = [](const std::u16string& s) {
        std::vector<std::u16string> out(1);
        for (char16_t c : s) {
            if (c == u'.')
                out.emplace_back();
            else
                out.back().push_back(c);
        }
        return out;
    };
    auto isNumber = [](const std::u16string& s) {
        return !s.empty() && s.size() < 10 && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    };
    auto pa = parts(a), pb = parts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        std::u16string x = i < pa.size() ? pa[i] : u"0", y = i < pb.size() ? pb[i] : u"0";
        if (x.empty())
            x = u"0";
        if (y.empty())
            y = u"0";
        bool nx = isNumber(x), ny = isNumber(y);
        if (nx && ny) {
            long long vx = std::stoll(win::ToUtf8(x)), vy = std::stoll(win::ToUtf8(y));
            if (vx != vy)
                return vx < vy ? -1 : 1;
        } else if (nx != ny) {
            return nx ? -1 : 1;
        } else if (int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::u16string GetAppVersionText(const std::u16string& file)
{
    uint64_t v = GetFileVersionNumber(file);
    return win::Format("%u.%u.%u.%u", unsigned(v >> 48), unsigned((v >> 32) & 0xFFFF), unsigned((v >> 16) & 0xFFFF),
                       unsigned(v & 0xFFFF));
}

// --- the schedule and the start --------------------------------------------------------------------

bool UpdateCheckDue(int mode)
{
    if (mode != 0)
        return true;
    if (SysConfig.FileName.empty())
        SysConfig = LiveUpdateConfig();
    int period = SysConfig.ReadInteger(u"System", u"UpdatePeriod", 0);
    TDateTime last = SysConfig.ReadDateTime(u"System", u"LastUpdateTime", 0);
    return period >= 1 && std::lround(Now() - last) >= period;
}

namespace {
TUpdateWindowStarter& Starter()
{
    static TUpdateWindowStarter starter;
    return starter;
}
} // namespace

void SetUpdateWindowStarter(TUpdateWindowStarter starter) { Starter() = std::move(starter); }

bool StartUpdateCheck(vcl::TComponent* owner, int mode, const std::u16string& productId, const std::u16string& version)
{
    if (!UpdateCheckDue(mode))
        return true;
    if (Starter())
        Starter()(owner, mode, productId, version);
    try {
        SysConfig.WriteDateTime(u"System", u"LastUpdateTime", Now());
    } catch (...) {
        TRKThread::HandleThreadException();
    }
    return true;
}

bool CheckForUpdate(vcl::TComponent* owner, int mode, const std::u16string& productId)
{
    return StartUpdateCheck(owner, mode, productId, GetAppVersionText(WideParamStr(0)));
}
