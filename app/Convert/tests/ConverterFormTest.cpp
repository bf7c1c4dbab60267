// The converting window running real jobs: generated clips on timeline
// documents, the real track sources, conversion engine, JobPilot,
// dvdauthor and burning library, read back with libdvdread.
#include "ConvertTestSupport.h"

#include "ConverterLib.h"
#include "Folders.h"
#include "GuiWindows.h"
#include "Phrasery.h"
#include "PowerOff.h"
#include "QzBurnLib.h"
#include "QZ_DiscScribe.h"
#include "RKCheckBox.h"
#include "RKImage.h"
#include "RKPanel.h"
#include "RKButton.h"
#include "RKLabel.h"
#include "RKProgressBar.h"
#include "WindowForms.h"
#include "JobPilot.h"
#include "WinMessages.h"
#include "WinSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QFontMetrics>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>
#include <sched.h>
#include <map>
#include <set>

namespace {

using namespace converttest;
namespace fs = std::filesystem;

// Puts a burning library into the one binding record (each stays mapped
// once loaded, so that a thread that has just ended never loses its code).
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

// Records power-off requests instead of passing them on.
struct PowerOffRecorder : IPowerOffService {
    int requests = 0;
    bool RequestPowerOff(std::string&) override
    {
        ++requests;
        return false;
    }
};

std::u16string U16(const fs::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

// Every text a label is given, in order: each step the window names there
// is caught however quickly the next one follows (a paint may never come
// between two of them on a busy machine).
class ShownTexts {
public:
    ~ShownTexts()
    {
        if (label_)
            label_->RemoveHook(hook_);
    }
    void Watch(TRKLabel* label)
    {
        if (label_ == label)
            return;
        label_ = label;
        hook_ = label->AddHook(vcl::HookStage::After, [this](vcl::Message& m) {
            if (m.msg == vcl::CM_TEXTCHANGED && (texts.isEmpty() || texts.last() != label_->Caption()))
                texts << label_->Caption();
            return false;
        });
    }
    QStringList texts;

private:
    QPointer<TRKLabel> label_;
    int hook_ = 0;
};

// The program's English texts for the life of the object.
struct EnglishTexts {
    EnglishTexts()
    {
        const std::u16string pattern =
            QString::fromStdString((testsupport::programDir() / "Languages" / "*.dat").string()).toStdU16String();
        MLInit(reinterpret_cast<const WCHAR*>(pattern.c_str()));
        MLLoadLanguageResByName(reinterpret_cast<const WCHAR*>(u"English"));
    }
    ~EnglishTexts() { MLClose(); }
};

// A converting window is up on the screen.
bool ConverterWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TConverterForm*>(w) && w->isVisible())
            return true;
    return false;
}

// The converting window shown now, if any.
TConverterForm* ConverterWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TConverterForm*>(w))
            return f;
    return nullptr;
}

// The place of the live preview's picture in its panel: the picture window
// inside the panel (empty while there is none).
QRect PreviewPlace(TConverterForm& f)
{
    auto* panel = FindFormControl<TRKPanel>(&f, "pnlPreview");
    for (QWidget* w : panel->findChildren<QWidget*>())
        if (gui::WindowOf(w) && w->isVisible())
            return w->geometry();
    return {};
}

// The lightest grey of a control's look (its caption's on the dark skin).
int Brightest(QWidget* w)
{
    const QImage look = w->grab().toImage();
    int most = 0;
    for (int y = 0; y < look.height(); ++y)
        for (int x = 0; x < look.width(); ++x)
            most = std::max(most, qGray(look.pixel(x, y)));
    return most;
}

// The preview shows the disc's shape: 4:3 or 16:9 whatever the stored
// pixels (720 wide), centred in the 427 x 294 panel.
void ExpectDisplayShape(const QRect& place, double ratio)
{
    ASSERT_FALSE(place.isEmpty()) << "no preview was seen";
    EXPECT_NEAR(double(place.width()) / place.height(), ratio, 0.02) << place.width() << "x" << place.height();
    EXPECT_LE(std::abs(place.center().x() - 427 / 2), 1) << place.x();
    EXPECT_LE(std::abs(place.center().y() - 294 / 2), 1) << place.y();
}

class ConverterJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDefaultSkin();
        work = dir.path() / "work";
        out = dir.path() / "out";
        fs::create_directories(out);
        info.TempPath = U16(work) + u"/";
        info.OutputPath = U16(out);
        info.VolumeLabel = u"HOLIDAY";
        info.VideoBitrate = 4000;
        info.MaxBitrate = 4800;
    }

    // Runs the window modally over the titles; `during` is called every
    // 20 ms while it is up. Answers how long the window was up.
    qint64 Run(Titles& titles, int copies = 1, int64_t need = 10000000,
               std::function<void(TConverterForm&)> during = {})
    {
        info.TitleList = titles.List();
        info.MenuData = titles.Menu();
        TConverterForm form(caller ? caller->Handle() : nullptr, titles.Documents(), need, copies, info);
        if (caller)
            form.SetOwnerWindow(caller);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!form.JobFolder().empty())
                for (const std::string& name : FolderEntries(form.JobFolder()))
                    if (name.ends_with(".mpg"))
                        seenFiles.insert(name);
            if (during)
                during(form);
        });
        poll.start();
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the window did not end its job";
            form.SetModalResult(vcl::mrAbort);
        });
        watchdog.start(240000);
        QElapsedTimer clock;
        clock.start();
        running = &form;
        form.ShowModal();
        running = nullptr;
        upMs = clock.elapsed();
        percents.clear();
        for (int i = 0; i < int(titles.Documents().size()); ++i)
            percents.push_back(form.TitlePercent(i));
        closed = form.Closed();
        outcome = form.Outcome();
        error = form.LastError();
        return upMs;
    }

    // One two-second title into a DVD folder, the job to run over main,
    // which is shown.
    void PrepareJobOver(Titles& titles, vcl::TCustomForm& main)
    {
        titles.Add({Clip(5, 2.0)}, 2.0);
        info.OutputType = kOutputFolder;
        main.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        caller = &main;
    }

    // One title onto a disc in /dev/sr7 of the scripted burning library,
    // which answers as `script` says. Answers the library; none when it is
    // not there.
    void* ScriptedDiscJob(Titles& titles, const char* script)
    {
        void* lib = UseBurnLibrary(QZBURN_SCRIPT_PATH);
        auto setScript = lib ? reinterpret_cast<void (*)(const char*)>(dlsym(lib, "QzBurnScript_Set")) : nullptr;
        if (!setScript)
            return nullptr;
        setScript(script);
        titles.Add({Clip(0)});
        info.OutputType = kOutputDisc;
        info.OutputPath = info.TempPath;
        info.Drive = u"/dev/sr7";
        return lib;
    }

    // The streams left anywhere in the work folder.
    std::vector<std::string> MpgFilesLeft() const
    {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(work, ec))
            if (entry.path().extension() == ".mpg")
                left.push_back(entry.path().string());
        return left;
    }

    testsupport::TempDir dir;
    fs::path work, out;
    TBurnInfo info;
    vcl::TCustomForm* caller = nullptr;  // the main window the job runs over (none: alone)
    Boxes boxes;
    std::set<std::string> seenFiles;
    qint64 upMs = 0;
    std::vector<int> percents;  // how far each title's encoder came, when the window had gone
    // The window while Run has it up (for the boxes' handler).
    TConverterForm* running = nullptr;
    bool closed = false;
    int outcome = 0;
    QString error;
};

