// The project file: written through the exports and read back field for field,
// a file written by hand read correctly, the value forms of the file, and
// saving and loading that never lose the project or the file in hand.
#include "ProjectFixtures.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <gtest/gtest.h>

using namespace discplan_test;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Takes projects through PDSaveToFile and PDLoadFromFile and checks both the text on disk and the
// records that come back. FillProject builds the reference project in memory; tests save it, load
// it into a second project or try to damage it, then compare through the getters. Other tests
// write XML straight into the temporary folder, so reading is checked apart from writing. The
// fixture owns one project and its folder; a second project made within a test is destroyed by
// that test.
class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override { project = PDCreateDiscPlan(); }
    void TearDown() override { PDDestroyDiscPlan(project); }

    // Gives a name in the test's folder as the UTF-16 text the exports take. Callers use c_str()
    // on the returned temporary, which lives until the end of the full expression and so lasts
    // through the call.
    std::u16string Path(const std::string& name) { return U((dir / name).string()); }

    // Two titles: the first with a picture-watermark clip, a text-watermark
    // clip and a plain one; the second with none.
    void FillProject()
    {
        EncodeParam first = MakeEncodeParam(1), second = MakeEncodeParam(2);
        PDAddSlideshow(project, &first);
        PDAddSlideshow(project, &second);
        for (int i = 0; i < 3; ++i) {
            // The second argument runs 0, 1, 0, giving picture, text and picture watermarks; the
            // third clip then has its watermark and subtitle switched off, so the add empties
            // those texts in it.
            ClipInfo clip = MakeClip(i, i % 2);
            if (i == 2) {
                clip.WaterMark.hasWaterMark = 0;
                clip.SubPicInfo.bSubTitle = 0;
            }
            PDAddClip(project, 0, &clip);
        }
        DiscScribeParam disc = MakeDiscParam();
        PDSetDiscScribeParam(project, &disc);
        PDSetMenuXml(project, U(MenusXml(MenuPage(2, StandardTexts()))).c_str());
        PDSetProjSettingXml(project, u"<ProjSetting><Quality>2</Quality></ProjSetting>");
    }

    std::u16string MenuXml(DiscPlan* p)
    {
        // The getter is asked twice: with no buffer it returns the length including the
        // terminator, then it fills a string of that length. The terminator is dropped at the end,
        // since a std::u16string would otherwise carry it as a character and never equal a
        // literal. An empty menu gives length 1 and so an empty string.
        std::u16string text(PDGetMenuXml(p, nullptr, 0), u'\0');
        PDGetMenuXml(p, text.data(), int(text.size()));
        text.pop_back();
        return text;
    }

    TempDir dir;
    DiscPlan* project = nullptr;
};

// Clip fields compare exactly except times, which the file keeps to the millisecond.
void ExpectSameClip(const ClipInfo& a, const ClipInfo& b)
{
    // Rounding is done on copies, as the callers' records are const. Both sides become whole
    // milliseconds, for instance 12.345 s becomes 12345.0, after which one memcmp covers the times
    // and all other fields together.
    ClipInfo x = a, y = b;
    for (ClipInfo* c : {&x, &y}) {
        for (double* t : {&c->dBeginTime, &c->dLength, &c->dTrimFrom, &c->dAudioFadeIn, &c->dAudioFadeOut})
            *t = std::round(*t * 1000.0);
    }
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
}

TEST_F(ProjectFileTest, AProjectReadsBackFieldForField)
{
    FillProject();
    ASSERT_EQ(PDSaveToFile(project, Path("a.rlp").c_str()), 1);

    DiscPlan* loaded = PDCreateDiscPlan();
    ASSERT_EQ(PDLoadFromFile(loaded, Path("a.rlp").c_str()), 1);
    ASSERT_EQ(PDGetSlideshowCount(loaded), 2);
    ASSERT_EQ(PDGetClipCount(loaded, 0), 3);
    EXPECT_EQ(PDGetClipCount(loaded, 1), 0);
    for (int i = 0; i < 3; ++i) {
        ClipInfo original, reread;
        PDGetClipInfo(project, 0, i, &original);
        PDGetClipInfo(loaded, 0, i, &reread);
        ExpectSameClip(original, reread);
    }
    ClipInfo reread;
    PDGetClipInfo(loaded, 0, 0, &reread);
    // ExpectSameClip rounds both sides and would let a reread time be off by a fraction of a
    // millisecond; these two checks hold the reread seconds themselves to the stored milliseconds.
    EXPECT_DOUBLE_EQ(reread.dLength, 12.345);
    EXPECT_DOUBLE_EQ(reread.dAudioFadeIn, 1.001);

    for (int t = 0; t < 2; ++t) {
        EncodeParam original, back;
        PDGetSlideshowInfo(project, t, &original);
        PDGetSlideshowInfo(loaded, t, &back);
        // The file keeps rates in millionths, so 30000/1001 = 29.97002997... returns as 29.97003.
        // The rate is compared with a tolerance and then overwritten with the original, so that
        // memcmp can demand equality of the rest.
        EXPECT_NEAR(back.VideoInfo.dFrameRate, original.VideoInfo.dFrameRate, 1e-6);
        back.VideoInfo.dFrameRate = original.VideoInfo.dFrameRate;
        EXPECT_EQ(std::memcmp(&original, &back, sizeof back), 0);
    }
    DiscScribeParam disc{}, original = MakeDiscParam();
    PDGetDiscScribeParam(loaded, &disc);
    EXPECT_EQ(std::memcmp(&disc, &original, sizeof disc), 0);

    std::u16string menu = MenuXml(loaded);
    // rfind with position 0 matches only at the very start, so this demands that the text begins
    // with the declaration and that the root follows it with no line break between.
    EXPECT_EQ(menu.rfind(u"<?xml version='1.0' encoding='UTF-16'?><Menus>", 0), 0u) << win::ToUtf8(menu);
    EXPECT_NE(menu.find(u"/t/thumb1.bmp"), std::u16string::npos);
    WCHAR setting[128];
    ASSERT_GT(PDGetProjSettingXml(loaded, setting, 128), 0);
    EXPECT_NE(std::u16string(setting).find(u"<ProjSetting><Quality>2</Quality></ProjSetting>"),
              std::u16string::npos);
    PDDestroyDiscPlan(loaded);
}

