// The update check against a server on 127.0.0.1: the response read, a newer
// version found, the installer downloaded and its signature checked; the
// what's-new page; the update language manager.
#include "Base64.h"
#include "HttpTestSupport.h"
#include "Forms.h"
#include "LanguageMgr.h"
#include "LiveUpdateCheck.h"
#include "LiveUpdateMgr.h"
#include "WinOwnedNames.h"
#include "WinText.h"

#include <openssl/evp.h>

#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

using nettest::HttpRequest;
using nettest::LoopbackServer;
using nettest::Response;
using nettest::ServerConnection;
using nettest::Serve;

using qztest::PublicKeyOf;
using qztest::SignWith;

namespace {

// Records what the manager reports.
struct Window : TObject {
    // Counters rather than flags, so a test can tell a single report from a repeated one, and from
    // none.
    int checks = 0, downloads = 0;
    uint8_t checkStatus = 0, downloadStatus = 0;
    THttpError checkError = heNone;
    std::u16string newest, exeUrl, file;
    int64_t lastDone = 0, lastTotal = 0;
    void CheckDone(THttpTask* task, uint8_t status, TUpdateResponse* response)
    {
        // The values are copied out during the call, so the tests need neither the task nor the
        // response afterwards. A task without a client is recorded as heNone.
        ++checks;
        checkStatus = status;
        checkError = task->Client ? task->Client->LastError() : heNone;
        newest = response->NewestVersion();
        exeUrl = response->ExeUrl;
    }
    void Progress(TObject*, int64_t done, int64_t total)
    {
        lastDone = done;
        lastTotal = total;
    }
    void DownloadDone(THttpTask* task, uint8_t status, const std::u16string& local)
    {
        ++downloads;
        downloadStatus = status;
        // The task may be null here, in which case no error is recorded.
        downloadError = task ? task->Error : heNone;
        file = local;
    }
    THttpError downloadError = heNone;
};

class LiveUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SysConfig is global. It is saved and pointed at an ini file in the temporary folder, so
        // the settings written by a test do not reach the real ones; TearDown puts the saved copy
        // back.
        saved = SysConfig;
        SysConfig.Init(win::ToUtf16((dir / "Reelpress.ini").string()));
        // A fresh key pair for each test. Only the public half goes into the settings, where the
        // manager looks for it; the tests sign with the private half.
        publisher = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        SysConfig.WriteStringA("System", "UpdatePublicKey", PublicKeyOf(publisher));
        // 70000 bytes of the repeated alphabet: a known size that the download limits below are
        // measured against.
        for (int i = 0; i < 70000; ++i)
            installer += char('A' + i % 26);
    }
    void TearDown() override
    {
        // Ends the shared pool so that its workers do not carry over into the next test.
        // UnroutableAddressFailsAtOnce expects a worker count of 0 and would fail with leftovers.
        FreeHttpThreadPool();
        EVP_PKEY_free(publisher);
        SysConfig = saved;
    }
    // Builds the update list the server sends. exeUrl and signature go in unescaped, so they must
    // not contain characters special to XML. Base64 and the addresses used here do not.
    std::string ResponseXml(const std::string& exeUrl, const std::string& signature, bool withNews = true)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Update><ExeUrl>" + exeUrl + "</ExeUrl>"
            + "<Signature>" + signature + "</Signature>";
        if (withNews)
            xml += "<WhatNews><Item><Version>2.1.0.0</Version><Text>Faster encoding\n\nA &lt;new&gt; menu</Text></Item>"
                   "<!-- older --><Item><Version>2.0.0.0</Version><Text>First</Text></Item></WhatNews>";
        return xml + "</Update>";
    }
    // True means only that a result was reported, not that the check succeeded; callers look at
    // checkStatus for that. The window must be a new one, because an earlier report would end the
    // wait at once.
    bool Check(TLiveUpdateMgr& manager, Window& window, const std::string& url)
    {
        manager.CheckUpdate(win::ToUtf16(url), TLiveUpdateMgr::TCheckDoneEvent::Of<&Window::CheckDone>(&window));
        return testsupport::pumpUntil([&] { return window.checks > 0; });
    }
    testsupport::TempDir dir;
    TConfig saved;
    EVP_PKEY* publisher = nullptr;
    std::string installer;
};

