#include "ProgramMain.h"

#include "Application.h"
#include "ConverterLib.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "EncMgrLib.h"
#include "Fadeworks.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "MsXml.h"
#include "Phrasery.h"
#include "PlayerLib.h"
#include "ProjectFiles.h"
#include "ProgramFolders.h"
#include "QZLogFile.h"
#include "RKSysUtils.h"
#include "SettingsRoutines.h"
#include "SettingsNotice.h"
#include "SingleInstance.h"
#include "SplashForm.h"
#include "SysConfigs.h"
#include "SystemRoutines.h"
#include "TestHooks.h"
#include "TextRoutines.h"
#include "WinSystem.h"
#include "WinText.h"

#include <QApplication>
#include <QTimer>
#include <QFont>
#include <QStandardPaths>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

const char16_t kFallbackLanguage[] = u"English";

// What the language files of folder say about a language that did not load:
// the files that cannot be read, with the reader's words, or that no file
// names it.
std::string LanguageFilesReport(const std::filesystem::path& folder, const std::u16string& name)
{
    std::string unreadable;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".dat")
            continue;
        msxml::Document document;
        if (!document.Load(win::ToUtf16(it->path().string())))
            unreadable += " " + it->path().filename().string() + ": " + document.LastLoadError().reason;
    }
    return unreadable.empty() ? "no language file names it." : "these language files cannot be read:" + unreadable;
}

// The outside programs a job runs.
constexpr const char* kTools[] = {"dvdauthor", "spumux"};

// How long a start waits for a copy that is ending to let go of the lock.
constexpr int kEndingCopyWaitMs = 10000;

// [System] DefLanguage from the program's "Languages" folder; one that
// cannot be loaded leaves English in use, and the log tells why.
bool InitLanguage()
{
    const std::string pattern = (win::ProgramPath().parent_path() / "Languages" / "*.dat").string();
    std::string why;
    const bool loaded = LoadProgramLanguage(pattern, SysConfig.ReadString(u"System", u"DefLanguage", u""), why);
    if (!loaded)
        WriteLog(why);
    return loaded;
}

void ShutDown(TSingleInstance& instance, bool librariesUp)
{
    SysConfig.Flush();
    instance.Release();
    MLClose();
    if (librariesUp) {
        EncMgrUninitialize();
        TMUninitFadeworks();
        DecUninitialize(DecMgrLib());
    }
}

void ReportStartError(const std::string& text)
{
    WriteLog("Start-up failed: " + text);
    if (testhooks::Active()) {
        testhooks::WriteText("error.txt", text);
        return;
    }
    ShowStartError(text);
}

void StartLog()
{
    InitLog(win::ToUtf16(programfolders::LogFile().string()), -1, 0, 0);
    settingsnotice::LogStarted();
}

// A start that cannot take the lock says why and ends: the runtime folder
// refused the lock file, or the copy holding it neither came forward nor
// ended in time.
int ReportNoLock(const TSingleInstance& instance)
{
    StartLog();
    std::string text;
    if (!instance.Refusal().empty()) {
        text = "Reelpress cannot start: it could not make its lock file, which keeps a second copy from "
               "running at the same time.\n\n" + instance.Refusal();
    } else {
        const int holder = instance.HolderId();
        text = "Reelpress is already running" + (holder > 0 ? " (process " + std::to_string(holder) + ")" : "") +
               ", but that copy does not answer. Wait until it responds or ends, then start Reelpress again.";
    }
    ReportStartError(text);
    return 1;
}

} // namespace

bool LoadProgramLanguage(const std::string& pattern, std::u16string name, std::string& why)
{
    why.clear();
    MLInit(reinterpret_cast<const WCHAR*>(win::ToUtf16(pattern).c_str()));
    if (name.empty())
        name = kFallbackLanguage;
    if (MLLoadLanguageResByName(reinterpret_cast<const WCHAR*>(name.c_str())))
        return true;
    why = "The language \"" + win::ToUtf8(name) + "\" could not be loaded: " +
          LanguageFilesReport(std::filesystem::path(pattern).parent_path(), name);
    if (name != kFallbackLanguage && MLLoadLanguageResByName(reinterpret_cast<const WCHAR*>(kFallbackLanguage)))
        why += " English is used instead.";
    else
        why += " The first language found is used.";
    return false;
}

