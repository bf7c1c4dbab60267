// The Live Update window against a scripted server on 127.0.0.1: the check,
// the what's-new page, the download with its progress, a refused signature,
// and a verified installer that runs (a small script) once the user agrees.
#include "../HttpTestSupport.h"
#include "Base64.h"
#include "LanguageMgr.h"
#include "LiveUpdateCheck.h"
#include "ModalAnswer.h"
#include "RKButton.h"
#include "RKLabel.h"
#include "RKProgressBar.h"
#include "SkinEngine.h"
#include "SysConfigs.h"
#include "UpdateMain.h"
#include "WBHelper.h"
#include "WinText.h"

#include <openssl/evp.h>

#include <QPointer>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

using nettest::HttpRequest;
using nettest::LoopbackServer;
using nettest::Response;
using nettest::ServerConnection;
using nettest::Serve;
using testsupport::ModalAnswer;

using qztest::PublicKeyOf;
using qztest::SignWith;

namespace {

void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    for (const char16_t* f : {u"Controls", u"SkinForm"})
        ASSERT_TRUE(SkinEngine().LoadSkinFile(f));
}

// The window's picture with its caption drawn active, whichever window has
// the focus at that moment.
QImage Look(vcl::TCustomForm& form)
{
    form.Perform(WM_NCACTIVATE, TRUE, 0);
    return form.grab().toImage();
}

::testing::AssertionResult MatchesReference(const QImage& image, const char* name)
{
    return testsupport::matchesReferencePicture(image, QString(QZ_WINDOW_TEST_DATA "/%1.png").arg(name),
                                                "REEL_WRITE_UPDATE_WINDOW_REFERENCES");
}

class UpdateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDefaultSkin();
        savedSys = SysConfig;
        savedLive = LiveUpdateConfig();
        SysConfig.Init(win::ToUtf16((dir / "Reelpress.ini").string()));
        LiveUpdateConfig().Init(win::ToUtf16((dir / "LiveUpdate.ini").string()));
        publisher = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        SysConfig.WriteStringA("System", "UpdatePublicKey", PublicKeyOf(publisher));
        std::filesystem::create_directories(dir / "app");
        // A harmless installer: it notes its arguments, one a line, and ends.
        installer = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (dir / "ran.txt").string()
            + "'\n# padding so the download reports progress more than once\n#"
            + std::string(60000, 'x') + "\n";
        signature = SignWith(publisher, installer);
        server = std::make_unique<LoopbackServer>(Serve([this](const HttpRequest& r, ServerConnection&) {
            std::lock_guard lock(mutex);
            targets.push_back(r.target);
            if (r.target.rfind("/check", 0) == 0)
                return Response(200, responseXml);
            return Response(downloadStatus, installer);
        }));
        responseXml = ResponseXml("2.0.10.0", server->Url("/download/Setup.run"), signature);
        Template(server->Url("/check?p=%s&v=%s"));
    }
    void TearDown() override
    {
        delete form;
        FreeHttpThreadPool();
        server.reset();
        EVP_PKEY_free(publisher);
        SysConfig = savedSys;
        LiveUpdateConfig() = savedLive;
    }
    static std::string ResponseXml(const std::string& newest, const std::string& exeUrl, const std::string& sig)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Update><ExeUrl>" + exeUrl + "</ExeUrl><Signature>" + sig
            + "</Signature><WhatNews><Item><Version>" + newest
            + "</Version><Text>Faster encoding\nA &lt;new&gt; menu</Text></Item></WhatNews></Update>";
    }
    void Template(const std::string& templ)
    {
        LiveUpdateConfig().WriteString(u"System", u"UpdateUrl", win::ToUtf16(templ));
    }
    TUpdateMainForm* NewForm()
    {
        form = new TUpdateMainForm;
        guard = form;
        form->InstallFolder = QString::fromStdString((dir / "app").string());
        form->TerminateApplication = [this] { ++terminated; };
        return form;
    }
    template <typename T>
    T* Part(const char* name)
    {
        return dynamic_cast<T*>(form->FindComponent(name));
    }
    QString Message() { return Part<TRKLabel>("lblProgressMsg")->Caption(); }
    size_t Requests()
    {
        std::lock_guard lock(mutex);
        return targets.size();
    }
    // Waits for the window to go (it frees itself when closed).
    bool Gone()
    {
        bool gone = testsupport::pumpUntil([&] { return guard.isNull(); });
        if (gone)
            form = nullptr;
        return gone;
    }

    testsupport::TempDir dir;
    TConfig savedSys, savedLive;
    EVP_PKEY* publisher = nullptr;
    std::string installer, signature, responseXml;
    int downloadStatus = 200;
    std::unique_ptr<LoopbackServer> server;
    std::mutex mutex;
    std::vector<std::string> targets;
    TUpdateMainForm* form = nullptr;
    QPointer<TUpdateMainForm> guard;
    int terminated = 0;
};

