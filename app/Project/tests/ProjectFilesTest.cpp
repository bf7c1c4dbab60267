#include "ProjectFixture.h"

#include "DiscPlanObject.h"
#include "FieldText.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <linux/fs.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

using namespace projecttest;

namespace {

std::u16string Text(std::u16string_view text)
{
    return std::u16string(text);
}

// The clips of the tests' storyboard: every kind of setting a clip carries.
std::vector<ClipSetup> StoryboardClips(const std::u16string& folder)
{
    ClipSetup plain;
    plain.file = folder + u"/beach.mp4";
    plain.length = 5.5;

    ClipSetup edited;
    edited.file = folder + u"/harbour é 港.mkv";
    edited.length = 7.25;
    edited.trimFrom = 1.5;
    edited.transition = u"{6C0F3A01-FADE}";
    edited.transitionLength = 2.75;  // kept as whole seconds
    edited.fadeIn = 0.5;
    edited.fadeOut = 1.25;
    edited.volume = 140;
    edited.mute = -1;
    edited.brightness = 12;
    edited.contrast = -7;
    edited.saturation = 30;
    edited.filter = 2;
    edited.flip = 3;
    edited.deinterlace = 0x1FF;  // the low byte, sign-extended: -1
    edited.resize = 2;
    edited.crop = true;
    edited.cropRect = RECT{8, 4, 712, 572};
    edited.watermark = true;
    edited.mark = TextMark();
    edited.subPicture = true;
    edited.sub = ShownSubtitle();

    ClipSetup pictureMark;
    pictureMark.file = folder + u"/market.avi";
    pictureMark.length = 3.0;
    pictureMark.watermark = true;
    pictureMark.mark = PictureMark(folder + u"/logo.png");
    return {plain, edited, pictureMark};
}

// The record a clip must come back as.
void ExpectClip(const ClipInfo& info, TimelineClip* clip, const ClipSetup& setup, const std::string& name)
{
    SCOPED_TRACE(name);
    struct Number {
        const char* field;
        double loaded, expected;
    };
    const Number numbers[] = {
        {"uType", double(info.uType), double(kClipVideo)},
        {"dBeginTime", info.dBeginTime, TCGetBeginTime(clip)},
        {"dLength", info.dLength, setup.length},
        {"dTrimFrom", info.dTrimFrom, setup.trimFrom},
        {"dAudioFadeIn", info.dAudioFadeIn, setup.fadeIn},
        {"dAudioFadeOut", info.dAudioFadeOut, setup.fadeOut},
        {"nVolume", double(info.nVolume), double(setup.volume)},
        {"bAudioMute", double(info.bAudioMute), double(setup.mute)},
        {"nBrightness", double(info.nBrightness), double(setup.brightness)},
        {"nContrast", double(info.nContrast), double(setup.contrast)},
        {"nSaturation", double(info.nSaturation), double(setup.saturation)},
        {"nClipEffect", double(info.nClipEffect), double(setup.filter)},
        {"nClipFilpStyle", double(info.nClipFilpStyle), double(setup.flip)},
        {"nClipDeinterlace", double(info.nClipDeinterlace), double(int8_t(setup.deinterlace & 0xFF))},
        {"uResizeStyle", double(info.uResizeStyle), double(setup.resize)},
        {"bUseCropRect", double(info.bUseCropRect), -1},
        {"rcCrop.left", double(info.rcCrop.left), double(setup.cropRect.left)},
        {"rcCrop.top", double(info.rcCrop.top), double(setup.cropRect.top)},
        {"rcCrop.right", double(info.rcCrop.right), double(setup.cropRect.right)},
        {"rcCrop.bottom", double(info.rcCrop.bottom), double(setup.cropRect.bottom)},
        {"dwTransLength", double(info.dwTransLength), double(int(setup.transitionLength))},
        {"hasWaterMark", double(info.WaterMark.hasWaterMark), double(setup.mark.enabled)},
        {"Type", double(info.WaterMark.Type), double(setup.mark.type)},
        {"Transparency", double(info.WaterMark.Transparency), double(setup.mark.transparency)},
        {"VerticalPos", double(info.WaterMark.VerticalPos), double(setup.mark.left)},
        {"HorizenPos", double(info.WaterMark.HorizenPos), double(setup.mark.top)},
        {"ImgSize_x", double(info.WaterMark.ImgSize_x), double(setup.mark.width)},
        {"ImgSize_y", double(info.WaterMark.ImgSize_y), double(setup.mark.height)},
        {"FontColor", double(info.WaterMark.FontColor), double(setup.mark.text.color)},
        {"FontSize", double(info.WaterMark.FontSize), double(setup.mark.text.pointSize)},
        {"FontStyle", double(info.WaterMark.FontStyle), double(setup.mark.text.style)},
        {"CharSet", double(info.WaterMark.CharSet), 0},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(n.loaded, n.expected) << n.field;

    EXPECT_EQ(Text(FieldText(info.szFileName)), setup.file);
    EXPECT_EQ(Text(FieldText(info.szTransID)), setup.transition);
    EXPECT_EQ(Text(FieldText(info.WaterMark.ImgFilePath)), Text(FieldText(setup.mark.pictureFile)));
    EXPECT_EQ(Text(FieldText(info.WaterMark.Text)), Text(FieldText(setup.mark.text.text)));
    EXPECT_EQ(Text(FieldText(info.WaterMark.FontName)), Text(FieldText(setup.mark.text.faceName)));
    if (setup.subPicture)
        EXPECT_EQ(std::memcmp(&info.SubPicInfo, &setup.sub, sizeof setup.sub), 0) << "sub-picture bytes";
    else
        EXPECT_EQ(info.SubPicInfo.bSubTitle, 0);
}

struct ProjectFilesTest : ProjectFixture {
    std::vector<ClipSetup> setups = StoryboardClips(Path("clips"));
    std::vector<TimelineClip*> clips;

    // Titleset 1 holds the three clips, titleset 2 none, titleset 3 the
    // first one again.
    void BuildStoryboard()
    {
        TimelineDocument* first = AddTitleset();
        for (const ClipSetup& setup : setups)
            clips.push_back(AddClip(first, setup));
        AddTitleset();
        clips.push_back(AddClip(AddTitleset(), setups[0]));
    }
};

TEST_F(ProjectFilesTest, SaveThenLoadGivesTheSameClipsOutputAndMenu)
{
    BuildStoryboard();
    const std::u16string file = Path("holiday.rlp");
    TProjectWork work = Work();
    int messageRuns = 0;
    work.processMessages = [&] { ++messageRuns; };
    ASSERT_TRUE(SaveProject(work, file).Saved());
    EXPECT_EQ(messageRuns, 4);  // once before each clip

    const TLoadedProject loaded = LoadProject(file);
    EXPECT_TRUE(loaded.readable);
    ASSERT_EQ(loaded.titles.size(), 3u);
    ASSERT_EQ(loaded.titles[0].size(), 3u);
    EXPECT_TRUE(loaded.titles[1].empty());
    ASSERT_EQ(loaded.titles[2].size(), 1u);
    for (size_t i = 0; i < 3; ++i)
        ExpectClip(loaded.titles[0][i], clips[i], setups[i], "clip " + std::to_string(i));
    ExpectClip(loaded.titles[2][0], clips[3], setups[0], "titleset 3");

    EXPECT_TRUE(loaded.output == output);

    // The menu comes back into a menu manager as it was, from the loaded
    // text and through the document object.
    const std::u16string menuXml = menu->Xml();
    ASSERT_FALSE(loaded.menuXml.empty());
    menutest::Menu fromText(nullptr);
    fromText.AddTitles(3);
    ASSERT_EQ(MGSetXmlText(fromText.host, loaded.menuXml.c_str()), 1);
    EXPECT_EQ(fromText.Xml(), menuXml);
    menutest::Menu fromPlan(nullptr);
    fromPlan.AddTitles(3);
    TDiscPlan plan;
    ASSERT_TRUE(plan.LoadFromFile(file));
    ASSERT_TRUE(plan.RestoreMenuXml(fromPlan.host));
    EXPECT_EQ(fromPlan.Xml(), menuXml);
}

TEST_F(ProjectFilesTest, TheMissingClipFilesOfAProjectAreListedInOrder)
{
    fs::create_directories(files / "clips");
    testsupport::writeFile(files / "clips/market.avi", "present");
    setups.push_back(setups[0]);
    setups.back().file = u"   ";
    BuildStoryboard();
    ASSERT_TRUE(SaveProject(Work(), Path("a.rlp")).Saved());
    EXPECT_EQ(MissingClipFiles(LoadProject(Path("a.rlp"))),
              (std::vector<std::u16string>{setups[0].file, setups[1].file, setups[0].file}));
}

// A text that does not fit its field refuses the save, naming the text, and
// writes nothing: a cut path would name another file.
TEST_F(ProjectFilesTest, ATooLongPathRefusesTheSave)
{
    BuildStoryboard();
    testsupport::writeFile(files / "a.rlp", "the old project");
    const std::u16string longPath = u"/media/" + std::u16string(504, u'x');  // 511 units fit
    struct Case {
        const char* name;
        std::u16string clipFile, dvdFolder;
        TSaveStatus status;
    } cases[] = {
        {"fits", longPath, Path("dvd"), TSaveStatus::Saved},
        {"clip file", longPath + u"y", Path("dvd"), TSaveStatus::TextTooLong},
        {"dvd folder", setups[0].file, longPath + u"y", TSaveStatus::TextTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSetFileName(clips[3], c.clipFile.c_str());
        output.dvdFolder = c.dvdFolder;
        const TSaveResult result = SaveProject(Work(), Path("b.rlp"));
        EXPECT_EQ(result.status, c.status);
        if (c.status == TSaveStatus::Saved) {
            EXPECT_EQ(Text(FieldText(LoadProject(Path("b.rlp")).titles[2][0].szFileName)), longPath);
            fs::remove(files / "b.rlp");
            continue;
        }
        EXPECT_EQ(result.tooLong, longPath + u"y");
        EXPECT_FALSE(SaveProject(Work(), Path("a.rlp")).Saved());
        EXPECT_EQ(testsupport::readFile(files / "a.rlp"), "the old project");
        EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"a.rlp"}));
    }
}

