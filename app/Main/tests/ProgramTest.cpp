// The program reelpress started from the program folder as a process, with
// a temporary home and its test hooks: the splash then the main window,
// the user's settings and folders, one instance only, a close during a job,
// and a clean stop when a library it needs is missing.
#include "MainTestSupport.h"
#include "ProgramMain.h"

#include "TestClips.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QProcessEnvironment>

#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramTest : public ::testing::Test {
protected:
    std::filesystem::path Hooks() const { return home.home().parent_path() / "hooks"; }

    // Starts the program with the temporary home and the test hooks.
    void Start(QProcess& process, const std::filesystem::path& program)
    {
        std::filesystem::create_directories(Hooks());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("REEL_TEST_HOOKS", QString::fromStdString(Hooks().string()));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromStdString(program.string()), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    bool WaitFor(const char* name, std::chrono::milliseconds timeout = 20s)
    {
        return testsupport::pumpUntil([&] { return std::filesystem::exists(Hooks() / name); }, timeout);
    }
    // The user's steps, given by the program's test hooks (TestHooks.h).
    void Steps(const std::string& steps) { std::ofstream(Hooks() / "steps") << steps; }
    std::vector<std::string> Answers() const
    {
        std::vector<std::string> lines;
        std::ifstream in(Hooks() / "answers.txt");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void Quit(QProcess& process)
    {
        std::ofstream(Hooks() / "quit") << "1";
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    maintest::TempHome home;  // sets the variables the started programs inherit
    std::filesystem::path program = maintest::ProgramFolder() / "reelpress";
};

TEST_F(ProgramTest, ShowsTheSplashThenTheMainWindowAndKeepsItsFilesInTheUsersFolders)
{
    QProcess process;
    Start(process, program);
    ASSERT_TRUE(WaitFor("shown")) << "the main window never came up";

    const QImage splash(QString::fromStdString((Hooks() / "splash.png").string()));
    EXPECT_EQ(splash.size(), QSize(404, 286));
    EXPECT_TRUE(maintest::MatchesReference(splash, "program-splash"));
    const QImage main(QString::fromStdString((Hooks() / "main.png").string()));
    EXPECT_EQ(main.size(), QSize(967, 696));
    EXPECT_TRUE(maintest::MatchesReference(main, "program-main-window"));
    Quit(process);

    // Settings in the XDG config folder, work files in the cache and state
    // folders and the documents folder; nothing in the program folder.
    const auto ini = home.home() / ".config/Reelpress/reelpress.ini";
    const std::string settings = ReadFile(ini);
    const std::string cache = (home.home() / ".cache/Reelpress").string();
    EXPECT_NE(settings.find("FullName=Norvale Reelpress Studio"), std::string::npos) << settings;
    EXPECT_NE(settings.find("TempPath=" + cache + "/ReelpressTemp/"), std::string::npos) << settings;
    EXPECT_NE(settings.find("ThumbnailPath=" + cache + "/Thumbnail/"), std::string::npos) << settings;
    EXPECT_NE(settings.find("SnapshotPath=" + (home.home() / "Documents/Reelpress/Snapshot").string()),
              std::string::npos)
        << settings;
    EXPECT_NE(settings.find("AppExeName=reelpress\n"), std::string::npos) << settings;
    EXPECT_TRUE(std::filesystem::is_directory(home.home() / "Documents/Reelpress/Snapshot"));
    EXPECT_TRUE(std::filesystem::is_directory(cache + "/ReelpressTemp"));
    const std::string log = ReadFile(home.home() / ".local/state/Reelpress/Log/Log.txt");
    EXPECT_NE(log.find("==Norvale Reelpress Studio(Version: " REEL_VERSION ")==="), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(maintest::ProgramFolder() / "Log"));
}

TEST_F(ProgramTest, ASecondStartBringsTheFirstToTheFrontAndEnds)
{
    QProcess first;
    Start(first, program);
    ASSERT_TRUE(WaitFor("shown"));

    QProcess second;
    Start(second, program);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitFor("restored", 5s));
    EXPECT_EQ(first.state(), QProcess::Running);
    Quit(first);
}

TEST_F(ProgramTest, ClosingDuringAJobAsksToStopItThenEnds)
{
    // Two minutes of pictures: the job still encodes when the close comes.
    auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=120");
    args.insert(args.end(), {"-c:v", "ffv1"});
    const auto clip = testclips::Make("long.mkv", args);
    QProcess process;
    Start(process, program);
    ASSERT_TRUE(WaitFor("shown"));
    Steps("drop " + clip.string() +
          "\nclick btnAddall\nclick btnBurn\nclick rbISO\nclick btnStart\nwait Converting\nclose\n"
          "answer Yes\nanswer No\n");

    // The job's window asks first; once the job has stopped, the changed
    // project is asked about, and the program ends.
    EXPECT_TRUE(process.waitForFinished(90000)) << "the program stayed";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    maintest::UseProgramSkinAndLanguage();
    EXPECT_EQ(Answers(), (std::vector<std::string>{maintest::English(u"INF_Cancel_Convert").toStdString(),
                                                   maintest::English(u"lbl_Save_Info_Caption").toStdString()}));
    // Stopped cleanly: the work folder holds only its mark, and no image
    // was written.
    std::vector<std::string> work;
    for (const auto& entry : std::filesystem::directory_iterator(home.home() / ".cache/Reelpress/ReelpressTemp"))
        work.push_back(entry.path().filename().string());
    EXPECT_EQ(work, std::vector<std::string>{".reelpress-work"});
    EXPECT_TRUE(std::filesystem::is_empty(home.home() / "Documents/Reelpress/ISO"));
}

TEST_F(ProgramTest, AStartWhileTheRunningCopyIsEndingStartsAfresh)
{
    // A copy of the product whose window has gone holds the lock: asked to
    // come forward it cannot, and it ends.
    QProcess ending;
    ending.start(INSTANCE_HOLDER_PATH, {"--ending", "Norvale Reelpress Studio"});
    ASSERT_TRUE(ending.waitForStarted(5000) && ending.waitForReadyRead(10000));
    ASSERT_EQ(ending.readLine().trimmed(), "held");

    QProcess process;
    Start(process, program);
    ASSERT_TRUE(WaitFor("shown")) << "the start was given up to a copy without a window";
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ending.state() == QProcess::NotRunning; }, 5s));
    EXPECT_EQ(ending.readAll().trimmed(), "ending");
    Quit(process);
}