bool StartMediaLibraries(std::string& error)
{
    try {
        LoadDataProcessLibrary();
        LoadPlayerLibrary();
        LoadEncMgrLibrary();
        LoadConverterLibrary();
        LoadDecoderLibrary(DecMgrLib());
        DecInitialize(DecMgrLib());
        EncMgrInitialize();
    } catch (const Exception& e) {
        error = "A library the program needs could not be loaded; please reinstall the program.\n\n" + e.Message();
        return false;
    }
    for (const char* tool : kTools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            error = std::string("The program \"") + tool +
                    "\" is needed to make DVDs but was not found. Please install it (package dvdauthor).";
            return false;
        }
    return true;
}

int ProgramMain(int argc, char** argv)
{
    return ProgramMain(argc, argv, {});
}

int ProgramMain(int argc, char** argv, const TProgramDriver& driver)
{
    // The file dialogs and the picture, music and video folders go by the
    // home our own folders lie in, also when started without one (HOME
    // unset, as by some launchers).
    ::setenv("HOME", win::HomeFolder().c_str(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("reelpress"));
    QGuiApplication::setDesktopFileName(QStringLiteral("reelpress"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    std::srand(unsigned(std::time(nullptr)));

    // A settings file that refuses a write (a full disk, a read-only folder)
    // leaves the values in memory, and the user is told once.
    settingsnotice::Install();
    const std::vector<std::string> settingsReplaced = programfolders::InitSettings();
    const std::u16string product = GetConfiguredProductName(true);
    TSingleInstance instance(product);
    // A running copy with a usable window comes forward instead; one whose
    // window has closed is ending, and this start waits for it to go.
    if (!instance.Acquire()) {
        if (instance.Refusal().empty() && RestoreRunningInstance(product))
            return 0;
        if (!instance.Refusal().empty() || !AcquireWhenFree(instance, kEndingCopyWaitMs))
            return ReportNoLock(instance);
    }
    StartLog();
    programfolders::InitWorkFolders();
    RemoveStaleComparisons();
    programfolders::RemoveLeftoversOfGoneCopies();
    WriteLog(Format("==%s(Version: %s)===", win::ToUtf8(product).c_str(), GetProgramVersionText().c_str()));
    for (const std::string& line : settingsReplaced)
        WriteLog(line);
    SetupSkinFromSettings();
    InitLanguage();
    ShowSplash();
    testhooks::SplashShown();
    WaitPumpingMessages(100);

    std::string error;
    if (!StartMediaLibraries(error)) {
        ReportStartError(error);
        CloseSplash();
        ShutDown(instance, false);
        return 1;
    }
    TMInitFadeworks();
    SysConfig.WriteString(u"System", u"AppExeName",
                          win::ToUtf16(std::filesystem::path(win::ProgramPath()).stem().string()));

    int result = 0;
    {
        TMainForm form;
        vcl::Application().SetMainForm(&form);
        instance.OnRestoreRequest = [&form] {
            // A closed main window is never shown again: this copy ends.
            if (form.Finished() || !form.isVisible()) {
                QCoreApplication::exit(0);
                return false;
            }
            RestoreWindow(&form);
            testhooks::Restored();
            return true;
        };
        if (argc > 1)
            form.SetStartupArgument(win::ToUtf16(argv[1]));
        form.Show();
        testhooks::Watch(form);
        QTimer started;
        if (driver) {
            started.setInterval(50);
            QObject::connect(&started, &QTimer::timeout, &form, [&] {
                if (!form.StartupDone())
                    return;
                started.stop();
                driver(form);
            });
            started.start();
        }
        result = app.exec();
        form.FinishWindow();
        vcl::Application().SetMainForm(nullptr);
    }
    ShutDown(instance, true);
    return result;
}
