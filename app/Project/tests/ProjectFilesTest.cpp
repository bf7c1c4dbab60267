/*
 * Saves storyboards to real files in temporary folders, loads them back and compares the result
 * with the setups they were built from. BuildStoryboard fills the fixture with clips, Work() hands
 * storyboard, output settings and menu to SaveProject, and ExpectClip checks the loaded records.
 * Load tests skip the storyboard: they write project text by hand and check the reported fault or
 * list of value problems. The comparison tests need a saved file first, then change the work and
 * ask WorkDiffersFromProject. The last group makes writes fail or watches the folder, to show that
 * the old file survives until the new one takes its name.
 */
#include "ProjectFixture.h"

#include "DiscPlanObject.h"
#include "FieldText.h"
#include "WinFile.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <linux/fs.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <limits>
#include <random>

using namespace projecttest;

namespace {

std::u16string Text(std::u16string_view text)
{
    // An owned copy gives both sides of an EXPECT_EQ the same type, compared by content.
    return std::u16string(text);
}

// The file's bytes as UTF-16 with a byte-order mark, as a save writes them.
std::string Utf16File(const std::string& utf8)
{
    // FF FE is the little-endian byte-order mark, so the loop below must put the low byte of a
    // unit first: 'A' (0x0041) becomes 41 00.
    std::string bytes = "\xFF\xFE";
    // Goes by UTF-16 units, not characters; a character outside the basic plane is two units,
    // written one after the other.
    for (char16_t c : win::ToUtf16(utf8)) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

std::string RandomBytes(size_t count, unsigned seed)
{
    // A fixed seed gives std::mt19937 the same sequence on any platform, so a failing run can be
    // repeated.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(random() & 0xFF);
    return bytes;
}

// The clips of the tests' storyboard: every kind of setting a clip carries.
std::vector<ClipSetup> StoryboardClips(const std::u16string& folder)
{
    // Sets only file and length, so the other fields show that the defaults also survive a save
    // and load.
    ClipSetup plain;
    plain.file = folder + u"/beach.mp4";
    plain.length = 5.5;

    ClipSetup edited;
    // The accented and Chinese letters show that a path outside ASCII comes back unchanged.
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
    // Integers and times go through double so that one loop can compare them and name the failing
    // field. 32-bit integers fit a double exactly, so nothing is lost by it.
    struct Number {
        const char* field;
        double loaded, expected;
    };
    // Some expected values are not simply the setup's. The begin time comes from the live clip,
    // since it depends on its place in the titleset. A transition of 2.75 is expected as 2, and a
    // deinterlace of 0x1FF as -1. bUseCropRect is expected as -1 even for clips whose setup sets
    // no crop. VerticalPos pairs with the mark's left and HorizenPos with its top, crosswise to
    // what the names suggest.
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
    // The comparison is exact, without tolerance. It works because the setups use times such as
    // 5.5, 7.25 and 1.25, which binary fractions hold exactly; keep to such values when adding
    // clips.
    for (const Number& n : numbers)
        EXPECT_EQ(n.loaded, n.expected) << n.field;

    EXPECT_EQ(Text(FieldText(info.szFileName)), setup.file);
    EXPECT_EQ(Text(FieldText(info.szTransID)), setup.transition);
    // The expected texts of the mark are fields as well, so both sides go through FieldText before
    // they are compared.
    EXPECT_EQ(Text(FieldText(info.WaterMark.ImgFilePath)), Text(FieldText(setup.mark.pictureFile)));
    EXPECT_EQ(Text(FieldText(info.WaterMark.Text)), Text(FieldText(setup.mark.text.text)));
    EXPECT_EQ(Text(FieldText(info.WaterMark.FontName)), Text(FieldText(setup.mark.text.faceName)));
    // With a sub-picture the whole record must match bit for bit, including fields not named here;
    // without one only its bSubTitle flag is checked.
    if (setup.subPicture)
        EXPECT_EQ(std::memcmp(&info.SubPicInfo, &setup.sub, sizeof setup.sub), 0) << "sub-picture bytes";
    else
        EXPECT_EQ(info.SubPicInfo.bSubTitle, 0);
}

// After BuildStoryboard, clips[0] to clips[2] match setups[0] to setups[2], while clips[3] is the
// clip of titleset 3, made from setups[0]. The tests rely on these indexes. The pointers are only
// borrowed here and are not freed.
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
        // The empty titleset stands between two filled ones, so a load that dropped it would move
        // titleset 3 to the wrong index.
        AddTitleset();
        clips.push_back(AddClip(AddTitleset(), setups[0]));
    }
};