TEST_F(ProjectFileTest, TheFileIsIndentedUtf16UnderTheProgramsRoot)
{
    FillProject();
    ASSERT_EQ(PDSaveToFile(project, Path("a.rlp").c_str()), 1);
    std::string bytes = testsupport::readFile(dir / "a.rlp");
    // FF FE is the byte order mark of little-endian UTF-16. The length 2 is given so that exactly
    // these two bytes are compared.
    ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    std::u16string text = ReadUtf16(dir / "a.rlp");
    EXPECT_EQ(text.rfind(u"<?xml version='1.0' encoding='UTF-16'?><Reelpress version=\"1.0\">\r\n"
                         u"\t<DiscScribeParam>\r\n\t\t<TempPath>/tmp/reel work/</TempPath>",
                         0),
              0u)
        << win::ToUtf8(text.substr(0, 200));
    // The fragments pin how each kind of value is written. Unsigned fields keep their full range:
    // 4294967295 is the largest 32-bit value, and 2147483649 would turn negative if printed as
    // signed. A BOOL of -1 stays -1 and is not turned into 1, and a rectangle is four numbers with
    // commas and no spaces.
    for (const char16_t* fragment :
         {u"<dBeginTime>1500</dBeginTime>", u"<dAudioFadeIn>1001</dAudioFadeIn>", u"<dLength>12345</dLength>",
          u"<dFrameRate>29970030</dFrameRate>", u"<rcCrop>10,-20,700,460</rcCrop>",
          u"<ImgSize_y>4294967295</ImgSize_y>", u"<bAudioMute>-1</bAudioMute>", u"<uSubPicID>2147483649</uSubPicID>",
          u"<TextFont>\r\n\t\t\t\t\t\t<FontName>DejaVu Sans</FontName>", u"<Shadow>\r\n", u"</StoryPanel>\r\n\t<Menus>",
          u"<ProjSetting>", u"</Reelpress>"})
        EXPECT_NE(text.find(fragment), std::u16string::npos) << win::ToUtf8(fragment);
}

