/*
 * Turns dropped mime data into names and a kind for a timeline. ReadDrop picks the first format
 * present, in the order video files, transition, URLs, and passes block data to DecodeDropBlock,
 * which checks the header and then splits the names as 8-bit or 16-bit text. A format that is
 * present but yields no names ends as None; later formats are not tried.
 */
#include "TimelineDrop.h"

#include <QMimeData>
#include <QUrl>
#include <QtEndian>

namespace timeline {

namespace {

constexpr int kHeaderSize = 20;

// Does no bounds check: the caller must have made sure that four bytes exist at offset.
int32_t Int32At(const QByteArray& block, int offset)
{
    return qFromLittleEndian<int32_t>(block.constData() + offset);
}

QStringList NarrowNames(const QByteArray& block, qsizetype at)
{
    QStringList names;
    while (at < block.size()) {
        const qsizetype end = block.indexOf('\0', at);
        if (end < 0 || end == at)
            break;  // unterminated, or the list's end
        names << QString::fromUtf8(block.constData() + at, end - at);
        at = end + 1;
    }
    return names;
}

QStringList WideNames(const QByteArray& block, qsizetype at)
{
    QStringList names;
    QString name;
    // Reads whole units only, so an odd last byte is ignored, and a name still open at the end is
    // dropped.
    for (; at + 1 < block.size(); at += 2) {
        const char16_t unit = qFromLittleEndian<char16_t>(block.constData() + at);
        if (unit != 0) {
            name += QChar(unit);
            continue;
        }
        if (name.isEmpty())
            break;
        names << name;
        name.clear();
    }
    return names;
}

} // namespace

QStringList DecodeDropBlock(const QByteArray& block)
{
    if (block.size() < kHeaderSize)
        return {};
    const int32_t at = Int32At(block, 0);
    // A list inside the header or past the end is refused, which also keeps negative offsets from
    // reaching the readers.
    if (at < kHeaderSize || at >= block.size())
        return {};
    return Int32At(block, 16) ? WideNames(block, at) : NarrowNames(block, at);
}

Drop ReadDrop(const QMimeData* data)
{
    Drop drop;
    if (!data)
        return drop;
    if (data->hasFormat(kVideoFileFormat)) {
        drop.names = DecodeDropBlock(data->data(kVideoFileFormat));
        drop.kind = Drop::Files;
    } else if (data->hasFormat(kTransitionFormat)) {
        const QStringList names = DecodeDropBlock(data->data(kTransitionFormat));
        if (!names.isEmpty()) {
            drop.names = names.mid(0, 1);
            drop.kind = Drop::Transition;
        }
        return drop;
    } else if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                drop.names << url.toLocalFile();
        drop.kind = Drop::Files;
    }
    if (drop.names.isEmpty())
        drop.kind = Drop::None;
    return drop;
}

} // namespace timeline