TEST(ConverterEncodeParam, TitlesAndJobFollowTheStandardAndAspect)
{
    struct Case {
        int standard, aspect;
        int height;
        double rate;
        DWORD norm, aspectCode;
    };
    for (const Case& c : {Case{0, 0, 480, 30000.0 / 1001.0, kNormNTSC, kAspect4x3},
                          Case{1, 1, 576, 25.0, kNormPAL, kAspect16x9}}) {
        TBurnInfo info;
        info.TVStandard = c.standard;
        info.Aspect = c.aspect;
        info.VideoBitrate = 8000;
        info.MaxBitrate = 9600;
        for (bool withAudio : {true, false}) {
            const EncodeParam p = JobEncodeParam(info, withAudio);
            EXPECT_EQ(p.VideoInfo.nWidth, 720);
            EXPECT_EQ(p.VideoInfo.nHeight, c.height);
            EXPECT_DOUBLE_EQ(p.VideoInfo.dFrameRate, c.rate);
            EXPECT_EQ(p.VideoInfo.dwNorm, c.norm);
            EXPECT_EQ(p.VideoInfo.dwAspect, c.aspectCode);
            EXPECT_NE(p.VideoInfo.bIsVBR, 0);
            EXPECT_EQ(p.VideoInfo.nBitrate, 8000000);
            EXPECT_EQ(p.VideoInfo.nMaxBitrate, 9600000);
            if (withAudio) {
                EXPECT_EQ(p.AudioInfo.nSampleRate, 48000);
                EXPECT_EQ(p.AudioInfo.nChannels, 2);
            }
        }
    }
}

// The cores are split between titles side by side and the threads of each
// title's encoder; on 2 cores (the program narrowed as taskset does) 8
// titles run 2 at a time on a thread each, not 8 encoders at once.
TEST(ConverterCores, TitlesAndThreadsFollowTheCoresTheProgramIsGiven)
{
    struct Case {
        int cores, titles, atMost, atOnce, threads;
    };
    for (const Case& c : {Case{8, 8, 8, 8, 1}, Case{8, 1, 8, 1, 8}, Case{8, 3, 8, 3, 2}, Case{4, 8, 4, 4, 1},
                          Case{2, 8, 2, 2, 1}, Case{8, 8, 3, 3, 2}, Case{1, 8, 1, 1, 1}}) {
        const TitleSplit split = SplitCores(c.cores, c.titles, c.atMost);
        EXPECT_EQ(split.atOnce, c.atOnce) << c.cores << " cores, " << c.titles << " titles";
        EXPECT_EQ(split.threads, c.threads) << c.cores << " cores, " << c.titles << " titles";
    }

    cpu_set_t given;
    CPU_ZERO(&given);
    ASSERT_EQ(sched_getaffinity(0, sizeof given, &given), 0);
    if (CPU_COUNT(&given) < 3)
        GTEST_SKIP() << "needs more than 2 cores to narrow them to 2";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < 2; ++c)
        if (CPU_ISSET(c, &given)) {
            CPU_SET(c, &two);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int cores = win::CoresGiven();
    const int atOnce = TitlesAtOnce();
    const TitleSplit eight = SplitCores(cores, 8, atOnce);
    const TitleSplit one = SplitCores(cores, 1, atOnce);
    sched_setaffinity(0, sizeof given, &given);
    EXPECT_EQ(cores, 2);
    EXPECT_GE(atOnce, 1);
    EXPECT_LE(atOnce, 2);
    EXPECT_LE(eight.atOnce * eight.threads, 2);
    EXPECT_EQ(one.atOnce, 1);
    EXPECT_EQ(one.threads, 2);
    EXPECT_EQ(win::CoresGiven(), CPU_COUNT(&given));
}

// Two titles into a DVD folder (NTSC 4:3): each title is encoded into the
// work folder, VIDEO_TS holds both, and the work files are gone afterwards.
TEST_F(ConverterJob, DvdFolderOfTwoTitles)
{
    Titles titles;
    titles.Add({Clip(0)});
    titles.Add({Clip(1), Clip(2)}, 0.6);
    info.OutputType = kOutputFolder;
    PowerOffRecorder power;
    ScopedPowerOffService usePower(power);
    QStringList opened;
    const auto savedOpen = TConverterForm::OpenFolder;
    TConverterForm::OpenFolder = [&](const QString& f) { opened << f; };
    // When the job has ended, Pause is off and looks it (dimmed), Close is on.
    int pauseBrightness = -1, closeBrightness = -1;
    bool pauseOn = true, closeOn = false;
    boxes.onBox = [&](const Boxes::Box&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TConverterForm*>(w)) {
                auto* pause = FindFormControl<TRKButton>(f, "btnPause");
                auto* close = FindFormControl<TRKButton>(f, "btnCancel");
                pauseOn = pause->Enabled();
                closeOn = close->Enabled() && close->Text() == "&Close";
                pauseBrightness = Brightest(pause);
                closeBrightness = Brightest(close);
            }
    };
    int stepWhileEncoding = -1, progressSeen = 0;
    int previewColours = 0;
    QRect previewPlace;
    bool pausedOnce = false, stepPictureShown = false;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        if (f.Encoder())
            stepWhileEncoding = f.StepPicture();
        progressSeen = std::max(progressSeen, FindFormControl<TRKProgressBar>(&f, "pbTotal")->Position());
        if (f.Encoder() && !pausedOnce) {
            previewPlace = PreviewPlace(f);
            // The live preview shows the pictures being encoded.
            const QImage shown = FindFormControl<TRKPanel>(&f, "pnlPreview")->grab().toImage();
            std::set<QRgb> colours;
            for (int y = 0; y < shown.height(); y += 7)
                for (int x = 0; x < shown.width(); x += 7)
                    colours.insert(shown.pixel(x, y));
            previewColours = std::max(previewColours, int(colours.size()));
        }
        if (!pausedOnce && f.Encoder() && previewColours > 4) {
            // Once the preview showed pictures: pause, the step picture
            // instead of the preview, and on again.
            pausedOnce = true;
            auto* pause = FindFormControl<TRKButton>(&f, "btnPause");
            auto* preview = FindFormControl<TRKCheckBox>(&f, "cbHidePreview");
            QTest::mouseClick(preview->Button(), Qt::LeftButton, {}, QPoint(5, 5));
            auto* picture = FindFormControl<TRKImage>(&f, "PreviewImage");
            stepPictureShown = picture->isVisible() && !picture->Picture().isNull();
            QTest::mouseClick(preview->Button(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(pause, Qt::LeftButton);
            EXPECT_EQ(pause->Text(), "&Resume");
            EXPECT_FALSE(preview->Enabled());
            QTest::qWait(200);
            QTest::mouseClick(pause, Qt::LeftButton);
            EXPECT_EQ(pause->Text(), "&Pause");
        }
    });
    EXPECT_TRUE(closed);
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_TRUE(seenFiles.count("slide0.mpg") && seenFiles.count("slide1.mpg")) << seenFiles.size();
    EXPECT_EQ(stepWhileEncoding, 1);
    EXPECT_GT(progressSeen, 0);
    EXPECT_GT(previewColours, 4) << "the preview showed no picture";
    ExpectDisplayShape(previewPlace, 4.0 / 3.0);
    EXPECT_TRUE(pausedOnce);
    EXPECT_TRUE(stepPictureShown);
    EXPECT_FALSE(pauseOn);
    EXPECT_TRUE(closeOn);
    EXPECT_LT(pauseBrightness + 60, closeBrightness) << "the switched-off Pause looks dimmed";
    const fs::path dvd = FindVideoTsParent(out);
    ASSERT_FALSE(dvd.empty());
    // The message names the time-stamped folder the DVD went into, which
    // holds the DVD's two folders alone.
    EXPECT_TRUE(boxes.Has("The DVD folder has been made.\n" + QString::fromStdString(dvd.string())));
    EXPECT_EQ(FolderEntries(dvd), (std::vector<std::string>{"AUDIO_TS/", "VIDEO_TS/"}));
    const DvdLook look = ReadDvd(dvd);
    EXPECT_EQ(look.titles, 2);
    EXPECT_EQ(look.height, 480);
    EXPECT_EQ(look.aspect, 0);
    EXPECT_TRUE(MpgFilesLeft().empty());
    EXPECT_TRUE(IsWorkFolder(work.string()));
    // The computer is never powered off unless the user ticked the box,
    // and the folder opens only when asked for.
    EXPECT_EQ(power.requests, 0);
    EXPECT_TRUE(opened.isEmpty());
    TConverterForm::OpenFolder = savedOpen;
}