TEST_F(UpdateWindow, ShowsWhatIsNewDownloadsWithProgressAndRunsTheVerifiedInstallerWhenAsked)
{
    NewForm()->Start(1, u"RP1", u"2.0.9.0");
    EXPECT_EQ(Message(), "Checking new version.");
    // 2.0.10.0 is newer than 2.0.9.0: versions compare by number.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
    EXPECT_EQ(targets.at(0), "/check?p=RP1&v=2.0.9.0");
    auto* setup = Part<TRKButton>("btnSetup");
    EXPECT_TRUE(setup->Visible());
    EXPECT_TRUE(setup->Enabled());
    const QString notes = Part<TWBHtmlView>("WhatNewWEB")->Browser()->toPlainText();
    EXPECT_TRUE(notes.contains("Find new version.Would you like to update now?")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("Version: 2.0.10.0")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("A <new> menu")) << notes.toStdString();
    EXPECT_TRUE(MatchesReference(Look(*form), "whats-new"));

    // Update: the download reports its progress; the verified installer is
    // offered, and runs only on Yes.
    ModalAnswer answer(QMessageBox::Yes);
    QString progressText;
    int barMax = -1, barPosition = -1;
    QImage downloading;
    answer.inspect = [&](QMessageBox& box) {
        EXPECT_EQ(box.textFormat(), Qt::PlainText) << "the server's version text is never markup";
        progressText = Message();
        barMax = Part<TRKProgressBar>("ProgressBar")->Max();
        barPosition = Part<TRKProgressBar>("ProgressBar")->Position();
        downloading = Look(*form);
        EXPECT_FALSE(std::filesystem::exists(dir / "ran.txt")) << "nothing runs before the user agrees";
    };
    QTest::mouseClick(setup->Button(), Qt::LeftButton);
    EXPECT_EQ(form->CurrentPage(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return terminated > 0; }));
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].caption, "Confirm");
    EXPECT_EQ(answer.seen[0].icon, QMessageBox::Question);
    EXPECT_TRUE(answer.seen[0].text.contains("2.0.10.0"));
    const QString size = QString("%1KB").arg(installer.size() / 1024.0, 0, 'f', 1);
    EXPECT_EQ(progressText, "Downloading update, please wait...(downloaded " + size + ", total " + size + ")");
    EXPECT_EQ(barMax, int(installer.size()));
    EXPECT_EQ(barPosition, barMax);
    EXPECT_TRUE(MatchesReference(downloading, "downloaded"));

    const std::string app = (dir / "app").string() + "/";
    EXPECT_EQ(testsupport::readFile(dir / "ran.txt"), "/SILENT\n/DIR=" + app + "\n");
    const std::u16string file = SysConfig.ReadString(u"DownloadedUpdate", u"SetupFile", u"");
    EXPECT_TRUE(file.empty()) << "the record goes with the installer";
    EXPECT_TRUE(Gone());
}

