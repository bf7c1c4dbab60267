// The project object through its exports: records copied whole in and out,
// unused texts emptied, index checks and the text getters.
#include "ProjectFixtures.h"

#include <gtest/gtest.h>

using namespace discplan_test;

namespace {

// Drives the project through its exports alone, with no project file involved. SetUp gives each
// fixture test an empty project of its own and TearDown destroys it, so no test sees another's
// titles. Adds answer with the new index, counts and text getters with a number, each using -1 for
// a refusal; the remaining getters and setters answer 1 or 0. Records are compared with memcmp, so
// every byte of a record counts, not just its named fields.
class ProjectExportsTest : public ::testing::Test {
protected:
    void SetUp() override { project = PDCreateDiscPlan(); }
    void TearDown() override { PDDestroyDiscPlan(project); }
    DiscPlan* project = nullptr;
};

TEST(ProjectRecords, AFreshClipIsZeroButForTheVolume)
{
    ClipInfo clip;
    // The garbage makes a byte that the initialiser skips show up as 0xAB instead of passing as a
    // lucky zero.
    std::memset(&clip, 0xAB, sizeof clip);
    EXPECT_EQ(PDInitClipInfo(&clip), &clip);
    ClipInfo expected;
    std::memset(&expected, 0, sizeof expected);
    expected.nVolume = 100;
    EXPECT_EQ(std::memcmp(&clip, &expected, sizeof clip), 0);
    EXPECT_EQ(PDInitClipInfo(nullptr), nullptr);
}

TEST_F(ProjectExportsTest, RecordsComeBackByteForByte)
{
    EncodeParam param = MakeEncodeParam(1);
    ASSERT_EQ(PDAddSlideshow(project, &param), 0);
    ASSERT_EQ(PDAddSlideshow(project, &param), 1);
    ClipInfo clip = MakeClip(0, 1);
    // PDAddClip may empty texts in the caller's own record, so the comparison needs a copy taken
    // before the call. Here the flags use the texts and nothing may change.
    ClipInfo handedIn = clip;
    ASSERT_EQ(PDAddClip(project, 1, &clip), 0);
    EXPECT_EQ(std::memcmp(&clip, &handedIn, sizeof clip), 0);

    ClipInfo out;
    ASSERT_EQ(PDGetClipInfo(project, 1, 0, &out), 1);
    EXPECT_EQ(std::memcmp(&out, &handedIn, sizeof out), 0);
    EncodeParam paramOut;
    ASSERT_EQ(PDGetSlideshowInfo(project, 0, &paramOut), 1);
    EXPECT_EQ(std::memcmp(&paramOut, &param, sizeof param), 0);

    DiscScribeParam disc = MakeDiscParam(), discOut{};
    ASSERT_EQ(PDSetDiscScribeParam(project, &disc), 1);
    ASSERT_EQ(PDGetDiscScribeParam(project, &discOut), 1);
    EXPECT_EQ(std::memcmp(&disc, &discOut, sizeof disc), 0);
    EXPECT_EQ(PDGetSlideshowCount(project), 2);
    EXPECT_EQ(PDGetClipCount(project, 0), 0);
    EXPECT_EQ(PDGetClipCount(project, 1), 1);
}

TEST_F(ProjectExportsTest, TextsTheFlagsLeaveUnusedAreEmptied)
{
    EncodeParam param = MakeEncodeParam(0);
    PDAddSlideshow(project, &param);
    struct Case {
        BOOL hasWaterMark;
        UINT type;
        BOOL subtitle;
        bool keepsPicture, keepsText, keepsFont, keepsSubtitleFont;
    } cases[] = {
        {0, 0, 0, false, false, false, false},
        {1, 0, 1, true, false, false, true},
        {1, 1, 0, false, true, true, false},
        {1, 7, 1, true, true, true, true},
    };
    // The watermark flag decides first, then the type: type 0 keeps the picture, type 1 the text
    // and its font, and type 7 all three. The subtitle font follows bSubTitle alone, so {1, 0, 1}
    // keeps "p.png" and the subtitle font but loses "text" and "font".
    for (const Case& c : cases) {
        ClipInfo clip = MakeClip(0, 0);
        Put(clip.WaterMark.ImgFilePath, "p.png");
        Put(clip.WaterMark.Text, "text");
        Put(clip.WaterMark.FontName, "font");
        clip.WaterMark.hasWaterMark = c.hasWaterMark;
        clip.WaterMark.Type = c.type;
        clip.SubPicInfo.bSubTitle = c.subtitle;
        int index = PDAddClip(project, 0, &clip);
        ASSERT_GE(index, 0);
        ClipInfo stored;
        PDGetClipInfo(project, 0, index, &stored);
        // The add empties unused texts in the record handed in as well as in the stored copy, so
        // both are held to the same answers.
        for (const ClipInfo* r : {&clip, &stored}) {
            EXPECT_EQ(Get(r->WaterMark.ImgFilePath), c.keepsPicture ? "p.png" : "");
            EXPECT_EQ(Get(r->WaterMark.Text), c.keepsText ? "text" : "");
            EXPECT_EQ(Get(r->WaterMark.FontName), c.keepsFont ? "font" : "");
            EXPECT_EQ(Get(r->SubPicInfo.szFontName), c.keepsSubtitleFont ? "DejaVu Serif" : "");
        }
    }
}

TEST_F(ProjectExportsTest, IndexesAndNullArgumentsAreChecked)
{
    EncodeParam param = MakeEncodeParam(0);
    PDAddSlideshow(project, &param);
    PDAddSlideshow(project, &param);
    ClipInfo clip = MakeClip(0, 0);
    clip.WaterMark.hasWaterMark = 0;
    // With two titles the valid title indexes are 0 and 1.
    EXPECT_EQ(PDAddClip(project, 3, &clip), -1);
    EXPECT_EQ(Get(clip.WaterMark.ImgFilePath), ""); // emptied even so
    EXPECT_EQ(PDAddClip(project, -1, &clip), -1);
    EXPECT_EQ(PDGetClipCount(project, 0) + PDGetClipCount(project, 1), 0);
    EXPECT_EQ(PDGetClipCount(project, 2), -1);
    EXPECT_EQ(PDGetClipInfo(project, 0, 0, &clip), 0);
    EXPECT_EQ(PDGetSlideshowInfo(project, 2, &param), 0);
    EXPECT_EQ(PDGetSlideshowInfo(project, 0, nullptr), 0);
    EXPECT_EQ(PDAddSlideshow(project, nullptr), -1);
    EXPECT_EQ(PDAddClip(project, 0, nullptr), -1);

    EXPECT_EQ(PDAddSlideshow(nullptr, &param), -1);
    EXPECT_EQ(PDGetSlideshowCount(nullptr), -1);
    EXPECT_EQ(PDAddClip(nullptr, 0, &clip), -1);
    EXPECT_EQ(PDGetClipCount(nullptr, 0), -1);
    EXPECT_EQ(PDGetMenuXml(nullptr, nullptr, 0), -1);
    EXPECT_EQ(PDGetProjSettingXml(nullptr, nullptr, 0), -1);
    EXPECT_EQ(PDSetMenuXml(nullptr, u"<Menus/>"), 0);
    EXPECT_EQ(PDSetProjSettingXml(project, nullptr), 0);
    EXPECT_EQ(PDSetDiscScribeParam(project, nullptr), 0);
    EXPECT_EQ(PDGetDiscScribeParam(nullptr, nullptr), 0);
    EXPECT_EQ(PDSaveToFile(nullptr, u"/tmp/x.rlp"), 0);
    EXPECT_EQ(PDLoadFromFile(nullptr, u"/tmp/x.rlp"), 0);
    PDDestroyDiscPlan(nullptr);
}

TEST_F(ProjectExportsTest, TextGettersCopyOnlyWhatFits)
{
    ASSERT_EQ(PDSetMenuXml(project, u"<Menus/>  "), 1); // 10 characters
    WCHAR buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(PDGetMenuXml(project, nullptr, 0), 11);
    // Ten characters and the terminator need 11 units, so a buffer of 10 is one short: nothing is
    // written, and the answer is still the size needed.
    EXPECT_EQ(PDGetMenuXml(project, buffer, 10), 11);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(PDGetMenuXml(project, buffer, 11), 11);
    EXPECT_EQ(std::u16string(buffer), u"<Menus/>  ");
    // Text and terminator fill units 0 to 10, yet unit 13, the last of the 14 offered, turns from
    // '#' to zero as well.
    EXPECT_EQ(PDGetMenuXml(project, buffer, 14), 11);
    EXPECT_EQ(buffer[13], u'\0');

    ASSERT_EQ(PDSetProjSettingXml(project, u"not even xml"), 1);
    // Setting text is taken without being parsed, unlike menu text; 12 characters and the
    // terminator make 13.
    EXPECT_EQ(PDGetProjSettingXml(project, buffer, 16), 13);
    EXPECT_EQ(std::u16string(buffer), u"not even xml");
}

TEST_F(ProjectExportsTest, MenuXmlThatDoesNotParseIsRefused)
{
    ASSERT_EQ(PDSetMenuXml(project, u"<Menus><Menu/></Menus>"), 1);
    // The inner Menu is never closed. This refusal and that of the empty text must both leave the
    // earlier menu in place, which the last check reads back.
    EXPECT_EQ(PDSetMenuXml(project, u"<Menus><Menu></Menus>"), 0);
    EXPECT_EQ(PDSetMenuXml(project, u""), 0);
    WCHAR buffer[64];
    PDGetMenuXml(project, buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"<Menus><Menu/></Menus>");
}

} // namespace
