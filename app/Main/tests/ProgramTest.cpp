// The program reelpress started from the program folder as a process, with
// a temporary home and its test hooks: the splash then the main window,
// the user's settings and folders, one instance only, a close during a job,
// and a clean stop when a library it needs is missing.
#include "MainTestSupport.h"
#include "Folders.h"
#include "IniUtils.h"
#include "LiveUpdateMgr.h"
#include "ProgramMain.h"
#include "QzBurn.h"
#include "SingleInstance.h"
#include "ToolContract.h"
#include "WinOwnedNames.h"
#include "WinText.h"

#include "NetTestServer.h"
#include "TestClips.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QProcessEnvironment>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iostream>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
        StartCommand(process, {program.string()});
    }
    // The same for a whole command (the program as a normal user, say, with
    // its arguments), with variables of its own beside the home's.
    void StartCommand(QProcess& process, const std::vector<std::string>& command,
                      const std::vector<std::pair<QString, QString>>& variables = {},
                      QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        ASSERT_FALSE(command.empty());
        std::filesystem::create_directories(Hooks());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("REEL_TEST_HOOKS", QString::fromStdString(Hooks().string()));
        // A null value takes the variable away.
        for (const auto& [name, value] : variables)
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(channels);
        QStringList arguments;
        for (size_t i = 1; i < command.size(); ++i)
            arguments << QString::fromStdString(command[i]);
        process.start(QString::fromStdString(command[0]), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // The program's command as a normal user; empty where the system has no
    // way to run it so (the test skips).
    std::vector<std::string> AsNormalUser(const std::vector<std::string>& arguments = {}) const
    {
        std::vector<std::string> command = {program.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return testsupport::asNormalUser(command);
    }
    // The program's command where the folder is a read-only file system: in
    // a user and mount namespace of its own, the folder bound read-only over
    // itself. Empty where the system gives no such namespaces.
    std::vector<std::string> OnReadOnlyFolder(const std::filesystem::path& folder) const
    {
        QProcess probe;
        probe.start("unshare", {"--user", "--map-root-user", "--mount", "true"});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            return {};
        return {"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$1\"", folder.string(),
                program.string()};
    }
    // Ends a started copy that may still run, and forgets its hooks.
    void Finish(QProcess& process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        std::filesystem::remove_all(Hooks());
    }
    std::string Log() const { return ReadFile(home.home() / ".local/state/Reelpress/Log/Log.txt"); }
    std::filesystem::path Settings() const { return home.home() / ".config/Reelpress/reelpress.ini"; }
    bool WaitFor(const char* name, std::chrono::milliseconds timeout = 20s)
    {
        return testsupport::pumpUntil([&] { return std::filesystem::exists(Hooks() / name); }, timeout);
    }
    // The user's steps, given by the program's test hooks (TestHooks.h). The
    // file comes whole, by a rename: the program takes it as soon as it is there.
    void Steps(const std::string& steps)
    {
        std::ofstream(Hooks() / "steps.tmp") << steps;
        std::filesystem::rename(Hooks() / "steps.tmp", Hooks() / "steps");
    }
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
    ASSERT_TRUE(WaitFor("main.png")) << "the main window never came up active";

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

// A settings folder the user may not write to, or on a file system mounted
// read-only: every start writes a setting, and its refusal is told once over
// the main window, with the file and the system's own words; the program
// goes on and ends normally.
TEST_F(ProgramTest, ASettingsFolderThatRefusesWritesIsToldOnceInTheSystemsWords)
{
    const std::string defaults = ReadFile(maintest::ProgramFolder() / "reelpress.ini");
    const std::filesystem::path folder = Settings().parent_path();
    const struct {
        const char* name;
        std::vector<std::string> command;
        std::filesystem::perms mode;
        const char* words;
    } cases[] = {
        {"a folder of mode 555", AsNormalUser(), std::filesystem::perms(0555), "Permission denied."},
        {"a read-only file system", OnReadOnlyFolder(folder), std::filesystem::perms(0755), "Read-only file system."},
    };
    for (const auto& c : cases)
        if (c.command.empty())
            GTEST_SKIP() << "no way to run the program on " << c.name << " here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(folder);
        testsupport::writeFile(Settings(), defaults);
        std::filesystem::permissions(folder, c.mode, std::filesystem::perm_options::replace);
        QProcess process;
        StartCommand(process, c.command);
        ASSERT_TRUE(WaitFor("shown")) << "the program did not come up";
        Steps("answer OK\n");
        ASSERT_TRUE(WaitFor("steps-done", 10s));
        EXPECT_EQ(ReadFile(Hooks() / "title"), "Norvale Reelpress Studio");
        Quit(process);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        const std::vector<std::string> answers = Answers();
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers[0], "Your settings could not be saved in " + Settings().string() + ". " + c.words);
        EXPECT_EQ(ReadFile(Settings()), defaults);
        EXPECT_NE(Log().find("Settings not saved: " + Settings().string() + " [System] "), std::string::npos) << Log();
        EXPECT_NE(Log().find(std::string(": ") + c.words + "\n"), std::string::npos) << Log();
        Finish(process);
    }
}

// A home on a read-only file system, where neither the settings' folder nor
// the log's can be made: the notice names that cause, not a missing file;
// the log's lines go to the standard error output after one that says why;
// the program comes up and ends normally.
TEST_F(ProgramTest, AReadOnlyHomeIsToldAsSuchAndTheLogGoesToTheErrorOutput)
{
    const std::vector<std::string> command = OnReadOnlyFolder(home.home());
    if (command.empty())
        GTEST_SKIP() << "no way to run the program on a read-only file system here";
    // The runtime folder lies outside the home, as the system's does.
    const std::filesystem::path run = home.home().parent_path() / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    QProcess process;
    StartCommand(process, command, {{"XDG_RUNTIME_DIR", QString::fromStdString(run.string())}},
                 QProcess::SeparateChannels);
    ASSERT_TRUE(WaitFor("shown")) << "the program did not come up\n" << process.readAllStandardError().toStdString();
    Steps("answer OK\n");
    ASSERT_TRUE(WaitFor("steps-done", 10s));
    Quit(process);
    const std::string cause = "Its folder " + Settings().parent_path().string() + " cannot be made: Read-only file system.";
    ASSERT_FALSE(Answers().empty());
    EXPECT_EQ(Answers()[0], "Your settings could not be saved in " + Settings().string() + ". " + cause);
    const std::string errors = process.readAllStandardError().toStdString();
    const std::filesystem::path logFolder = home.home() / ".local/state/Reelpress/Log";
    for (const std::string& line :
         {"The log cannot be written: " + logFolder.string() +
              " cannot be made: Read-only file system. Its lines go to the standard error output.\n",
          "Settings not saved: " + Settings().string() + " [System] ", ": " + cause + "\n",
          std::string("==Norvale Reelpress Studio(Version: ")})
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\nin\n" << errors;
    EXPECT_FALSE(std::filesystem::exists(logFolder));
}

// The first start on a full disk goes on with the defaults in memory and
// leaves no settings file at all (never an empty one); the next start, with
// room again, writes the whole file.
TEST_F(ProgramTest, AFirstStartOnAFullDiskGoesOnWithTheDefaultsAndLeavesNoEmptySettings)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(home.home(), "512k");
    const std::filesystem::path disk = testsupport::smallDisk();
    const std::filesystem::path settings = disk / "config/Reelpress/reelpress.ini";
    std::filesystem::create_directories(settings.parent_path());
    {
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    const std::vector<std::pair<QString, QString>> onDisk = {
        {"XDG_CONFIG_HOME", QString::fromStdString((disk / "config").string())}};
    QProcess first;
    StartCommand(first, {program.string()}, onDisk);
    ASSERT_TRUE(WaitFor("shown")) << "the program did not come up";
    Steps("answer OK\n");
    ASSERT_TRUE(WaitFor("steps-done", 10s));
    EXPECT_EQ(ReadFile(Hooks() / "title"), "Norvale Reelpress Studio");
    Quit(first);
    ASSERT_FALSE(Answers().empty());
    EXPECT_EQ(Answers()[0],
              "Your settings could not be saved in " + settings.string() + ". No space left on device.");
    EXPECT_FALSE(std::filesystem::exists(settings));
    EXPECT_TRUE(std::filesystem::is_empty(settings.parent_path()));

    std::filesystem::remove(disk / "filler");
    std::filesystem::remove_all(Hooks());
    QProcess second;
    StartCommand(second, {program.string()}, onDisk);
    ASSERT_TRUE(WaitFor("shown"));
    Quit(second);
    EXPECT_TRUE(Answers().empty());
    const std::string written = ReadFile(settings);
    for (const char* line : {"FullName=Norvale Reelpress Studio\n", "name=Reelpress\n", "DefSkin=Default\n",
                             "AppExeName=reelpress\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
}

// A settings file left empty, or lacking keys, is completed from the
// defaults: the title, the folders' names and the project given at start
// are as with a whole file; the keys it holds stay as they are.
TEST_F(ProgramTest, ASettingsFileLackingWhatTheProgramNeedsIsCompletedFromTheDefaults)
{
    const std::filesystem::path project = home.home() / "trip.rlp";
    testsupport::writeFile(project, "<Reelpress version=\"1.0\"><DiscScribeParam><VolumeLabel>Trip</VolumeLabel>"
                                    "</DiscScribeParam><StoryPanel><Slideshow/></StoryPanel></Reelpress>");
    std::filesystem::create_directories(Settings().parent_path());
    for (const char* content : {"", "[System]\nDefLanguage=English\nMine=kept\n"}) {
        SCOPED_TRACE(content);
        testsupport::writeFile(Settings(), content);
        QProcess process;
        StartCommand(process, {program.string(), project.string()});
        ASSERT_TRUE(WaitFor("shown")) << "the program did not come up";
        EXPECT_EQ(ReadFile(Hooks() / "title"), "Norvale Reelpress Studio - " + project.string());
        Quit(process);
        const std::string settings = ReadFile(Settings());
        for (const char* line : {"FullName=Norvale Reelpress Studio\n", "name=Reelpress\n", "SkinPath=Skin\n",
                                 "DefLanguage=English\n"})
            EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
        EXPECT_NE(settings.find("TempPath=" + (home.home() / ".cache/Reelpress/ReelpressTemp/").string()),
                  std::string::npos)
            << settings;
        if (*content) {
            EXPECT_NE(settings.find("Mine=kept\n"), std::string::npos) << settings;
        }
        Finish(process);
    }
}

// Values the program cannot use, an empty or cut product name and an empty
// product id, give way to the shipped ones, and the log says which: the
// title and the project given at start are as with a whole file. A skin
// folder that does not exist is kept; the windows are drawn without a skin,
// and the log says that too.
TEST_F(ProgramTest, SettingsValuesThatCannotBeUsedGiveWayToTheShippedOnesAndAreLogged)
{
    const std::filesystem::path project = home.home() / "trip.rlp";
    testsupport::writeFile(project, "<Reelpress version=\"1.0\"><DiscScribeParam><VolumeLabel>Trip</VolumeLabel>"
                                    "</DiscScribeParam><StoryPanel><Slideshow/></StoryPanel></Reelpress>");
    const std::string defaults = ReadFile(maintest::ProgramFolder() / "reelpress.ini");
    const size_t at = defaults.find("\nProductID=");
    const std::string productId =
        at == std::string::npos ? "ProductID= (none shipped)" : defaults.substr(at + 1, defaults.find('\n', at + 1) - at - 1);
    const struct {
        const char* content;
        std::vector<std::string> logged;
    } cases[] = {
        {"[System]\nFullName=\nProductID=\n",
         {"[System] FullName=\"\" cannot be used", "[System] ProductID=\"\" cannot be used"}},
        {"[System]\nFullName=Norv\nDefSkin=Nowhere\n",
         {"[System] FullName=\"Norv\" cannot be used", "Skin/Nowhere does not exist"}},
    };
    std::filesystem::create_directories(Settings().parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        testsupport::writeFile(Settings(), c.content);
        std::filesystem::remove(home.home() / ".local/state/Reelpress/Log/Log.txt");
        QProcess process;
        StartCommand(process, {program.string(), project.string()});
        ASSERT_TRUE(WaitFor("shown")) << "the program did not come up";
        EXPECT_EQ(ReadFile(Hooks() / "title"), "Norvale Reelpress Studio - " + project.string());
        Quit(process);
        const std::string settings = ReadFile(Settings());
        for (const std::string& line : {std::string("FullName=Norvale Reelpress Studio\n"), productId + "\n"})
            EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
        const std::string log = Log();
        for (const std::string& part : c.logged)
            EXPECT_NE(log.find(part), std::string::npos) << part << " in\n" << log;
        Finish(process);
    }
}

// The update check at start asks for the shipped product's updates: the
// request names the product id of the shipped settings.
TEST_F(ProgramTest, TheUpdateCheckAtStartNamesTheShippedProduct)
{
    std::mutex mutex;
    std::vector<std::string> asked;
    nettest::LoopbackServer server(nettest::Serve([&](const nettest::HttpRequest& r, nettest::ServerConnection&) {
        std::lock_guard lock(mutex);
        asked.push_back(r.target);
        return nettest::Response(404, "", {}, false);
    }));
    std::filesystem::create_directories(Settings().parent_path());
    testsupport::writeFile(Settings(), "[System]\nUpdatePeriod=1\n[Http]\nUpdateUrl=" + server.Url("/check?p=%s&v=%s") +
                                           "\n");
    QProcess process;
    Start(process, program);
    ASSERT_TRUE(WaitFor("shown")) << "the program did not come up";
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        std::lock_guard lock(mutex);
        return !asked.empty();
    }));
    Quit(process);
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked[0].substr(0, asked[0].find("&v=")), "/check?p=ReelpressStudio");
}