TEST_F(UpdateWindow, AnInstallerWithoutTheRightSignatureIsRefusedAndNothingRuns)
{
    responseXml = ResponseXml("2.1.0.0", server->Url("/download/Setup.run"), SignWith(publisher, installer + "!"));
    NewForm()->Start(1, u"RP1", u"2.0.9.0");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
    ModalAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(Part<TRKButton>("btnSetup")->Button(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !answer.seen.empty(); }));
    EXPECT_EQ(answer.seen[0].caption, "Error");
    EXPECT_EQ(answer.seen[0].text, "download file failed.\nThe file does not carry the publisher's signature.");
    // The window says what happened, no longer that it downloads.
    EXPECT_EQ(Message(), answer.seen[0].text);
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(answer.seen.size(), 1u) << "no offer to run it";
    EXPECT_FALSE(std::filesystem::exists(dir / "ran.txt"));
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(SysConfig.ValueExists(u"DownloadedUpdate", u"SetupFile"));
    EXPECT_EQ(form->CurrentPage(), 1);
    EXPECT_FALSE(guard.isNull()) << "the window stays and can be cancelled";
    // Nothing of the refused file is left in the temporary folder.
    const std::filesystem::path local = win::ToUtf8(form->Manager().DownloadFile());
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_FALSE(std::filesystem::exists(local.parent_path()));
    QTest::mouseClick(Part<TRKButton>("btnCancel")->Button(), Qt::LeftButton);
    EXPECT_TRUE(Gone());
}

// A download the server refuses: the box and the window both say so with
// the cause; nothing is kept and the window can be closed.
TEST_F(UpdateWindow, AFailedDownloadIsSaidInTheWindowNotLeftDownloading)
{
    downloadStatus = 404;
    NewForm()->Start(1, u"RP1", u"2.0.9.0");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
    ModalAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(Part<TRKButton>("btnSetup")->Button(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !answer.seen.empty(); }));
    EXPECT_EQ(answer.seen[0].text, "download file failed.\nThe server answered with status 404.");
    EXPECT_EQ(Message(), answer.seen[0].text);
    EXPECT_FALSE(Part<TRKProgressBar>("ProgressBar")->Visible());
    EXPECT_EQ(form->CurrentPage(), 1);
    EXPECT_FALSE(std::filesystem::exists(win::ToUtf8(form->Manager().DownloadFile())));
    QTest::mouseClick(Part<TRKButton>("btnCancel")->Button(), Qt::LeftButton);
    EXPECT_TRUE(Gone());
}