TEST_F(ProgramTest, AMissingLibraryEndsTheStartWithAClearMessage)
{
    // A program folder without the encoder manager (bound at start, not a
    // load-time dependency of the program): the program's own copy with
    // links to everything else.
    testsupport::TempDir folder;
    for (const auto& entry : std::filesystem::directory_iterator(maintest::ProgramFolder())) {
        const auto name = entry.path().filename();
        if (name == "libQZ_EncMgr.so")
            continue;
        if (name == "reelpress")
            std::filesystem::copy_file(entry.path(), folder / "reelpress");
        else
            std::filesystem::create_symlink(entry.path(), folder.path() / name);
    }
    QProcess process;
    Start(process, folder / "reelpress");
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const std::string error = ReadFile(Hooks() / "error.txt");
    EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
    EXPECT_NE(error.find("libQZ_EncMgr.so"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(Hooks() / "shown"));
    // The splash was up while the libraries were bound.
    EXPECT_TRUE(std::filesystem::exists(Hooks() / "splash.png"));
}

} // namespace

namespace {

TEST(ProgramShare, TheDesktopEntryStartsTheProgramWithItsOwnIcon)
{
    const auto share = maintest::ProgramFolder() / "share";
    const std::string entry = ReadFile(share / "applications/reelpress.desktop");
    EXPECT_NE(entry.find("Exec=" + (maintest::ProgramFolder() / "reelpress").string() + " %f"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("Icon=reelpress\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nX-Reelpress-Version=" REEL_VERSION "\n"), std::string::npos) << entry;
    for (int size : {32, 48, 64, 128, 256}) {
        const QImage icon(QString::fromStdString(
            (share / "icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps/reelpress.png")
                .string()));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
}

} // namespace

namespace {

// The text of a PDF as a reader extracts it.
std::string PdfText(const std::filesystem::path& pdf)
{
    QProcess reader;
    reader.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    if (!reader.waitForFinished(20000) || reader.exitCode() != 0)
        return {};
    return reader.readAllStandardOutput().toStdString();
}

// The guide shipped beside the program is a real PDF of several pages whose
// text a reader finds: its title with the program's version and a chapter
// for each step of the work.
TEST(ProgramShare, TheUserGuideBesideTheProgramIsAReadablePdf)
{
    const auto guide = maintest::ProgramFolder() / "User Guide.pdf";
    ASSERT_TRUE(std::filesystem::exists(guide));
    EXPECT_EQ(ReadFile(guide).substr(0, 5), "%PDF-");
    const std::string text = PdfText(guide);
    ASSERT_FALSE(text.empty()) << "pdftotext read nothing";
    // A heading may wrap: the words count, not the line breaks.
    const std::string words = QString::fromStdString(text).simplified().toStdString();
    for (const char* heading :
         {"Reelpress Studio " REEL_VERSION " User Guide", "Loading videos", "The storyboard and titlesets",
          "Editing a clip", "Transitions", "The DVD menu", "Preview", "Making the disc", "Projects",
          "Working with the keyboard"})
        EXPECT_NE(words.find(heading), std::string::npos) << heading;
    // Pages break where the text runs on.
    EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 3);
}

QString TextOf(const char16_t* key)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(MLGetText(reinterpret_cast<const WCHAR*>(key))));
}

// A configured language whose file cannot be read leaves English in use,
// not whichever file the search found first, and the reason names the file.
TEST(ProgramLanguage, AnUnreadableLanguageFallsBackToEnglishAndSaysWhy)
{
    testsupport::TempDir dir;
    const auto folder = dir / "Languages";
    std::filesystem::create_directories(folder);
    auto language = [](const char* name, const char* title) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><LanguageResource version=\"1.0\" name=\"") +
               name + "\"><Text><Info_Title>" + title + "</Info_Title></Text></LanguageResource>";
    };
    testsupport::writeFile(folder / "Abc.dat", language("Abc", "Abc title"));
    testsupport::writeFile(folder / "English.dat", language("English", "English title"));
    const std::string german = language("Deutsch", "Deutscher Titel");
    testsupport::writeFile(folder / "Deutsch.dat", german.substr(0, german.size() / 2));
    const std::string pattern = (folder / "*.dat").string();

    struct Case {
        const char16_t* configured;
        bool loads;
        const char* title;
        const char* reason;  // a part of why, when it does not load
    } cases[] = {
        {u"Deutsch", false, "English title", "Deutsch.dat: The document ends before it is complete."},
        {u"Klingon", false, "English title", "Deutsch.dat"},
        {u"Abc", true, "Abc title", ""},
        {u"", true, "English title", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(win::ToUtf8(c.configured));
        MLClose();
        std::string why;
        EXPECT_EQ(LoadProgramLanguage(pattern, c.configured, why), c.loads);
        EXPECT_EQ(TextOf(u"Info_Title"), QString::fromUtf8(c.title));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(why.find("English is used instead") != std::string::npos, !c.loads) << why;
    }
    MLClose();
    maintest::UseProgramSkinAndLanguage();
}

} // namespace
