// The live update's settings and checks: scrambled addresses, the address
// template, version order, the schedule, and the installer's signature.
#include "Base64.h"
#include "InstallerSignature.h"
#include "LiveUpdateCheck.h"
#include "RKThread.h"
#include "TestSupport.h"
#include "WinText.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class UpdateSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = SysConfig;
        SysConfig.Init(win::ToUtf16((dir / "Reelpress.ini").string()));
        savedLive = LiveUpdateConfig();
        LiveUpdateConfig().Init(win::ToUtf16((dir / "LiveUpdate.ini").string()));
    }
    void TearDown() override
    {
        SysConfig = saved;
        LiveUpdateConfig() = savedLive;
    }
    testsupport::TempDir dir;
    TConfig saved, savedLive;
};

TEST(ConfigScramble, RoundTripsAndRefusesWhatItCannotRead)
{
    for (const char* text : {"https://updates.example.test/check?p=%s&v=%s", "", "x", "\xC3\xA9t\xC3\xA9"}) {
        std::string stored = ScrambleConfigValue(text, "K3y!");
        EXPECT_EQ(DescrambleConfigValue(stored, "K3y!"), text);
        EXPECT_NE(DescrambleConfigValue(stored, "other"), std::string(text).empty() ? "x" : text);
    }
    EXPECT_EQ(DescrambleConfigValue(ScrambleConfigValue("abc", "k"), ""), "");
    EXPECT_EQ(DescrambleConfigValue("ABC", "k"), "");  // odd length
    EXPECT_EQ(DescrambleConfigValue("ZZ00", "k"), ""); // not hexadecimal
}

TEST_F(UpdateSettings, UpdateAddressFromEitherSettingsFile)
{
    EXPECT_EQ(GetUpdateUrl(), u"");
    LiveUpdateConfig().WriteString(u"System", u"UpdateUrl", u"http://plain.test/u?%s");
    EXPECT_EQ(GetUpdateUrl(), u"http://plain.test/u?%s");

    SysConfig.WriteStringA("System", "CodeKey2", "secret");
    SysConfig.WriteStringA("Http", "UpdateUrl", ScrambleConfigValue("https://secure.test/u?%s&%s", "secret"));
    EXPECT_EQ(GetUpdateUrl(), u"https://secure.test/u?%s&%s");
    // Not an address once descrambled: used as stored.
    SysConfig.WriteStringA("Http", "UpdateUrl", "http://stored.test/as-is");
    EXPECT_EQ(GetUpdateUrl(), u"http://stored.test/as-is");
}

TEST(UpdateAddress, TemplateIsFilledNeverFormatted)
{
    struct Case {
        const char16_t* templ;
        bool ok;
        const char16_t* address;
    } cases[] = {
        {u"http://h/c?p=%s&v=%s", true, u"http://h/c?p=RP1&v=1.2.3.4"},
        {u"http://h/c?p=%s", true, u"http://h/c?p=RP1"},
        {u"http://h/c?x=100%%", true, u"http://h/c?x=100%"},
        {u"http://h/c?%s%s%s", false, u""},
        {u"http://h/c?%n%d", false, u""},
        {u"http://h/c?%", false, u""},
    };
    for (const Case& c : cases) {
        std::u16string address;
        EXPECT_EQ(FillUpdateAddress(c.templ, u"RP1", u"1.2.3.4", address), c.ok) << win::ToUtf8(c.templ);
        EXPECT_EQ(address, c.address);
    }
}

TEST(UpdateVersions, ComparedPartByPartAsNumbers)
{
    EXPECT_GT(CompareVersionText(u"1.0.10.0", u"1.0.9.0"), 0);
    EXPECT_LT(CompareVersionText(u"2.0.0.0", u"2.1.0.0"), 0);
    EXPECT_EQ(CompareVersionText(u"2.1", u"2.1.0.0"), 0);
    EXPECT_GT(CompareVersionText(u"10.0", u"9.99.99"), 0);
    EXPECT_GT(CompareVersionText(u"1.0.beta", u"1.0.5"), 0);
    EXPECT_EQ(GetAppVersionText(u"/nonexistent/file"), u"0.0.0.0");
}

TEST_F(UpdateSettings, AutomaticChecksFollowThePeriod)
{
    EXPECT_FALSE(UpdateCheckDue(0)); // no period
    EXPECT_TRUE(UpdateCheckDue(1));
    SysConfig.WriteString(u"System", u"UpdatePeriod", u"7");
    struct Case {
        double daysAgo;
        bool due;
    } cases[] = {{6 + 1 / 24.0, false}, {6 + 13 / 24.0, true}, {30, true}, {0, false}};
    for (const Case& c : cases) {
        SysConfig.WriteDateTime(u"System", u"LastUpdateTime", Now() - c.daysAgo);
        EXPECT_EQ(UpdateCheckDue(0), c.due) << c.daysAgo;
    }
    SysConfig.WriteString(u"System", u"UpdatePeriod", u"0");
    SysConfig.WriteDateTime(u"System", u"LastUpdateTime", Now() - 365);
    EXPECT_FALSE(UpdateCheckDue(0));
}