TEST_F(ProjectFilesTest, VolumeLabelsKeepAtMost32Characters)
{
    AddTitleset();
    const std::u16string label40 = u"ABCDEFGHIJ0123456789abcdefghij0123456789";
    output.volumeLabel = label40;
    ASSERT_TRUE(SaveProject(Work(), Path("a.rlp")).Saved());
    EXPECT_EQ(LoadProject(Path("a.rlp")).output.volumeLabel, label40.substr(0, 32));

    // A label written longer by another program is cut when loaded.
    DiscScribeParam param{};
    PutFieldText(param.VolumeLabel, label40);
    EXPECT_EQ(OutputSettingsFromParam(param).volumeLabel, label40.substr(0, 32));
}

TEST(OutputSettings, RecordFlagsGiveTheOutputPageSettings)
{
    struct Case {
        BOOL iso, folder;
        UINT norm, aspect, discType, quality;
        TOutputKind kind;
        int expectedNorm, expectedAspect, expectedDiscType, expectedQuality;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, TOutputKind::Disc, 0, 0, 0, 0},
        {-1, -1, 1, 1, 1, 2, TOutputKind::IsoImage, 1, 1, 1, 2},
        {0, -1, 7, 9, 2, 3, TOutputKind::DvdFolder, 1, 1, -1, -1},
        {1, 0, 0, 0, 0xFFFFFFFF, 1, TOutputKind::IsoImage, 0, 0, -1, 1},
    };
    for (const Case& c : cases) {
        DiscScribeParam param{};
        param.IsBurnToIso = c.iso;
        param.IsSaveDvdFolder = c.folder;
        param.Norm = c.norm;
        param.Aspect = c.aspect;
        param.DiskType = c.discType;
        param.Quality = c.quality;
        const TProjectOutputSettings settings = OutputSettingsFromParam(param);
        EXPECT_EQ(settings.kind, c.kind);
        EXPECT_EQ(settings.norm, c.expectedNorm);
        EXPECT_EQ(settings.aspect, c.expectedAspect);
        EXPECT_EQ(settings.discType, c.expectedDiscType);
        EXPECT_EQ(settings.quality, c.expectedQuality);
    }
}