// Two titles as an ISO image (PAL 16:9); the DVD folder built in the work
// folder goes once the image is written.
TEST_F(ConverterJob, IsoImageOfTwoTitles)
{
    Titles titles;
    titles.Add({Clip(3)});
    titles.Add({Clip(4)});
    info.OutputType = kOutputISO;
    info.TVStandard = 1;
    info.Aspect = 1;
    info.OutputPath = info.TempPath;
    // A folder name as long as users give them.
    out /= "Holiday discs of the long summer by the sea with the whole family 2024";
    fs::create_directories(out);
    const QString image = QString::fromStdString((out / "disc.iso").string());
    info.ISOFile = image.toStdU16String();
    QStringList opened;
    const auto savedOpen = TConverterForm::OpenFolder;
    TConverterForm::OpenFolder = [&](const QString& f) { opened << f; };
    QRect previewPlace;
    ShownTexts statuses;
    // The status line when the job is done: the text too long for it.
    QString shown, hint;
    int shownWidth = 0, room = 0;
    boxes.onBox = [&](const Boxes::Box&) {
        if (TConverterForm* f = ConverterWindow()) {
            auto* status = FindFormControl<TRKLabel>(f, "lblCurrFileName");
            shown = status->Caption();
            hint = status->ShowHint() ? status->Hint() : QString();
            shownWidth = QFontMetrics(status->Font().ToQFont()).horizontalAdvance(shown);
            room = status->Width();
        }
    };
    Run(titles, 1, 0, [&](TConverterForm& f) {
        auto* view = FindFormControl<TRKCheckBox>(&f, "cbView");
        if (!view->Checked())
            QTest::mouseClick(view->Button(), Qt::LeftButton, {}, QPoint(5, 5));
        if (f.Encoder())
            previewPlace = PreviewPlace(f);
        statuses.Watch(FindFormControl<TRKLabel>(&f, "lblCurrFileName"));
    });
    // It shows both ends, shortened in the middle, and all of it as a hint.
    const QString whole = "The ISO image has been written. " + image;
    EXPECT_LE(shownWidth, room) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("The ISO image has been written.")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("2024/disc.iso")) << shown.toStdString();
    EXPECT_EQ(hint, whole);
    ExpectDisplayShape(previewPlace, 16.0 / 9.0);
    TConverterForm::OpenFolder = savedOpen;
    EXPECT_EQ(opened, QStringList{QString::fromStdString(out.string()) + "/"});
    ASSERT_EQ(outcome, 1) << error.toStdString();
    // The status line named each step as it ran; the message names the image.
    const qsizetype building = statuses.texts.lastIndexOf("Creating DVD folder...");
    const qsizetype imaging = statuses.texts.indexOf("Writing the ISO image...");
    EXPECT_GE(building, 0) << statuses.texts.join('|').toStdString();
    EXPECT_EQ(imaging, building + 1) << statuses.texts.join('|').toStdString();
    EXPECT_TRUE(boxes.Has("The ISO image has been written.\n" + image));
    const DvdLook look = ReadDvd(out / "disc.iso");
    EXPECT_EQ(look.titles, 2);
    EXPECT_EQ(look.height, 576);
    EXPECT_EQ(look.aspect, 3);
    // The work folder's marker stays in the work folder, off the disc.
    EXPECT_EQ(testsupport::isoRootNames(out / "disc.iso"), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    EXPECT_EQ(FolderEntries(work), std::vector<std::string>{".reelpress-work"});
}

// Cancel while a title is being encoded: the encode stops where it is (the
// long first title is never finished), the window goes and leaves neither
// streams nor a DVD folder.
TEST_F(ConverterJob, CancelDuringTheEncodeReturnsAtOnceAndLeavesNothing)
{
    Titles titles;
    titles.Add({Clip(5, 30.0), Clip(6, 2.0)}, 2.0);
    titles.Add({Clip(7)});
    info.OutputType = kOutputFolder;
    boxes.answers = {IDYES};
    bool windowUpAtLastBox = false;
    boxes.onBox = [&](const Boxes::Box& b) {
        windowUpAtLastBox = ConverterWindowShown();
        if ((b.type & 0x0F) != MB_OK)
            return;
        // A box runs its own loop: what the stopped job still posts arrives meanwhile.
        testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    };
    bool clicked = false;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        if (clicked || !f.Encoder() || !fs::exists(f.JobFolder() / "slide0.mpg"))
            return;
        clicked = true;
        QTest::mouseClick(FindFormControl<TRKButton>(&f, "btnCancel"), Qt::LeftButton);
    });
    ASSERT_TRUE(clicked);
    ASSERT_EQ(percents.size(), 2u);
    EXPECT_LT(percents[0], 100) << "the long title was encoded to its end";
    EXPECT_EQ(outcome, 2);
    EXPECT_TRUE(boxes.Has("Do you want to cancel the conversion?"));
    // A cancel the user asked for is no failure: after the question the
    // window tells no error, and once it has gone a box says the job was
    // cancelled, where the user sees it.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "The conversion was cancelled.");
    EXPECT_EQ(boxes.shown[1].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_FALSE(windowUpAtLastBox) << "told while the window was still up";
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(MpgFilesLeft().empty());
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{});
}

// ---- titles side by side ----------------------------------------------------------------

// Lets the window encode `n` titles at once for as long as it lives.
struct TitlesAtOnce {
    explicit TitlesAtOnce(int n) : saved(TConverterForm::ParallelTitles)
    {
        TConverterForm::ParallelTitles = [n] { return n; };
    }
    ~TitlesAtOnce() { TConverterForm::ParallelTitles = saved; }
    std::function<int()> saved;
};

// Sizes of the title streams in the job's folder.
std::map<std::string, uintmax_t> SlideSizes(const fs::path& job)
{
    std::map<std::string, uintmax_t> sizes;
    for (const std::string& name : FolderEntries(job))
        if (name.starts_with("slide")) {
            std::error_code ec;
            sizes[name] = fs::file_size(job / name, ec);
        }
    return sizes;
}

// Four titles of different lengths, three at a time: the DVD holds them in
// storyboard order with their own lengths, and the menu streams were made
// while titles were still being encoded.
TEST_F(ConverterJob, TitlesSideBySideMakeTheDvdInStoryboardOrder)
{
    TitlesAtOnce three(3);
    const double lengths[] = {0.6, 1.8, 1.0, 1.4};
    // The last title has no caption of its own: it goes by its storyboard name.
    const char16_t* const names[] = {u"Beach", u"Harbour walk", u"Market", u""};
    Titles titles;
    for (int i = 0; i < 4; ++i) {
        titles.Add({Clip(i, 2.0)}, lengths[i]);
        TLSetTitleName(titles.List(), i, reinterpret_cast<const WCHAR*>(names[i]));
    }
    info.OutputType = kOutputFolder;
    size_t mostAtOnce = 0;
    bool menuWhileTitles = false;
    QStringList wrongStatus;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        const std::vector<int> flying = f.TitlesInFlight();
        mostAtOnce = std::max(mostAtOnce, flying.size());
        if (flying.empty())
            return;
        // The status line names the titles being encoded, as the user named
        // them (not the work files they go into).
        QStringList shown;
        for (int i : flying)
            shown << (i == 3 ? QString("Titleset4") : QString::fromStdU16String(names[i]));
        const QString status = FindFormControl<TRKLabel>(&f, "lblCurrFileName")->Caption();
        if (status != "Converting: " + shown.join(", "))
            wrongStatus << status;
        if (fs::exists(f.JobFolder() / "menu0.mpg") || fs::exists(f.JobFolder() / "blank.mpg"))
            menuWhileTitles = true;
    });
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_EQ(mostAtOnce, 3u);
    EXPECT_TRUE(wrongStatus.isEmpty()) << wrongStatus.join('\n').toStdString();
    EXPECT_TRUE(menuWhileTitles) << "the menus wait for the titles";
    const fs::path dvd = FindVideoTsParent(out);
    ASSERT_FALSE(dvd.empty());
    const DvdLook look = ReadDvd(dvd);
    ASSERT_EQ(look.seconds.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(look.seconds[size_t(i)], lengths[i], 0.1) << "title " << i + 1;
    EXPECT_TRUE(MpgFilesLeft().empty());
}

