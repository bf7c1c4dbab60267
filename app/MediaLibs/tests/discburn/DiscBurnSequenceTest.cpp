// The disc logic of the converting window against a scripted burning library
// (no burner exists here), and once against the real one on a pseudo-drive.
#include "DiscBurnSequence.h"

#include "DvdFixture.h"
#include "QZLog.h"

#include <deque>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

// Puts the library into the one binding record of the burning library. Each
// library stays mapped once loaded, so switching never unmaps one whose
// thread has just ended.
void* UseBurnLibrary(const std::string& path)
{
    static std::string loaded;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module && loaded != path) {
        QzBurnLib().Unload();
        QzBurnLib().Load(path);
        loaded = path;
    }
    return module;
}

struct Host : IDiscBurnHost {
    std::map<std::string, std::string> texts;
    std::deque<bool> answers;
    std::vector<TDiscQuestion> questions;
    std::vector<std::string> errors, statuses;
    std::vector<TDiscStep> steps;
    std::vector<std::pair<int, int>> progress;
    int ready = 0;
    std::optional<TDiscOutcome> outcome;

    std::string Text(const std::string& key) override
    {
        auto it = texts.find(key);
        return it != texts.end() ? it->second : "[" + key + "]";
    }
    bool Ask(const TDiscQuestion& q) override
    {
        questions.push_back(q);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question " << q.key;
            return false;
        }
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowStep(TDiscStep step) override { steps.push_back(step); }
    void ShowProgress(int position, int maximum) override { progress.emplace_back(position, maximum); }
    void DiscReady() override { ++ready; }
    void Finished(const TDiscOutcome& o) override { outcome = o; }
};

using Steps = std::vector<TDiscStep>;
using Texts = std::vector<std::string>;
constexpr int64_t kGB = 1000000000LL;
const std::string kDrive = "/dev/sr7";
const std::string kTemp = "/tmp/reel-job/";

class DiscSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* lib = UseBurnLibrary(QZBURN_SCRIPT_PATH);
        ASSERT_NE(lib, nullptr) << dlerror();
        setScript_ = reinterpret_cast<void (*)(const char*)>(dlsym(lib, "QzBurnScript_Set"));
        journal_ = reinterpret_cast<const char* (*)()>(dlsym(lib, "QzBurnScript_Journal"));
        ASSERT_TRUE(setScript_ && journal_);
        job.drive = kDrive;
        job.folder = folder.path().string();
        job.volumeLabel = "HOLIDAY";
        job.tempPath = kTemp;
        job.bytesNeeded = 4 * kGB;
    }

    // Plays the script from one check, answering the questions in order,
    // until the sequence ends or reports the disc ready.
    TDiscBurnSequence& Run(const std::string& script, std::deque<bool> answers = {}, bool folderDone = true)
    {
        setScript_(script.c_str());
        host.answers = std::move(answers);
        sequence = std::make_unique<TDiscBurnSequence>(host, job);
        sequence->SetRetryWait([this](int ms) { waits.push_back(ms); });
        CheckAgain(folderDone);
        return *sequence;
    }
    void CheckAgain(bool folderDone)
    {
        int readyBefore = host.ready;
        sequence->Check(folderDone);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return host.outcome || host.ready > readyBefore; }));
        EXPECT_TRUE(host.answers.empty()) << "questions left unasked";
    }
    // The library calls, one a line, with the drive and folder named shortly.
    std::string Journal() const
    {
        std::string j = journal_();
        for (auto [from, to] : {std::pair{" " + job.folder, std::string(" DIR")}, {" " + kDrive, std::string()}})
            for (size_t at; (at = j.find(from)) != std::string::npos;)
                j.replace(at, from.size(), to);
        return j;
    }
    TDiscResult Result() const { return host.outcome ? host.outcome->result : TDiscResult(-1); }

    testsupport::TempDir folder;
    TDiscJob job;
    Host host;
    std::vector<int> waits;
    std::unique_ptr<TDiscBurnSequence> sequence;

private:
    void (*setScript_)(const char*) = nullptr;
    const char* (*journal_)() = nullptr;
};

const std::string kBlank = "status=0 free=4700000000 avail=4700000000\n";
const std::string kFullRewritable = "status=2 erasable=1 free=0 used=4000000000 avail=4700000000\n";
const std::string kFullWriteOnce = "status=2 erasable=0 free=0 used=4400000000 avail=0\n";