// A download the server cuts off names how much of how much came; one the
// user cancels while it runs leaves nothing behind, its folder included.
TEST_F(UpdateWindow, ACutDownloadSaysHowMuchCameAndACancelledOneLeavesNothing)
{
    std::atomic<bool> hold = false;
    LoopbackServer cutting([&](ServerConnection& c) {
        HttpRequest r;
        if (!c.ReadRequest(r))
            return;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(installer.size()) + "\r\n\r\n" +
               installer.substr(0, 30000));
        if (hold)
            c.ReadAvailable(60000);  // until the client goes
        c.Close();
    });
    responseXml = ResponseXml("2.1.0.0", cutting.Url("/download/Setup.run"), signature);
    {
        NewForm()->Start(1, u"RP1", u"2.0.9.0");
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
        ModalAnswer answer(QMessageBox::Ok);
        QTest::mouseClick(Part<TRKButton>("btnSetup")->Button(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !answer.seen.empty(); }));
        EXPECT_EQ(answer.seen[0].text.toStdString(), "download file failed.\nThe connection closed after 30000 of " +
                                                         std::to_string(installer.size()) + " bytes.");
        const std::filesystem::path local = win::ToUtf8(form->Manager().DownloadFile());
        EXPECT_FALSE(std::filesystem::exists(local.parent_path()));
        delete form;
        form = nullptr;
    }
    hold = true;
    NewForm()->Start(1, u"RP1", u"2.0.9.0");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
    QTest::mouseClick(Part<TRKButton>("btnSetup")->Button(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return Part<TRKProgressBar>("ProgressBar")->Position() > 0; }));
    const std::filesystem::path folder = std::filesystem::path(win::ToUtf8(form->Manager().DownloadFile())).parent_path();
    ASSERT_TRUE(std::filesystem::exists(folder));
    QTest::mouseClick(Part<TRKButton>("btnCancel")->Button(), Qt::LeftButton);
    ASSERT_TRUE(Gone());
    FreeHttpThreadPool();
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST_F(UpdateWindow, ChecksThatFindNothingNewOrFail)
{
    LoopbackServer secure(Serve([&](const HttpRequest&, ServerConnection&) {
                              return Response(200, ResponseXml("2.0.9.0", "https://x/Setup.run", signature));
                          }),
                          qztest::Tls::Get().loopback);
    struct Case {
        const char* name;
        std::string templ;
        std::string newest;
        int mode;
        int page; // 0: the window closes
        const char* text;
        bool asksServer;
    } cases[] = {
        {"same version, asked for", "", "2.0.9.0", 1, 3, "Your current use is the latest version!", true},
        {"same version, automatic", "", "2.0.9.0", 0, 0, nullptr, true},
        {"older by number (2.0.10 > 2.0.9)", "", "2.0.8.99", 1, 3, "Your current use is the latest version!", true},
        {"https address as such", secure.Url("/check?p=%s&v=%s"), "", 1, 3, "Your current use is the latest version!",
         false},
        {"template with a third place", server->Url("/check?p=%s&v=%s&x=%s"), "2.1.0.0", 1, 1,
         "Fail to check update.\nThe update address is not valid.", false},
        {"template with a format letter", server->Url("/check?p=%s&v=%d"), "2.1.0.0", 1, 1,
         "Fail to check update.\nThe update address is not valid.", false},
        {"server error page", server->Url("/missing/check"), "", 1, 1,
         "Fail to check update.\nThe server's answer is not an update list.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Template(c.templ.empty() ? server->Url("/check?p=%s&v=%s") : c.templ);
        if (!c.newest.empty())
            responseXml = ResponseXml(c.newest, server->Url("/Setup.run"), signature);
        if (std::string(c.name) == "server error page")
            responseXml = "<html>not an update</html";
        const size_t before = Requests();
        NewForm()->Start(c.mode, u"RP1", u"2.0.9.0");
        if (c.page == 0) {
            EXPECT_TRUE(Gone());
        } else {
            testsupport::pumpUntil([&] { return Message() == c.text || form->CurrentPage() == c.page && c.page != 1; });
            EXPECT_EQ(form->CurrentPage(), c.page);
            const auto* label = Part<TRKLabel>(c.page == 3 ? "lblInformation" : "lblProgressMsg");
            EXPECT_EQ(label->Caption(), c.text);
            if (c.page == 3 && std::string(c.name) == "same version, asked for")
                EXPECT_TRUE(MatchesReference(Look(*form), "up-to-date"));
            delete form;
            form = nullptr;
        }
        EXPECT_EQ(Requests() > before, c.asksServer);
    }
}

// A failed check names its cause under the failure, with the system's or
// the TLS library's own words where they tell more.
TEST_F(UpdateWindow, AFailedCheckNamesItsCause)
{
    nettest::TestCa stranger("Stranger CA");
    SSL_CTX* selfMade = stranger.NewServerContext({}, {"127.0.0.1"});
    LoopbackServer untrusted(Serve([&](const HttpRequest&, ServerConnection&) { return Response(200, "x"); }),
                             selfMade);
    LoopbackServer looping(Serve([&](const HttpRequest&, ServerConnection&) {
        return Response(302, "", {"Location: /check"});
    }));
    LoopbackServer bloated([](ServerConnection& c) {
        HttpRequest r;
        c.ReadRequest(r);
        c.Send("HTTP/1.1 200 OK\r\nX-Padding: " + std::string(100000, 'a') + "\r\n\r\n");
        c.ReadAvailable(500);
    });
    LoopbackServer missing(Serve([&](const HttpRequest&, ServerConnection&) { return Response(404, "gone"); }));
    // An answer that inflates far past what an update list may be.
    const std::string bomb = qztest::Gzip(std::string(64 << 20, '\0'));
    LoopbackServer inflating(Serve([&](const HttpRequest&, ServerConnection&) {
        return Response(200, bomb, {"Content-Encoding: gzip"});
    }));
    // The cause as a whole, or (system and library words after it) its start.
    struct Case {
        const char* name;
        std::string templ;
        const char* cause;
        bool whole;
    } cases[] = {
        {"a certificate nobody vouches for", untrusted.Url("/check?p=%s&v=%s"),
         "The server's certificate was refused. (certificate verify failed", false},
        {"a redirect loop", looping.Url("/check?p=%s&v=%s"), "The server redirected the request too many times.",
         true},
        {"an oversized header", bloated.Url("/check?p=%s&v=%s"), "The server's answer has an oversized header.",
         true},
        {"a missing page", missing.Url("/check?p=%s&v=%s"), "The server answered with status 404.", true},
        {"a gzip bomb", inflating.Url("/check?p=%s&v=%s"), "The server sent more than was expected.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Template(c.templ);
        NewForm()->Start(1, u"RP1", u"2.0.9.0");
        ASSERT_TRUE(testsupport::pumpUntil([&] { return Message().startsWith("Fail to check update."); }));
        const QString expected = QStringLiteral("Fail to check update.\n") + c.cause;
        if (c.whole)
            EXPECT_EQ(Message(), expected);
        else
            EXPECT_TRUE(Message().startsWith(expected)) << Message().toStdString();
        EXPECT_EQ(form->CurrentPage(), 1);
        if (std::string(c.name) == "a redirect loop") {
            EXPECT_TRUE(MatchesReference(Look(*form), "check-failed"));
        }
        delete form;
        form = nullptr;
    }
    SSL_CTX_free(selfMade);
}

TEST_F(UpdateWindow, WithoutAnAddressTheWindowSaysSoAndGoes)
{
    Template("");
    ModalAnswer answer(QMessageBox::Ok);
    NewForm()->Start(1, u"RP1", u"2.0.9.0");
    ASSERT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(answer.seen[0].text, "The LiveUpdate.ini config file is incorrect.");
    EXPECT_EQ(answer.seen[0].caption, "Error");
    EXPECT_TRUE(Gone());
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(UpdateWindow, ARecordedInstallerRunsAtStartOnlyWhenTheUserAgreesAndItsSignatureHolds)
{
    auto record = [&](const std::string& body) {
        std::filesystem::path folder = dir / "UPDrecorded";
        std::filesystem::create_directories(folder);
        testsupport::writeFile(folder / "UPDrecorded.run", body);
        RecordDownloadedUpdate(u"2.1.0.0", win::ToUtf16((folder / "UPDrecorded.run").string()), signature);
        return folder / "UPDrecorded.run";
    };
    std::filesystem::path file = record(installer);
    {
        // No: a normal check runs and nothing is started.
        ModalAnswer answer(QMessageBox::No);
        NewForm()->Start(0, u"RP1", u"2.0.9.0");
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].caption, "Confirm");
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
        EXPECT_EQ(Requests(), 1u);
        EXPECT_FALSE(std::filesystem::exists(dir / "ran.txt"));
        delete form;
        form = nullptr;
    }
    {
        // A tampered file is not offered at all.
        testsupport::writeFile(file, installer + "echo tampered\n");
        ModalAnswer answer(QMessageBox::Yes);
        NewForm()->Start(0, u"RP1", u"2.0.9.0");
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
        EXPECT_TRUE(answer.seen.empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "ran.txt"));
        delete form;
        form = nullptr;
    }
    {
        // Yes: it runs without asking the server, then goes.
        file = record(installer);
        ModalAnswer answer(QMessageBox::Yes);
        const size_t before = Requests();
        NewForm()->Start(0, u"RP1", u"2.0.9.0");
        ASSERT_TRUE(testsupport::pumpUntil([&] { return terminated > 0; }));
        EXPECT_EQ(Requests(), before);
        EXPECT_TRUE(std::filesystem::exists(dir / "ran.txt"));
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(Gone());
    }
}

} // namespace