// A title that fails while others are encoded stops them all: the error
// names the clip, and no title, menu or DVD file is left.
TEST_F(ConverterJob, FailedTitleStopsTheOthersAndLeavesNothing)
{
    TitlesAtOnce three(3);
    Titles titles;
    titles.Add({Clip(5, 4.0)}, 4.0);
    titles.Add({Clip(7), dir.path() / "gone.mkv"});  // fails once its first clip is encoded
    titles.Add({Clip(6, 4.0)}, 4.0);
    info.OutputType = kOutputFolder;
    // What was in flight when the failure was told: the title that failed
    // with the others beside it.
    size_t inFlightAtFailure = 0;
    boxes.onBox = [&](const Boxes::Box&) { inFlightAtFailure = running->TitlesInFlight().size(); };
    Run(titles, 1, 0);
    EXPECT_EQ(outcome, 2);
    EXPECT_GE(inFlightAtFailure, 2u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(boxes.shown[0].text.contains("gone.mkv")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(FolderEntries(work), std::vector<std::string>{".reelpress-work"});
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{});
}

// Pause holds every title in flight and JobPilot's menus; Cancel then ends
// them all within a second and leaves nothing.
TEST_F(ConverterJob, PauseAndCancelWithTitlesInFlight)
{
    TitlesAtOnce two(2);
    Titles titles;
    titles.Add({Clip(5, 4.0)}, 4.0);
    titles.Add({Clip(6, 4.0)}, 4.0);
    titles.Add({Clip(7)});
    info.OutputType = kOutputFolder;
    boxes.answers = {IDYES};
    enum { Waiting, Paused, Cancelled } stage = Waiting;
    std::map<std::string, uintmax_t> held, later;
    QElapsedTimer clock, sinceCancel;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        auto* pause = FindFormControl<TRKButton>(&f, "btnPause");
        if (stage == Waiting && f.TitlesInFlight().size() == 2 && SlideSizes(f.JobFolder()).size() == 2) {
            QTest::mouseClick(pause, Qt::LeftButton);
            stage = Paused;
            clock.start();
        } else if (stage == Paused && clock.elapsed() > 300 && held.empty()) {
            held = SlideSizes(f.JobFolder());
        } else if (stage == Paused && clock.elapsed() > 1000) {
            later = SlideSizes(f.JobFolder());
            EXPECT_EQ(pause->Text(), "&Resume");
            stage = Cancelled;
            sinceCancel.start();
            QTest::mouseClick(FindFormControl<TRKButton>(&f, "btnCancel"), Qt::LeftButton);
        }
    });
    ASSERT_EQ(stage, Cancelled);
    EXPECT_EQ(held.size(), 2u);
    EXPECT_EQ(later, held) << "the titles hold while paused";
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(outcome, 2);
    EXPECT_TRUE(boxes.Has("Do you want to cancel the conversion?"));
    EXPECT_EQ(FolderEntries(work), std::vector<std::string>{".reelpress-work"});
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{});
}

// Titles the encoder cannot make end the job with an error box, never a
// wait without end.
TEST_F(ConverterJob, MissingClipFileEndsWithAnError)
{
    Titles titles;
    titles.Add({dir.path() / "gone.mkv"});
    info.OutputType = kOutputFolder;
    Run(titles);
    EXPECT_EQ(outcome, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(boxes.shown[0].text.contains("gone.mkv")) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(MpgFilesLeft().empty());
}

TEST_F(ConverterJob, EncoderThatStopsByItselfEndsWithAnError)
{
    Titles titles;
    titles.Add({Clip(5, 2.0)}, 2.0);
    info.OutputType = kOutputFolder;
    bool stopped = false;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        if (!stopped && f.Encoder() && fs::exists(f.JobFolder() / "slide0.mpg")) {
            stopped = true;
            ConverterLib().QEStop(f.Encoder());
        }
    });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(outcome, 2);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(MpgFilesLeft().empty());
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{});
}

TEST_F(ConverterJob, TitleWithoutDocumentEndsWithAnError)
{
    Titles titles;
    titles.Add({Clip(0)});
    info.OutputType = kOutputFolder;
    info.TitleList = titles.List();
    info.MenuData = titles.Menu();
    std::vector<TimelineDocument*> docs = titles.Documents();
    docs.push_back(nullptr);
    TConverterForm form(nullptr, docs, 0, 1, info);
    form.ShowModal();
    EXPECT_EQ(form.Outcome(), 2);
    EXPECT_TRUE(boxes.Has("Title 2 has no timeline."));
    EXPECT_TRUE(MpgFilesLeft().empty());
}

// ---- a full disk ----------------------------------------------------------------------------

// A title encode that fills the disk of the work folder: the message says
// so and names the folder; nothing of the job is left.
TEST_F(ConverterJob, AFullDiskDuringATitleIsNamedWithTheWorkFolder)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(dir.path(), "48k");  // no room for the title's stream
    work = testsupport::smallDisk() / "work"; // the disk's own folder is open to all
    info.TempPath = U16(work) + u"/";
    Titles titles;
    titles.Add({Clip(3, 2.0)}, 2.0);
    info.OutputType = kOutputFolder;
    Run(titles);
    EXPECT_EQ(outcome, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The menus encode beside the title, so either may meet the full disk
    // first; the heading says which, the cause and the folder are the same.
    const QStringList lines = boxes.shown[0].text.split('\n');
    ASSERT_EQ(lines.size(), 2) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(lines[0] == "Failed to convert the video." || lines[0] == "The DVD folder could not be made.")
        << lines[0].toStdString();
    EXPECT_EQ(lines[1].toStdString(),
              "There is no space left on the device that holds the work folder " + work.string() + "/.");
    EXPECT_TRUE(MpgFilesLeft().empty());
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{});
}

// A job whose menus fill the disk of the work folder: the message names the
// cause and the folder, not a number. The title and the menus are made side
// by side, so the step that meets the full disk first (the title's encode on
// a loaded machine, mostly the menus) names itself on the first line.
TEST_F(ConverterJob, AFullDiskDuringTheMenusIsNamedWithTheWorkFolder)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(dir.path(), "256k");  // room for the title's stream, not for the menu's
    work = testsupport::smallDisk() / "work"; // the disk's own folder is open to all
    info.TempPath = U16(work) + u"/";
    Titles titles;
    titles.Add({Clip(0)});
    info.OutputType = kOutputFolder;
    Run(titles);
    EXPECT_EQ(outcome, 2);
    EXPECT_TRUE(seenFiles.count("slide0.mpg"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    const QStringList lines = boxes.shown[0].text.split('\n');
    ASSERT_EQ(lines.size(), 2) << boxes.shown[0].text.toStdString();
    EXPECT_TRUE(lines[0] == "The DVD folder could not be made." || lines[0] == "Failed to convert the video.")
        << lines[0].toStdString();
    EXPECT_EQ(lines[1].toStdString(),
              "There is no space left on the device that holds the work folder " + work.string() + "/.");
    EXPECT_TRUE(MpgFilesLeft().empty());
    EXPECT_EQ(FolderEntries(out), std::vector<std::string>{});
}

// A temporary folder the program did not make (it holds someone's files) is
// never emptied: the job does not start.
TEST_F(ConverterJob, ForeignTemporaryFolderIsLeftAlone)
{
    fs::create_directories(work);
    testsupport::writeFile(work / "notes.txt", "mine");
    Titles titles;
    titles.Add({Clip(0)});
    Run(titles);
    EXPECT_EQ(outcome, 2);
    EXPECT_TRUE(boxes.Has("The temporary folder cannot be used"));
    EXPECT_TRUE(boxes.Has("it holds files the program did not put there"));
    EXPECT_EQ(FolderEntries(work), std::vector<std::string>{"notes.txt"});
}

// A temporary folder on a read-only file system: the job does not start,
// and the message says why in the system's words.
TEST_F(ConverterJob, ATemporaryFolderTheSystemRefusesIsToldWhy)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnReadOnlyDisk(dir.path());
    work = testsupport::smallDisk() / "Temp";
    info.TempPath = U16(work) + u"/";
    Titles titles;
    titles.Add({Clip(0)});
    Run(titles);
    EXPECT_EQ(outcome, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(),
              "The temporary folder cannot be used:\n" + work.string() + "/\nRead-only file system");
}