TEST_F(ProjectFilesTest, SaveThenLoadGivesTheSameClipsOutputAndMenu)
{
    BuildStoryboard();
    const std::u16string file = Path("holiday.rlp");
    // Kept in a variable, unlike the plain Work() calls elsewhere, because the message callback
    // has to be set before the save.
    TProjectWork work = Work();
    int messageRuns = 0;
    work.processMessages = [&] { ++messageRuns; };
    ASSERT_TRUE(SaveProject(work, file).Saved());
    // 3 clips in titleset 1, none in titleset 2 and 1 in titleset 3 make 4.
    EXPECT_EQ(messageRuns, 4);  // once before each clip

    const TLoadedProject loaded = LoadProject(file);
    EXPECT_TRUE(loaded.readable);
    // The size checks are ASSERTs because the lines after them index into these vectors.
    ASSERT_EQ(loaded.titles.size(), 3u);
    ASSERT_EQ(loaded.titles[0].size(), 3u);
    EXPECT_TRUE(loaded.titles[1].empty());
    ASSERT_EQ(loaded.titles[2].size(), 1u);
    for (size_t i = 0; i < 3; ++i)
        ExpectClip(loaded.titles[0][i], clips[i], setups[i], "clip " + std::to_string(i));
    // Uses clips[3], not clips[0]: both have the same settings, but the begin time must be the one
    // of the clip in titleset 3.
    ExpectClip(loaded.titles[2][0], clips[3], setups[0], "titleset 3");

    EXPECT_TRUE(loaded.output == output);

    // The menu comes back into a menu manager as it was, from the loaded
    // text and through the document object.
    const std::u16string menuXml = menu->Xml();
    ASSERT_FALSE(loaded.menuXml.empty());
    menutest::Menu fromText(nullptr);
    // Both receiving menus get three titles before the text is set, as many as the storyboard has
    // titlesets.
    fromText.AddTitles(3);
    ASSERT_EQ(MGSetXmlText(fromText.host, loaded.menuXml.c_str()), 1);
    EXPECT_EQ(fromText.Xml(), menuXml);
    menutest::Menu fromPlan(nullptr);
    fromPlan.AddTitles(3);
    // The second way back: the plan reads the file itself and hands its menu to the host, without
    // going through LoadProject. Both ways must give the same XML.
    TDiscPlan plan;
    ASSERT_TRUE(plan.LoadFromFile(file));
    ASSERT_TRUE(plan.RestoreMenuXml(fromPlan.host));
    EXPECT_EQ(fromPlan.Xml(), menuXml);
}

// A text that does not fit its field refuses the save, naming the text, and
// writes nothing: a cut path would name another file.
TEST_F(ProjectFilesTest, ATooLongPathRefusesTheSave)
{
    BuildStoryboard();
    testsupport::writeFile(files / "a.rlp", "the old project");
    // "/media/" is 7 units, and 7 + 504 = 511. The cases below add one "y" to reach 512, the first
    // length that is refused.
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
        // clips[3] is the only clip of titleset 3, which is why the loaded path is read from
        // titles[2][0]. The last case puts a short file name back, so that the DVD folder alone is
        // too long.
        TCSetFileName(clips[3], c.clipFile.c_str());
        output.dvdFolder = c.dvdFolder;
        const TSaveResult result = SaveProject(Work(), Path("b.rlp"));
        EXPECT_EQ(result.status, c.status);
        if (c.status == TSaveStatus::Saved) {
            EXPECT_EQ(Text(FieldText(LoadProject(Path("b.rlp")).titles[2][0].szFileName)), longPath);
            // Removed so that the refused cases can expect a.rlp to be the only file in the
            // folder.
            fs::remove(files / "b.rlp");
            continue;
        }
        EXPECT_EQ(result.tooLong, longPath + u"y");
        // The first save went to a new name; this one goes to an existing project, which must keep
        // its content. The folder listing then shows that neither a b.rlp nor a temporary file was
        // left.
        EXPECT_FALSE(SaveProject(Work(), Path("a.rlp")).Saved());
        EXPECT_EQ(testsupport::readFile(files / "a.rlp"), "the old project");
        EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"a.rlp"}));
    }
}