// Discs that take the folder as they are: nothing is asked or erased.
TEST_F(DiscSequence, BlankDiscIsBurntWithProgressAndTheTrayOpened)
{
    for (const std::string& disc : {kBlank, std::string("status=0 erasable=1 free=4700000000 avail=4700000000"),
                                   std::string("status=1 erasable=0 used=500000000 free=4200000000 avail=4200000000")}) {
        SCOPED_TRACE(disc);
        host = Host{};
        Run(disc);
        EXPECT_EQ(Journal(), "Info\nSpace\nBurn DIR HOLIDAY\nEject\n");
        EXPECT_TRUE(host.questions.empty());
        EXPECT_EQ(host.steps, (Steps{TDiscStep::Checking, TDiscStep::Burning}));
        EXPECT_EQ(host.statuses, Texts{"[LBL_BurnDVD_Caption]"});
        // The stand-in's four reports of a quarter each; its other report moves nothing.
        EXPECT_EQ(host.progress, (std::vector<std::pair<int, int>>{{2500, 10000}, {5000, 10000}, {7500, 10000},
                                                                   {10000, 10000}}));
        ASSERT_EQ(Result(), TDiscResult::Burnt);
        EXPECT_EQ(host.outcome->copiesBurnt, 1);
        EXPECT_FALSE(host.outcome->keepTempFolder);
        EXPECT_TRUE(host.errors.empty());
    }
}

TEST_F(DiscSequence, DiscCheckedBeforeTheFolderExistsAndAgainAfter)
{
    Run(kBlank, {}, false);
    EXPECT_EQ(host.ready, 1);
    EXPECT_FALSE(host.outcome);
    EXPECT_EQ(Journal(), "Info\nSpace\n");
    CheckAgain(true);
    EXPECT_EQ(Journal(), "Info\nSpace\nInfo\nSpace\nBurn DIR HOLIDAY\nEject\n");
    EXPECT_EQ(Result(), TDiscResult::Burnt);
}

// A full rewritable disc: the user is asked before it is erased.
TEST_F(DiscSequence, FullRewritableDiscIsErasedOnlyWithConsent)
{
    struct {
        const char* name;
        std::string disc;
        bool yes, folderDone;
        std::string journal;
        TDiscResult result;
        Texts statuses, errors;
    } cases[] = {
        {"yes", kFullRewritable, true, true, "Info\nSpace\nErase\nBurn DIR HOLIDAY\nEject\n", TDiscResult::Burnt,
         {"[LBL_EraseDisc_Caption]", "[INF_DVDEraseSuccess]", "[LBL_BurnDVD_Caption]"}, {}},
        {"no", kFullRewritable, false, true, "Info\nSpace\n", TDiscResult::EraseDeclined, {}, {}},
        {"erase fails", "status=2 erasable=1 free=0 used=4000000000 avail=4700000000 erase=8", true, true,
         "Info\nSpace\nErase\n", TDiscResult::EraseFailed, {"[LBL_EraseDisc_Caption]"},
         {"[INF_DVDEraseFailed]\nthe scripted erase failed with code 8"}},
        {"before encoding", kFullRewritable, true, false, "Info\nSpace\nErase\n", TDiscResult(-1),
         {"[LBL_EraseDisc_Caption]", "[INF_DVDEraseSuccess]"}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = Host{};
        Run(c.disc, {c.yes}, c.folderDone);
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0].buttons, TDiscButtons::YesNo);
        EXPECT_EQ(host.questions[0].text, "[INF_QueryToEraseDisc]");
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_EQ(Result(), c.result);
        EXPECT_EQ(host.statuses, c.statuses);
        EXPECT_EQ(host.errors, c.errors);
        EXPECT_EQ(host.ready, c.folderDone ? 0 : 1);
        if (c.result == TDiscResult::EraseFailed) {
            EXPECT_EQ(host.outcome->code, 8);
        }
        if (c.yes) {
            EXPECT_EQ(host.steps.at(2), TDiscStep::EraseEnded);
        }
    }
}