// ---- after the encode --------------------------------------------------------------------

// The lines of the one error box the job ended with.
QStringList ErrorLines(const Boxes& boxes)
{
    EXPECT_EQ(boxes.shown.size(), 1u);
    if (boxes.shown.empty())
        return {};
    EXPECT_EQ(boxes.shown.back().type, MB_OK | MB_ICONERROR);
    return boxes.shown.back().text.split('\n');
}

// A tool that says it succeeded and made nothing fails the job with the
// step, what is missing and the folder, never as a success; nothing of the
// disc is left.
TEST_F(ConverterJob, AToolThatSaysYesAndMakesNothingFailsTheJob)
{
    struct Case {
        const char* tool;
        uint8_t output;
        std::function<QStringList()> lines;  // what the box must say, from its start: each line's beginning
        std::function<QString()> last;        // its last line
    };
    const QString outFolder = QString::fromStdString(out.string());
    const QString iso = QString::fromStdString((out / "disc.iso").string());
    const Case cases[] = {
        {"dvdauthor", kOutputFolder,
         [&] {
             return QStringList{"The DVD folder could not be made.",
                                "Building VIDEO_TS (dvdauthor): dvdauthor ended without an error but made no "
                                "VIDEO_TS.IFO in " + outFolder + "/"};
         },
         [&] { return "Folder: " + outFolder; }},
        {"spumux", kOutputFolder,
         [&] {
             return QStringList{"The DVD folder could not be made.",
                                "Adding the menu buttons (spumux): ButtonLoom ended with code 5:"};
         },
         [&] { return "Folder: " + QString::fromStdU16String(info.TempPath); }},
        {"genisoimage", kOutputISO,
         [&] { return QStringList{"Failed to write the ISO image.", "genisoimage told no size of the image"}; },
         [&] { return "Image: " + iso; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        boxes.shown.clear();
        testsupport::StandInTool tool(c.tool, "exit 0\n");
        Titles titles;
        titles.Add({Clip(0)});
        info.OutputType = c.output;
        info.OutputPath = c.output == kOutputFolder ? U16(out) : info.TempPath;
        info.ISOFile = iso.toStdU16String();
        Run(titles);
        EXPECT_TRUE(tool.Started());
        EXPECT_EQ(outcome, 2);
        const QStringList lines = ErrorLines(boxes);
        const QStringList starts = c.lines();
        ASSERT_GE(lines.size(), starts.size() + 1) << boxes.shown.back().text.toStdString();
        for (int i = 0; i < starts.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(starts[i])) << lines[i].toStdString();
        EXPECT_EQ(lines.last(), c.last());
        EXPECT_FALSE(boxes.Has("success")) << "never told as a success";
        EXPECT_EQ(FolderEntries(out), std::vector<std::string>{}) << "nothing of the disc is left";
        EXPECT_TRUE(MpgFilesLeft().empty());
    }
}

// While spumux gives the menus their buttons the status line names that
// step, and while dvdauthor builds the folder, the authoring; the job goes
// on to its end. Each tool waits until the test has read the line (or a
// generous bound has passed), so neither step can end unseen.
TEST_F(ConverterJob, WhileSpumuxRunsTheStatusLineNamesTheMenuStep)
{
    EnglishTexts english;
    struct HeldStep {
        HeldStep(const std::string& tool, const fs::path& release)
            : release(release),
              tool(tool, "while [ ! -e '" + release.string() + "' ]; do sleep 0.05; done\nexec /usr/bin/" + tool + " \"$@\"\n")
        {
        }
        fs::path release;
        QElapsedTimer since;
        QString shown;
        testsupport::StandInTool tool;
    };
    HeldStep buttons("spumux", dir / "release-buttons"), authoring("dvdauthor", dir / "release-authoring");
    Titles titles;
    titles.Add({Clip(0)});
    info.OutputType = kOutputFolder;
    Run(titles, 1, 10000000, [&](TConverterForm& f) {
        const QString status = FindFormControl<TRKLabel>(&f, "lblCurrFileName")->Caption();
        for (auto [step, line] : {std::pair{&buttons, "Adding the menu buttons..."},
                                  std::pair{&authoring, "Creating the DVD folder..."}}) {
            if (!step->tool.Started() || fs::exists(step->release))
                continue;
            if (!step->since.isValid())
                step->since.start();
            // The step's notice comes within the job's polling; a generous bound.
            if (status == line || step->since.elapsed() > 20000) {
                step->shown = status;
                testsupport::writeFile(step->release, "");
            }
        }
    });
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_EQ(buttons.shown, "Adding the menu buttons...");
    EXPECT_EQ(authoring.shown, "Creating the DVD folder...");
}

// A full disk while VIDEO_TS or the image is written: the message names the
// step, the cause in the tool's words and the folder, not a number.
TEST_F(ConverterJob, AFullDiskAfterTheEncodeIsNamedWithTheStepTheCauseAndTheFolder)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(dir.path(), "256k");
    const fs::path disk = testsupport::smallDisk();
    const QString diskName = QString::fromStdString(disk.string());
    struct Case {
        const char* what;
        uint8_t output;
        QString first, step, last;
    } cases[] = {
        {"a DVD folder", kOutputFolder, "The DVD folder could not be made.",
         "Building VIDEO_TS (dvdauthor): No space left on device: " + diskName + "/", "Folder: " + diskName},
        {"an ISO image", kOutputISO, "Failed to write the ISO image.", "genisoimage ended with code ",
         "Image: " + diskName + "/disc.iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        Titles titles;
        titles.Add({Clip(1)});
        info.OutputType = c.output;
        info.OutputPath = c.output == kOutputFolder ? U16(disk) : info.TempPath;
        info.ISOFile = U16(disk / "disc.iso");
        Run(titles);
        EXPECT_EQ(outcome, 2);
        const QStringList lines = ErrorLines(boxes);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], c.first);
        EXPECT_TRUE(lines[1].startsWith(c.step)) << lines[1].toStdString();
        EXPECT_TRUE(boxes.shown.back().text.contains("No space left on device", Qt::CaseInsensitive))
            << boxes.shown.back().text.toStdString();
        EXPECT_EQ(lines.last(), c.last);
        EXPECT_EQ(FolderEntries(disk), std::vector<std::string>{}) << "nothing is left on the disk";
    }
}

// Records power-off requests and refuses them, as a login manager does that
// wants an administrator.
struct RefusingPowerOff : IPowerOffService {
    int requests = 0;
    bool RequestPowerOff(std::string& error) override
    {
        ++requests;
        error = "org.freedesktop.login1.InteractiveAuthorizationRequired: Interactive authentication required.";
        return false;
    }
};

// With "Shut down computer when conversion completed" ticked, a power-off
// the system refuses is told with its reason, after the job's own word.
TEST_F(ConverterJob, APowerOffTheSystemRefusesIsToldWithItsReason)
{
    Titles titles;
    titles.Add({Clip(2)});
    info.OutputType = kOutputFolder;
    RefusingPowerOff power;
    ScopedPowerOffService usePower(power);
    const int savedSeconds = TConverterForm::PowerOffSeconds;
    TConverterForm::PowerOffSeconds = 1;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        auto* shut = FindFormControl<TRKCheckBox>(&f, "cbShut");
        if (!shut->Checked())
            QTest::mouseClick(shut->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    });
    TConverterForm::PowerOffSeconds = savedSeconds;
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_EQ(power.requests, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    const QString text = boxes.shown[0].text;
    EXPECT_TRUE(text.startsWith("The DVD folder has been made.\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n\nThe computer could not be switched off: org.freedesktop.login1."
                              "InteractiveAuthorizationRequired: Interactive authentication required."))
        << text.toStdString();
    EXPECT_EQ(boxes.shown[0].type, MB_OK | MB_ICONWARNING);
}

