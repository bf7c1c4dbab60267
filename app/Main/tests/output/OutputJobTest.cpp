// The output page and projects over real titlesets of generated clips: the
// estimate of a long titleset, the start refused for a missing clip file or
// too little room, a DVD folder made through the converting window, and
// project save and open across a restart, with the questions around unsaved
// work.
#include "MainTestSupport.h"

#include "ClipShelfWrapper.h"
#include "ConverterForm.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "DragDrop.h"
#include "GuiWindows.h"
#include "Menu.h"
#include "MessageBoxes.h"
#include "PhotoView.h"
#include "PlayerLib.h"
#include "PlayerTestHooks.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "RKGaugeBar.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKSpinEdit.h"
#include "RKTreeView.h"
#include "TestClips.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using maintest::English;

// A clip of the given length in seconds, 64x48 at 25 frames a second, with
// sound.
fs::path Clip(const std::string& name, int seconds)
{
    const std::string d = std::to_string(seconds);
    auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=" + d);
    for (const std::string& a : testclips::Lavfi("sine=f=440:d=" + d))
        args.push_back(a);
    args.insert(args.end(), {"-c:v", "ffv1", "-c:a", "pcm_s16le", "-ar", "48000"});
    return testclips::Make(name, args);
}

class OutputJobTest : public maintest::MediaWindowTest {
protected:
    void SetUp() override
    {
        MediaWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        work = home.home() / ".cache" / "work";
        fs::create_directories(work);
        SysConfig.WriteString(u"System", u"TempPath", win::ToUtf16(work.string() + "/"));
        Answer(form.get());
    }
    void TearDown() override
    {
        if (form && form->Menu == menu.get())
            form->Menu = nullptr;
        MediaWindowTest::TearDown();
        menu.reset();
    }
    // Every outside dialog of the window answered and recorded here.
    void Answer(TMainForm* f)
    {
        f->ChooseSourceFiles = [this] { return chosen; };
        f->ShowFailedFiles = [this](const QStringList& names) { failed << names; };
        f->AskRemoveTitleset = [] { return IDYES; };
        f->MessageBox = [this](const QString& text, const QString&, uint32_t) {
            boxes << text;
            if (answers.empty())
                return IDOK;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        f->ChooseSaveFile = [this](const QString&, const QString& filter, const QString&) {
            filters << filter;
            return saveName;
        };
        f->ChooseOpenFile = [this](const QString&, const QString& filter, const QString&) {
            filters << filter;
            return openName;
        };
        f->ResetPathDialog = [this](int status, double, double) {
            resetStatus.push_back(status);
            return false;
        };
        f->ShowMissingFiles = [this](const QStringList& files, const QString&) { missing << files; };
        if (recordJobs)
            f->RunConverter = [this](std::vector<TimelineDocument*> docs, int64_t bytes, int copies,
                                     const TBurnInfo& info) {
                jobs.push_back({docs.size(), bytes, copies, info.OutputType});
                return true;
            };
    }
    // A new window, started as the program starts it: with the argument
    // (a project to open) when one is given.
    void Restart(const std::u16string& argument = {})
    {
        if (form && form->Menu == menu.get())
            form->Menu = nullptr;
        form.reset();
        menu.reset();
        form = std::make_unique<TMainForm>();
        form->ShowInfoMessage = [this](const QString& text) { messages << text; };
        Answer(form.get());
        form->SetStartupArgument(argument);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->StartupDone(); }, 5s));
    }
    // The menu wrapper, made here while the menu page does not make one.
    TMenu* EnsureMenu()
    {
        if (!form->Menu) {
            menu = std::make_unique<TMenu>(form->Handle(), nullptr, form->pnlPrevPlay);
            form->Menu = menu.get();
        }
        while (form->Menu->TitleCount() < form->TitlesetCount())
            form->Menu->InsertTitle(-1);
        return form->Menu;
    }
    // The files loaded into the source list and all added to the current
    // titleset.
    void AddAll(const std::vector<fs::path>& files)
    {
        chosen.clear();
        for (const fs::path& f : files)
            chosen.push_back(f.u16string());
        QTest::mouseClick(form->btnLoadFile, Qt::LeftButton);
        form->acAddAllSShowExecute();
    }
    TimelineTrack* Track(TMainForm& f, int titleset) const
    {
        return TDGetTrack(f.TitlesetTimelineDoc(titleset), kTrackMainVideo, 0);
    }
    std::vector<std::u16string> ClipFiles(TMainForm& f, int titleset) const
    {
        std::vector<std::u16string> files;
        for (int i = 0; Track(f, titleset) && i < TTGetClipCount(Track(f, titleset)); ++i)
            files.push_back(TCGetFileName(TTGetClip(Track(f, titleset), i)));
        return files;
    }
    QStringList TitlesetNames() const
    {
        QStringList names;
        QTreeWidgetItem* root = form->tvStoryBoard->Tree()->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            names << root->child(i)->text(0);
        return names;
    }
    // Presses Start and waits for what it brings (came) to have come, then
    // lets anything that would follow it arrive, for the checks that nothing
    // more comes.
    void PressStart(const std::function<bool()>& came = [] { return true; })
    {
        QTest::mouseClick(form->btnStart, Qt::LeftButton);
        EXPECT_TRUE(testsupport::pumpUntil(came)) << "what the start brings never came";
        testsupport::pumpUntil([] { return false; }, 300ms);
    }
    // Runs the job of the window as it stands to a DVD folder under `out`,
    // through the real converting window, whose message boxes are kept in
    // `said`; the disc's folder, empty when none was made.
    fs::path MakeDvdFolder(const fs::path& out, QStringList& said)
    {
        const auto savedBox = TConverterForm::MessageBox;
        const auto savedOpen = TConverterForm::OpenFolder;
        TConverterForm::MessageBox = [&](QWidget*, const QString& text, uint32_t) {
            said << text;
            return IDOK;
        };
        TConverterForm::OpenFolder = [](const QString&) {};
        EnsureMenu();
        form->acBurnerExecute();
        QTest::mouseClick(form->rbDVDFolder->Button(), Qt::LeftButton);
        form->beDVDOutDir->SetText(QString::fromStdString(out.string()));
        PressStart();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return !said.isEmpty(); }, 300s)) << "the job ends with a word";
        // Time for a second box, which would be one too many.
        testsupport::pumpUntil([] { return false; }, 500ms);
        TConverterForm::MessageBox = savedBox;
        TConverterForm::OpenFolder = savedOpen;
        fs::path dvd;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(out, ec))
            if (fs::is_directory(entry.path() / "VIDEO_TS"))
                dvd = entry.path();
        return dvd;
    }
    // A copy of a generated clip that the test may delete.
    fs::path OwnCopy(const fs::path& clip, const std::string& name)
    {
        const fs::path copy = home.home() / name;
        fs::copy_file(clip, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    struct Job {
        size_t documents;
        int64_t bytes;
        int copies;
        uint8_t outputType;
    };
    fs::path work;
    std::vector<std::u16string> chosen;
    QStringList failed, boxes, missing, filters;
    std::vector<int> answers;
    QString saveName, openName;
    std::vector<int> resetStatus;
    std::vector<Job> jobs;
    bool recordJobs = true;
    std::unique_ptr<TMenu> menu;
};

TEST_F(OutputJobTest, AnHourOfTimelineFillsTheGaugeAndSizesTheJob)
{
    AddAll({Clip("one.mkv", 1)});
    EnsureMenu();
    ASSERT_EQ(TTGetClipCount(Track(*form, 0)), 1);
    // The clip made an hour long.
    TimelineClip* clip = TTGetClip(Track(*form, 0), 0);
    TCSetBeginTime(clip, 0, 3600);
    TTAdjustClipPos(Track(*form, 0));
    ASSERT_DOUBLE_EQ(form->TitlesetLength(0), 3600);
    form->cbVideoquality->SetItemIndex(0);
    form->cbDVDType->SetItemIndex(0);
    form->acBurnerExecute();
    EXPECT_EQ(form->gbDVDVolume->Position(), 2250);

    QTest::mouseClick(form->rbDVDFolder->Button(), Qt::LeftButton);
    form->SEdtBurnTime->SetText(QStringLiteral("3"));
    PressStart([&] { return !jobs.empty(); });
    ASSERT_EQ(jobs.size(), 1u) << boxes.join('|').toStdString();
    EXPECT_EQ(jobs[0].bytes, int64_t(3600) * 5120 * 1024 / 8);
    EXPECT_EQ(jobs[0].documents, 1u);
    EXPECT_EQ(jobs[0].copies, 3);
    EXPECT_EQ(jobs[0].outputType, kOutputFolder);

    // Many thousand hours: no file system here has room; the reset-path
    // dialog comes and nothing starts.
    TCSetBeginTime(clip, 0, 3600.0 * 100000);
    TTAdjustClipPos(Track(*form, 0));
    PressStart([&] { return !resetStatus.empty(); });
    EXPECT_EQ(resetStatus.size(), 1u);
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(OutputJobTest, AMissingClipFileOpensTheErrorWindowAndNothingStarts)
{
    const fs::path own = OwnCopy(Clip("one.mkv", 1), "mine.mkv");
    AddAll({own, Clip("two.mkv", 1)});
    EnsureMenu();
    ASSERT_EQ(TTGetClipCount(Track(*form, 0)), 2);
    fs::remove(own);
    form->acBurnerExecute();
    QTest::mouseClick(form->rbDVDFolder->Button(), Qt::LeftButton);
    PressStart([&] { return !missing.isEmpty(); });
    EXPECT_EQ(missing, QStringList{QString::fromStdString(own.string())});
    EXPECT_TRUE(jobs.empty());
}

// Read back with the DVD reader: the number of titles of the folder.
int DvdTitleCount(const fs::path& folder)
{
    dvd_reader_t* dvd = DVDOpen(folder.c_str());
    if (!dvd)
        return -1;
    int titles = -1;
    if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
        if (vmg->tt_srpt)
            titles = vmg->tt_srpt->nr_of_srpts;
        ifoClose(vmg);
    }
    DVDClose(dvd);
    return titles;
}

// The mean level of a sound file's first sound stream, in dB of full scale
// (-inf for digital silence), decoded with FFmpeg.
double SoundLevelDb(const fs::path& file)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0)
        return NAN;
    const AVCodec* codec = nullptr;
    avformat_find_stream_info(fmt, nullptr);
    const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* dec = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!dec || avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar) < 0 ||
        avcodec_open2(dec, codec, nullptr) < 0 || dec->sample_fmt != AV_SAMPLE_FMT_FLTP) {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
        return NAN;
    }
    double sum = 0;
    int64_t count = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&] {
        while (avcodec_receive_frame(dec, frame) == 0)
            for (int c = 0; c < frame->ch_layout.nb_channels; ++c)
                for (int i = 0; i < frame->nb_samples; ++i, ++count)
                    sum += std::pow(double(reinterpret_cast<const float*>(frame->extended_data[c])[i]), 2);
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(dec, packet) >= 0)
            take();
        av_packet_unref(packet);
    }
    avcodec_send_packet(dec, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return count ? 10 * std::log10(sum / double(count)) : NAN;
}