// Times are whole milliseconds, rounded to the nearest: 1.001 s is 1000.99999...
// ms in binary and must still be stored as 1001. Frame rates are frames per
// second times one million, plus 0.5.
TEST_F(ProjectFileTest, ValueFormsOfTimesAndFrameRates)
{
    // 1.2345 s is 1234.5 ms, is written as 1235 and so reads back as 1.235; 0.0004 s is 0.4 ms and
    // is lost to 0. Such a time changes on its first save and then stays the same.
    struct Case {
        double seconds;
        const char16_t* written;
        double readBack;
    } times[] = {{1.2345, u"1235", 1.235}, {1.001, u"1001", 1.001}, {0.0004, u"0", 0.0}, {7200.5, u"7200500", 7200.5}};
    // 30000/1001 frames per second times one million is 29970029.97; with 0.5 added and the
    // fraction dropped it becomes 29970030. Without the 0.5 it would be stored as 29970029.
    struct Rate {
        double fps;
        const char16_t* written;
    } rates[] = {{29.97, u"29970000"}, {25.0, u"25000000"}, {30000.0 / 1001.0, u"29970030"}, {240.0, u"240000000"}};
    // Case i gets a title of its own holding one clip, so the time is found again at title i, clip
    // 0, and the rate at title i. One index serves both tables, so they must stay the same length.
    for (size_t i = 0; i < std::size(times); ++i) {
        EncodeParam param = MakeEncodeParam(0);
        param.VideoInfo.dFrameRate = rates[i].fps;
        PDAddSlideshow(project, &param);
        ClipInfo clip;
        PDInitClipInfo(&clip);
        clip.dBeginTime = times[i].seconds;
        PDAddClip(project, int(i), &clip);
    }
    ASSERT_EQ(PDSaveToFile(project, Path("t.rlp").c_str()), 1);
    std::u16string text = ReadUtf16(dir / "t.rlp");
    DiscPlan* loaded = PDCreateDiscPlan();
    ASSERT_EQ(PDLoadFromFile(loaded, Path("t.rlp").c_str()), 1);
    for (size_t i = 0; i < std::size(times); ++i) {
        EXPECT_NE(text.find(u"<dBeginTime>" + std::u16string(times[i].written) + u"</dBeginTime>"),
                  std::u16string::npos)
            << times[i].seconds;
        EXPECT_NE(text.find(u"<dFrameRate>" + std::u16string(rates[i].written) + u"</dFrameRate>"),
                  std::u16string::npos)
            << rates[i].fps;
        ClipInfo clip;
        PDGetClipInfo(loaded, int(i), 0, &clip);
        EXPECT_DOUBLE_EQ(clip.dBeginTime, times[i].readBack);
        EncodeParam param;
        PDGetSlideshowInfo(loaded, int(i), &param);
        // The tolerance is one unit of what the file stores, a millionth of a frame per second.
        EXPECT_NEAR(param.VideoInfo.dFrameRate, rates[i].fps, 1e-6);
    }
    PDDestroyDiscPlan(loaded);
}