// A full write-once disc: the tray opens and the user is asked for another
// disc. After Retry the status line counts down the wait for the new disc,
// then tells that it is read.
TEST_F(DiscSequence, FullWriteOnceDiscAsksForAnotherDisc)
{
    host.texts["LBL_WaitForDisc"] = "read again in %d s";
    Run(kFullWriteOnce + kBlank, {true});
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].buttons, TDiscButtons::RetryCancel);
    EXPECT_EQ(host.questions[0].key, "INF_DiscHasDataAndCanNotBeErase");
    EXPECT_EQ(host.questions[0].text, "[INF_DiscHasDataAndCanNotBeErase]");
    EXPECT_EQ(waits, std::vector<int>(30, 1000));
    Texts statuses;
    for (int left = 30; left > 0; --left)
        statuses.push_back("read again in " + std::to_string(left) + " s");
    statuses.push_back("[Info_CheckDisc]");
    statuses.push_back("[LBL_BurnDVD_Caption]");
    EXPECT_EQ(host.statuses, statuses);
    EXPECT_EQ(Journal(), "Info\nEject\nInfo\nSpace\nBurn DIR HOLIDAY\nEject\n");
    EXPECT_EQ(Result(), TDiscResult::Burnt);

    host = Host{};
    waits.clear();
    Run(kFullWriteOnce + kBlank, {false});
    EXPECT_EQ(Journal(), "Info\nEject\n");
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(Result(), TDiscResult::NotReady);
}

TEST_F(DiscSequence, DiscProblemsAskWithTheirTexts)
{
    struct {
        const char* name;
        std::string disc;
        int64_t needed;
        std::string key, text;
    } cases[] = {
        {"no disc", "none", 4 * kGB, "INF_NoDiscHint", "[INF_NoDiscHint]"},
        {"a CD", "free=700000000 avail=700000000", 100000000, "INF_DiscIsNotDVDHint", "[INF_DiscIsNotDVDHint]"},
        {"exactly 1 GB", "free=1000000000 avail=1000000000", 1000, "INF_DiscIsNotDVDHint",
         "[INF_DiscIsNotDVDHint]"},
        {"space unreadable", "space=1", 1000, "INF_NoDiscHint", "[INF_NoDiscHint]"},
        {"the burner cannot be opened", "info=4", 1000, "INF_BurnerNotOpened",
         "The burner /dev/sr7 cannot be opened.\nthe scripted disc information failed with code 4"},
        {"too small", kBlank, 5 * kGB, "INF_DiscSpaceNotEnough",
         "[INF_DiscSpaceNotEnough]\r\r[INF_DVDSpaceNeed]               4768.38MB\r\r"
         "[INF_DVDFreeSpace]       4482.27MB"},
        {"just as big", kBlank, 4700000000LL, "INF_DiscSpaceNotEnough",
         "[INF_DiscSpaceNotEnough]\r\r[INF_DVDSpaceNeed]               4482.28MB\r\r"
         "[INF_DVDFreeSpace]       4482.27MB"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = Host{};
        host.texts["INF_BurnerNotOpened"] = "The burner %s cannot be opened.";
        job.bytesNeeded = c.needed;
        Run(c.disc, {false});
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0].buttons, TDiscButtons::RetryCancel);
        EXPECT_EQ(host.questions[0].key, c.key);
        EXPECT_EQ(host.questions[0].text, c.text);
        EXPECT_EQ(Journal().substr(Journal().size() - 6), "Eject\n"); // the tray opened before asking
        EXPECT_EQ(Result(), TDiscResult::NotReady);
    }
    // An unreadable disc is logged with the library's code.
    ASSERT_NE(qzlog::FilePath(), nullptr);
    EXPECT_NE(testsupport::readFile(qzlog::FilePath()).find("Burn error code : 5"), std::string::npos);
}

// A failed write ends as a failure with the library's code; the DVD files
// stay in the temporary folder, which the error text names.
TEST_F(DiscSequence, FailedWriteKeepsTheTemporaryFolder)
{
    // A language text is no format: only its first placeholder is filled.
    host.texts["INF_BurnDVDfaild"] = "Burning failed (100%% sure); files in %s %s %n.";
    Run("burn=7");
    EXPECT_EQ(Journal(), "Info\nSpace\nBurn DIR HOLIDAY\n"); // no tray opening after a failure
    ASSERT_EQ(Result(), TDiscResult::BurnFailed);
    EXPECT_EQ(host.outcome->code, 7);
    EXPECT_TRUE(host.outcome->keepTempFolder);
    EXPECT_EQ(host.outcome->copiesBurnt, 0);
    // The library's words of the failure follow on a line of their own.
    EXPECT_EQ(host.errors,
              Texts{"Burning failed (100% sure); files in /tmp/reel-job/ %s %n.\nthe scripted burn failed with code 7"});
    // Halfway, then the bar is filled before the end is reported.
    EXPECT_EQ(host.progress, (std::vector<std::pair<int, int>>{{2500, 10000}, {5000, 10000}, {10000, 10000}}));
}