TEST_F(ProjectFilesTest, VolumeLabelsKeepAtMost32Characters)
{
    AddTitleset();
    // 10 + 10 + 10 + 10 characters; the cut after 32 falls within the last group and keeps its
    // "01".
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
    // The second row sets both flags and expects an ISO image, so the ISO flag wins over the
    // folder flag; -1 counts as set just like 1. Norm and aspect become 1 for other values than 0
    // (7 and 9 give 1), whereas a disc type of 2 or 0xFFFFFFFF and a quality of 3 give -1. This is
    // the bare conversion: LoadProject reports a norm of 99 and gives 0 instead.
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

// An unreadable file loads as nothing (one empty title, the page's
// defaults, no menu) and says why.
TEST(ProjectLoad, AnUnreadableProjectGivesAnEmptyResultAndItsFault)
{
    testsupport::TempDir dir;
    // The project that the cases cut short, as plain bytes and as UTF-16, and that the unreadable
    // file at the end holds in full.
    const std::string whole = "<?xml version=\"1.0\"?><Reelpress version=\"1.0\"><DiscScribeParam>"
                              "<VolumeLabel>X</VolumeLabel></DiscScribeParam><StoryPanel><Slideshow/>"
                              "</StoryPanel></Reelpress>";
    // A wrong closing tag counts as NotAProject, but text that simply ends too early as CutShort.
    // The 101 bytes of cut16.rlp are 2 for the byte-order mark, 98 for 49 whole units and 1 more,
    // so the cut falls inside a unit. The 200000 nested elements must be refused as too deep and
    // not exhaust the stack. The contents given for the folder, the pipe and the missing file are
    // not used.
    struct Case {
        const char* name;
        std::string content;
        TProjectFault fault;
    } cases[] = {
        {"empty.rlp", "", TProjectFault::Empty},
        {"mismatched.rlp",
         Utf16File("<Reelpress version=\"1.0\"><StoryPanel></Slideshow>more text</StoryPanel></Reelpress>"),
         TProjectFault::NotAProject},
        {"random.rlp", RandomBytes(4096, 7), TProjectFault::NotAProject},
        {"other.rlp", "<Project version=\"1.0\"><StoryPanel/></Project>", TProjectFault::NotAProject},
        {"nostory.rlp", "<Reelpress version=\"1.0\"><Notes/></Reelpress>", TProjectFault::NotAProject},
        {"newer.rlp", "<Reelpress version=\"9.0\"><StoryPanel><Slideshow/></StoryPanel></Reelpress>",
         TProjectFault::OtherVersion},
        {"cut.rlp", whole.substr(0, whole.size() / 2), TProjectFault::CutShort},
        {"cut16.rlp", Utf16File(whole).substr(0, 101), TProjectFault::CutShort},
        {"deep.rlp", "<Reelpress version=\"1.0\"><StoryPanel>" + testsupport::nestedElements("Slideshow", 200000) +
                         "</StoryPanel></Reelpress>",
         TProjectFault::NestedTooDeep},
        {"folder.rlp", "", TProjectFault::NotAFile},
        {"pipe.rlp", "", TProjectFault::NotAFile},
        {"missing.rlp", "", TProjectFault::Missing},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        if (std::string(c.name) == "folder.rlp")
            fs::create_directory(path);
        else if (std::string(c.name) == "pipe.rlp")
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // nobody writes it: a read would wait for good
        else if (std::string(c.name) != "missing.rlp")
            testsupport::writeFile(path, c.content);
        const TLoadedProject loaded = LoadProject(win::ToUtf16(path.string()));
        EXPECT_FALSE(loaded.readable);
        EXPECT_EQ(loaded.fault, c.fault) << loaded.systemError;
        // Even a failed load gives one empty title, so a caller can use titles[0] without checking
        // the fault first.
        ASSERT_EQ(loaded.titles.size(), 1u);
        EXPECT_TRUE(loaded.titles[0].empty());
        EXPECT_TRUE(loaded.output == TProjectOutputSettings{});
        EXPECT_TRUE(loaded.menuXml.empty());
    }
    EXPECT_EQ(LoadProject(u"").titles.size(), 1u);
    // A file the user may not read: the system's words come with it.
    const fs::path locked = dir / "locked.rlp";
    testsupport::writeFile(locked, whole);
    fs::permissions(locked, fs::perms::none);
    // Root can read the file in spite of its permissions, so the check runs only where access is
    // really refused.
    if (::access(locked.c_str(), R_OK) != 0) {
        const TLoadedProject loaded = LoadProject(win::ToUtf16(locked.string()));
        EXPECT_EQ(loaded.fault, TProjectFault::CannotRead);
        // Compared with strerror in the same process, so the text matches whatever language the
        // system's messages are in.
        EXPECT_EQ(loaded.systemError, std::strerror(EACCES));
    }
}

// A project's clip and output values outside what the program allows are
// each listed once with the clip and field; a clip whose times cannot stand
// is left out, a setting gets its default, and everything else is kept.
TEST(ProjectLoad, ValuesOutsideWhatTheProgramAllowsAreListedNeverChangedSilently)
{
    testsupport::TempDir dir;
    // Times are written in milliseconds and load as seconds: a length of 2000 becomes 2.0.
    // dwTransLength is already in seconds.
    auto clip = [](const std::string& file, const std::string& length, const std::string& fields = {}) {
        return "<ClipInfo><szFileName>" + file + "</szFileName><dLength>" + length + "</dLength>" + fields +
               "</ClipInfo>";
    };
    // Clips count from 0 in file order: good is 0, negative 1, nan 2, inf 3, huge 4, long 5, zero
    // 6, before 7, loud 8, fade 9, endless 10 and untied 11. The expected list below uses these
    // numbers, so a clip inserted in the middle shifts those after it.
    const std::string file =
        "<Reelpress version=\"1.0\"><DiscScribeParam><Norm>99</Norm><Aspect>-1</Aspect><DiskType>1</DiskType>"
        "<Quality>7</Quality></DiscScribeParam><StoryPanel><Slideshow>" +
        clip("/v/good.mkv", "2000", "<nVolume>200</nVolume><nBrightness>-100</nBrightness>") +
        clip("/v/negative.mkv", "-5000") + clip("/v/nan.mkv", "NaN") + clip("/v/inf.mkv", "inf") +
        clip("/v/huge.mkv", "1e15") + clip("/v/long.mkv", "1000000000000000000") + clip("/v/zero.mkv", "0") +
        clip("/v/before.mkv", "2000", "<dBeginTime>-1</dBeginTime>") +
        clip("/v/loud.mkv", "2000", "<nVolume>201</nVolume><nContrast>-101</nContrast><dAudioFadeIn>-3</dAudioFadeIn>") +
        clip("/v/fade.mkv", "2000", "<szTransID>tpFade</szTransID><dwTransLength>2</dwTransLength>") +
        clip("/v/endless.mkv", "3500", "<szTransID>tpFade</szTransID><dwTransLength>4294967295</dwTransLength>") +
        clip("/v/untied.mkv", "1000", "<dwTransLength>4294967295</dwTransLength>") +
        "</Slideshow></StoryPanel></Reelpress>";
    testsupport::writeFile(dir / "odd.rlp", file);
    const TLoadedProject loaded = LoadProject(win::ToUtf16((dir / "odd.rlp").string()));
    ASSERT_TRUE(loaded.readable);

    using O = TValueProblem::Outcome;
    // The clip number is the position in the file, counting the clips left out, and not the index
    // in the loaded title; -1 stands for an output setting.
    struct Expected {
        int clip;
        const char16_t* field;
        double value;  // NaN: not a number
        O outcome;
        double replacement;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The order matters. Clips come first in file order and the output settings last, although the
    // file has them first. Within the loud clip the fade comes before volume and contrast, unlike
    // in its text. "1e15" is expected as not a number, while the long row of digits is read: 1e18
    // ms is 1e15 s. The begin time of -1 ms shows as -0.001.
    const Expected expected[] = {
        {1, u"dLength", -5, O::ClipLeftOut, 0},         {2, u"dLength", nan, O::ClipLeftOut, 0},
        {3, u"dLength", nan, O::ClipLeftOut, 0},        {4, u"dLength", nan, O::ClipLeftOut, 0},
        {5, u"dLength", 1e15, O::ClipLeftOut, 0},       {6, u"dLength", 0, O::ClipLeftOut, 0},
        {7, u"dBeginTime", -0.001, O::ClipLeftOut, 0},  {8, u"dAudioFadeIn", -0.003, O::DefaultUsed, 0},
        {8, u"nVolume", 201, O::DefaultUsed, 100},      {8, u"nContrast", -101, O::DefaultUsed, 0},
        {10, u"dwTransLength", 4294967295.0, O::DefaultUsed, 2},
        {-1, u"Norm", 99, O::DefaultUsed, 0},           {-1, u"Aspect", -1, O::DefaultUsed, 0},
        {-1, u"Quality", 7, O::SettingKept, 0},
    };
    // An equal count also shows that the good, fade and untied clips were not listed; as an ASSERT
    // it keeps the indexing below in range.
    ASSERT_EQ(loaded.problems.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TValueProblem& p = loaded.problems[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(win::ToUtf8(e.field) + " of clip " + std::to_string(e.clip));
        EXPECT_EQ(p.clip, e.clip);
        EXPECT_EQ(p.title, e.clip < 0 ? -1 : 0);
        EXPECT_EQ(p.field, e.field);
        // NaN is unequal to itself, so it needs a check of its own.
        if (std::isnan(e.value)) {
            EXPECT_TRUE(std::isnan(p.value));
        } else {
            // Allows for the rounding of the step from milliseconds to seconds, as with -3 ms and
            // -0.003.
            EXPECT_DOUBLE_EQ(p.value, e.value);
        }
        EXPECT_EQ(p.outcome, e.outcome);
        EXPECT_EQ(p.replacement, e.replacement);
        EXPECT_LT(p.low, p.high);
    }
    EXPECT_EQ(loaded.problems[0].file, u"/v/negative.mkv");

    // The good clip as it was, the loud one with its defaults; the clips that
    // cannot stand are not there.
    ASSERT_EQ(loaded.titles.size(), 1u);
    // Of the 12 clips numbers 1 to 7 are left out, which leaves good, loud, fade, endless and
    // untied at indexes 0 to 4.
    ASSERT_EQ(loaded.titles[0].size(), 5u);
    const ClipInfo& good = loaded.titles[0][0];
    EXPECT_EQ(good.nVolume, 200);
    EXPECT_EQ(good.nBrightness, -100);
    EXPECT_DOUBLE_EQ(good.dLength, 2.0);
    const ClipInfo& loud = loaded.titles[0][1];
    EXPECT_EQ(Text(FieldText(loud.szFileName)), u"/v/loud.mkv");
    EXPECT_EQ(loud.nVolume, 100);
    EXPECT_EQ(loud.nContrast, 0);
    EXPECT_EQ(loud.dAudioFadeIn, 0.0);
    // A transition within its clip stays; one past it gets the program's own
    // length; a length without a transition means nothing and is left.
    EXPECT_EQ(loaded.titles[0][2].dwTransLength, 2u);
    // The endless clip lasts 3.5 s, so a transition of 4294967295 s cannot fit and becomes 2. The
    // untied clip below has the same number but no transition ID, and keeps it.
    EXPECT_EQ(loaded.titles[0][3].dwTransLength, 2u);
    EXPECT_EQ(loaded.titles[0][4].dwTransLength, 4294967295u);
    EXPECT_EQ(loaded.output.norm, 0);
    EXPECT_EQ(loaded.output.aspect, 0);
    EXPECT_EQ(loaded.output.discType, 1);
    EXPECT_EQ(loaded.output.quality, -1);  // the page keeps its quality
}

// Titles past what a disc holds are left out and counted.
TEST(ProjectLoad, TitlesPastWhatADiscHoldsAreCounted)
{
    testsupport::TempDir dir;
    std::string xml = "<Reelpress version=\"1.0\"><StoryPanel>";
    // Five titles more than the limit; the number in the file name tells which ones were kept.
    for (int i = 0; i < kMaxTitlesets + 5; ++i)
        xml += "<Slideshow><ClipInfo><szFileName>/v/" + std::to_string(i) +
               ".mkv</szFileName><dLength>1000</dLength></ClipInfo></Slideshow>";
    xml += "</StoryPanel></Reelpress>";
    testsupport::writeFile(dir / "many.rlp", xml);
    const TLoadedProject loaded = LoadProject(win::ToUtf16((dir / "many.rlp").string()));
    ASSERT_TRUE(loaded.readable);
    ASSERT_EQ(loaded.titles.size(), size_t(kMaxTitlesets));
    EXPECT_EQ(loaded.titlesLeftOut, 5);
    // Titles are kept from the front. The literal 19 holds for a limit of 20 and has to change
    // along with kMaxTitlesets.
    EXPECT_EQ(Text(FieldText(loaded.titles.back()[0].szFileName)), u"/v/19.mkv");
}

// What the library would take for a title or a file is refused before it.
TEST(DiscPlanObject, RefusesWhatIsNoTitleOrFile)
{
    TDiscPlan plan;
    ClipInfo info;
    TDiscPlan::InitClipInfo(info);
    EXPECT_EQ(info.nVolume, 100);
    // The plan is still empty here. Calls that return an index or a count answer -1, the others
    // false.
    EXPECT_EQ(plan.AddTitle(nullptr), -1);
    EXPECT_EQ(plan.AddClip(-1, info), -1);
    EXPECT_EQ(plan.GetClipCount(-1), -1);
    EXPECT_FALSE(plan.GetClipInfo(0, 0, info));
    EXPECT_FALSE(plan.SaveToFile(u""));
    EXPECT_FALSE(plan.LoadFromFile(u""));
    EXPECT_FALSE(plan.StoreMenuXml(nullptr));
    // Filled beforehand to show that a failed GetMenuXml clears the caller's string and does not
    // leave old text in it.
    std::u16string xml = u"left over";
    EXPECT_FALSE(plan.GetMenuXml(xml));
    EXPECT_TRUE(xml.empty());

    EncodeParam param{};
    // The same plan still works after the refusals, and its first title gets index 0, so none of
    // them added anything.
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

    // Taken before the first comparison, to show afterwards that comparing does not touch the
    // project file itself.
    const std::string savedBytes = testsupport::readFile(files / "holiday.rlp");
    EXPECT_FALSE(WorkDiffersFromProject(Work(), file));
    // Only the marker file may remain in the folder; the copy written for the comparison must be
    // gone.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{".reelpress-work"}));
    // The mask drops bits other than permissions. What is left must be 0700, so other users cannot
    // read the work while it is compared.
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
    // Copied while the work still equals the file, so an undo can put the output settings back as
    // a whole.
    const TProjectOutputSettings saved = output;
    // Each change is undone before the next case, so that a difference comes from one change
    // alone. The titleset case has nothing to undo it and therefore must stay last. The norm case
    // needs a fixture whose norm is not 0.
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
    // Without a project to compare with, because the file is missing or the name is empty, the
    // answer is also "changed".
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
    // The folder already holds a foreign file and has no .reelpress-work marker. The comparison
    // must neither use it nor remove or add anything there.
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
        // Must come before the limit is lowered: the default action of SIGXFSZ ends the process,
        // while an ignored signal lets write fail with EFBIG.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit goes down; the hard limit stays, so the destructor may raise it
        // again without special rights.
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The reverse order of the constructor: the limit is lifted before the signal gets its old
        // handling back.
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
    // The present flags are read first so that only the immutable bit changes. If reading fails,
    // the && below skips the write, which would otherwise clear the other flags.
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
        // 2000 bytes is less than this storyboard needs. The inner block ends the limit before the
        // files are read and checked.
        FileSizeLimit limit(2000);
        const TSaveResult result = SaveProject(Work(), Path("a.rlp"));
        EXPECT_EQ(result.status, TSaveStatus::WriteFailed);
    }
    EXPECT_EQ(testsupport::readFile(files / "a.rlp"), "the old project\n");
    EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"a.rlp"}));
}