// The sound level of each title of a DVD folder's titleset, in title order:
// each title's cells read with the DVD reader into a file of their own.
std::vector<double> TitleSoundLevels(const fs::path& dvd, const fs::path& scratch)
{
    std::vector<double> levels;
    dvd_reader_t* reader = DVDOpen(dvd.c_str());
    ifo_handle_t* vts = reader ? ifoOpen(reader, 1) : nullptr;
    dvd_file_t* vobs = reader ? DVDOpenFile(reader, 1, DVD_READ_TITLE_VOBS) : nullptr;
    for (int t = 0; vts && vts->vts_pgcit && vobs && t < vts->vts_pgcit->nr_of_pgci_srp; ++t) {
        const pgc_t* pgc = vts->vts_pgcit->pgci_srp[t].pgc;
        std::string bytes;
        for (int c = 0; pgc && c < pgc->nr_of_cells; ++c) {
            const cell_playback_t& cell = pgc->cell_playback[c];
            const size_t blocks = cell.last_sector + 1 - cell.first_sector, at = bytes.size();
            bytes.resize(at + blocks * DVD_VIDEO_LB_LEN);
            DVDReadBlocks(vobs, int(cell.first_sector), blocks, reinterpret_cast<unsigned char*>(&bytes[at]));
        }
        const fs::path title = scratch / ("title" + std::to_string(t + 1) + ".vob");
        testsupport::writeFile(title, bytes);
        levels.push_back(SoundLevelDb(title));
    }
    if (vobs)
        DVDCloseFile(vobs);
    if (vts)
        ifoClose(vts);
    if (reader)
        DVDClose(reader);
    return levels;
}