TEST_F(LiveUpdateTest, NewerVersionIsFoundDownloadedAndVerified)
{
    // The handler reads served, signature and exeUrl by reference, so the test changes what is
    // sent by assigning to them between requests.
    std::string served = installer, signature = SignWith(publisher, installer);
    std::string exeUrl;
    LoopbackServer server(Serve([&](const HttpRequest& r, ServerConnection&) {
        if (r.target.rfind("/check", 0) == 0)
            return Response(200, ResponseXml(exeUrl, signature));
        return Response(200, served);
    }));
    // Can be filled in only now, since the port is known once the server exists. No request has
    // been made yet, so the handler has not read the empty value.
    exeUrl = server.Url("/download/Setup%20Evil.exe");
    std::u16string address;
    // The server matches only the beginning "/check", so the values put in place of the two %s do
    // not affect which answer is given.
    ASSERT_TRUE(FillUpdateAddress(win::ToUtf16(server.Url("/check?p=%s&v=%s")), u"RP1", u"2.0.9.0", address));

    TLiveUpdateMgr manager;
    Window window;
    ASSERT_TRUE(Check(manager, window, win::ToUtf8(address)));
    ASSERT_EQ(window.checkStatus, 1);
    EXPECT_EQ(window.newest, u"2.1.0.0");
    EXPECT_GT(CompareVersionText(window.newest, u"2.0.9.0"), 0);
    EXPECT_EQ(manager.Response->Versions.size(), 2u);

    // The transfer succeeds in all four cases. Only VerifyDownload may tell them apart, by the
    // body or by the signature being changed.
    struct Case {
        const char* name;
        std::string body;
        std::string signature;
        bool verified;
    } cases[] = {
        {"signed installer", installer, signature, true},
        {"signature of another file", installer, SignWith(publisher, installer + "!"), false},
        {"one byte more", installer + "!", signature, false},
        {"one byte less", installer.substr(1), signature, false},
    };
    for (const Case& c : cases) {
        served = c.body;
        // Replaces the signature in the response already read, so each case can download again
        // without a new check.
        manager.Response->Signature = c.signature;
        Window w;
        ASSERT_TRUE(manager.DownloadUpdate(THTTPClient::TProgressEvent::Of<&Window::Progress>(&w),
                                           THttpGetFileTask::TDoneEvent::Of<&Window::DownloadDone>(&w)));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return w.downloads > 0; })) << c.name;
        // Status 1 speaks for the transfer alone: an altered installer gets it too. It must not be
        // taken as leave to run the file.
        ASSERT_EQ(w.downloadStatus, 1) << c.name;
        std::filesystem::path local = win::ToUtf8(w.file);
        // The address ends in "Setup%20Evil.exe", yet the local file ends in .run. The name the
        // server offers is not used.
        EXPECT_EQ(local.extension(), ".run");
        const std::string folder = local.parent_path().filename().string();
        // The folder name consists of the owned prefix and a random tail. This form, with the live
        // mark checked next, identifies the folder as belonging to a running copy.
        EXPECT_TRUE(win::IsOwnedName(folder, kUpdateDownloadPrefix, win::NameTail::Random)) << folder;
        EXPECT_EQ(folder.rfind(win::OwnedPrefix(kUpdateDownloadPrefix), 0), 0u) << folder;
        EXPECT_EQ(win::ProbeMark(local.parent_path() / win::kOwnerMarkName), win::MarkState::Live)
            << "the download's folder is not held as this copy's";
        EXPECT_EQ(local.filename().string(), local.parent_path().filename().string() + ".run");
        // Other users of the machine have no rights to the folder, so they cannot swap the
        // installer between its download and its check.
        EXPECT_EQ(std::filesystem::status(local.parent_path()).permissions() & std::filesystem::perms::others_all,
                  std::filesystem::perms::none);
        EXPECT_EQ(testsupport::readFile(local), c.body);
        EXPECT_EQ(w.lastDone, w.lastTotal);
        EXPECT_EQ(manager.VerifyDownload(w.file), c.verified) << c.name;
        std::filesystem::remove_all(local.parent_path());
    }

    // A key other than the publisher's refuses even the right file.
    served = installer;
    // File and signature match again, so the key in the settings is the only thing left that can
    // make the verification fail.
    manager.Response->Signature = signature;
    EVP_PKEY* other = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    // The manager was created while the first key was in place. The refusal below shows that the
    // key is read from the settings later than that.
    SysConfig.WriteStringA("System", "UpdatePublicKey", PublicKeyOf(other));
    EVP_PKEY_free(other);
    Window w;
    // An empty progress event is allowed; the download then reports only its end.
    manager.DownloadUpdate({}, THttpGetFileTask::TDoneEvent::Of<&Window::DownloadDone>(&w));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return w.downloads > 0; }));
    EXPECT_FALSE(manager.VerifyDownload(w.file));
    SysConfig.WriteStringA("System", "UpdatePublicKey", "");
    EXPECT_FALSE(manager.VerifyDownload(w.file));
    std::filesystem::remove_all(std::filesystem::path(win::ToUtf8(w.file)).parent_path());
}