// An unreadable file loads as nothing: one empty title (one titleset, one
// menu title), the page's defaults, no menu.
TEST(ProjectLoad, AnUnreadableProjectGivesAnEmptyResult)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty.rlp", ""},
        {"garbage.rlp", std::string("\xff\xfe<\0R\0", 6) + "\x01\x02\x03 not xml"},
        {"other.rlp", "<Project version=\"1.0\"><StoryPanel/></Project>"},
        {"newer.rlp", "<Reelpress version=\"9.0\"><StoryPanel><Slideshow/></StoryPanel></Reelpress>"},
        {"cut.rlp", "<Reelpress version=\"1.0\"><DiscScribeParam><VolumeLabel>X</VolumeLabel>"},
        {"folder.rlp", ""},
        {"missing.rlp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        if (std::string(c.name) == "folder.rlp")
            fs::create_directory(path);
        else if (std::string(c.name) != "missing.rlp")
            testsupport::writeFile(path, c.content);
        const TLoadedProject loaded = LoadProject(win::ToUtf16(path.string()));
        EXPECT_FALSE(loaded.readable);
        ASSERT_EQ(loaded.titles.size(), 1u);
        EXPECT_TRUE(loaded.titles[0].empty());
        EXPECT_TRUE(loaded.output == TProjectOutputSettings{});
        EXPECT_TRUE(loaded.menuXml.empty());
    }
    EXPECT_EQ(LoadProject(u"").titles.size(), 1u);
}