// The lock of a copy that died is free whatever its file holds: an empty
// lock file (a copy killed as it made it) does not hold up the start.
TEST_F(ProgramTest, AnEmptyLockFileLeftByAKilledCopyDoesNotStopTheStart)
{
    const QString lock = TSingleInstance::LockPath(u"Norvale Reelpress Studio");
    ASSERT_TRUE(lock.startsWith(QString::fromStdString((home.home() / "run").string())));
    testsupport::writeFile(lock.toStdString(), "");
    QProcess process;
    Start(process, program);
    ASSERT_TRUE(WaitFor("shown", 8s)) << "the start waited for a copy that is gone";
    Quit(process);
}

// A runtime folder that refuses the lock file (a read-only file system):
// the start says so, naming the file and the system's words, in a message
// and in the log, and ends at once with an error, never silently.
TEST_F(ProgramTest, AStartThatCannotTakeItsLockSaysWhyAndEnds)
{
    const std::vector<std::string> command = OnReadOnlyFolder(home.home() / "run");
    if (command.empty())
        GTEST_SKIP() << "no user and mount namespaces here for a read-only runtime folder";
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    StartCommand(process, command);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_LT(clock.elapsed(), 8000) << "the start waited before it gave up";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const std::string error = ReadFile(Hooks() / "error.txt");
    EXPECT_NE(error.find("could not make its lock file"), std::string::npos) << error;
    EXPECT_NE(error.find(TSingleInstance::LockPath(u"Norvale Reelpress Studio").toStdString() +
                         ": Read-only file system"),
              std::string::npos)
        << error;
    EXPECT_NE(Log().find("Start-up failed: " + error), std::string::npos) << Log();
    EXPECT_FALSE(std::filesystem::exists(Hooks() / "shown"));
}