// A clip of 200 channels of PCM with no stated places, each the same tone.
fs::path TwoHundredChannels()
{
    const fs::path raw = testclips::Folder() / "two_hundred.raw";
    std::vector<int16_t> samples(size_t(48000) * 3 * 200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(0.3 * 32767 * std::sin(2 * M_PI * 440 * double(i / 200) / 48000));
    testsupport::writeFile(raw, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    auto args = testclips::Lavfi("testsrc=s=160x120:r=25:d=3");
    args.insert(args.end(), {"-f", "s16le", "-ar", "48000", "-ac", "200", "-i", raw.string(), "-c:v", "mpeg4",
                             "-c:a", "pcm_s16le", "-shortest"});
    return testclips::Make("two_hundred.mkv", args);
}

// A clip whose sound is of a kind no decoder reads: an AVI's PCM track
// relabelled with a format tag nobody assigned.
fs::path UnknownSoundKind()
{
    auto args = testclips::Lavfi("testsrc=s=160x120:r=25:d=3");
    args.insert(args.end(), {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=3", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    const fs::path made = testclips::Make("pcm_sound.avi", args);
    std::string bytes = testsupport::readFile(made);
    const size_t format = bytes.find("strf", bytes.find("auds")) + 8;
    bytes.replace(format, 2, "\x34\x12");
    const fs::path relabelled = testclips::Folder() / "unknown_sound.avi";
    testsupport::writeFile(relabelled, bytes);
    return relabelled;
}

// Clips the program cannot take as they are: each is refused when it is
// added, with the true cause, or taken and converted into a title whose
// sound is heard on the disc.
TEST_F(OutputJobTest, ClipsThatCannotBeTakenAsTheyAreAreRefusedWithTheCauseOrHeard)
{
    recordJobs = false;
    Restart();
    auto withVideo = [](const std::string& audioGraph) {
        auto args = testclips::Lavfi("testsrc=s=160x120:r=25:d=3");
        for (const std::string& a : testclips::Lavfi(audioGraph))
            args.push_back(a);
        args.insert(args.end(), {"-c:v", "mpeg4", "-c:a", "pcm_s16le", "-shortest"});
        return args;
    };
    const struct {
        const char* what;
        fs::path clip;
        QStringList refusal;  // the words of the failed-file list, all of them
        double quietest;      // else: the title's sound level is above this (dB)
    } rows[] = {
        {"8000 x 8000 pictures",
         testclips::Make("huge.mp4", [] {
             auto args = testclips::Lavfi("color=c=gray:s=8000x8000:r=1:d=2");
             args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
             return args;
         }()),
         {"huge.mp4: its pictures are 8000 × 8000 pixels", "at most 4096 × 2304 pixels"}, 0},
        {"sound of a kind no decoder reads", UnknownSoundKind(), {"unknown_sound.avi: its sound cannot be decoded"}, 0},
        {"200 channels, no stated places", TwoHundredChannels(), {}, -20},
        {"6 channels of no stated places, the sound in the fourth",
         testclips::Make("six_unplaced.mkv", withVideo("aevalsrc=0|0|0|0.5*sin(2*PI*440*t)|0|0:c=6c:s=48000:d=3")),
         {}, -40},
    };
    int titles = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        failed.clear();
        // Each clip taken is a title of its own.
        if (titles > 0 && row.refusal.isEmpty())
            form->acAddSlideExecute();
        chosen = {row.clip.u16string()};
        QTest::mouseClick(form->btnLoadFile, Qt::LeftButton);
        if (!row.refusal.isEmpty()) {
            EXPECT_EQ(failed.size(), 1);
            for (const QString& words : row.refusal)
                EXPECT_TRUE(failed.join('|').contains(words)) << failed.join('|').toStdString();
            EXPECT_EQ(form->pvReelpress->Photos()->Count(), titles);
            continue;
        }
        EXPECT_TRUE(failed.isEmpty()) << failed.join('|').toStdString();
        form->acAddSShowExecute();
        ASSERT_EQ(TTGetClipCount(Track(*form, titles)), 1);
        ++titles;
    }
    QStringList said;
    const fs::path dvd = MakeDvdFolder(home.home() / "Discs" / "Odd", said);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(English(u"INF_BurnDVDFolderSuccess"))) << said[0].toStdString();
    ASSERT_FALSE(dvd.empty()) << said.join('|').toStdString();
    const std::vector<double> levels = TitleSoundLevels(dvd, home.home());
    ASSERT_EQ(levels.size(), size_t(titles));
    int title = 0;
    for (const auto& row : rows) {
        if (row.refusal.isEmpty()) {
            EXPECT_GT(levels[size_t(title++)], row.quietest) << row.what;
        }
    }
}

TEST_F(OutputJobTest, StartWithFolderOutputMakesTheDvdFolder)
{
    // A window whose converting window is the real one.
    recordJobs = false;
    Restart();
    AddAll({Clip("one.mkv", 1), Clip("two.mkv", 1)});
    // The folder holds the disc's folder, named after the volume label.
    QStringList said;
    const fs::path dvd = MakeDvdFolder(home.home() / "Discs" / "Holiday", said);
    EXPECT_TRUE(missing.isEmpty());
    ASSERT_FALSE(dvd.empty()) << said.join('|').toStdString();
    const int titles = DvdTitleCount(dvd);
    EXPECT_GE(titles, 1);
    EXPECT_LE(titles, 2);
}

// The output page set to something other than its defaults.
void SetOutput(TMainForm& f, const fs::path& folder)
{
    QTest::mouseClick(f.rbDVDFolder->Button(), Qt::LeftButton);
    f.beDVDOutDir->SetText(QString::fromStdString(folder.string()));
    f.edtLV->SetText(QStringLiteral("Summer 2026"));
    f.rbPAL->SetChecked(true);
    f.rbNTSC->SetChecked(false);
    f.rb169->SetChecked(true);
    f.rb43->SetChecked(false);
    f.cbDVDType->SetItemIndex(1);
    f.cbVideoquality->SetItemIndex(2);
}

TEST_F(OutputJobTest, ASavedProjectOpensAfterARestartAsItWasSaved)
{
    const fs::path a = Clip("one.mkv", 1), b = Clip("two.mkv", 2), c = Clip("three.mkv", 1);
    AddAll({a, b});
    EnsureMenu();
    form->acAddSlideExecute();
    AddAll({c});
    ASSERT_EQ(form->TitlesetCount(), 2);
    const auto first = ClipFiles(*form, 0), second = ClipFiles(*form, 1);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.back(), c.u16string());
    const fs::path folder = home.home() / "Discs" / "Summer";
    fs::create_directories(folder);
    SetOutput(*form, folder);
    const TProjectOutputSettings saved = form->OutputSettings();
    const fs::path project = home.home() / "summer.rlp";
    saveName = QString::fromStdString(project.string());
    form->miSaveProjAsClick();
    ASSERT_TRUE(fs::exists(project)) << boxes.join('|').toStdString();
    // The dialog offers the projects under the language's name, once.
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(DialogNameFilters(filters[0]), QStringLiteral("Reelpress project (*.rlp)"));
    EXPECT_TRUE(form->HasProjectFile);
    EXPECT_TRUE(form->ProjectSaved);
    EXPECT_TRUE(form->Caption().endsWith(QStringLiteral(" - ") + saveName));
    EXPECT_FALSE(form->ProjectChangedOnOpen());

    Restart();
    EnsureMenu();
    boxes.clear();
    ASSERT_TRUE(form->OpenProject(project.u16string()));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(TitlesetNames(), (QStringList{"Titleset1", "Titleset2"}));
    EXPECT_EQ(ClipFiles(*form, 0), first);
    EXPECT_EQ(ClipFiles(*form, 1), second);
    EXPECT_EQ(form->Menu->TitleCount(), 2);
    EXPECT_EQ(form->CurrentTitleset, 1);
    const TProjectOutputSettings opened = form->OutputSettings();
    EXPECT_EQ(opened.volumeLabel, saved.volumeLabel);
    EXPECT_EQ(opened.kind, TOutputKind::DvdFolder);
    EXPECT_EQ(opened.norm, 1);
    EXPECT_EQ(opened.aspect, 1);
    EXPECT_EQ(opened.discType, 1);
    EXPECT_EQ(opened.quality, 2);
    // The quality list, the gauge and the minutes are those of a DVD-R 9.0G.
    EXPECT_EQ(form->cbDVDType->ComboText(), QStringLiteral("DVD-R 9.0G"));
    EXPECT_EQ(form->cbVideoquality->ItemTexts(),
              QStringList({"Long play (221 min)", "Standard (151 min)", "Best quality (112 min)"}));
    EXPECT_EQ(form->gbDVDVolume->GaugeMode(), GMD9);
    EXPECT_TRUE(form->lblTimerInfo->Caption().startsWith(QStringLiteral("0/112 ")))
        << form->lblTimerInfo->Caption().toStdString();
    EXPECT_EQ(opened.dvdFolder, saved.dvdFolder);
    EXPECT_TRUE(form->HasProjectFile);
    EXPECT_EQ(form->ProjectFileName, project.u16string());
    // Nothing changed since the open.
    EXPECT_FALSE(form->ProjectChangedOnOpen());
    EXPECT_FALSE(form->ProjectChangedOnClose());
    form->edtLV->SetText(QStringLiteral("Winter"));
    EXPECT_TRUE(form->ProjectChangedOnOpen());
}

// A project saved by another user holds their temporary folder: opened
// here it counts as unchanged, and the "Save it now?" question comes only
// once the user changed something.
TEST_F(OutputJobTest, AProjectSavedWithAnotherTemporaryFolderIsUnchangedUntilTheUserChangesIt)
{
    AddAll({Clip("one.mkv", 1)});
    EnsureMenu();
    const fs::path project = home.home() / "shared.rlp";
    saveName = QString::fromStdString(project.string());
    form->miSaveProjAsClick();
    ASSERT_TRUE(fs::exists(project));
    // This user's own temporary folder is another.
    fs::create_directories(home.home() / "mine");
    SysConfig.WriteString(u"System", u"TempPath", win::ToUtf16((home.home() / "mine").string() + "/"));

    Restart();
    EnsureMenu();
    ASSERT_TRUE(form->OpenProject(project.u16string()));
    boxes.clear();
    EXPECT_FALSE(form->ProjectChangedOnOpen());
    EXPECT_FALSE(form->ProjectChangedOnClose());
    ASSERT_TRUE(form->OpenProject(project.u16string()));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    form->edtLV->SetText(QStringLiteral("Winter"));
    answers = {IDCANCEL};
    EXPECT_FALSE(form->OpenProject(project.u16string()));
    EXPECT_EQ(boxes, QStringList{English(u"lbl_Save_Info_Caption")});
}

// Unsaved work, an open of another project, "Yes" to saving first, a name
// of an existing file in the save dialog and "No" to replacing it: nothing
// is opened and the work stays as it was.
TEST_F(OutputJobTest, UnsavedWorkIsNeverLostWhenTheSaveBeforeAnOpenIsDeclined)
{
    const fs::path a = Clip("one.mkv", 1), b = Clip("two.mkv", 1);
    AddAll({b});
    EnsureMenu();
    const fs::path other = home.home() / "other.rlp";
    saveName = QString::fromStdString(other.string());
    form->miSaveProjAsClick();
    ASSERT_TRUE(fs::exists(other));
    const auto otherSize = fs::file_size(other);

    Restart();
    EnsureMenu();
    AddAll({a});
    const auto work = ClipFiles(*form, 0);
    ASSERT_FALSE(work.empty());
    answers = {IDYES, IDNO};  // save first: Yes; replace other.rlp: No
    EXPECT_FALSE(form->OpenProject(other.u16string()));
    EXPECT_EQ(boxes, (QStringList{English(u"lbl_Save_Info_Caption"), English(u"INF_CoverProjectFile")}));
    EXPECT_EQ(ClipFiles(*form, 0), work);
    EXPECT_FALSE(form->HasProjectFile);
    EXPECT_FALSE(form->ProjectSaved);
    EXPECT_EQ(fs::file_size(other), otherSize);
    // Closing still asks about the work.
    EXPECT_TRUE(form->ProjectChangedOnClose());
}

// A DVD folder too long for the project file: no file, and the one message
// names the folder.
TEST_F(OutputJobTest, APathTooLongForTheProjectIsNamedAndNothingIsWritten)
{
    AddAll({Clip("one.mkv", 1)});
    EnsureMenu();
    QTest::mouseClick(form->rbDVDFolder->Button(), Qt::LeftButton);
    const QString folder = QString::fromStdString(home.home().string()) + '/' + QString(600, QLatin1Char('d'));
    form->beDVDOutDir->SetText(folder);
    const fs::path project = home.home() / "long.rlp";
    saveName = QString::fromStdString(project.string());
    form->miSaveProjAsClick();
    EXPECT_FALSE(fs::exists(project));
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].endsWith(folder));
    EXPECT_FALSE(form->HasProjectFile);
}