namespace {

TEST_F(UpdateWindow, TheUpdateCheckStartsTheOneWindow)
{
    InstallUpdateWindow();
    ASSERT_TRUE(StartUpdateCheck(nullptr, 1, u"RP1", u"2.0.9.0"));
    form = TUpdateMainForm::Instance();
    ASSERT_NE(form, nullptr);
    guard = form;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
    EXPECT_TRUE(form->isVisible());
    // A second check while it is open reuses it.
    ASSERT_TRUE(StartUpdateCheck(nullptr, 1, u"RP1", u"2.0.9.0"));
    EXPECT_EQ(TUpdateMainForm::Instance(), form);
    QTest::mouseClick(Part<TRKButton>("btnCancel2")->Button(), Qt::LeftButton);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(TUpdateMainForm::Instance(), nullptr);
    SetUpdateWindowStarter({});
}

TEST_F(UpdateWindow, TheWindowBelongsToTheOwnerTheCheckWasGiven)
{
    InstallUpdateWindow();
    auto* owner = new vcl::TForm;
    ASSERT_TRUE(StartUpdateCheck(owner, 1, u"RP1", u"2.0.9.0"));
    form = TUpdateMainForm::Instance();
    ASSERT_NE(form, nullptr);
    guard = form;
    EXPECT_EQ(form->Owner(), owner);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->CurrentPage() == 2; }));
    delete owner;
    EXPECT_TRUE(Gone()) << "the owner takes its window along";
    EXPECT_EQ(TUpdateMainForm::Instance(), nullptr);
    SetUpdateWindowStarter({});
}