// The installer is taken as the update list declares it: no more than its
// size and a small margin, and never compressed (a compressed answer is
// refused, so nothing can inflate past what was declared). Nothing of a
// refused download is left.
TEST_F(LiveUpdateTest, TheInstallerDownloadTakesNoMoreThanTheListDeclares)
{
    std::string headers;
    std::string served;
    std::vector<std::string> encodings;
    std::mutex lock;
    LoopbackServer server([&](ServerConnection& c) {
        HttpRequest r;
        if (!c.ReadRequest(r))
            return;
        {
            // The handler runs outside the test's thread, so the list of received headers is
            // guarded by a lock on both sides.
            std::lock_guard g(lock);
            encodings.push_back(r.Header("Accept-Encoding"));
        }
        // Written by hand instead of through Response, so that a case can add its own header
        // lines. The length is that of the body as sent, compressed or not, and the connection
        // closes after each answer.
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(served.size()) + "\r\n" + headers +
               "Connection: close\r\n\r\n" + served);
    });
    const int64_t size = int64_t(installer.size());
    // The margin is tried from both sides: 1000 extra bytes pass, while one byte more than
    // kDownloadSizeMargin does not. The compressed case is far smaller than the declared size, so
    // it can fail only for its encoding. A declared size of 0 sets no such limit: 70000 + 200000 =
    // 270000 bytes are taken whole.
    struct Case {
        const char* name;
        int64_t declared;
        std::string body;
        std::string headers;
        THttpError error;  // heNone: taken whole
    } cases[] = {
        {"as declared", size, installer, "", heNone},
        {"within the margin", size, installer + std::string(1000, '!'), "", heNone},
        {"past the margin", size, installer + std::string(TLiveUpdateMgr::kDownloadSizeMargin + 1, '!'), "",
         heBodyTooLarge},
        {"compressed", size, qztest::Gzip(installer), "Content-Encoding: gzip\r\n", heEncodingRefused},
        {"size not declared", 0, installer + std::string(200000, '!'), "", heNone},
    };
    for (const Case& c : cases) {
        served = c.body;
        headers = c.headers;
        TLiveUpdateMgr manager;
        // The response is filled in directly, without a check, so that only the download is under
        // test.
        manager.Response->ExeUrl = win::ToUtf16(server.Url("/Setup.run"));
        manager.Response->ExeSize = c.declared;
        Window w;
        ASSERT_TRUE(manager.DownloadUpdate({}, THttpGetFileTask::TDoneEvent::Of<&Window::DownloadDone>(&w)));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return w.downloads > 0; })) << c.name;
        EXPECT_EQ(w.downloadError, c.error) << c.name;
        EXPECT_EQ(w.downloadStatus, c.error == heNone ? 1 : 2) << c.name;
        const std::filesystem::path local = win::ToUtf8(w.file);
        // After a refusal the window still receives the path, but no file may be there.
        EXPECT_EQ(std::filesystem::exists(local), c.error == heNone) << c.name;
        if (c.error == heNone) {
            EXPECT_EQ(testsupport::readFile(local), c.body) << c.name;
        }
        std::filesystem::remove_all(local.parent_path());
    }
    // The download never asks for a compressed answer.
    {
        std::lock_guard g(lock);
        for (const std::string& e : encodings)
            EXPECT_EQ(e, "");
    }
    // The size as the list declares it: decimal digits, else none.
    for (const auto& [text, declared] : {std::pair{" 70000 ", int64_t(70000)}, std::pair{"7e4", int64_t(0)},
                                         std::pair{"-5", int64_t(0)}, std::pair{"", int64_t(0)}}) {
        const std::string size = text;
        // WhatNews is present though empty, because a response without that element counts as a
        // failed check.
        LoopbackServer list(Serve([&](const HttpRequest&, ServerConnection&) {
            return Response(200, "<Update><ExeUrl>http://x.test/s.run</ExeUrl><ExeSize>" + size +
                                     "</ExeSize><WhatNews/></Update>");
        }));
        TLiveUpdateMgr manager;
        Window window;
        ASSERT_TRUE(Check(manager, window, list.Url("/check")));
        EXPECT_EQ(manager.Response->ExeSize, declared) << text;
    }
}