// A save onto a disk with no room left: the one message says so and names
// the folder; nothing is written and the window has no project file.
TEST_F(OutputJobTest, ASaveOntoAFullDiskIsNamedWithTheFolder)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(home.home(), "64k");
    const fs::path disk = testsupport::smallDisk();
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        filler << std::string(64 * 1024, 'x');  // fills the disk; the tail is refused
    }
    AddAll({Clip("one.mkv", 1)});
    EnsureMenu();
    saveName = QString::fromStdString((disk / "full.rlp").string());
    form->miSaveProjAsClick();
    EXPECT_FALSE(fs::exists(disk / "full.rlp"));
    EXPECT_EQ(boxes, QStringList{English(u"INF_NoSpaceForFolder").replace("%s", QString::fromStdString(disk.string()))});
    EXPECT_FALSE(form->HasProjectFile);
}

// A project file dropped on a timeline opens once the drop is over (the
// open replaces that timeline too).
TEST_F(OutputJobTest, AProjectDroppedOnATimelineOpensAfterTheDrop)
{
    AddAll({Clip("one.mkv", 1)});
    EnsureMenu();
    form->acAddSlideExecute();
    const fs::path project = home.home() / "dropped.rlp";
    saveName = QString::fromStdString(project.string());
    form->miSaveProjAsClick();
    ASSERT_TRUE(fs::exists(project));

    Restart();
    EnsureMenu();
    QWidget* timeline = gui::WidgetOf(GetTimelineHwnd(form->CurrentTimeline()));
    ASSERT_NE(timeline, nullptr);
    std::unique_ptr<QMimeData> data(TFileDrop::Files({project.u16string()}).CreateMimeData());
    const QPoint at(timeline->width() - 20, 60);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(timeline, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(timeline, &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(timeline, &drop);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->HasProjectFile; }, 10s));
    EXPECT_EQ(form->ProjectFileName, project.u16string());
    EXPECT_EQ(TitlesetNames(), (QStringList{"Titleset1", "Titleset2"}));
    EXPECT_EQ(form->Menu->TitleCount(), 2);
}

