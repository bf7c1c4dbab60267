/*
 * Pins the memory layout that the shared media records promise: byte order of codes, sizes rounded
 * up, room for a terminator, and field offsets.
 */
#include "MediaTypes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MediaTypes, FourCCKeepsReadingOrderInMemory)
{
    const uint32_t ac3 = MakeFourCC('A', 'C', '3', ' ');
    char bytes[4];
    std::memcpy(bytes, &ac3, 4);
    EXPECT_EQ(std::string(bytes, 4), "AC3 ");
    std::memcpy(bytes, &kFourCC_YV12, 4);
    EXPECT_EQ(std::string(bytes, 4), "YV12");
}

TEST(MediaTypes, VideoHeaderAndChromaSizes)
{
    MediaFrame frame{};
    SetVideoFrameHeader(frame);
    EXPECT_EQ(frame.kind, 2);
    EXPECT_EQ(frame.sampleRate, 1);
    EXPECT_EQ(frame.channels, 2);
    // Odd sizes round up, (7 + 1) / 2 = 4, so the last column keeps a chroma sample.
    EXPECT_EQ(ChromaWidth(7), 4);
    EXPECT_EQ(ChromaHeight(5), 3);
}

TEST(MediaTypes, TransParamKeepsTerminatorOfLongestIdentifier)
{
    TransParam param{};
    std::string id(63, 'x');
    // The 63 characters and their terminator fill all 64 bytes of the field.
    std::memcpy(param.id, id.c_str(), id.size() + 1);
    EXPECT_EQ(std::strlen(param.id), 63u);
    EXPECT_EQ(param.id[63], '\0');
}

#include "EncodeParam.h"

TEST(MediaTypes, EncodeParamLayout)
{
    EXPECT_EQ(sizeof(EncodeParam), 112u);
    EXPECT_EQ(offsetof(EncodeParam, VideoInfo.nReserved0), 12u);
    EXPECT_EQ(offsetof(EncodeParam, VideoInfo.nReserved1), 68u);
    EXPECT_EQ(offsetof(EncodeParam, AudioInfo.dwFourCC), 72u);
    // 72 bytes of video, 28 of audio and the 4-byte video switch come first.
    EXPECT_EQ(offsetof(EncodeParam, bAudioDisable), 104u);
}