TEST_F(LiveUpdateTest, RecordedInstallerRunsOnlyWhenNewerPresentAndSigned)
{
    std::string file = (dir / "UPD1.run").string();
    testsupport::writeFile(file, installer);
    std::u16string setup;
    // Stores version, path and signature together; DownloadedUpdateReady needs all three to decide
    // later whether the installer may run.
    RecordDownloadedUpdate(u"2.1.0.0", win::ToUtf16(file), SignWith(publisher, installer));
    EXPECT_TRUE(DownloadedUpdateReady(u"2.0.9.0", setup));
    EXPECT_EQ(setup, win::ToUtf16(file));
    EXPECT_FALSE(DownloadedUpdateReady(u"2.1.0.0", setup));
    EXPECT_FALSE(DownloadedUpdateReady(u"2.1.0.10", setup));
    // The file changes after it was recorded. The refusal shows that the signature is checked
    // against the current contents at each call, not once when recording.
    testsupport::writeFile(file, installer + "tampered");
    EXPECT_FALSE(DownloadedUpdateReady(u"2.0.9.0", setup));
    std::filesystem::remove(file);
    EXPECT_FALSE(DownloadedUpdateReady(u"2.0.9.0", setup));
}

TEST_F(LiveUpdateTest, UnreadableResponsesAreFailedChecks)
{
    // The server answers 200 each time, so the failure has to come from reading the body. The
    // first case is well-formed XML with an installer address and is still refused for its lack of
    // WhatNews.
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"no WhatNews", ResponseXml("http://x.test/s.exe", "", false)},
        {"empty body", ""},
        {"not XML", "<html><body>Maintenance"},
        {"plain text", "sorry"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(Serve([&](const HttpRequest&, ServerConnection&) { return Response(200, c.body); }));
        TLiveUpdateMgr manager;
        Window window;
        ASSERT_TRUE(Check(manager, window, server.Url("/check"))) << c.name;
        EXPECT_EQ(window.checkStatus, 2) << c.name;
        // A failed check passes on no address, not even the one that the first case contains.
        EXPECT_EQ(window.exeUrl, u"") << c.name;
    }
}

TEST_F(LiveUpdateTest, UnroutableAddressFailsAtOnce)
{
    // A scheme other than HTTP, no scheme, no host, and nothing at all: none of them can be turned
    // into a connection.
    for (const char* address : {"ftp://updates.example.test/check.xml", "updates.example.test/check.xml",
                                "http:///check.xml", ""}) {
        TLiveUpdateMgr manager;
        Window window;
        auto start = std::chrono::steady_clock::now();
        manager.CheckUpdate(win::ToUtf16(address), TLiveUpdateMgr::TCheckDoneEvent::Of<&Window::CheckDone>(&window));
        EXPECT_EQ(window.checks, 0) << address; // never inside the caller's own call
        // The failure arrives through the event loop. A caller can thus finish its own setup after
        // CheckUpdate returns, before its handler runs.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return window.checks > 0; }, std::chrono::seconds(1))) << address;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << address;
        EXPECT_EQ(window.checks, 1) << address;
        EXPECT_EQ(window.checkStatus, 2) << address;
        EXPECT_EQ(window.checkError, heBadUrl) << address;
        // The address is refused before any worker is started for it.
        EXPECT_EQ(GetHttpThreadPool().WorkerCount(), 0) << address;
    }
    // Cancelled before the GUI thread came round to it: nothing is reported.
    Window window;
    {
        TLiveUpdateMgr manager;
        manager.CheckUpdate(u"ftp://updates.example.test/", TLiveUpdateMgr::TCheckDoneEvent::Of<&Window::CheckDone>(&window));
        // No events have been pumped since CheckUpdate, so the failure report is still waiting and
        // has to be withdrawn here.
        manager.CancelAll();
    }
    // The condition is never true, so this simply pumps events for 200 ms, giving a report that
    // was wrongly left behind the chance to arrive.
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(window.checks, 0);
}