// What the library would take for a title or a file is refused before it.
TEST(DiscPlanObject, RefusesWhatIsNoTitleOrFile)
{
    TDiscPlan plan;
    ClipInfo info;
    TDiscPlan::InitClipInfo(info);
    EXPECT_EQ(info.nVolume, 100);
    EXPECT_EQ(plan.AddTitle(nullptr), -1);
    EXPECT_EQ(plan.AddClip(-1, info), -1);
    EXPECT_EQ(plan.GetClipCount(-1), -1);
    EXPECT_FALSE(plan.GetClipInfo(0, 0, info));
    EXPECT_FALSE(plan.SaveToFile(u""));
    EXPECT_FALSE(plan.LoadFromFile(u""));
    EXPECT_FALSE(plan.StoreMenuXml(nullptr));
    std::u16string xml = u"left over";
    EXPECT_FALSE(plan.GetMenuXml(xml));
    EXPECT_TRUE(xml.empty());

    EncodeParam param{};
    EXPECT_EQ(plan.AddTitle(&param), 0);
    EXPECT_EQ(plan.AddClip(0, info), 0);
    EXPECT_EQ(plan.GetTitleCount(), 1);
    EXPECT_EQ(plan.GetClipCount(0), 1);
    DiscScribeParam disc{};
    disc.Quality = 2;
    EXPECT_TRUE(plan.SetDiscScribeParam(disc));
    EXPECT_EQ(plan.GetDiscScribeParam()->Quality, 2u);
}

// ---- comparison ---------------------------------------------------------

TEST_F(ProjectFilesTest, UnchangedWorkIsNoChangeAndLeavesNoFileBehind)
{
    BuildStoryboard();
    const std::u16string file = Path("holiday.rlp");
    ASSERT_TRUE(SaveProject(Work(), file).Saved());
    const std::string folder = ProjectCompareFolder();
    EXPECT_EQ(folder, (home.dir / "home/.cache/Reelpress/compare").string());

    const std::string savedBytes = testsupport::readFile(files / "holiday.rlp");
    EXPECT_FALSE(WorkDiffersFromProject(Work(), file));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{".reelpress-work"}));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(testsupport::readFile(files / "holiday.rlp"), savedBytes);

    // Only the image file name changed: still no change.
    output.isoFileName = Path("other.iso");
    EXPECT_FALSE(WorkDiffersFromProject(Work(), file));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{".reelpress-work"}));
}

