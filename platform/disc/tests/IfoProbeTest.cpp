/*
 * Checks the IFO calls against the fixture DVD, once as a folder and once as an image burnt from
 * it, with the same expectations for both. A last test passes an empty folder and null handles.
 */
#include "IfoProbe.h"
#include "QzBurn.h"

#include "DvdFixture.h"
#include "WinText.h"

#include <gtest/gtest.h>

namespace {

std::u16string U(const std::filesystem::path& p)
{
    return win::ToUtf16(p.string());
}

// A failed ASSERT returns from this helper only, so the calling test still goes on to IFOClose,
// even with a null handle.
void ExpectTheFixtureDvd(IFOHANDLE dvd)
{
    ASSERT_NE(dvd, nullptr);
    ASSERT_EQ(IFOGetTitleCount(dvd), 2);
    EXPECT_EQ(IFOTitleAvailable(dvd, 0), 1);
    // Titles count from 0 here: with two of them, 1 is the last and 2 the first refused.
    EXPECT_EQ(IFOTitleAvailable(dvd, 2), 0);

    EXPECT_EQ(IFOGetChapterCount(dvd, 0), 2);
    EXPECT_EQ(IFOGetChapterCount(dvd, 1), 1);
    double length = IFOGetTitleLength(dvd, 0);
    EXPECT_NEAR(length, 1.0, 0.2);
    EXPECT_DOUBLE_EQ(IFOGetChapterBeginTime(dvd, 0, 0), 0.0);
    // The mark was asked for at 0.5 s; the check leaves room for it to land somewhat earlier.
    EXPECT_GT(IFOGetChapterBeginTime(dvd, 0, 1), 0.3);
    // The chapters cover the title without gap or overlap, so their lengths add up to its own.
    EXPECT_NEAR(IFOGetChapterLength(dvd, 0, 0) + IFOGetChapterLength(dvd, 0, 1), length, 1e-6);

    ASSERT_EQ(IFOGetTitleAudioTrackCount(dvd, 0), 1);
    EXPECT_EQ(IFOGetAudioTrackID(dvd, 0, 0), 0x80); // the first AC-3 stream
    EXPECT_EQ(IFOGetAudioChannel(dvd, 0, 0), 2);
    EXPECT_EQ(std::u16string(IFOGetAudioFormatDesc(dvd, 0, 0)), u"AC3");
    EXPECT_NE(std::u16string(IFOGetAudioTrackDesc(dvd, 0, 0)).find(u"AC3"), std::u16string::npos);
    EXPECT_EQ(IFOGetTitleSubTitleCount(dvd, 0), 0);
    EXPECT_EQ(IFOGetSubTitleDesc(dvd, 0, 0), nullptr);

    MediaFileInfo* info = IFOGetFileInfo(dvd);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->titleCount, 2);
    // titleId counts from 1, unlike the index the IFO calls take.
    EXPECT_EQ(info->titles[0].titleId, 1);
    EXPECT_EQ(info->titles[1].titleId, 2);
    // Each title describes its streams as a file's do.
    ASSERT_EQ(info->titles[0].videoCount, 1);
    EXPECT_EQ(info->titles[0].videoStreams[0].video.width, 720);
    EXPECT_EQ(info->titles[0].videoStreams[0].video.height, 480);
    // The fixture's 30000/1001 frames a second are about 29.97.
    EXPECT_NEAR(info->titles[0].videoStreams[0].video.frame_rate, 29.97, 0.01);
    ASSERT_EQ(info->titles[0].audioCount, 1);
    EXPECT_EQ(info->titles[0].audioStreams[0].streamId, 0x80);
    EXPECT_EQ(info->titles[0].audioStreams[0].audio.sample_rate, 48000);
    EXPECT_EQ(info->titles[0].audioStreams[0].audio.channels, 2);
    // The duration of the whole DVD is the sum of its titles, about two seconds here.
    EXPECT_NEAR(info->duration, length + IFOGetTitleLength(dvd, 1), 1e-6);
}

TEST(IfoProbe, ReadsTitlesChaptersAndTracksOfAFolder)
{
    ASSERT_FALSE(disctest::DvdFolder().empty());
    IFOHANDLE dvd = IFOOpen(U(disctest::DvdFolder()).c_str());
    ExpectTheFixtureDvd(dvd);
    IFOClose(dvd);
}

TEST(IfoProbe, ReadsTheSameFromAnImage)
{
    ASSERT_FALSE(disctest::DvdFolder().empty());
    testsupport::TempDir dir;
    auto image = (dir / "dvd.iso").string();
    // The image comes from the burning library, so a failure there stops this test before any IFO
    // call.
    ASSERT_EQ(QzBurn_FromTreeToImage(disctest::DvdFolder().c_str(), image.c_str(), "IFO", nullptr, nullptr), 0);
    IFOHANDLE dvd = IFOOpen(U(image).c_str());
    ExpectTheFixtureDvd(dvd);
    IFOClose(dvd);
}

TEST(IfoProbe, WhatIsNoDvdGivesNoHandleAndQueriesFailQuietly)
{
    testsupport::TempDir dir;
    // The folder exists but is empty, so it holds no VIDEO_TS.
    EXPECT_EQ(IFOOpen(U(dir.path()).c_str()), nullptr);
    EXPECT_EQ(IFOOpen(nullptr), nullptr);
    EXPECT_EQ(IFOGetTitleCount(nullptr), 0);
    EXPECT_EQ(IFOGetChapterCount(nullptr, 0), 0);
    EXPECT_EQ(IFOGetTitleLength(nullptr, 0), 0.0);
    EXPECT_EQ(IFOGetAudioTrackDesc(nullptr, 0, 0), nullptr);
    EXPECT_EQ(IFOGetFileInfo(nullptr), nullptr);
    IFOClose(nullptr);
}

} // namespace