// The bytes with one in a hundred changed, the same ones every run.
std::string Garbled(std::string bytes)
{
    std::mt19937 random(2028);
    for (size_t i = 0; i < bytes.size() / 100; ++i)
        bytes[random() % bytes.size()] ^= char(1 + random() % 255);
    return bytes;
}

std::string RandomBytes(size_t count)
{
    std::mt19937 random(99);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

// Files that are no project, by every way a project comes in: File, Open
// (the open dialog answered), a drop on the window, the program's argument.
// Each gets one message naming the file and why; the window keeps its work,
// its project and its caption, and a start with such a file keeps the fresh
// project, unnamed.
TEST_F(OutputJobTest, AFileThatIsNoProjectIsRefusedWithItsReasonAndTheWorkIsKept)
{
    AddAll({Clip("one.mkv", 1)});
    EnsureMenu();
    form->acAddSlideExecute();
    AddAll({Clip("two.mkv", 1)});
    const fs::path good = home.home() / "good.rlp";
    saveName = QString::fromStdString(good.string());
    form->miSaveProjAsClick();
    ASSERT_TRUE(fs::exists(good));
    const std::string bytes = testsupport::readFile(good);
    const std::vector<std::u16string> first = ClipFiles(*form, 0), second = ClipFiles(*form, 1);

    // A name that is no file: none there, or a folder's.
    const std::string missing = "\x01missing", folder = "\x01folder";
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* reason;
    } cases[] = {
        {"missing.rlp", missing, u"INF_ProjectMissing"},
        {"folder.rlp", folder, u"INF_ProjectNotAFile"},
        {"truncated.rlp", bytes.substr(0, bytes.size() / 3 * 2), u"INF_ProjectCutShort"},
        {"empty.rlp", "", u"INF_ProjectEmpty"},
        {"garbled.rlp", Garbled(bytes), u"INF_ProjectNotAProject"},
        {"random.rlp", RandomBytes(50000), u"INF_ProjectNotAProject"},
        {"deep.rlp",
         "<Reelpress version=\"1.0\"><StoryPanel>" + testsupport::nestedElements("Slideshow", 200000) +
             "</StoryPanel></Reelpress>",
         u"INF_ProjectNestedTooDeep"},
    };
    auto dropOnWindow = [&](const fs::path& file) {
        // As a file manager drops files: their addresses.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        const QPoint at(form->width() / 2, form->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = home.home() / c.name;
        if (c.bytes == folder)
            fs::create_directories(file);
        else if (c.bytes != missing)
            testsupport::writeFile(file, c.bytes);
        const QString told = English(c.reason);
        auto toldOnce = [&] {
            ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
            EXPECT_TRUE(boxes[0].contains(QString::fromStdString(file.string()))) << boxes[0].toStdString();
            EXPECT_TRUE(boxes[0].contains(told)) << boxes[0].toStdString();
        };
        const QString caption = form->Caption();
        for (const char* way : {"open", "drop"}) {
            SCOPED_TRACE(way);
            boxes.clear();
            if (std::string(way) == "open") {
                openName = QString::fromStdString(file.string());
                form->MenuItem(QStringLiteral("miLoadProj"))->trigger();
            } else {
                dropOnWindow(file);
            }
            toldOnce();
            EXPECT_EQ(form->Caption(), caption);
            EXPECT_EQ(form->ProjectFileName, good.u16string());
            EXPECT_EQ(ClipFiles(*form, 0), first);
            EXPECT_EQ(ClipFiles(*form, 1), second);
            EXPECT_EQ(form->Menu->TitleCount(), 2);
            EXPECT_FALSE(form->ProjectChangedOnOpen());
        }
        // The program started with it: the fresh empty project, unnamed.
        boxes.clear();
        Restart(file.u16string());
        toldOnce();
        EXPECT_FALSE(form->HasProjectFile);
        EXPECT_TRUE(form->ProjectFileName.empty());
        EXPECT_EQ(form->Caption(), form->SavedCaption);
        EXPECT_EQ(TitlesetNames(), QStringList{"Titleset1"});
        EXPECT_EQ(form->TitlesetLength(0), 0);
        // Back to the good project for the next file.
        EnsureMenu();
        ASSERT_TRUE(form->OpenProject(good.u16string()));
        ASSERT_EQ(ClipFiles(*form, 1), second);
    }
    // Nothing was ever written over the good project.
    EXPECT_EQ(testsupport::readFile(good), bytes);
}