TEST_F(ProjectFileTest, AFileWrittenByHandIsRead)
{
    // The text holds forms that a save would not write but a load must take: a space before a
    // number, words after one, a space inside the rectangle, an EncodeParam with no fields, and a
    // Notes element that the reader has to pass over without failing.
    std::string xml = R"(<?xml version="1.0" encoding="UTF-16"?>
<Reelpress version="1.0">
  <DiscScribeParam>
    <TempPath>/work/tmp/</TempPath><DvdFolder>/work/dvd/</DvdFolder><IsoFileName>/work/a.iso</IsoFileName>
    <VolumeLabel>MY DISC</VolumeLabel><IsBurnToIso> -1</IsBurnToIso><IsSaveDvdFolder>0</IsSaveDvdFolder>
    <BurnDriver>0</BurnDriver><BurnEngine>0</BurnEngine><Norm>1</Norm><Aspect>1</Aspect>
    <DiskType>0</DiskType><Quality>2 (long play)</Quality>
  </DiscScribeParam>
  <StoryPanel>
    <Slideshow>
      <EncodeParam>
        <bVideoDisable>0</bVideoDisable><bAudioDisable>0</bAudioDisable><dwFourCC>845639789</dwFourCC>
        <VideoInfo><dwFourCC>1446137933</dwFourCC><nWidth>720</nWidth><nHeight>576</nHeight>
          <dFrameRate>25000000</dFrameRate><nBitrate>6000000</nBitrate><bIsVBR>1</bIsVBR>
          <nMaxBitrate>7200000</nMaxBitrate><nResizeStyle>0</nResizeStyle><nInterpolation>2</nInterpolation>
          <dwCompression>842094169</dwCompression><nBitsDepth>12</nBitsDepth><dwFormat>8</dwFormat>
          <dwNorm>1</dwNorm><dwAspect>3</dwAspect><bFieldEnc>0</bFieldEnc></VideoInfo>
        <AudioInfo><dwFourCC>540230465</dwFourCC><nSampleRate>48000</nSampleRate><nChannels>2</nChannels>
          <nBitrate>192000</nBitrate><bIsVBR>0</bIsVBR><nMaxBitrate>0</nMaxBitrate>
          <nBitsPerSample>16</nBitsPerSample></AudioInfo>
      </EncodeParam>
      <ClipInfo>
        <uType>1</uType><dBeginTime>0</dBeginTime><dLength>5500</dLength><dTrimFrom>1250</dTrimFrom>
        <szFileName>/videos/beach.mp4</szFileName><szTransID>Wipe Left</szTransID>
        <dAudioFadeIn>500</dAudioFadeIn><dAudioFadeOut>750</dAudioFadeOut><nVolume>90</nVolume>
        <bAudioMute>0</bAudioMute><nBrightness>-5</nBrightness><nContrast>5</nContrast>
        <nSaturation>10</nSaturation><nClipEffect>1</nClipEffect><nClipDeinterlace>2</nClipDeinterlace>
        <nClipFilpStyle>1</nClipFilpStyle><bUseCropRect>-1</bUseCropRect><rcCrop>8, 16,712,560</rcCrop>
        <uResizeStyle>1</uResizeStyle><dwTransLength>2</dwTransLength>
        <WaterMark><hasWaterMark>1</hasWaterMark><Type>1</Type><ImgFilePath></ImgFilePath>
          <Text>Summer</Text><Transparency>25</Transparency><VerticalPos>10</VerticalPos>
          <HorizenPos>20</HorizenPos><ImgSize_x>200</ImgSize_x><ImgSize_y>50</ImgSize_y>
          <TextFont><FontName>Sans</FontName><FontStyle>1</FontStyle><CharSet>0</CharSet>
            <FontColor>255</FontColor><FontSize>18</FontSize></TextFont></WaterMark>
        <SubPicInfo><bSubTitle>1</bSubTitle><uSubPicID>7</uSubPicID><nSubTitleIdx>1</nSubTitleIdx>
          <nSubTitleTrans>30</nSubTitleTrans>
          <Style><bUseDefaultStyle>0</bUseDefaultStyle><Color>16777215</Color><crHalation>0</crHalation>
            <nAngle>0</nAngle><nFontSize>24</nFontSize><nHalation>2</nHalation><nLeftTopX>40</nLeftTopX>
            <nLeftTopY>500</nLeftTopY><uStyle>1</uStyle><szFontName>Serif</szFontName>
            <Shadow><bShadow>1</bShadow><crColor>0</crColor><nBlurSize>2</nBlurSize><nOpacity>60</nOpacity>
              <nXOffset>3</nXOffset><nYOffset>4</nYOffset></Shadow></Style></SubPicInfo>
      </ClipInfo>
    </Slideshow>
    <Slideshow><EncodeParam/></Slideshow>
  </StoryPanel>
  <Menus><Menu><MenuPageInfo version="1.0"><TemplatePath>/t</TemplatePath></MenuPageInfo></Menu></Menus>
  <Notes>not read</Notes>
  <ProjSetting><Volume>80</Volume></ProjSetting>
</Reelpress>
)";
    testsupport::writeFile(dir / "hand.rlp", Utf16File(xml));
    ASSERT_EQ(PDLoadFromFile(project, Path("hand.rlp").c_str()), 1);

    DiscScribeParam disc;
    PDGetDiscScribeParam(project, &disc);
    EXPECT_EQ(Get(disc.TempPath), "/work/tmp/");
    EXPECT_EQ(Get(disc.IsoFileName), "/work/a.iso");
    EXPECT_EQ(Get(disc.VolumeLabel), "MY DISC");
    // The file has a space before this number, and the reader skips it.
    EXPECT_EQ(disc.IsBurnToIso, -1);
    EXPECT_EQ(disc.Norm, 1u);
    // The file says "2 (long play)": the leading number counts and the words after it are ignored.
    // Times are stricter and must be whole numbers from end to end.
    EXPECT_EQ(disc.Quality, 2u);

    ASSERT_EQ(PDGetSlideshowCount(project), 2);
    EncodeParam param;
    PDGetSlideshowInfo(project, 0, &param);
    // Codes stand in the file as decimal numbers. 845639789 is 0x3267706D, which read from its
    // lowest byte up spells mpg2.
    EXPECT_EQ(param.dwFourCC, kFourCC_mpg2);
    EXPECT_EQ(param.VideoInfo.dwFourCC, kFourCC_MP2V);
    EXPECT_EQ(param.VideoInfo.nHeight, 576);
    EXPECT_DOUBLE_EQ(param.VideoInfo.dFrameRate, 25.0);
    EXPECT_EQ(param.VideoInfo.dwCompression, kFourCC_YV12);
    EXPECT_EQ(param.VideoInfo.dwNorm, kNormPAL);
    EXPECT_EQ(param.AudioInfo.dwFourCC, kFourCC_AC3);
    EXPECT_EQ(param.AudioInfo.nBitrate, 192000);
    // The second title's EncodeParam is an empty element, so each setting must come back as zero.
    // The record is left uninitialised before the call, so the zeros can only come from the
    // getter.
    EncodeParam empty, zero{};
    PDGetSlideshowInfo(project, 1, &empty);
    EXPECT_EQ(std::memcmp(&empty, &zero, sizeof zero), 0);
    EXPECT_EQ(PDGetClipCount(project, 1), 0);

    ASSERT_EQ(PDGetClipCount(project, 0), 1);
    ClipInfo c;
    PDGetClipInfo(project, 0, 0, &c);
    // Milliseconds in the file become seconds in the record: 5500 gives 5.5 and, below, 1250 gives
    // 1.25.
    EXPECT_DOUBLE_EQ(c.dLength, 5.5);
    EXPECT_DOUBLE_EQ(c.dTrimFrom, 1.25);
    EXPECT_DOUBLE_EQ(c.dAudioFadeOut, 0.75);
    EXPECT_EQ(Get(c.szFileName), "/videos/beach.mp4");
    EXPECT_EQ(Get(c.szTransID), "Wipe Left");
    EXPECT_EQ(c.nVolume, 90);
    EXPECT_EQ(c.nBrightness, -5);
    EXPECT_EQ(c.bUseCropRect, -1);
    // The file holds "8, 16,712,560", in the order left, top, right, bottom; the space after the
    // first comma must not upset the second number.
    EXPECT_EQ(c.rcCrop.left, 8);
    EXPECT_EQ(c.rcCrop.top, 16);
    EXPECT_EQ(c.rcCrop.right, 712);
    EXPECT_EQ(c.rcCrop.bottom, 560);
    EXPECT_EQ(c.dwTransLength, 2u);
    EXPECT_EQ(c.WaterMark.Type, 1u);
    EXPECT_EQ(Get(c.WaterMark.Text), "Summer");
    EXPECT_EQ(Get(c.WaterMark.FontName), "Sans");
    EXPECT_EQ(c.WaterMark.FontColor, 255);
    EXPECT_EQ(c.WaterMark.ImgSize_x, 200u);
    EXPECT_EQ(c.SubPicInfo.uSubPicID, 7u);
    EXPECT_EQ(c.SubPicInfo.nSubTitleTrans, 30);
    EXPECT_EQ(c.SubPicInfo.Color, 16777215);
    EXPECT_EQ(Get(c.SubPicInfo.szFontName), "Serif");
    EXPECT_EQ(c.SubPicInfo.nOpacity, 60);
    EXPECT_EQ(c.SubPicInfo.nYOffset, 4);

    std::u16string menu = MenuXml(project);
    EXPECT_NE(menu.find(u"<Menus><Menu><MenuPageInfo version=\"1.0\"><TemplatePath>/t</TemplatePath>"),
              std::u16string::npos)
        << win::ToUtf8(menu);
    WCHAR setting[128];
    PDGetProjSettingXml(project, setting, 128);
    EXPECT_NE(std::u16string(setting).find(u"<ProjSetting><Volume>80</Volume></ProjSetting>"), std::u16string::npos);
}