// The window as read from its form file takes a language that is current
// when it opens: its font, its caption, texts and colours of the controls
// it owns (wherever they sit), a 64-bit integer and an object property.
TEST_F(UpdateWindow, ALanguageThatIsCurrentReachesTheWindowAsItOpens)
{
    const std::string file = (dir / "Deutsch.xml").string();
    testsupport::writeFile(file, "<LanguageResource FontName=\"DejaVu Serif\" FontSize=\"10\" FontCharset=\"0\"><Forms>"
                                 "<UpdateMainForm Caption=\"Aktualisierung\">"
                                 "<btnCancel Caption=\"Abbrechen\" Color=\"clMaroon\"><Font Color=\"clYellow\"/></btnCancel>"
                                 "<btnClose Caption=\"Schlie\u00dfen\"/>"
                                 "<ProgressBar Tag=\"4294967296\"/>"
                                 "</UpdateMainForm></Forms></LanguageResource>");
    ASSERT_TRUE(LanguageMgr().LoadLanguage(win::ToUtf16(file)));
    NewForm();
    LanguageMgr().UnloadLanguages();
    EXPECT_EQ(form->Caption(), "Aktualisierung");
    EXPECT_EQ(form->Font().Name(), "DejaVu Serif");
    EXPECT_EQ(form->Font().Size(), 10);
    auto* cancel = Part<TRKButton>("btnCancel");
    EXPECT_EQ(cancel->Caption(), "Abbrechen");
    EXPECT_EQ(cancel->Color(), vcl::clMaroon);
    EXPECT_EQ(cancel->Font().Color(), vcl::clYellow);
    EXPECT_EQ(Part<TRKButton>("btnClose")->Caption(), QString::fromUtf8("Schlie\u00dfen"));
    EXPECT_EQ(Part<TRKProgressBar>("ProgressBar")->GetTag(), 4294967296LL);
    EXPECT_EQ(Part<TRKButton>("btnCancel2")->Caption(), "Cancel") << "what the file does not name stays";
}

} // namespace
