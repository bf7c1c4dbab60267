// The drag object's data block read back as the timeline reads it.
#include "DragDrop.h"

#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The standard walk over a DROPFILES block with 8-bit (here UTF-8) names.
std::vector<std::u16string> ReadNames(const QByteArray& block)
{
    TimelineDropHeader header;
    EXPECT_GE(size_t(block.size()), sizeof header);
    // The header is copied out rather than read through a cast pointer, since the byte array
    // promises no alignment for it.
    std::memcpy(&header, block.constData(), sizeof header);
    EXPECT_EQ(header.wide, 0);
    std::vector<std::u16string> names;
    // Stops at a zero where a name should begin, which marks the end of the list, or at the end of
    // the block if that zero is absent.
    for (int at = int(header.namesOffset); at < block.size() && block[at] != '\0';) {
        const QByteArray name(block.constData() + at);
        names.push_back(QString::fromUtf8(name).toStdU16String());
        // One more than the name's length steps over its closing zero.
        at += name.size() + 1;
    }
    return names;
}

TEST(FileDrop, FilesTravelAsUtf8NamesThatReadBackExactly)
{
    const std::vector<std::u16string> paths = {u"/home/ana/Vidéos/Été à Nice.mp4", u"/v/日本の夏.mkv",
                                               u"/v/plain.avi"};
    const TFileDrop drop = TFileDrop::Files(paths);
    std::unique_ptr<QMimeData> data(drop.CreateMimeData());
    ASSERT_EQ(data->formats(), QStringList{"Timeline Video File"});
    const QByteArray block = data->data("Timeline Video File");

    TimelineDropHeader header;
    std::memcpy(&header, block.constData(), sizeof header);
    EXPECT_EQ(header.namesOffset, 20u);
    EXPECT_EQ(header.x, 0);
    EXPECT_EQ(header.y, 0);
    EXPECT_EQ(header.nonClient, 0);
    EXPECT_EQ(ReadNames(block), paths);
    // 20 + names with their zeros + the list's zero + the block's last zero.
    size_t namesBytes = 0;
    // Counts UTF-8 bytes, not characters: an é takes two bytes and a Japanese character three.
    for (const auto& p : paths)
        namesBytes += QString::fromStdU16String(p).toUtf8().size() + 1;
    EXPECT_EQ(size_t(block.size()), 20 + namesBytes + 2);
    // Three zeros end the block: the last name's, the list's and the block's. The length 6 is
    // given because the literal contains zeros itself.
    EXPECT_TRUE(block.endsWith(QByteArray("avi\0\0\0", 6)));
}

TEST(FileDrop, ATransitionTravelsAsOneName)
{
    const QByteArray block = TFileDrop::Transition(u"Fade Black").DataBlock();
    EXPECT_EQ(ReadNames(block), std::vector<std::u16string>{u"Fade Black"});
    // Header of 20 bytes, 10 bytes for "Fade Black", then the same three closing zeros.
    EXPECT_EQ(block.size(), 20 + 10 + 3);
    EXPECT_TRUE(block.endsWith(QByteArray("Black\0\0\0", 8)));
    std::unique_ptr<QMimeData> data(TFileDrop::Transition(u"Wipe").CreateMimeData());
    EXPECT_EQ(data->formats(), QStringList{"Timeline Transition"});
}

// An empty name would be written as a lone zero, which the reader takes for the end of the list,
// and b.mp4 would be lost. Empty names must therefore be left out when the block is built.
TEST(FileDrop, EmptyNamesDoNotEndTheListEarly)
{
    const QByteArray block = TFileDrop::Files({u"/v/a.mp4", u"", u"/v/b.mp4"}).DataBlock();
    EXPECT_EQ(ReadNames(block), (std::vector<std::u16string>{u"/v/a.mp4", u"/v/b.mp4"}));
    EXPECT_TRUE(ReadNames(TFileDrop::Files({}).DataBlock()).empty());
}

TEST(FileDrop, ADragWithoutAReceiverEndsWithoutADrop)
{
    QWidget source;
    source.show();
    EXPECT_EQ(TFileDrop::Files({u"/v/a.mp4"}).Execute(&source), Qt::IgnoreAction);
}

} // namespace