TEST_F(ProjectFileTest, OverlongTextsAreCutToTheirFields)
{
    std::string longPath = "/" + std::string(699, 'p'), longFont(300, 'f');
    std::string xml = "<Reelpress version=\"1.0\"><DiscScribeParam><VolumeLabel>" + std::string(100, 'v') +
                      "</VolumeLabel></DiscScribeParam><StoryPanel><Slideshow><ClipInfo><szFileName>" + longPath +
                      "</szFileName><WaterMark><TextFont><FontName>" + longFont +
                      "</FontName></TextFont></WaterMark></ClipInfo></Slideshow></StoryPanel></Reelpress>";
    // The bytes go out as they are, with no byte order mark and no XML declaration, so this also
    // shows that a load accepts plain 8-bit text.
    testsupport::writeFile(dir / "long.rlp", xml);
    ASSERT_EQ(PDLoadFromFile(project, Path("long.rlp").c_str()), 1);
    ClipInfo c;
    ASSERT_EQ(PDGetClipInfo(project, 0, 0, &c), 1);
    // The path has 700 characters and 511 are kept; the font name goes from 300 to 127 and the
    // label from 100 to 63. Each text is cut at its end and still terminated, and an overlong one
    // does not make the load fail.
    EXPECT_EQ(Get(c.szFileName), longPath.substr(0, 511));
    EXPECT_EQ(Get(c.WaterMark.FontName), longFont.substr(0, 127));
    EXPECT_EQ(c.nVolume, 100); // a field the file does not hold keeps its default
    DiscScribeParam disc;
    PDGetDiscScribeParam(project, &disc);
    EXPECT_EQ(Get(disc.VolumeLabel), std::string(63, 'v'));
}

// Works in another folder for as long as it lives.
struct WorkingIn {
    // The old folder is stored in the initialiser, before the body changes it; the other way round
    // there would be nothing to return to. The working folder belongs to the whole process, so it
    // has to be put back even when an ASSERT leaves the test early, which the destructor sees to.
    explicit WorkingIn(const fs::path& folder) : saved(fs::current_path()) { fs::current_path(folder); }
    ~WorkingIn() { fs::current_path(saved); }
    fs::path saved;
};