// Two copies share the user's folders, one in a pid namespace of its own (a
// container): while that one builds a DVD folder, a copy started outside
// keeps all it holds (the disc being built, VobSmith's folder, the hand-over
// block, the job's folder in the work folder), though no process outside has
// its id. Once it is killed (as a whole, its tools too), the next start
// removes what it left, a log line for each. The user's own files and
// folders named like them stay through it all.
TEST_F(ProgramTest, ACopyInAnotherPidNamespaceKeepsItsWorkAndWhatItLeftGoesOnceItIsKilled)
{
    if (const std::string why = testsupport::Holder::WhyNoPidSpace(); !why.empty())
        GTEST_SKIP() << why;
    const std::filesystem::path temp = home.home() / "tmp";
    const std::filesystem::path discs = home.home() / "My Discs";
    const std::filesystem::path images = home.home() / "Documents/Reelpress/ISO";
    const std::filesystem::path work = home.home() / ".cache/Reelpress/ReelpressTemp";
    for (const auto& folder : {temp, discs, images})
        std::filesystem::create_directories(folder);
    std::filesystem::create_directories(Settings().parent_path());
    testsupport::writeFile(Settings(), "[System]\nDVDFolderOutPath=" + discs.string() + "\nISOOutPath=" +
                                           images.string() + "\n");
    const std::pair<QString, QString> tmp = {"TMPDIR", QString::fromStdString(temp.string())};
    // The user's own, named like what the program leaves.
    std::vector<std::filesystem::path> users;
    for (const std::filesystem::path& folder :
         {temp / "UPD-2024-photos", temp / "vobsmith-2024-photos", temp / "buttonloom-77-family",
          discs / ".reel-dvd-31091-notes", discs / ".reel-dvd-31091-2026-01-02-030405",
          images / ".reel-image-31091-summer"}) {
        std::filesystem::create_directories(folder);
        testsupport::writeFile(folder / "photo.jpg", "mine");
        users.push_back(folder / "photo.jpg");
    }
    for (const std::filesystem::path& file : {temp / "reel-tool-31091-notes.txt", temp / "reel-iso-31091-ab12cd"}) {
        testsupport::writeFile(file, "mine");
        users.push_back(file);
    }

    // The copy in its namespace, with a runtime folder of its own (its lock
    // file is not the other copies'), at work in dvdauthor for ever.
    const auto clip = testclips::Make("container-job.mkv", [] {
        auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=1");
        args.insert(args.end(), {"-c:v", "ffv1"});
        return args;
    }());
    const std::filesystem::path writing = home.home() / "writing";
    testsupport::StandInTool dvdauthor("dvdauthor", "touch '" + writing.string() + "'\nexec sleep 1000\n");
    std::filesystem::create_directories(home.home() / "container-run");
    std::filesystem::permissions(home.home() / "container-run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    QProcess container;
    StartCommand(container, testsupport::inOwnPidSpace({program.string()}, true),
                 {tmp, {"XDG_RUNTIME_DIR", QString::fromStdString((home.home() / "container-run").string())}});
    ASSERT_TRUE(WaitFor("shown"));
    Steps("drop " + clip.string() + "\nclick btnAddall\nclick btnBurn\nclick rbDVDFolder\nclick btnStart\n");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return std::filesystem::exists(writing); }, 180s))
        << "dvdauthor never began; the copy stayed at the step " << testsupport::readFile(Hooks() / "step");
    // What the copy holds: the disc being built names its id (as its own
    // namespace counts it), the rest carries the same.
    std::vector<std::filesystem::path> discFolders;
    for (const auto& entry : std::filesystem::directory_iterator(discs))
        if (win::IsOwnedName(entry.path().filename().string(), toolcontract::kDiscFolder, win::NameTail::Random) &&
            win::ProbeMark(entry.path() / win::kOwnerMarkName) == win::MarkState::Live)
            discFolders.push_back(entry.path());
    ASSERT_EQ(discFolders.size(), 1u);
    const std::string name = discFolders[0].filename().string();
    const int id = std::atoi(name.c_str() + std::strlen(toolcontract::kDiscFolder) + 1);
    SCOPED_TRACE("the copy's id in its namespace: " + std::to_string(id));
    // Where the system lets the namespace choose, no process out here has
    // that id: only the lock tells that the copy runs.
    if (::kill(id, 0) == 0)
        std::cout << "A process out here has the id " << id << " of the copy in its namespace too.\n";
    auto ownedBy = [&](const std::filesystem::path& folder, const std::string& prefix) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind(win::OwnedPrefix(prefix, id), 0) == 0)
                found.push_back(entry.path());
        return found;
    };
    const std::string block = std::string(toolcontract::kVobSmithBlock) + "-" + std::to_string(::getuid());
    std::vector<std::filesystem::path> held = discFolders;
    for (const auto& found :
         {ownedBy(temp, toolcontract::kVobSmithFolder), ownedBy("/dev/shm", block), ownedBy(work, kJobFolder)}) {
        EXPECT_EQ(found.size(), 1u);
        held.insert(held.end(), found.begin(), found.end());
    }
    ASSERT_EQ(held.size(), 4u);

    // A copy started outside, and ended.
    const std::filesystem::path outside = home.home() / "outside-hooks";
    auto startOutside = [&](QProcess& copy) {
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(outside);
        StartCommand(copy, {program.string()}, {tmp, {"REEL_TEST_HOOKS", QString::fromStdString(outside.string())}});
        ASSERT_TRUE(testsupport::pumpUntil([&] { return std::filesystem::exists(outside / "shown"); }, 20s));
        std::ofstream(outside / "quit") << "1";
        ASSERT_TRUE(copy.waitForFinished(20000));
        EXPECT_EQ(copy.exitCode(), 0);
    };
    QProcess beside;
    startOutside(beside);
    for (const auto& path : held)
        EXPECT_TRUE(std::filesystem::exists(path)) << path << " of the running copy was removed";
    EXPECT_TRUE(std::filesystem::exists(held[3] / "slide0.mpg")) << "the running copy's job lost its files";

    // The copy is killed, its tools with it; the next start outside.
    container.kill();
    ASSERT_TRUE(container.waitForFinished(10000));
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return win::ProbeMark(held[0] / win::kOwnerMarkName) == win::MarkState::Gone &&
               win::ProbeMark(held[1] / win::kOwnerMarkName) == win::MarkState::Gone;
    }, 10s)) << "the killed copy's tools still hold its folders";
    QProcess next;
    startOutside(next);
    for (const auto& path : held) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path << " of the killed copy is left";
        // The shared-memory folder is the whole machine's: a copy another
        // test starts meanwhile may be the one that removes (and logs) it.
        if (path.parent_path() != "/dev/shm") {
            EXPECT_NE(Log().find("Removed what a copy of Reelpress that is gone left: " + path.string()),
                      std::string::npos)
                << path << " was not logged\n" << Log();
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 1) << "the killed job's files are left";
    for (const auto& path : users)
        EXPECT_EQ(testsupport::readFile(path), "mine") << path << " of the user's was removed";
}