TEST_F(DiscSequence, CopiesAskForTheNextDisc)
{
    host.texts["INF_Restart_Burn_DVD"] = "Insert a disc for the next copy (%d left).";
    job.copies = 2;
    Run(kBlank + kBlank, {true});
    EXPECT_EQ(Journal(), "Info\nSpace\nBurn DIR HOLIDAY\nEject\nInfo\nSpace\nBurn DIR HOLIDAY\nEject\n");
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].buttons, TDiscButtons::OkCancel);
    EXPECT_EQ(host.questions[0].text, "Insert a disc for the next copy (1 left).");
    EXPECT_EQ(host.statuses,
              (Texts{"[LBL_BurnDVD_Caption]", "[INF_BurnDVDSuccess]", "[LBL_BurnDVD_Caption]"}));
    ASSERT_EQ(Result(), TDiscResult::Burnt);
    EXPECT_EQ(host.outcome->copiesBurnt, 2);
    EXPECT_EQ(sequence->CopiesLeft(), 0);

    host = Host{};
    host.texts["INF_Restart_Burn_DVD"] = "(%d left)";
    Run(kBlank + kBlank, {false});
    EXPECT_EQ(host.questions.at(0).text, "(1 left)");
    EXPECT_EQ(Journal(), "Info\nSpace\nBurn DIR HOLIDAY\nEject\n");
    ASSERT_EQ(Result(), TDiscResult::CopiesCancelled);
    EXPECT_EQ(host.outcome->copiesBurnt, 1);
    EXPECT_EQ(sequence->CopiesLeft(), 0);
}

// The real burning library on a pseudo-drive (a plain file): a blank disc
// that takes the DVD folder.
TEST_F(DiscSequence, RealLibraryBurnsABlankPseudoDrive)
{
    ASSERT_FALSE(disctest::DvdFolder().empty()) << "ffmpeg or dvdauthor failed";
    testsupport::TempDir out;
    // The pseudo-drive's space is the file system's free space.
    if (std::filesystem::space(out.path()).available <= uintmax_t(2 * kGB))
        GTEST_SKIP() << "less than 2 GB free for the pseudo-drive";
    ASSERT_NE(UseBurnLibrary(QZBURN_REAL_PATH), nullptr) << dlerror();
    job.drive = "stdio:" + (out / "disc.img").string();
    job.folder = disctest::DvdFolder().string();
    job.bytesNeeded = 10000000;
    sequence = std::make_unique<TDiscBurnSequence>(host, job);
    sequence->SetRetryWait([](int) {});
    sequence->Check(true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return host.outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(host.questions.empty());
    ASSERT_EQ(Result(), TDiscResult::Burnt) << (host.errors.empty() ? "" : host.errors[0]);
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), std::make_pair(10000, 10000));
    EXPECT_EQ(disctest::CountTitles(out / "disc.img"), 2);
}

// The real burning library on a pseudo-drive that cannot be opened (its
// folder does not exist): the question names the burner and libburn's words,
// not a disc that cannot be written.
TEST_F(DiscSequence, RealLibraryTellsABurnerThatCannotBeOpened)
{
    ASSERT_NE(UseBurnLibrary(QZBURN_REAL_PATH), nullptr) << dlerror();
    job.drive = "stdio:/no-such-folder/disc.img";
    host.texts["INF_BurnerNotOpened"] = "The burner %s cannot be opened.";
    host.answers = {false};
    sequence = std::make_unique<TDiscBurnSequence>(host, job);
    sequence->SetRetryWait([](int) {});
    sequence->Check(false);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return host.outcome.has_value(); }));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].key, "INF_BurnerNotOpened");
    const std::string& text = host.questions[0].text;
    const std::string first = "The burner stdio:/no-such-folder/disc.img cannot be opened.\n";
    EXPECT_EQ(text.substr(0, first.size()), first) << text;
    EXPECT_GT(text.size(), first.size() + 10) << "libburn's words follow";
    EXPECT_EQ(Result(), TDiscResult::NotReady);
}

} // namespace