TEST_F(LiveUpdateTest, CancelledCheckReportsNothing)
{
    LoopbackServer slow([](ServerConnection& c) {
        HttpRequest r;
        c.ReadRequest(r);
        // Holds the answer back for up to 3 seconds, well past the cancel and the wait that
        // follows.
        c.ReadAvailable(3000);
    });
    // Declared outside the inner block so that it outlives the manager; a late report would then
    // be counted here.
    Window window;
    {
        TLiveUpdateMgr manager;
        manager.CheckUpdate(win::ToUtf16(slow.Url("/check")),
                            TLiveUpdateMgr::TCheckDoneEvent::Of<&Window::CheckDone>(&window));
        // Cancelled while underway: the server took the connection.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return slow.Accepted() > 0; }));
        manager.CancelAll();
    }
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(window.checks, 0);
}

TEST_F(LiveUpdateTest, WhatsNewListsNonEmptyLinesEscaped)
{
    TUpdateResponse response;
    // The doubled line break leaves an empty line, which must not become a list item. The angle
    // brackets and quotes must come out as entities, so that text from the server cannot add
    // markup to the page.
    response.Versions = {{u"2.1.0.0", u"Faster\r\n\r\nA <new> \"menu\""}, {u"2.0.0.0", u"First"}};
    EXPECT_EQ(response.WhatsNewHtml(),
              u"<b>Version: 2.1.0.0</b>\r\n<b><br>What's new:<br></b>\r\n<ul><li>Faster</li>"
              u"<li>A &lt;new&gt; &quot;menu&quot;</li></ul>"
              u"<b>Version: 2.0.0.0</b>\r\n<b><br>What's new:<br></b>\r\n<ul><li>First</li></ul>");
}

TEST(UpdateLanguage, BuiltInTextsWithoutALanguageAndFileTextsWithOne)
{
    vcl::TForm form;
    form.SetName("UpdateMainForm");
    form.SetCaption("Live Update");
    {
        // With no language loaded, GetText hands back the built-in text passed as its second
        // argument, and ApplyToForm returns false and leaves the caption alone.
        EXPECT_EQ(LanguageMgr().GetText(u"INF_UpdateLastVersion", u"Your current use is the latest version!"),
                  u"Your current use is the latest version!");
        EXPECT_FALSE(LanguageMgr().ApplyToForm(&form));
        EXPECT_EQ(form.Caption(), "Live Update");
    }
    testsupport::TempDir dir;
    std::string file = (dir / "de.xml").string();
    // A string's identifier is the name of its element. A form is found by its own name, and the
    // attribute names the property to set, here Caption.
    testsupport::writeFile(file, "<LanguageResource><Strings><INF_UpdateVersion>Fassung:</INF_UpdateVersion></Strings>"
                                 "<Forms><UpdateMainForm Caption=\"Aktualisierung\"/></Forms></LanguageResource>");
    ASSERT_TRUE(LanguageMgr().LoadLanguage(win::ToUtf16(file)));
    EXPECT_EQ(LanguageMgr().GetText(u"INF_UpdateVersion", u"Version:"), u"Fassung:");
    // An identifier missing from a loaded file falls back to the built-in text, so an incomplete
    // translation still works.
    EXPECT_EQ(LanguageMgr().GetText(u"INF_Missing", u"Built in"), u"Built in");
    EXPECT_TRUE(LanguageMgr().ApplyToForm(&form));
    EXPECT_EQ(form.Caption(), "Aktualisierung");
    // The manager is shared by the whole program, so the language is unloaded to leave other tests
    // with the built-in texts.
    LanguageMgr().UnloadLanguages();
    EXPECT_EQ(LanguageMgr().GetText(u"INF_UpdateVersion", u"Version:"), u"Version:");
}

} // namespace