// A clip's file and watermark picture, and a menu's pictures, music and
// thumbnails, named relative to the project are the files of that name in
// the project file's folder, whatever folder the program works in and
// however the project's own path is given; whole and empty names stay, and
// so does the template's name. A project moved with its files finds them
// where it is now, and compares equal to the same project saved with whole
// names, not to one whose names lead elsewhere.
TEST_F(ProjectFileTest, RelativeClipNamesAreTheProjectFoldersWhereverTheProgramWorks)
{
    // An empty picture also switches the watermark off. Type 0 is the picture kind, so a picture
    // that is given is kept and not emptied as unused.
    auto clip = [](const std::string& file, const std::string& picture = {}) {
        return "<ClipInfo><szFileName>" + file + "</szFileName><WaterMark><hasWaterMark>" +
               (picture.empty() ? "0" : "1") + "</hasWaterMark><Type>0</Type><ImgFilePath>" + picture +
               "</ImgFilePath></WaterMark></ClipInfo>";
    };
    // The output settings as a save writes them for none chosen.
    const std::string disc = "<DiscScribeParam><IsBurnToIso>0</IsBurnToIso><IsSaveDvdFolder>0</IsSaveDvdFolder>"
                             "<BurnDriver>0</BurnDriver><BurnEngine>0</BurnEngine><Norm>0</Norm><Aspect>0</Aspect>"
                             "<DiskType>0</DiskType><Quality>0</Quality></DiscScribeParam>";
    // Each menu field that names a file appears once. Most are relative, one of them with a
    // leading "./"; the preview is already whole and must stay so, and the template name looks
    // like a relative path but must not be touched.
    const std::string menus =
        "<Menus><Menu><MenuPageInfo><TemplatePath>templates/sea</TemplatePath><QZMenuPage>"
        "<BkgAudio>music/song.mp3</BkgAudio><Background><BackgroundImagePath>pictures/sea.jpg</BackgroundImagePath>"
        "<PreviewImagePath>/whole/preview.jpg</PreviewImagePath></Background><FrameList MaxCount=\"1\"><Frame>"
        "<FrameImagePath>./frames/f.png</FrameImagePath><ThumbnailPath>thumbs/t1.jpg</ThumbnailPath></Frame>"
        "</FrameList><ButtonList><Button><ButtonImagePath>buttons/play.png</ButtonImagePath></Button></ButtonList>"
        "</QZMenuPage></MenuPageInfo></Menu></Menus>";
    const std::string xml = "<Reelpress version=\"1.0\">" + disc + "<StoryPanel><Slideshow>" +
                            clip("clips/a.mkv", "logo.png") + clip("./clips/b.mkv") + clip("../shared/c.mkv") +
                            clip("/videos/d.mkv", "/p/logo.png") + clip("") + "</Slideshow></StoryPanel>" + menus +
                            "</Reelpress>";
    const fs::path elsewhere = dir / "elsewhere", trip = dir / "trip", moved = dir / "moved" / "trip";
    fs::create_directories(elsewhere);
    fs::create_directories(trip);
    // Only the parent is made here, because the rename later creates the last folder itself.
    fs::create_directories(moved.parent_path());
    testsupport::writeFile(trip / "trip.rlp", xml);
    // A leading "./" disappears from the joined name while "../" stays in it: "./clips/b.mkv"
    // becomes clips/b.mkv under the folder, but "../shared/c.mkv" remains folder/../shared/c.mkv.
    // The comparison is on text, so the exact spelling matters.
    auto expected = [](const fs::path& folder) {
        return std::vector<std::string>{(folder / "clips/a.mkv").string(), (folder / "clips/b.mkv").string(),
                                        (folder / "../shared/c.mkv").string(), "/videos/d.mkv", ""};
    };
    // The move has to come last, as it takes away the folder that the first two cases load from.
    // In the second case the project's own path is relative, yet the names must still come out
    // whole.
    const struct {
        const char* what;
        fs::path workingIn, project, folder;
        bool move;
    } cases[] = {
        {"by its whole path", elsewhere, trip / "trip.rlp", trip, false},
        {"by a path from the working folder", dir.path(), "trip/./trip.rlp", trip, false},
        {"moved with its clips", elsewhere, moved / "trip.rlp", moved, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.move)
            fs::rename(trip, moved);
        // Stays in force until the end of the round, because the comparison further down opens the
        // project again by the same, possibly relative, path.
        const WorkingIn working(c.workingIn);
        DiscPlan* loaded = PDCreateDiscPlan();
        ASSERT_EQ(PDLoadFromFile(loaded, U(c.project.string()).c_str()), 1);
        std::vector<std::string> files;
        std::vector<std::string> pictures;
        for (int i = 0; i < PDGetClipCount(loaded, 0); ++i) {
            ClipInfo info;
            ASSERT_EQ(PDGetClipInfo(loaded, 0, i, &info), 1);
            files.push_back(Get(info.szFileName));
            pictures.push_back(Get(info.WaterMark.ImgFilePath));
        }
        // Only the first and fourth clips were given a picture: the relative one is joined to the
        // project's folder, the whole one is left alone.
        EXPECT_EQ(pictures, (std::vector<std::string>{(c.folder / "logo.png").string(), "", "", "/p/logo.png", ""}));
        EXPECT_EQ(files, expected(c.folder));
        std::u16string menu(size_t(PDGetMenuXml(loaded, nullptr, 0)), u'\0');
        PDGetMenuXml(loaded, menu.data(), int(menu.size()));
        const std::string menuXml = win::ToUtf8(menu.c_str());
        // Each expected text starts with the opening tag and gets a "<" added in the search, so
        // the name has to fill its element entirely; a longer name or one with something in front
        // would not match.
        for (const std::string& file :
             {"<BkgAudio>" + (c.folder / "music/song.mp3").string(),
              "<BackgroundImagePath>" + (c.folder / "pictures/sea.jpg").string(),
              "<FrameImagePath>" + (c.folder / "frames/f.png").string(),
              "<ThumbnailPath>" + (c.folder / "thumbs/t1.jpg").string(),
              "<ButtonImagePath>" + (c.folder / "buttons/play.png").string(),
              std::string("<PreviewImagePath>/whole/preview.jpg"), std::string("<TemplatePath>templates/sea")})
            EXPECT_NE(menuXml.find(file + "<"), std::string::npos) << file << " in " << menuXml;
        // Saved with whole names elsewhere: the same project.
        ASSERT_EQ(PDSaveToFile(loaded, U((elsewhere / "whole.rlp").string()).c_str()), 1);
        // 0 means equal. One side holds relative names and the other whole ones saved in a
        // different folder, so they agree only if each side's names are resolved before comparing.
        EXPECT_EQ(PDCompareXmlDocs(U(c.project.string()).c_str(), U((elsewhere / "whole.rlp").string()).c_str()), 0);
        PDDestroyDiscPlan(loaded);
    }
    // The same text in another folder names other files.
    testsupport::writeFile(elsewhere / "trip.rlp", xml);
    // Both files hold the same characters, but "clips/a.mkv" leads to a different file from each
    // folder, hence the 1. The first is taken from the moved folder because the original one no
    // longer exists by now.
    EXPECT_EQ(PDCompareXmlDocs(U((moved / "trip.rlp").string()).c_str(), U((elsewhere / "trip.rlp").string()).c_str()),
              1);
}