// Two copies on one home (a home on a shared file system, a second login),
// each with a runtime folder of its own, start DVD-folder jobs half a second
// apart: each job works in a folder of its own in the one work folder, and
// neither removes what the other holds; both discs are made, each copy's
// log (the second copy's is Log(1).txt) holds its start and its disc, and
// once both jobs have ended the work folder holds nothing of theirs.
TEST_F(ProgramTest, TwoCopiesOnOneHomeStartingJobsHalfASecondApartBothMakeTheirDiscs)
{
    const std::filesystem::path discs = home.home() / "My Discs";
    const std::filesystem::path work = home.home() / ".cache/Reelpress/ReelpressTemp";
    std::filesystem::create_directories(discs);
    std::filesystem::create_directories(Settings().parent_path());
    testsupport::writeFile(Settings(), "[System]\nDVDFolderOutPath=" + discs.string() + "\n");
    const auto clip = testclips::Make("two-copies.mkv", [] {
        auto args = testclips::Lavfi("testsrc=s=160x120:r=25:d=4");
        for (const std::string& a : testclips::Lavfi("sine=f=440:d=4"))
            args.push_back(a);
        args.insert(args.end(), {"-c:v", "ffv1", "-c:a", "pcm_s16le", "-ar", "48000"});
        return args;
    }());
    struct Copy {
        std::filesystem::path hooks, runtime;
        QProcess process;
    } copies[2];
    for (int i = 0; i < 2; ++i) {
        Copy& copy = copies[i];
        copy.hooks = home.home() / ("hooks-" + std::to_string(i + 1));
        copy.runtime = home.home() / ("run-" + std::to_string(i + 1));
        for (const auto& folder : {copy.hooks, copy.runtime})
            std::filesystem::create_directories(folder);
        std::filesystem::permissions(copy.runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        StartCommand(copy.process, {program.string()},
                     {{"REEL_TEST_HOOKS", QString::fromStdString(copy.hooks.string())},
                      {"XDG_RUNTIME_DIR", QString::fromStdString(copy.runtime.string())}});
        ASSERT_TRUE(testsupport::pumpUntil([&] { return std::filesystem::exists(copy.hooks / "shown"); }, 30s));
    }
    auto steps = [&](const Copy& copy) {
        std::ofstream(copy.hooks / "steps.tmp") << "drop " << clip.string()
                                                << "\nclick btnAddall\nclick btnBurn\nclick rbDVDFolder\n"
                                                   "click btnStart\nwait Converting\nanswer OK\n";
        std::filesystem::rename(copy.hooks / "steps.tmp", copy.hooks / "steps");
    };
    // The first job is at work when the second starts.
    steps(copies[0]);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return testsupport::readFile(copies[0].hooks / "step") == "answer OK"; },
                                       60s))
        << "the first job never began: " << testsupport::readFile(copies[0].hooks / "step");
    std::this_thread::sleep_for(500ms);
    steps(copies[1]);
    maintest::UseProgramSkinAndLanguage();
    std::vector<std::string> made;
    for (Copy& copy : copies) {
        ASSERT_TRUE(testsupport::pumpUntil([&] { return std::filesystem::exists(copy.hooks / "steps-done"); }, 240s))
            << copy.hooks << " stayed at the step " << testsupport::readFile(copy.hooks / "step");
        const std::string told = testsupport::readFile(copy.hooks / "answers.txt");
        const std::string done = maintest::English(u"INF_BurnDVDFolderSuccess").toStdString() + "\n";
        ASSERT_EQ(told.rfind(done, 0), 0u) << told;
        made.push_back(told.substr(done.size(), told.find('\n', done.size()) - done.size()));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(made.back()) / "VIDEO_TS/VIDEO_TS.IFO"))
            << made.back();
    }
    EXPECT_NE(made[0], made[1]);
    // Once both windows have closed, the work folder holds nothing of theirs.
    auto workLeft = [&] {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            left.push_back(entry.path().filename().string());
        return left;
    };
    testsupport::pumpUntil([&] { return workLeft().size() == 1; }, 30s);
    EXPECT_EQ(workLeft(), std::vector<std::string>{kWorkFolderMarker});
    // Told to quit after its job, each copy ends, its changed project unsaved.
    for (Copy& copy : copies) {
        std::ofstream(copy.hooks / "quit") << "1";
        EXPECT_TRUE(copy.process.waitForFinished(20000)) << copy.hooks << " stayed up";
        EXPECT_EQ(copy.process.exitCode(), 0);
        if (copy.process.state() != QProcess::NotRunning) {
            copy.process.kill();
            copy.process.waitForFinished(20000);
        }
    }
    const std::filesystem::path logs = home.home() / ".local/state/Reelpress/Log";
    for (int i = 0; i < 2; ++i) {
        const std::string log = ReadFile(logs / (i == 0 ? "Log.txt" : "Log(1).txt"));
        EXPECT_NE(log.find("(Version: "), std::string::npos) << "copy " << i + 1 << ": " << log;
        EXPECT_NE(log.find("DVDAuthor: the disc is in " + made[size_t(i)] + "."), std::string::npos)
            << "copy " << i + 1 << ": " << log;
    }
}