TEST_F(UpdateSettings, StartingACheckRecordsItsTime)
{
    int started = 0;
    std::u16string seenVersion;
    SetUpdateWindowStarter([&](vcl::TComponent*, int, const std::u16string&, const std::u16string& version) {
        ++started;
        seenVersion = version;
    });
    StartUpdateCheck(nullptr, 0, u"RP1", u"1.0.0.0"); // not due: nothing
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(SysConfig.ValueExists(u"System", u"LastUpdateTime"));
    StartUpdateCheck(nullptr, 1, u"RP1", u"1.0.0.0");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(seenVersion, u"1.0.0.0");
    EXPECT_NEAR(SysConfig.ReadDateTime(u"System", u"LastUpdateTime", 0), Now(), 2.0 / 86400);

    // A settings file that cannot be written: the check still starts, the
    // failure goes to the application's handler.
    std::string message;
    SetApplicationExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            message = x.what();
        }
    });
    SysConfig.Init(win::ToUtf16((dir / "missing-folder" / "Reelpress.ini").string()));
    StartUpdateCheck(nullptr, 1, u"RP1", u"1.0.0.0");
    SetApplicationExceptionHandler(nullptr);
    SetUpdateWindowStarter(nullptr);
    EXPECT_EQ(started, 2);
    EXPECT_NE(message.find("Unable to write to"), std::string::npos) << message;
}

// --- signatures ---------------------------------------------------------------------

struct Signer {
    EVP_PKEY* key;
    explicit Signer(EVP_PKEY* k) : key(k) {}
    ~Signer() { EVP_PKEY_free(key); }
    std::string PublicKey() const
    {
        unsigned char* der = nullptr;
        int n = i2d_PUBKEY(key, &der);
        std::string out = Base64Encode(std::string(reinterpret_cast<char*>(der), size_t(n)));
        OPENSSL_free(der);
        return out;
    }
    std::string Sign(const std::string& data) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        int type = EVP_PKEY_get_base_id(key);
        EVP_DigestSignInit(ctx, nullptr, type == EVP_PKEY_ED25519 ? nullptr : EVP_sha256(), nullptr, key);
        size_t n = 0;
        EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        std::string sig(n, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        sig.resize(n);
        EVP_MD_CTX_free(ctx);
        return Base64Encode(sig);
    }
};

TEST(InstallerSignature, OnlyTheRightKeyAndWholeFileVerify)
{
    testsupport::TempDir dir;
    std::string installer(200000, '\0');
    for (size_t i = 0; i < installer.size(); ++i)
        installer[i] = char(i * 131 % 251);
    std::string file = (dir / "setup.run").string();
    testsupport::writeFile(file, installer);
    std::vector<std::unique_ptr<Signer>> signers;
    signers.push_back(std::make_unique<Signer>(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")));
    signers.push_back(std::make_unique<Signer>(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048))));
    signers.push_back(std::make_unique<Signer>(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")));
    Signer stranger(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    for (const auto& signer : signers) {
        ASSERT_NE(signer->key, nullptr);
        std::string signature = signer->Sign(installer);
        EXPECT_TRUE(VerifyFileSignature(file, signature, signer->PublicKey()));
        EXPECT_FALSE(VerifyFileSignature(file, signature, stranger.PublicKey())); // wrong key
        EXPECT_FALSE(VerifyFileSignature(file, signer->Sign(installer + "x"), signer->PublicKey()));
        EXPECT_FALSE(VerifyFileSignature(file, "", signer->PublicKey()));     // no signature
        EXPECT_FALSE(VerifyFileSignature(file, signature, ""));               // no key
        EXPECT_FALSE(VerifyFileSignature(file, "not base64!", signer->PublicKey()));
        std::string longer = (dir / "longer.run").string(), shorter = (dir / "shorter.run").string();
        testsupport::writeFile(longer, installer + "\n");
        testsupport::writeFile(shorter, installer.substr(0, installer.size() - 1));
        EXPECT_FALSE(VerifyFileSignature(longer, signature, signer->PublicKey()));  // wrong size
        EXPECT_FALSE(VerifyFileSignature(shorter, signature, signer->PublicKey()));
        EXPECT_FALSE(VerifyFileSignature((dir / "missing").string(), signature, signer->PublicKey()));
    }
}

} // namespace