// A time is read whole or not at all: a text that is no whole number of
// milliseconds reads as not a number, and a number past what a save writes
// keeps its size; nothing is cut down to a part of it.
TEST_F(ProjectFileTest, TimesThatAreNoWholeMillisecondsReadAsNotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Spaces around a number and a minus sign are accepted; a fraction, an exponent, a word or
    // nothing at all is not. 1000000000000000000 ms divided by 1000 is 1e15 s, and the same amount
    // written as "1e15" is refused instead of being read as 1.
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {
        {"5500", 5.5},           {" 5500 ", 5.5},          {"-5000", -5.0},
        {"1000000000000000000", 1e15}, {"1e15", nan},        {"NaN", nan},
        {"inf", nan},            {"-Infinity", nan},       {"12.5", nan},
        {"", nan},
    };
    std::string xml = "<Reelpress version=\"1.0\"><StoryPanel><Slideshow>";
    for (const Case& c : cases)
        xml += std::string("<ClipInfo><dLength>") + c.text + "</dLength></ClipInfo>";
    xml += "</Slideshow></StoryPanel></Reelpress>";
    testsupport::writeFile(dir / "times.rlp", xml);
    ASSERT_EQ(PDLoadFromFile(project, Path("times.rlp").c_str()), 1);
    // Each text sits in its own clip, so the clip index is the case index. The count also shows
    // that an unreadable time neither fails the load nor drops its clip.
    ASSERT_EQ(PDGetClipCount(project, 0), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        ClipInfo c;
        ASSERT_EQ(PDGetClipInfo(project, 0, int(i), &c), 1);
        // Not-a-number equals nothing, not even itself, so it needs a test of its own and cannot
        // go through the equality check.
        if (std::isnan(cases[i].seconds)) {
            EXPECT_TRUE(std::isnan(c.dLength)) << c.dLength;
        } else {
            EXPECT_DOUBLE_EQ(c.dLength, cases[i].seconds);
        }
        EXPECT_EQ(c.dBeginTime, 0.0);  // not in the file: the fresh record's value
    }
}

TEST_F(ProjectFileTest, EmptyMenuAndSettingXmlAreLeftOut)
{
    EncodeParam param = MakeEncodeParam(0);
    PDAddSlideshow(project, &param);
    ASSERT_EQ(PDSaveToFile(project, Path("a.rlp").c_str()), 1);
    std::u16string text = ReadUtf16(dir / "a.rlp");
    EXPECT_EQ(text.find(u"<Menus"), std::u16string::npos);
    DiscPlan* loaded = PDCreateDiscPlan();
    // Gives the receiving project a menu first, so that the empty text afterwards proves the load
    // cleared it; a file without menus means no menus, not the old ones kept.
    PDSetMenuXml(loaded, u"<Menus/>");
    ASSERT_EQ(PDLoadFromFile(loaded, Path("a.rlp").c_str()), 1);
    EXPECT_EQ(MenuXml(loaded), u"");
    PDDestroyDiscPlan(loaded);

    // The setter takes this unclosed text unchecked, so the save is the first to meet it, and it
    // must still succeed.
    PDSetProjSettingXml(project, u"<broken");
    EXPECT_EQ(PDSaveToFile(project, Path("b.rlp").c_str()), 1);
}