// The window's own handlers through real input: its close box and Alt+F4
// ask as Cancel does (the published btnCloseClick, as a form file binds it,
// too), and a press on the step picture moves the window as its caption does.
TEST_F(ConverterJob, TheCloseBoxAndAltF4ActAsCancelAndTheStepPictureMovesTheWindow)
{
    Titles titles;
    titles.Add({Clip(5, 2.0)}, 2.0);
    info.OutputType = kOutputFolder;
    boxes.answers = {IDNO, IDNO, IDNO};
    int step = 0;
    size_t afterCloseBox = 0, afterHandler = 0, afterAltF4 = 0;
    int drags = -1;
    QPoint movedBy;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        if (!f.Encoder())
            return;
        auto* preview = FindFormControl<TRKCheckBox>(&f, "cbHidePreview");
        auto* picture = FindFormControl<TRKImage>(&f, "PreviewImage");
        auto* pause = FindFormControl<TRKButton>(&f, "btnPause");
        switch (step) {
        case 0:
            // Without the live preview the step picture shows; paused, the
            // job waits for the steps below.
            QTest::mouseClick(preview->Button(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(pause, Qt::LeftButton);
            break;
        case 1:
            QTest::mouseClick(&f, Qt::LeftButton, {}, f.CloseButton()->Bounds().center());
            afterCloseBox = boxes.shown.size();
            break;
        case 2:
            ASSERT_TRUE(QMetaObject::invokeMethod(&f, "btnCloseClick", Q_ARG(QObject*, nullptr)));
            afterHandler = boxes.shown.size();
            break;
        case 3:
            // Alt+F4 where the focus is, as a user presses it.
            QTest::keyClick(f.focusWidget() ? f.focusWidget() : &f, Qt::Key_F4, Qt::AltModifier);
            afterAltF4 = boxes.shown.size();
            break;
        case 4: {
            ASSERT_TRUE(picture->isVisible());
            const QPoint before = f.pos();
            const int dragsBefore = f.LastDragRequest().count;
            const QPoint grab = picture->rect().center();
            const QPoint start = picture->mapToGlobal(grab);
            QTest::mousePress(picture, Qt::LeftButton, {}, grab);
            drags = f.LastDragRequest().count - dragsBefore;
            QTest::mouseMove(&f, f.mapFromGlobal(start + QPoint(40, 25)));
            QTest::mouseRelease(&f, Qt::LeftButton, {}, f.mapFromGlobal(start + QPoint(40, 25)));
            movedBy = f.pos() - before;
            break;
        }
        case 5:
            QTest::mouseClick(pause, Qt::LeftButton);
            break;
        default: return;
        }
        ++step;
    });
    EXPECT_EQ(step, 6);
    ASSERT_GE(boxes.shown.size(), 3u);
    EXPECT_EQ(afterCloseBox, 1u);
    EXPECT_EQ(afterHandler, 2u);
    EXPECT_EQ(afterAltF4, 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(boxes.shown[i].text, "Do you want to cancel the conversion?") << i;
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(movedBy, QPoint(40, 25));
    // Answered No each time: the job went on to its end.
    EXPECT_EQ(outcome, 1) << error.toStdString();
}

// ---- discs ----------------------------------------------------------------------------------

// A rewritable disc with data asks to erase before anything is encoded; No
// closes the window.
TEST_F(ConverterJob, RewritableDiscWithDataAsksToEraseAndNoCloses)
{
    Titles titles;
    void* lib = ScriptedDiscJob(titles, "status=2 erasable=1 free=0 used=4000000000 avail=4700000000\n");
    ASSERT_NE(lib, nullptr) << dlerror();
    boxes.answers = {IDNO};
    Run(titles, 1, 4000000000LL);
    EXPECT_EQ(outcome, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "INF_QueryToEraseDisc");
    EXPECT_EQ(boxes.shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(seenFiles.empty());
}

// No disc at first: the status line says the disc is checked; after Retry
// it counts the wait for the new disc down, then says that it is read.
TEST_F(ConverterJob, AfterRetryTheStatusLineSaysWhatItWaitsFor)
{
    EnglishTexts english;
    Titles titles;
    void* lib = ScriptedDiscJob(titles, "none\nstatus=0 free=4700000000 avail=4700000000\n");
    ASSERT_NE(lib, nullptr) << dlerror();
    QStringList atQuestion, whileWaiting;
    boxes.onBox = [&](const Boxes::Box& b) {
        if (b.text.startsWith("There is no disc in the burner"))
            atQuestion << FindFormControl<TRKLabel>(ConverterWindow(), "lblCurrFileName")->Caption();
    };
    boxes.answers = {IDRETRY};
    TConverterForm::RetryWait = [&](int ms) {
        whileWaiting << FindFormControl<TRKLabel>(ConverterWindow(), "lblCurrFileName")->Caption() + " " +
                            QString::number(ms);
    };
    QStringList afterWait;
    Run(titles, 1, 4000000000LL, [&](TConverterForm& f) {
        if (!whileWaiting.isEmpty() && afterWait.isEmpty())
            afterWait << FindFormControl<TRKLabel>(&f, "lblCurrFileName")->Caption();
    });
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_EQ(atQuestion, QStringList{"Checking the disc..."});
    QStringList counted;
    for (int left = 30; left > 0; --left)
        counted << QString("Waiting for the disc to settle: it is read again in %1 s... 1000").arg(left);
    EXPECT_EQ(whileWaiting, counted);
    ASSERT_FALSE(afterWait.isEmpty());
    EXPECT_NE(afterWait[0], "Creating the DVD folder...") << "not the step that runs";
}

// A burner the real burning library cannot open for writing (a pseudo-drive
// in a folder that does not exist, or that the user may not write) is named
// with libburn's words before anything is encoded, not taken for a disc that
// cannot be written, nor found out after the encode.
TEST_F(ConverterJob, ABurnerThatCannotBeOpenedIsNamedWithItsCause)
{
    if (!testsupport::normalUser())
        return testsupport::runAsNormalUser();
    EnglishTexts english;
    ASSERT_NE(UseBurnLibrary(QZBURN_REAL_PATH), nullptr) << dlerror();
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms(0555), fs::perm_options::replace);
    const struct {
        std::string drive;
        const char* words;
    } cases[] = {
        {"stdio:/no-such-folder/disc.img", ""},
        {"stdio:" + (locked / "disc.img").string(), "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        boxes.shown.clear();
        seenFiles.clear();
        Titles titles;
        titles.Add({Clip(0)});
        info.OutputType = kOutputDisc;
        info.OutputPath = info.TempPath;
        info.Drive = QString::fromStdString(c.drive).toStdU16String();
        boxes.answers = {IDCANCEL};
        Run(titles, 1, 10000000);
        EXPECT_EQ(outcome, 2);
        ASSERT_EQ(boxes.shown.size(), 1u);
        const QStringList lines = boxes.shown[0].text.split('\n');
        ASSERT_GE(lines.size(), 2) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(lines[0], "The burner " + QString::fromStdString(c.drive) + " cannot be opened.");
        EXPECT_FALSE(lines[1].isEmpty()) << "libburn's words";
        EXPECT_TRUE(lines[1].contains(c.words)) << lines[1].toStdString();
        EXPECT_FALSE(boxes.Has("Insert a blank DVD"));
        EXPECT_TRUE(seenFiles.empty()) << "nothing was encoded";
    }
    EXPECT_TRUE(fs::is_empty(locked));
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace);
}

// While the disc is checked the job cannot stop: the close box is grey and
// Alt+F4 does nothing, but the system icon and the minimise box stay drawn
// and the minimise box still answers.
TEST_F(ConverterJob, WhileTheJobCannotStopOnlyTheCloseBoxIsOff)
{
    Titles titles;
    void* lib = ScriptedDiscJob(titles, "status=2 erasable=1 free=0 used=4000000000 avail=4700000000\n");
    ASSERT_NE(lib, nullptr) << dlerror();
    boxes.answers = {IDNO};
    bool looked = false;
    boxes.onBox = [&](const Boxes::Box&) {
        TConverterForm* f = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!f)
                f = dynamic_cast<TConverterForm*>(w);
        ASSERT_NE(f, nullptr);
        looked = true;
        const auto hitAt = [&](QPoint window) {
            const QPoint at = f->mapToGlobal(window);
            return f->Perform(WM_NCHITTEST, 0, MAKELPARAM(at.x(), at.y()));
        };
        EXPECT_EQ(hitAt(f->MinButton()->Bounds().center()), LRESULT(HTMINBUTTON));
        EXPECT_NE(hitAt(f->CloseButton()->Bounds().center()), LRESULT(HTCLOSE));
        // The minimise glyph against the bare caption left of the buttons.
        const QImage shot = f->grab().toImage();
        const QRect min = f->MinButton()->Bounds();
        int drawn = 0;
        for (int y = min.top(); y <= min.bottom(); ++y)
            for (int x = min.left(); x <= min.right(); ++x)
                drawn += shot.pixel(x, y) != shot.pixel(x - 2 * min.width(), y);
        EXPECT_GT(drawn, 10) << "the minimise box is not drawn";
        QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->ModalResult(), vcl::mrNone) << "Alt+F4 closed a job that cannot stop";
    };
    Run(titles, 1, 4000000000LL);
    EXPECT_TRUE(looked);
    EXPECT_EQ(outcome, 2);
}