// A project written by hand: more titles than a disc holds, a clip whose
// length cannot be, one that is no number, settings out of range. One
// message counts the titles left out; the load's error window lists each
// value with its clip and field; the rest is placed as the file holds it.
TEST_F(OutputJobTest, ValuesAndTitlesPastWhatTheProgramTakesAreToldNotSilentlyChanged)
{
    const fs::path clip = Clip("one.mkv", 1);
    auto record = [&](const std::string& length, const std::string& more = {}) {
        return "<ClipInfo><uType>1</uType><szFileName>" + clip.string() + "</szFileName><dLength>" + length +
               "</dLength>" + more + "</ClipInfo>";
    };
    std::string xml = "<Reelpress version=\"1.0\"><DiscScribeParam><Norm>99</Norm><Aspect>-1</Aspect>"
                      "<Quality>1</Quality></DiscScribeParam><StoryPanel><Slideshow>" +
                      record("1000", "<nVolume>150</nVolume>") + record("-5000") + record("NaN") +
                      record("1000", "<nVolume>99999</nVolume>") +
                      record("1000", "<szTransID>tpFade</szTransID><dwTransLength>4294967295</dwTransLength>") +
                      record("1000") + "</Slideshow>";
    for (int title = 1; title < kMaxTitlesets + 2; ++title)
        xml += "<Slideshow>" + record("1000") + "</Slideshow>";
    xml += "</StoryPanel></Reelpress>";
    const fs::path project = home.home() / "odd.rlp";
    testsupport::writeFile(project, xml);
    EnsureMenu();
    form->rbPAL->SetChecked(true);
    form->rbNTSC->SetChecked(false);

    ASSERT_TRUE(form->OpenProject(project.u16string()));
    EXPECT_EQ(form->TitlesetCount(), kMaxTitlesets);
    EXPECT_EQ(form->Menu->TitleCount(), kMaxTitlesets);
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("20 titlesets"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("last 2 titles"))) << boxes[0].toStdString();

    // The clip that can stand is placed, with the volume of the file or the
    // default; the two that cannot are not.
    ASSERT_EQ(TTGetClipCount(Track(*form, 0)), 4);
    // Four clips of a second, the last two joined by a transition of a second.
    EXPECT_DOUBLE_EQ(form->TitlesetLength(0), 3.0);
    EXPECT_EQ(TCGetVolume(TTGetClip(Track(*form, 0), 0)), 150);
    EXPECT_EQ(TCGetVolume(TTGetClip(Track(*form, 0), 1)), 100);
    EXPECT_TRUE(form->rbNTSC->Checked());
    EXPECT_TRUE(form->rb43->Checked());
    const QString name = QString::fromStdString(clip.filename().string());
    const QStringList expected = {
        "Titleset 1, clip 2 (" + name + "): dLength is -5, outside 0.001 to 2147483.647; the clip is left out.",
        "Titleset 1, clip 3 (" + name + "): dLength is not a number, outside 0.001 to 2147483.647; the clip is left out.",
        "Titleset 1, clip 4 (" + name + "): nVolume is 99999, outside 0 to 200; 100 is used instead.",
        "Titleset 1, clip 5 (" + name + "): dwTransLength is 4294967295, outside 0 to 1; 1 is used instead.",
        "Output settings: Norm is 99, outside 0 to 1; 0 is used instead.",
        "Output settings: Aspect is -1, outside 0 to 1; 0 is used instead.",
    };
    EXPECT_EQ(missing, expected);
}