// A copy killed while it downloads an update leaves what had come in a
// folder named with its id, and the next start removes it; the installer a
// copy downloaded whole, which the settings record for a later start to
// offer, stays.
TEST_F(ProgramTest, AStartRemovesTheUpdateDownloadOfAKilledCopyAndKeepsTheRecordedInstaller)
{
    const std::filesystem::path temp = home.home() / "tmp";
    std::filesystem::create_directories(temp);
    const std::pair<QString, QString> tmp = {"TMPDIR", QString::fromStdString(temp.string())};
    // The installer comes slowly: a first part, then nothing until the test
    // has seen the copy killed.
    std::atomic<bool> released{false};
    std::string list;
    nettest::LoopbackServer server([&](nettest::ServerConnection& c) {
        for (nettest::HttpRequest r; c.ReadRequest(r);) {
            if (r.target.rfind("/check", 0) == 0) {
                c.Send(nettest::Response(200, list));
                continue;
            }
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(20000, 'i'));
            for (int waited = 0; waited < 6000 && !released; ++waited)
                std::this_thread::sleep_for(20ms);
            return;
        }
    });
    list = "<Update><ExeUrl>" + server.Url("/Setup.run") + "</ExeUrl><ExeSize>1000000</ExeSize><WhatNews><Item>"
           "<Version>99.0.0.0</Version><Text>New</Text></Item></WhatNews></Update>";
    std::filesystem::create_directories(Settings().parent_path());
    testsupport::writeFile(Settings(), "[System]\nUpdatePeriod=1\n[Http]\nUpdateUrl=" +
                                           server.Url("/check?p=%s&v=%s") + "\n");
    QProcess killed;
    StartCommand(killed, {program.string()}, {tmp});
    ASSERT_TRUE(WaitFor("shown"));
    Steps("wait Live Update\nclick btnSetup\n");
    auto downloads = [&] {
        std::vector<std::filesystem::path> folders;
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            if (entry.path().filename().string().rfind(kUpdateDownloadPrefix, 0) == 0)
                folders.push_back(entry.path());
        return folders;
    };
    auto received = [&] {
        for (const std::filesystem::path& folder : downloads())
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (std::filesystem::file_size(entry.path()) > 0)
                    return true;
        return false;
    };
    const bool began = testsupport::pumpUntil(received, 60s);
    const int dead = int(killed.processId());
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    released = true;
    ASSERT_TRUE(began) << "the download never began; the program stayed at the step "
                       << testsupport::readFile(Hooks() / "step");
    ASSERT_EQ(downloads().size(), 1u);
    const std::filesystem::path cut = downloads()[0];
    EXPECT_EQ(cut.filename().string().rfind(win::OwnedPrefix(kUpdateDownloadPrefix, dead), 0), 0u) << cut;
    std::filesystem::remove_all(Hooks());

    // An installer the killed copy had downloaded whole and recorded, in a
    // folder marked as its download's.
    win::OwnedFolder download;
    ASSERT_TRUE(download.MakeTemp(temp, kUpdateDownloadPrefix, dead));
    const std::filesystem::path whole = download.path();
    download.Release();
    testsupport::writeFile(whole / (whole.filename().string() + ".run"), "installer");
    const std::u16string settings = win::ToUtf16(Settings().string());
    IniWriteString(settings, u"DownloadedUpdate", u"SetupFile",
                   win::ToUtf16((whole / (whole.filename().string() + ".run")).string()));
    IniWriteString(settings, u"System", u"UpdatePeriod", u"0");

    QProcess next;
    StartCommand(next, {program.string()}, {tmp});
    ASSERT_TRUE(WaitFor("shown"));
    Quit(next);
    EXPECT_FALSE(std::filesystem::exists(cut)) << "the cut download is left";
    EXPECT_NE(Log().find("Removed what a copy of Reelpress that is gone left: " + cut.string()), std::string::npos)
        << Log();
    EXPECT_TRUE(std::filesystem::exists(whole / (whole.filename().string() + ".run"))) << "the recorded installer went";
}