TEST_F(ProjectFilesTest, ChangedWorkIsAChange)
{
    BuildStoryboard();
    const std::u16string file = Path("holiday.rlp");
    ASSERT_TRUE(SaveProject(Work(), file).Saved());
    const TProjectOutputSettings saved = output;
    struct Case {
        const char* name;
        std::function<void()> change, undo;
    } cases[] = {
        {"brightness", [&] { TCSetBrightness(clips[1], 50); }, [&] { TCSetBrightness(clips[1], setups[1].brightness); }},
        {"label", [&] { output.volumeLabel = u"OTHER"; }, [&] { output = saved; }},
        {"norm", [&] { output.norm = 0; }, [&] { output = saved; }},
        {"dvd folder", [&] { output.dvdFolder = Path("dvd2"); }, [&] { output = saved; }},
        {"titleset", [&] { AddTitleset(); }, [&] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(WorkDiffersFromProject(Work(), file));
        c.undo();
    }
    EXPECT_TRUE(WorkDiffersFromProject(Work(), Path("missing.rlp")));
    EXPECT_TRUE(WorkDiffersFromProject(Work(), u""));
    EXPECT_EQ(Entries(ProjectCompareFolder()), (std::vector<std::string>{".reelpress-work"}));
}

// A comparison folder that cannot be made answers "changed", so the user is
// asked rather than the work dropped.
TEST_F(ProjectFilesTest, AComparisonThatCannotBeWrittenIsAChange)
{
    BuildStoryboard();
    const std::u16string file = Path("holiday.rlp");
    ASSERT_TRUE(SaveProject(Work(), file).Saved());
    fs::create_directories(files / "occupied");
    testsupport::writeFile(files / "occupied/something", "not ours");
    EXPECT_TRUE(WorkDiffersFromProject(Work(), file, (files / "occupied").string()));
    EXPECT_EQ(Entries(files / "occupied"), (std::vector<std::string>{"something"}));
}

// ---- a save replaces the old file only when the new one is complete ------

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// Sets or clears a file's immutable flag (needs the right to change it).
bool SetImmutable(const fs::path& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

TEST_F(ProjectFilesTest, AFailedWriteKeepsTheOldFileByteForByte)
{
    BuildStoryboard();
    testsupport::writeFile(files / "a.rlp", "the old project\n");
    {
        FileSizeLimit limit(2000);
        const TSaveResult result = SaveProject(Work(), Path("a.rlp"));
        EXPECT_EQ(result.status, TSaveStatus::WriteFailed);
    }
    EXPECT_EQ(testsupport::readFile(files / "a.rlp"), "the old project\n");
    EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"a.rlp"}));
}

TEST_F(ProjectFilesTest, AFailedRenameKeepsTheOldFileByteForByte)
{
    BuildStoryboard();
    const fs::path old = files / "a.rlp";
    testsupport::writeFile(old, "the old project\n");
    if (!SetImmutable(old, true)) {
        // Without the right to pin the file, a folder that takes no new
        // file stops the save instead.
        fs::permissions(files.path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    const TSaveResult result = SaveProject(Work(), Path("a.rlp"));
    SetImmutable(old, false);
    fs::permissions(files.path(), fs::perms::owner_all);
    EXPECT_EQ(result.status, TSaveStatus::WriteFailed);
    EXPECT_EQ(testsupport::readFile(old), "the old project\n");
    EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"a.rlp"}));
}

// Saving over an existing project never deletes it: the new file takes its
// name in one rename once it is complete.
TEST_F(ProjectFilesTest, SavingOverAProjectNeverDeletesIt)
{
    BuildStoryboard();
    const fs::path target = files / "a.rlp";
    testsupport::writeFile(target, "the old project\n");
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, files.path().c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_OPEN),
              0);

    ASSERT_TRUE(SaveProject(Work(), Path("a.rlp")).Saved());

    std::vector<std::string> targetEvents;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if (event->len && std::string(event->name) == "a.rlp")
                targetEvents.push_back(event->mask & IN_DELETE        ? "deleted"
                                       : event->mask & IN_MOVED_FROM ? "moved away"
                                       : event->mask & IN_MOVED_TO   ? "renamed onto"
                                                                     : "opened");
            p += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(targetEvents, (std::vector<std::string>{"renamed onto"}));
    EXPECT_EQ(LoadProject(Path("a.rlp")).titles.size(), 3u);
    EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"a.rlp"}));
}

} // namespace