// Yes to the erase question: the disc is erased (the bar runs on the erase
// timer), the titles are encoded and the folder is burnt.
TEST_F(ConverterJob, RewritableDiscIsErasedThenBurnt)
{
    Titles titles;
    void* lib = ScriptedDiscJob(titles, "status=2 erasable=1 free=0 used=4000000000 avail=4700000000\n"
                                        "status=0 erasable=1 free=4700000000 avail=4700000000\n");
    ASSERT_NE(lib, nullptr) << dlerror();
    auto journal = reinterpret_cast<const char* (*)()>(dlsym(lib, "QzBurnScript_Journal"));
    ASSERT_TRUE(journal);
    boxes.answers = {IDYES};
    std::set<int> steps;
    Run(titles, 1, 4000000000LL, [&](TConverterForm& f) { steps.insert(f.StepPicture()); });
    ASSERT_EQ(outcome, 1) << error.toStdString() << journal();
    EXPECT_EQ(boxes.shown[0].text, "INF_QueryToEraseDisc");
    EXPECT_TRUE(steps.count(1)) << "the converting picture";
    EXPECT_TRUE(seenFiles.count("slide0.mpg"));
    const std::string j = journal();
    ASSERT_NE(j.find("Erase"), std::string::npos) << j;
    EXPECT_GT(j.find("Burn"), j.find("Erase")) << j;
    EXPECT_TRUE(MpgFilesLeft().empty());
}

// A failed burn ends the window with the error box and keeps the DVD files
// in the job's folder, which is opened for burning them by other means; it
// stays held (no other copy's start removes it) until the next job starts.
TEST_F(ConverterJob, FailedBurnKeepsTheDvdFilesAndOpensTheirFolder)
{
    Titles titles;
    void* lib = ScriptedDiscJob(titles, "status=0 free=4700000000 avail=4700000000 burn=7\n");
    ASSERT_NE(lib, nullptr) << dlerror();
    QStringList opened;
    const auto savedOpen = TConverterForm::OpenFolder;
    TConverterForm::OpenFolder = [&](const QString& f) { opened << f; };
    fs::path job;
    Run(titles, 1, 4000000000LL, [&](TConverterForm& f) {
        if (!f.JobFolder().empty())
            job = f.JobFolder();
    });
    TConverterForm::OpenFolder = savedOpen;
    EXPECT_EQ(outcome, 2);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().type, MB_OK | MB_ICONERROR);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(job.parent_path(), work);
    EXPECT_EQ(opened, QStringList{QString::fromStdString(job.string()) + "/"});
    EXPECT_TRUE(fs::is_directory(job / "VIDEO_TS"));
    EXPECT_TRUE(MpgFilesLeft().empty()) << "only the DVD files are kept";
    EXPECT_EQ(win::ProbeMark(job / win::kOwnerMarkName), win::MarkState::Live);
    EXPECT_TRUE(RemoveGoneJobFolders(work.string()).removed.empty());

    // The next job's start removes them.
    boxes.shown.clear();
    Titles next;
    next.Add({Clip(1)});
    info.OutputType = kOutputFolder;
    info.OutputPath = U16(out);
    Run(next);
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_FALSE(fs::exists(job));
    EXPECT_EQ(FolderEntries(work), std::vector<std::string>{".reelpress-work"});
}

// Two copies on a pseudo-drive of the real burning library: the disc is
// checked, the titles encoded, VIDEO_TS built and burnt; the second copy
// is asked for and burnt again.
TEST_F(ConverterJob, TwoCopiesOnAPseudoDrive)
{
    if (fs::space(dir.path()).available <= uintmax_t(2000000000))
        GTEST_SKIP() << "less than 2 GB free for the pseudo-drive";
    ASSERT_NE(UseBurnLibrary(QZBURN_REAL_PATH), nullptr) << dlerror();
    Titles titles;
    titles.Add({Clip(0)});
    info.OutputType = kOutputDisc;
    info.OutputPath = info.TempPath;
    info.Drive = U16(out / "disc.img").insert(0, u"stdio:");
    int restarts = 0;
    boxes.onBox = [&](const Boxes::Box& b) {
        if (b.text.startsWith("INF_Restart_Burn_DVD")) {
            ++restarts;
            boxes.answers.push_back(IDOK);
        }
    };
    Run(titles, 2, 10000000);
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(boxes.Has("The DVD has been burnt."));
    EXPECT_EQ(ReadDvd(out / "disc.img").titles, 1);
    EXPECT_TRUE(MpgFilesLeft().empty());
}

// ---- over the main window --------------------------------------------------------------

// A main window for the job to run over.
class MainWindow : public TSkinForm {
public:
    MainWindow()
    {
        SetCaption(QStringLiteral("Reelpress Studio"));
        SetBounds(40, 40, 700, 560);
        SetHandler(WM_DISCSCRIBE_NOTIFY, [this](vcl::Message&) { ++burnerMessages; });
    }
    int burnerMessages = 0;
};

// Minimising the window during a job minimises the main window in its
// place, which may be used meanwhile; the window goes with it, comes back
// with it as it was with the focus on Pause, and the main window is
// disabled again. The same when the window system minimises the window.
TEST_F(ConverterJob, MinimisingTakesTheMainWindowDownAndBackWithIt)
{
    Titles titles;
    MainWindow main;
    PrepareJobOver(titles, main);
    int step = 0;
    Run(titles, 1, 0, [&](TConverterForm& f) {
        // Once the window has faded in, the main window is disabled.
        if (!f.Encoder() || (step == 0 && main.Enabled()))
            return;
        auto* pause = FindFormControl<TRKButton>(&f, "btnPause");
        switch (step) {
        case 0:  // paused, so that the job waits for the steps below
            QTest::mouseClick(pause, Qt::LeftButton);
            QTest::mouseClick(&f, Qt::LeftButton, {}, f.MinButton()->Bounds().center());
            break;
        case 3:  // the window system minimises the window
            f.windowHandle()->showMinimized();
            break;
        case 1:
        case 4:
            EXPECT_EQ(main.WindowState(), vcl::wsMinimized) << step;
            EXPECT_TRUE(main.Enabled()) << step << ": usable while down";
            EXPECT_FALSE(f.isVisible()) << step << ": gone with the main window";
            EXPECT_EQ(f.WindowState(), vcl::wsNormal) << step;
            if (step == 4) {
                // The program activated again, as the platform passes it on.
                f.Perform(WM_ACTIVATEAPP, TRUE, 0);
                EXPECT_FALSE(main.Enabled()) << "activating the program disables it again";
            }
            main.windowHandle()->showNormal();  // as the window system brings it back
            break;
        case 2:
        case 5:
            EXPECT_TRUE(f.isVisible()) << step << ": back with the main window";
            EXPECT_FALSE(f.isMinimized()) << step;
            EXPECT_FALSE(main.Enabled()) << step << ": disabled again";
            // The window's focus (taken when it is active again) is on Pause,
            // where a stray Space ticks no check box.
            EXPECT_EQ(f.focusWidget(), pause->Button()) << step;
            if (step == 5)
                QTest::mouseClick(pause, Qt::LeftButton);
            break;
        default: return;
        }
        ++step;
    });
    EXPECT_EQ(step, 6);
    ASSERT_EQ(outcome, 1) << error.toStdString();
    EXPECT_TRUE(main.Enabled()) << "given back after the job";
}