// A program killed while its job writes the ISO image or builds the DVD
// folder: the tool at work ends with the program, what the job kept while it
// worked carries the program's id and mark (the image being written in the
// image folder, the disc being built in the DVD folder, VobSmith's folder in
// the temporary folder), nothing lies under a name that looks made, and the
// next start removes what is left, a log line for each.
TEST_F(ProgramTest, AKilledJobLeavesNoToolWorkingAndTheNextStartRemovesItsFiles)
{
    const std::filesystem::path temp = home.home() / "tmp";
    std::filesystem::create_directories(temp);
    const std::pair<QString, QString> tmp = {"TMPDIR", QString::fromStdString(temp.string())};
    const auto clip = testclips::Make("killed-job.mkv", [] {
        auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=1");
        args.insert(args.end(), {"-c:v", "ffv1"});
        return args;
    }());
    const std::filesystem::path writing = home.home() / "writing";
    // The tool says it is at work (its id), then works for ever.
    const std::string working = "echo $$ > '" + writing.string() + ".tmp' && mv '" + writing.string() + ".tmp' '" +
                                writing.string() + "'\nexec sleep 1000\n";
    struct Owned {
        std::filesystem::path folder;
        const char* prefix;
        const char* what;
    };
    const std::filesystem::path images = home.home() / "Documents/Reelpress/ISO";
    const std::filesystem::path discs = home.home() / "Documents/Reelpress/DVD";
    const struct {
        const char* output;
        const char* tool;
        std::string script;
        std::filesystem::path outputFolder;
        std::vector<Owned> owned;
    } cases[] = {
        // genisoimage answers the size of the image, then writes it.
        {"rbISO", "genisoimage", "case \"$*\" in *-print-size*) exec /usr/bin/genisoimage \"$@\";; esac\n" + working,
         images,
         {{images, QZBURN_PARTIAL_IMAGE_PREFIX, "the image being written"}}},
        {"rbDVDFolder", "dvdauthor", working, discs,
         {{discs, toolcontract::kDiscFolder, "the disc being built"},
          {temp, toolcontract::kVobSmithFolder, "VobSmith's folder"}}},
    };
    auto ownedBy = [](const std::filesystem::path& folder, const char* prefix, int pid) {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind(win::OwnedPrefix(prefix, pid), 0) == 0)
                names.push_back(entry.path());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        std::filesystem::remove(writing);
        testsupport::StandInTool tool(c.tool, c.script);
        QProcess process;
        StartCommand(process, {program.string()}, {tmp});
        ASSERT_TRUE(WaitFor("shown"));
        const int owner = int(process.processId());
        Steps("drop " + clip.string() + "\nclick btnAddall\nclick btnBurn\nclick " + c.output + "\nclick btnStart\n");
        ASSERT_TRUE(testsupport::pumpUntil([&] { return std::filesystem::exists(writing); }, 180s))
            << c.tool << " never began; the program stayed at the step " << testsupport::readFile(Hooks() / "step");
        const int pid = std::atoi(testsupport::readFile(writing).c_str());
        ASSERT_GT(pid, 0);
        for (const Owned& o : c.owned)
            EXPECT_EQ(ownedBy(o.folder, o.prefix, owner).size(), 1u) << o.what;
        std::vector<std::string> visible;
        for (const auto& entry : std::filesystem::directory_iterator(c.outputFolder))
            if (entry.path().filename().string()[0] != '.')
                visible.push_back(entry.path().filename().string());
        EXPECT_EQ(visible, std::vector<std::string>{}) << "nothing half made looks made";
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_TRUE(testsupport::pumpUntil([&] { return testsupport::processEnded(pid); }, 10s))
            << c.tool << " works on for a program that is gone";
        if (!testsupport::processEnded(pid))
            ::kill(pid, SIGKILL);
        std::filesystem::remove_all(Hooks());
        // What is left once nothing holds it any more (a tool ending with
        // the program removes its own folder on its way out).
        std::vector<std::filesystem::path> left;
        EXPECT_TRUE(testsupport::pumpUntil([&] {
            left.clear();
            for (const Owned& o : c.owned)
                for (const std::filesystem::path& path : ownedBy(o.folder, o.prefix, owner))
                    if (win::ProbeMark(path / win::kOwnerMarkName) == win::MarkState::Live)
                        return false;
                    else
                        left.push_back(path);
            return true;
        }, 10s));
        EXPECT_FALSE(left.empty());

        QProcess next;
        StartCommand(next, {program.string()}, {tmp});
        ASSERT_TRUE(WaitFor("shown"));
        Quit(next);
        std::filesystem::remove_all(Hooks());
        for (const Owned& o : c.owned)
            EXPECT_TRUE(ownedBy(o.folder, o.prefix, owner).empty()) << o.what;
        for (const std::filesystem::path& path : left)
            EXPECT_NE(Log().find("Removed what a copy of Reelpress that is gone left: " + path.string()),
                      std::string::npos) << path << " was not logged\n" << Log();
        EXPECT_TRUE(std::filesystem::is_empty(c.outputFolder)) << "nothing of the killed job is left";
    }
}

// A project named on the command line that is no file is told for what it
// is (none there, a folder), and the program goes on with an empty project.
TEST_F(ProgramTest, AProjectNamedOnTheCommandLineThatIsNoFileIsToldWhy)
{
    maintest::UseProgramSkinAndLanguage();
    const std::filesystem::path folder = home.home() / "folder.rlp";
    std::filesystem::create_directories(folder);
    const std::pair<std::filesystem::path, const char16_t*> cases[] = {
        {home.home() / "missing.rlp", u"INF_ProjectMissing"}, {folder, u"INF_ProjectNotAFile"}};
    for (const auto& [project, reason] : cases) {
        SCOPED_TRACE(project.string());
        std::filesystem::create_directories(Hooks());
        Steps("answer OK\n");
        QProcess process;
        StartCommand(process, {program.string(), project.string()});
        ASSERT_TRUE(WaitFor("steps-done")) << "nothing was told";
        ASSERT_TRUE(WaitFor("shown"));
        QString told = maintest::English(u"INF_ProjectNotOpened");
        for (const QString& part : {QString::fromStdString(project.string()), maintest::English(reason)})
            told.replace(told.indexOf(QStringLiteral("%s")), 2, part);
        EXPECT_EQ(Answers(), std::vector<std::string>{told.toStdString()});
        Quit(process);
        Finish(process);
    }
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
    EXPECT_TRUE(process.waitForFinished(90000))
        << "the program stayed at the step " << testsupport::readFile(Hooks() / "step");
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

// Another local user (nobody) at work in the folders all users share: what
// they make is theirs (made here, then given to them, as the block-names
// tests do), and what must run (a lock held, a socket that answers) runs in
// a process of theirs, started here and ended with the object.
class OtherUser {
public:
    static constexpr uid_t kUser = 65534;
    OtherUser() = default;
    ~OtherUser()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {ready_, told_})
            if (fd >= 0)
                ::close(fd);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    static std::string Name()
    {
        const passwd* user = ::getpwuid(kUser);
        return std::string(user ? user->pw_name : "unknown") + " (" + std::to_string(kUser) + ")";
    }
    // A folder of theirs with the mode given.
    static void Folder(const std::filesystem::path& folder, mode_t mode)
    {
        std::error_code ec;
        std::filesystem::create_directory(folder, ec);
        ASSERT_EQ(::lchown(folder.c_str(), kUser, kUser), 0) << folder;
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
    }
    static void File(const std::filesystem::path& file, const std::string& text)
    {
        testsupport::writeFile(file, text);
        ASSERT_EQ(::lchown(file.c_str(), kUser, kUser), 0) << file;
    }
    static bool Theirs(const std::filesystem::path& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && st.st_uid == kUser;
    }
    // A process of theirs holds a lock on the file and answers "ok" on the
    // socket to every request, as a running copy of the program would.
    void HoldLockAndAnswer(const std::filesystem::path& lock, const std::filesystem::path& socket)
    {
        int ready[2], told[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(told), 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socket.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, socket.c_str());
        const std::string lockPath = lock.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only system calls from here on: this process has one thread.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                ::_exit(1);
            const int file = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (file < 0 || ::flock(file, LOCK_EX) != 0 || ::write(file, "1\n", 2) != 2 || listening < 0 ||
                ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(address.sun_path, 0777) != 0 || ::listen(listening, 8) != 0)
                ::_exit(2);
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(3);
            for (;;) {
                const int peer = ::accept(listening, nullptr, nullptr);
                char request[64];
                if (peer >= 0 && ::read(peer, request, sizeof request) > 0 && ::write(told[1], "t", 1) == 1 &&
                    ::write(peer, "ok\n", 3) == 3)
                    ::close(peer);
            }
        }
        ::close(ready[1]);
        ::close(told[1]);
        ready_ = ready[0];
        told_ = told[0];
        ::fcntl(told_, F_SETFL, O_NONBLOCK);
        char answer = 0;
        ASSERT_EQ(::read(ready_, &answer, 1), 1) << "their copy did not come up";
    }
    // How many requests their socket heard.
    int Requests()
    {
        int count = 0;
        char byte;
        while (::read(told_, &byte, 1) == 1)
            ++count;
        return count;
    }