// A project whose clips name a pipe, devices, the process's memory, a file
// that is gone and one the user may not read: the load goes on at once (no
// open waits for a pipe's writer), the real clip is placed, and the error
// window gives every other file its reason.
TEST_F(OutputJobTest, ClipsThatAreNoFilesAreListedWithTheirReasonAndNothingWaits)
{
    if (!testsupport::normalUser())
        return testsupport::runAsNormalUser();
    const fs::path clip = Clip("one.mkv", 1);
    const fs::path pipe = home.home() / "pipe.mkv", gone = home.home() / "moveme.mkv",
                   locked = home.home() / "locked.mkv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::copy_file(clip, locked);
    fs::permissions(locked, fs::perms::none);
    const fs::path files[] = {clip, pipe, "/dev/zero", "/dev/urandom", "/dev/null", "/proc/self/mem", gone, locked};
    std::string xml = "<Reelpress version=\"1.0\"><StoryPanel><Slideshow>";
    for (const fs::path& file : files)
        xml += "<ClipInfo><uType>1</uType><szFileName>" + file.string() + "</szFileName><dLength>1000</dLength></ClipInfo>";
    xml += "</Slideshow></StoryPanel></Reelpress>";
    const fs::path project = home.home() / "odd-files.rlp";
    testsupport::writeFile(project, xml);
    EnsureMenu();

    // An open that waits on the pipe is let go after a minute by opening its
    // other end, so that the test fails rather than hangs.
    std::atomic<bool> loaded = false, waitedOn = false;
    std::thread writer([&] {
        for (int i = 0; i < 600 && !loaded; ++i)
            std::this_thread::sleep_for(100ms);
        while (!loaded) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                waitedOn = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    const bool opened = form->OpenProject(project.u16string());
    loaded = true;
    writer.join();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(waitedOn) << "the load waited for a writer of the pipe";
    EXPECT_EQ(ClipFiles(*form, 0), std::vector<std::u16string>{clip.u16string()});
    auto line = [](const fs::path& file, const char16_t* reason) {
        return QString::fromStdString(file.string()) + ": " + English(reason);
    };
    const QStringList expected = {
        line(pipe, u"INF_Failed_NotAFile"),          line("/dev/zero", u"INF_Failed_NotAFile"),
        line("/dev/urandom", u"INF_Failed_NotAFile"), line("/dev/null", u"INF_Failed_NotAFile"),
        line("/proc/self/mem", u"INF_Failed_Empty"),  line(gone, u"INF_Failed_Missing"),
        line(locked, u"INF_Failed_Unreadable"),
    };
    EXPECT_EQ(missing, expected);
}

// The project file with the given text replaced (a file of UTF-16 text
// after its byte order mark).
void ReplaceInProject(const fs::path& project, const QString& from, const QString& to)
{
    const std::string bytes = testsupport::readFile(project);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    ASSERT_TRUE(text.contains(from)) << from.toStdString();
    text.replace(from, to);
    const std::u16string units = text.toStdU16String();
    testsupport::writeFile(project, bytes.substr(0, 2) + std::string(reinterpret_cast<const char*>(units.data()),
                                                                      units.size() * sizeof(char16_t)));
}

// A project saved, then given clip names relative to its own folder (as a
// user does who hands the project on with its clips), opened while the
// program works in another folder: the clips are placed from the project's
// folder and the project counts as unchanged. Moved with its clips, it finds
// them where it is now; one left behind is listed whole in the load's error
// window.
TEST_F(OutputJobTest, RelativeClipNamesAreTheProjectsFolderFromAnyWorkingFolder)
{
    const fs::path trip = home.home() / "trip", moved = home.home() / "discs" / "trip";
    fs::create_directories(trip / "clips");
    fs::create_directories(moved.parent_path());
    fs::copy_file(Clip("one.mkv", 1), trip / "clips" / "one.mkv");
    fs::copy_file(Clip("two.mkv", 1), trip / "two.mkv");
    AddAll({trip / "clips" / "one.mkv", trip / "two.mkv"});
    EnsureMenu();
    saveName = QString::fromStdString((trip / "trip.rlp").string());
    form->miSaveProjAsClick();
    ASSERT_TRUE(fs::exists(trip / "trip.rlp")) << boxes.join('|').toStdString();
    const QString whole = QString::fromStdString(trip.string());
    ReplaceInProject(trip / "trip.rlp", ">" + whole + "/clips/", ">clips/");
    ReplaceInProject(trip / "trip.rlp", ">" + whole + "/two.mkv", ">./two.mkv");

    const fs::path saved = fs::current_path();
    fs::current_path(home.home());
    Restart();
    EnsureMenu();
    ASSERT_TRUE(form->OpenProject((trip / "trip.rlp").u16string()));
    EXPECT_EQ(ClipFiles(*form, 0),
              (std::vector<std::u16string>{(trip / "clips/one.mkv").u16string(), (trip / "two.mkv").u16string()}));
    EXPECT_TRUE(missing.isEmpty()) << missing.join('|').toStdString();
    EXPECT_FALSE(form->ProjectChangedOnOpen());

    fs::rename(trip, moved);
    fs::remove(moved / "two.mkv");
    answers = {IDNO};  // the open project's file has gone: not saved again
    ASSERT_TRUE(form->OpenProject((moved / "trip.rlp").u16string()));
    EXPECT_EQ(ClipFiles(*form, 0), std::vector<std::u16string>{(moved / "clips/one.mkv").u16string()});
    EXPECT_EQ(missing, QStringList{QString::fromStdString((moved / "two.mkv").string()) + ": " +
                                   English(u"INF_Failed_Missing")});
    fs::current_path(saved);
}

// Started with a project as its argument, the window shows the project's
// clips in the video library, as after File, Open.
TEST_F(OutputJobTest, AProjectGivenAtStartFillsTheVideoLibrary)
{
    AddAll({Clip("one.mkv", 1), Clip("two.mkv", 1)});
    EnsureMenu();
    const fs::path project = home.home() / "start.rlp";
    saveName = QString::fromStdString(project.string());
    form->miSaveProjAsClick();
    ASSERT_TRUE(fs::exists(project));
    const int shown = form->pvReelpress->Photos()->Count();
    ASSERT_EQ(shown, 2);

    Restart(project.u16string());
    ASSERT_TRUE(form->HasProjectFile);
    EXPECT_EQ(ClipFiles(*form, 0).size(), 2u);
    EXPECT_EQ(form->pvReelpress->Photos()->Count(), shown);
    EXPECT_TRUE(form->pvReelpress->isVisible());
    EXPECT_FALSE(form->pnlStart->isVisible());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return maintest::ThumbnailsDone(form->pvReelpress); }, 10s));
    form->pvReelpress->ClearSelection();
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form->pvReelpress), "project-at-start"));
}

} // namespace