// While the job runs the burner library reports to the window, not to the
// main window, which hears it again afterwards. Its word that it wrote the
// image (kind 3) or failed the disc (kind 4) ends the job as our own burn
// threads' word does.
TEST_F(ConverterJob, BurnerLibraryReportsToTheWindowWhileTheJobRuns)
{
    struct Case {
        WPARAM kind;
        LPARAM ok;
        int outcome;
        uint32_t lastBox;
        bool opensWorkFolder;
    };
    const Case cases[] = {
        {3, 1, 1, MB_OK | MB_ICONINFORMATION, false},
        {3, 0, 2, MB_OK | MB_ICONERROR, false},
        {4, 1, 1, MB_OK | MB_ICONINFORMATION, false},
        {4, 0, 2, MB_OK | MB_ICONERROR, true},
    };
    QStringList opened;
    const auto savedOpen = TConverterForm::OpenFolder;
    TConverterForm::OpenFolder = [&](const QString& f) { opened << f; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.ok ? " written" : " failed"));
        Titles titles;
        MainWindow main;
        PrepareJobOver(titles, main);
        BNRegisterMsgHwnd(main.Handle());
        opened.clear();
        boxes.shown.clear();
        bool told = false;
        Run(titles, 1, 0, [&](TConverterForm& f) {
            if (told || !f.Encoder())
                return;
            told = true;
            BNCheckBurnDriver();  // the library posts its burner list to its window
            PostMessage(f.Handle(), WM_DISCSCRIBE_NOTIFY, c.kind, c.ok);
        });
        ASSERT_TRUE(told);
        EXPECT_EQ(outcome, c.outcome);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().type, c.lastBox);
        EXPECT_FALSE(boxes.Has("The DVD folder has been made.")) << "the job ended at the library's word";
        EXPECT_EQ(opened.size(), c.opensWorkFolder ? 1 : 0);
        QTest::qWait(50);
        EXPECT_EQ(main.burnerMessages, 0) << "the main window heard the library during the job";
        BNCheckBurnDriver();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return main.burnerMessages == 1; })) << "not given back";
        BNRegisterMsgHwnd(nullptr);
        caller = nullptr;
    }
    TConverterForm::OpenFolder = savedOpen;
}

// The shut-down and open-folder boxes exclude each other; JobPilot's
// progress is a percentage.
TEST_F(ConverterJob, CheckBoxesAndJobProgress)
{
    TConverterForm form(nullptr, {}, 0, 1, info);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* shut = FindFormControl<TRKCheckBox>(&form, "cbShut");
    auto* view = FindFormControl<TRKCheckBox>(&form, "cbView");
    QTest::mouseClick(view->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(view->Checked());
    QTest::mouseClick(shut->Button(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(shut->Checked());
    EXPECT_FALSE(view->Checked());
    auto* bar = FindFormControl<TRKProgressBar>(&form, "pbTotal");
    for (auto [value, shown] : {std::pair{45, 45}, {100, 100}, {4500, 100}}) {
        PostMessage(form.Handle(), WM_JOBPILOT_PROGRESS, WPARAM(value), 0);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return bar->Position() == shown; })) << value;
    }
}

// The window opens with the keys on itself, on none of its controls: the
// Space that pressed Start, repeated, and an Enter tick no box (above all
// not "Shut down computer when conversion completed"), pause nothing and
// cancel nothing, whether the job starts by encoding or by checking the
// disc, when every button is grey. Tab reaches the controls.
// By keys: the window opens with the focus on Pause, where it shows (also
// onto a disc, once the disc's check has let the job start), the first Tab
// goes to Cancel and not to the shutdown box, and Esc asks to stop the
// conversion as Cancel does.
TEST_F(ConverterJob, TheFocusStartsOnPauseAndEscAsksAsCancelDoes)
{
    const auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        vcl::TControl* control = focus ? vcl::TControl::Owning(focus) : nullptr;
        return control ? control->Name() : QString();
    };
    for (const bool disc : {false, true}) {
        SCOPED_TRACE(disc ? "onto a disc" : "into a folder");
        Titles titles;
        if (disc) {
            ASSERT_NE(ScriptedDiscJob(titles, "status=0 free=4700000000 avail=4700000000\n"), nullptr) << dlerror();
        } else {
            titles.Add({Clip(5, 2.0)}, 2.0);
            info.OutputType = kOutputFolder;
        }
        boxes.answers = {IDNO};
        bool checked = false, ringShows = false;
        QString first, tabbed;
        size_t boxesAfterEsc = 0;
        Run(titles, 1, 4000000000LL, [&](TConverterForm& f) {
            if (checked || !f.isActiveWindow() || !f.Encoder())
                return;
            checked = true;
            first = focusName();
            auto* pause = FindFormControl<TRKButton>(&f, "btnPause");
            const QImage focused = pause->grab().toImage();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            tabbed = focusName();
            ringShows = pause->grab().toImage() != focused;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            boxesAfterEsc = boxes.shown.size();
        });
        ASSERT_TRUE(checked);
        EXPECT_EQ(first.toStdString(), "btnPause");
        EXPECT_TRUE(ringShows) << "the focus shows on Pause";
        EXPECT_EQ(tabbed.toStdString(), "btnCancel");
        ASSERT_EQ(boxesAfterEsc, 1u) << "Esc asked nothing";
        EXPECT_EQ(boxes.shown[0].text, "Do you want to cancel the conversion?");
        EXPECT_EQ(outcome, 1) << "answered No, the job went on: " << error.toStdString();
        boxes.shown.clear();
    }
}

// ---- the window's look -------------------------------------------------------------------------

// The window's own skin item gives it a 27-pixel caption below the frame's
// top edge and only the caption buttons it has: minimise beside close, no
// maximise box, not even a disabled one; where the shared frame has that
// box, the caption drags the window.
TEST_F(ConverterJob, FrameHasItsCaptionAndNoMaximiseBox)
{
    TConverterForm form(nullptr, {}, 0, 1, info);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.SkinItem(), SkinEngine().GetItem(u"ConverterForm"));
    EXPECT_EQ(form.NCMetrics().CaptionHeight(), 27);
    EXPECT_EQ(form.ClientOffset().y, form.NCMetrics().Top() + 27);
    EXPECT_FALSE(form.MaxButton()->Visible());
    EXPECT_FALSE(form.RestoreButton()->Visible());
    ASSERT_TRUE(form.MinButton()->Visible());
    EXPECT_EQ(form.MinButton()->Bounds().right() + 3, form.CloseButton()->Bounds().left()) << "beside close";
    const auto hitAt = [&](QPoint window) {
        const QPoint at = form.mapToGlobal(window);
        return form.Perform(WM_NCHITTEST, 0, MAKELPARAM(at.x(), at.y()));
    };
    EXPECT_EQ(hitAt(form.MinButton()->Bounds().center()), LRESULT(HTMINBUTTON));
    EXPECT_EQ(hitAt(QPoint(form.width() - 68 - 14, 15)), LRESULT(HTCAPTION)) << "where a maximise box would be";
}

TEST_F(ConverterJob, LooksLikeItsReference)
{
    Titles titles;
    titles.Add({Clip(0)});
    info.TitleList = titles.List();
    TConverterForm form(nullptr, titles.Documents(), 0, 1, info);
    form.Show();  // shown plainly, the window stays idle
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Perform(WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(MatchesReference(form.grab().toImage(), "converting-window"));
    EXPECT_FALSE(fs::exists(work));
}

} // namespace
