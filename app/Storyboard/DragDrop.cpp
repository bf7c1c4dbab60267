/*
 * Packs file paths or a transition identifier into one byte block and runs a copy-only Qt drag
 * with it. The factories convert names to UTF-8 and choose the format name, which is how the two
 * kinds of drag are told apart. The block itself is built only when the MIME data is made.
 */
#include "DragDrop.h"

#include "WinText.h"

#include <QDrag>
#include <QMimeData>

#include <cstring>

namespace {

// Names each followed by a zero byte, then the zero ending the list.
std::string NameList(const std::vector<std::string>& names)
{
    std::string payload;
    for (const std::string& name : names) {
        // An empty name, or one with a zero inside, would break the list's framing, so it is
        // dropped.
        if (name.empty() || name.find('\0') != std::string::npos)
            continue;
        payload += name;
        payload += '\0';
    }
    // The names "a" and "bc" give 2 + 3 + 1 = 6 bytes.
    payload += '\0';
    return payload;
}

} // namespace

TFileDrop::TFileDrop(std::string payload, QString formatName)
    : payload_(std::move(payload)), format_(std::move(formatName))
{
}

TFileDrop TFileDrop::Files(const std::vector<std::u16string>& paths)
{
    std::vector<std::string> names;
    for (const std::u16string& path : paths)
        names.push_back(win::ToUtf8(path));
    return TFileDrop(NameList(names), QString::fromLatin1(kTimelineVideoFileFormat));
}

TFileDrop TFileDrop::Transition(const std::u16string& id)
{
    return TFileDrop(NameList({win::ToUtf8(id)}), QString::fromLatin1(kTimelineTransitionFormat));
}

QByteArray TFileDrop::DataBlock() const
{
    const TimelineDropHeader header{sizeof(TimelineDropHeader), 0, 0, 0, 0};
    // Six payload bytes make a block of 20 + 6 + 1 = 27; the zero fill supplies the last byte,
    // which nothing below writes.
    QByteArray block(int(sizeof header + payload_.size() + 1), '\0');
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, payload_.data(), payload_.size());
    return block;
}

QMimeData* TFileDrop::CreateMimeData() const
{
    auto* data = new QMimeData;
    data->setData(format_, DataBlock());
    return data;
}

Qt::DropAction TFileDrop::Execute(QObject* source) const
{
    auto* drag = new QDrag(source);
    // The drag takes ownership of the MIME data, so it must not be deleted here.
    drag->setMimeData(CreateMimeData());
    return drag->exec(Qt::CopyAction, Qt::CopyAction);
}