TEST_F(ProjectFileTest, SavingIntoAMissingFolderFails)
{
    FillProject();
    // A save does not create the folders on the way to its file; a missing one is a plain failure,
    // as is an empty name.
    EXPECT_EQ(PDSaveToFile(project, Path("no/such/folder/a.rlp").c_str()), 0);
    EXPECT_EQ(PDSaveToFile(project, u""), 0);
}

// A save that cannot be completed leaves the file that was there untouched,
// and no temporary file behind.
TEST_F(ProjectFileTest, AFailedSaveKeepsTheOldFile)
{
    testsupport::writeFile(dir / "a.rlp", "the old project");
    // An owner and group mode chosen on purpose, so the last save can be seen to carry the old
    // file's permissions over to the new content.
    fs::permissions(dir / "a.rlp", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    FillProject();
    {
        // The filled project needs more than 1000 bytes, so the save breaks off while writing. The
        // limit sits in its own block because the later save has to complete.
        FileSizeLimit limit(1000);
        EXPECT_EQ(PDSaveToFile(project, Path("a.rlp").c_str()), 0);
    }
    EXPECT_EQ(testsupport::readFile(dir / "a.rlp"), "the old project");
    // The folder held one entry before, so a count of one shows that no half-written file was left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    ASSERT_EQ(PDSaveToFile(project, Path("a.rlp").c_str()), 1);
    EXPECT_EQ(fs::status(dir / "a.rlp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A load that fails leaves the open project exactly as it was.
TEST_F(ProjectFileTest, AFailedLoadLeavesTheProjectAsItWas)
{
    FillProject();
    DiscScribeParam before;
    PDGetDiscScribeParam(project, &before);
    std::u16string menuBefore = MenuXml(project);

    // These settings differ from the filled project's and stand ahead of the fault in the file. A
    // loader that stored values while still reading would have overwritten the open project before
    // noticing that the file is bad.
    std::string otherDisc = "<DiscScribeParam><TempPath>/elsewhere/</TempPath><Quality>0</Quality></DiscScribeParam>";
    // Each content breaks one rule: the version must be 1.0, it must be present, a StoryPanel must
    // exist, the root must be Reelpress, and the XML must be well formed.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"version", "<Reelpress version=\"1.1\">" + otherDisc + "<StoryPanel/></Reelpress>"},
        {"noversion", "<Reelpress>" + otherDisc + "<StoryPanel/></Reelpress>"},
        {"nostory", "<Reelpress version=\"1.0\">" + otherDisc + "</Reelpress>"},
        {"otherroot", "<Project version=\"1.0\">" + otherDisc + "<StoryPanel/></Project>"},
        {"broken", "<Reelpress version=\"1.0\">" + otherDisc + "<StoryPanel>"},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(dir / c.name, c.content);
        EXPECT_EQ(PDLoadFromFile(project, Path(c.name).c_str()), 0) << c.name;
    }
    EXPECT_EQ(PDLoadFromFile(project, Path("missing.rlp").c_str()), 0);

    DiscScribeParam after;
    PDGetDiscScribeParam(project, &after);
    // Settings, menu, title count and clip count are each checked, since a load that gave up
    // halfway could have replaced one and kept the others.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0);
    EXPECT_EQ(MenuXml(project), menuBefore);
    EXPECT_EQ(PDGetSlideshowCount(project), 2);
    EXPECT_EQ(PDGetClipCount(project, 0), 3);
}

TEST_F(ProjectFileTest, ALoadReplacesTitlesAndMenus)
{
    FillProject();
    ASSERT_EQ(PDSaveToFile(project, Path("a.rlp").c_str()), 1);
    DiscPlan* other = PDCreateDiscPlan();
    EncodeParam param = MakeEncodeParam(0);
    // Five titles are more than the file's two, so a load that appended would end with seven and
    // one that only overwrote the first ones with five.
    for (int i = 0; i < 5; ++i)
        PDAddSlideshow(other, &param);
    PDSetMenuXml(other, u"<Menus><Menu/><Menu/></Menus>");
    ASSERT_EQ(PDLoadFromFile(other, Path("a.rlp").c_str()), 1);
    EXPECT_EQ(PDGetSlideshowCount(other), 2);
    EXPECT_EQ(PDGetClipCount(other, 0), 3);
    // The old menu had two empty Menu elements, so finding a thumbnail path shows that the file's
    // menu took its place.
    EXPECT_NE(MenuXml(other).find(u"/t/thumb1.bmp"), std::u16string::npos);
    PDDestroyDiscPlan(other);
}

} // namespace