private:
    int pid_ = -1;
    int ready_ = -1;
    int told_ = -1;
};

// Names the other user makes, as time goes on, from the time stamps of this
// second and the next three (the program names its outputs by the second),
// until the object ends.
class StampedNamesTaken {
public:
    using Take = std::function<void(const std::string& stamp)>;
    explicit StampedNamesTaken(Take take)
        : thread_([this, take = std::move(take)] {
              while (!stop_) {
                  for (std::time_t t = std::time(nullptr), end = t + 3; t <= end; ++t)
                      if (done_.insert(t).second)
                          take(Stamp(t));
                  std::this_thread::sleep_for(100ms);
              }
          })
    {
    }
    ~StampedNamesTaken()
    {
        stop_ = true;
        thread_.join();
    }
    StampedNamesTaken(const StampedNamesTaken&) = delete;
    StampedNamesTaken& operator=(const StampedNamesTaken&) = delete;

    // The names a DVD-folder build of the process pid would be given by
    // counting: its hidden build folder and the disc's time-stamped folder,
    // each with the next 1000 numbers, as empty folders of theirs.
    static Take CountedDiscFolders(const std::filesystem::path& folder, int pid)
    {
        return [folder, pid](const std::string& stamp) {
            for (const std::string& name :
                 {std::string(toolcontract::kDiscFolder) + "-" + std::to_string(pid) + "-" + stamp, stamp})
                for (int n = 1; n <= 1000; ++n)
                    Theirs(folder / (n < 2 ? name : name + "-" + std::to_string(n)), true);
        };
    }
    // The name of the image a job of that second would write, as a file of
    // theirs.
    static Take Image(const std::filesystem::path& folder)
    {
        return [folder](const std::string& stamp) { Theirs(folder / (stamp + ".iso"), false); };
    }
    static constexpr char kTheirText[] = "theirs";

private:
    static std::string Stamp(std::time_t t)
    {
        std::tm local {};
        char stamp[32] = {};
        ::localtime_r(&t, &local);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
        return stamp;
    }
    // Only system calls: this runs beside the test's own thread.
    static void Theirs(const std::filesystem::path& path, bool folder)
    {
        if (folder ? ::mkdir(path.c_str(), 0755) != 0 : !WriteFile(path))
            return;
        ::lchown(path.c_str(), OtherUser::kUser, OtherUser::kUser);
    }
    static bool WriteFile(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, kTheirText, sizeof kTheirText - 1) == ssize_t(sizeof kTheirText - 1);
        ::close(fd);
        return written;
    }

    std::atomic<bool> stop_ = false;
    std::set<std::time_t> done_;
    std::thread thread_;
};