// A disk that fills up during the save: the old project stays byte for
// byte, nothing else is left, and the system's reason comes back.
TEST_F(ProjectFilesTest, AFullDiskRefusesTheSaveWithItsReasonAndKeepsTheOldFile)
{
    // The rest runs only where a small disk is set up; otherwise runOnSmallDisk takes over and
    // this call ends.
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(files.path(), "64k");
    BuildStoryboard();
    const fs::path disk = testsupport::smallDisk();
    // 16 + 40000 bytes of the 64k are taken by the old project, so at most 25520 are left for a
    // complete new file beside it.
    const std::string old = "the old project\n" + std::string(40000, '.');
    testsupport::writeFile(disk / "a.rlp", old);
    const TSaveResult result = SaveProject(Work(), win::ToUtf16((disk / "a.rlp").string()));
    EXPECT_EQ(result.status, TSaveStatus::WriteFailed);
    EXPECT_EQ(win::ErrorKind(result.systemError), ERROR_DISK_FULL);
    EXPECT_EQ(testsupport::readFile(disk / "a.rlp"), old);
    EXPECT_EQ(Entries(disk), (std::vector<std::string>{"a.rlp"}));
}

TEST_F(ProjectFilesTest, AFailedRenameKeepsTheOldFileByteForByte)
{
    BuildStoryboard();
    const fs::path old = files / "a.rlp";
    testsupport::writeFile(old, "the old project\n");
    // An immutable file cannot be replaced by a rename, so the new file can be written in full and
    // the save still fails at its last step.
    if (!SetImmutable(old, true)) {
        // Without the right to pin the file, a folder that takes no new
        // file stops the save instead.
        fs::permissions(files.path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    const TSaveResult result = SaveProject(Work(), Path("a.rlp"));
    // Both obstacles are lifted before the checks, whichever was used, so that the folder can be
    // listed and later removed.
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
    // Non-blocking, so that the read loop below ends when no event is left and does not wait for
    // another.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Watching the folder, not the file, gives events with names and still works after the file is
    // replaced. IN_OPEN is there to catch a save that opens the old project and writes into it.
    ASSERT_GE(inotify_add_watch(watch, files.path().c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_OPEN),
              0);

    ASSERT_TRUE(SaveProject(Work(), Path("a.rlp")).Saved());

    std::vector<std::string> targetEvents;
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            // The length is 0 for events on the folder itself, which carry no name. Events of the
            // temporary file are passed over by the name check.
            if (event->len && std::string(event->name) == "a.rlp")
                targetEvents.push_back(event->mask & IN_DELETE        ? "deleted"
                                       : event->mask & IN_MOVED_FROM ? "moved away"
                                       : event->mask & IN_MOVED_TO   ? "renamed onto"
                                                                     : "opened");
            // Records vary in size: the name follows the fixed part, and len counts its padding
            // too.
            p += sizeof(inotify_event) + event->len;
        }
    close(watch);
    // Exactly one event: the old project was not opened, moved away or deleted. The load below
    // comes after the events are read, since its own opening of the file would be reported as
    // well.
    EXPECT_EQ(targetEvents, (std::vector<std::string>{"renamed onto"}));
    EXPECT_EQ(LoadProject(Path("a.rlp")).titles.size(), 3u);
    EXPECT_EQ(Entries(files.path()), (std::vector<std::string>{"a.rlp"}));
}

} // namespace