// What another local user made first in the folders all users share never
// takes the user's start or job: the start or the job still works, or it is
// refused naming that user. Each row starts the program afresh with what
// they made: the lock and the socket where a start without a runtime folder
// (under su or cron) would look for them, held and answering as a running
// copy; a work folder of theirs, open to all and marked as a work folder,
// where the settings name it, and where a job that cannot make its own work
// folder would fall back to; the names a DVD-folder build would count
// through in a shared output folder.
TEST_F(ProgramTest, WhatAnotherUserMadeFirstNeverTakesTheStartOrTheJob)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make files of another user here";
    maintest::UseProgramSkinAndLanguage();
    // The system's temporary folder, open to all as /tmp is.
    testsupport::TempDir sharedDir;
    const std::filesystem::path shared = sharedDir.path();
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::filesystem::path theirWork = shared / "ReelpressTemp";
    const std::filesystem::path sharedDiscs = shared / "DVD";
    std::filesystem::create_directories(sharedDiscs);
    ASSERT_EQ(::chmod(sharedDiscs.c_str(), 01777), 0);
    const std::filesystem::path sharedImages = shared / "ISO";
    std::filesystem::create_directories(sharedImages);
    ASSERT_EQ(::chmod(sharedImages.c_str(), 01777), 0);
    const std::filesystem::path myDiscs = home.home() / "My Discs";
    std::filesystem::create_directories(myDiscs);
    testsupport::writeFile(home.home() / "a-file", "not a folder");
    const auto clip = testclips::Make("cross-user.mkv", [] {
        auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=1");
        args.insert(args.end(), {"-c:v", "ffv1"});
        return args;
    }());
    const std::string madeText = maintest::English(u"INF_BurnDVDFolderSuccess").toStdString() + "\n";
    const std::string imageText = maintest::English(u"INF_BurnISOSuccess").toStdString() + "\n";
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("Norvale Reelpress Studio"), QCryptographicHash::Sha256);
    const std::string fallback = (shared / ("reelpress-" + digest.toHex().left(24).toStdString())).string();

    enum class Outcome { Starts, JobMakesItsDisc, JobMakesItsImageNamingThem, JobRefusedNamingThem };
    struct Row {
        const char* what;
        std::function<void(OtherUser&)> make; // as the other user
        std::string settings;                 // [System] lines
        bool runtimeFolder;                   // XDG_RUNTIME_DIR set
        Outcome outcome;
        std::filesystem::path output;         // the DVD folder or the image's folder
    };
    const Row rows[] = {
        {"the lock and the socket of a start without a runtime folder",
         [&](OtherUser& them) {
             // Their own runtime folder under the user's name, which the
             // user cannot use.
             const passwd* me = ::getpwuid(::geteuid());
             OtherUser::Folder(shared / ("runtime-" + std::string(me ? me->pw_name : "root")), 0700);
             them.HoldLockAndAnswer(fallback + ".lock", fallback + ".sock");
         },
         "", false, Outcome::Starts, myDiscs},
        {"a marked work folder the settings name",
         [&](OtherUser&) {
             OtherUser::Folder(theirWork, 0777);
             OtherUser::File(theirWork / kWorkFolderMarker, "");
         },
         "TempPath=" + theirWork.string() + "/\n", true, Outcome::JobRefusedNamingThem, myDiscs},
        {"a marked work folder a job falls back to",
         [&](OtherUser&) {
             OtherUser::Folder(theirWork, 0777);
             OtherUser::File(theirWork / kWorkFolderMarker, "");
         },
         "TempPath=" + (home.home() / "a-file" / "ReelpressTemp").string() + "/\n", true, Outcome::JobMakesItsDisc,
         myDiscs},
        {"the next 1000 names of a DVD-folder build in a shared output folder", [](OtherUser&) {}, "", true,
         Outcome::JobMakesItsDisc, sharedDiscs},
        {"the name of the image in a shared output folder", [](OtherUser&) {}, "", true,
         Outcome::JobMakesItsImageNamingThem, sharedImages},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(theirWork);
        std::filesystem::remove(Settings());
        std::filesystem::create_directories(Settings().parent_path());
        const bool image = row.outcome == Outcome::JobMakesItsImageNamingThem;
        testsupport::writeFile(Settings(), std::string("[System]\n") + (image ? "ISOOutPath=" : "DVDFolderOutPath=") +
                                               row.output.string() + "\n" + row.settings);
        OtherUser them;
        row.make(them);
        std::vector<std::pair<QString, QString>> variables = {{"TMPDIR", QString::fromStdString(shared.string())}};
        if (!row.runtimeFolder)
            variables.push_back({"XDG_RUNTIME_DIR", QString()});
        QProcess process;
        StartCommand(process, {program.string()}, variables);
        // Each row on its own: one that fails does not hold up the next.
        [&] {
            ASSERT_TRUE(WaitFor("shown")) << "the start ended (status " << process.exitCode() << ") or hung";
            std::unique_ptr<StampedNamesTaken> taken;
            if (row.output == sharedDiscs)
                taken = std::make_unique<StampedNamesTaken>(
                    StampedNamesTaken::CountedDiscFolders(sharedDiscs, int(process.processId())));
            if (image)
                taken = std::make_unique<StampedNamesTaken>(StampedNamesTaken::Image(sharedImages));
            if (row.outcome == Outcome::Starts)
                return;
            // The image's name is theirs: the user is asked, and agrees, to
            // replace it.
            Steps("drop " + clip.string() + "\nclick btnAddall\nclick btnBurn\n" +
                  (image ? "click rbISO\nclick btnStart\nanswer Yes\n" : "click rbDVDFolder\nclick btnStart\n") +
                  "wait Converting\nanswer OK\n");
            ASSERT_TRUE(WaitFor("steps-done", 240s))
                << "the job stayed at the step " << testsupport::readFile(Hooks() / "step");
            ASSERT_TRUE(testsupport::pumpUntil([&] { return !Answers().empty(); }, 10s));
            const std::string told = testsupport::readFile(Hooks() / "answers.txt");
            if (row.outcome == Outcome::JobRefusedNamingThem) {
                EXPECT_NE(told.find(theirWork.string()), std::string::npos) << told;
                EXPECT_NE(told.find(OtherUser::Name()), std::string::npos) << told;
                EXPECT_NE(told.find("0777"), std::string::npos) << told;
            } else if (image) {
                // Made beside theirs under a name with a random tail, what
                // held the name told; theirs stays as they made it.
                const size_t at = told.find(imageText);
                ASSERT_NE(at, std::string::npos) << told;
                const size_t start = at + imageText.size();
                const std::filesystem::path made = told.substr(start, told.find('\n', start) - start);
                EXPECT_EQ(made.parent_path(), sharedImages);
                EXPECT_FALSE(OtherUser::Theirs(made)) << made;
                EXPECT_GT(std::filesystem::file_size(made), 0u) << made;
                const std::string stem = made.stem().string();
                ASSERT_GT(stem.size(), 7u) << made;
                const std::filesystem::path asked = sharedImages / (stem.substr(0, stem.size() - 7) + ".iso");
                EXPECT_TRUE(OtherUser::Theirs(asked)) << asked;
                EXPECT_EQ(testsupport::readFile(asked), StampedNamesTaken::kTheirText);
                EXPECT_NE(told.find(asked.string() + " is taken: a file of user " + OtherUser::Name()),
                          std::string::npos)
                    << told;
            } else {
                ASSERT_EQ(told.rfind(madeText, 0), 0u) << told;
                const std::filesystem::path disc =
                    told.substr(madeText.size(), told.find('\n', madeText.size()) - madeText.size());
                EXPECT_EQ(disc.parent_path(), row.output);
                EXPECT_FALSE(OtherUser::Theirs(disc)) << disc;
                EXPECT_TRUE(std::filesystem::is_regular_file(disc / "VIDEO_TS/VIDEO_TS.IFO")) << disc;
                if (row.output == sharedDiscs) {
                    // Its time-stamped name was theirs: a random tail, and
                    // what held the name told.
                    const std::string name = disc.filename().string();
                    ASSERT_EQ(name.size(), 17u + 1 + win::kRandomTailLength) << disc;
                    const std::filesystem::path asked = row.output / name.substr(0, 17);
                    EXPECT_TRUE(OtherUser::Theirs(asked)) << asked;
                    EXPECT_NE(told.find(asked.string() + " is taken: a folder of user " + OtherUser::Name()),
                              std::string::npos)
                        << told;
                }
                // The job's work folder was the user's own.
                const std::string work =
                    win::ToUtf8(IniReadString(win::ToUtf16(Settings().string()), u"System", u"TempPath", u""));
                EXPECT_NE(work.rfind(shared.string(), 0), 0u) << work;
            }
        }();
        EXPECT_EQ(them.Requests(), 0) << "their copy was asked to come forward";
        // What they made stays theirs, as they made it.
        if (std::filesystem::exists(theirWork)) {
            EXPECT_TRUE(OtherUser::Theirs(theirWork));
            std::vector<std::string> inside;
            for (const auto& entry : std::filesystem::directory_iterator(theirWork))
                inside.push_back(entry.path().filename().string());
            EXPECT_EQ(inside, std::vector<std::string>{kWorkFolderMarker});
        }
        for (const auto& entry : std::filesystem::directory_iterator(sharedDiscs))
            EXPECT_TRUE(!OtherUser::Theirs(entry.path()) || std::filesystem::is_empty(entry.path())) << entry.path();
        Finish(process);
    }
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
