// TFileDrop: the drag object through which the source list and the
// transition list hand a drag to a timeline (see DragPayload.h for the data
// block and its formats).
#pragma once
#include "DragPayload.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

class QMimeData;
class QObject;

class TFileDrop {
public:
    // The payload (names, each followed by a zero byte, and a zero ending the
    // list) under a format name.
    TFileDrop(std::string payload, QString formatName);

    // Source files by their full paths, in list order. Empty paths are left
    // out (they would end the list early).
    static TFileDrop Files(const std::vector<std::u16string>& paths);
    // A transition by its identifier.
    static TFileDrop Transition(const std::u16string& id);

    const std::string& Payload() const { return payload_; }
    const QString& FormatName() const { return format_; }

    // The header, the payload and one more zero byte.
    QByteArray DataBlock() const;
    // New MIME data holding the block under the format name; the caller owns it.
    QMimeData* CreateMimeData() const;
    // Runs the drag from a widget (or other object) with copy as the only
    // effect, and answers the action taken: Qt::CopyAction when dropped,
    // Qt::IgnoreAction when cancelled (Escape) or refused.
    Qt::DropAction Execute(QObject* source) const;

private:
    std::string payload_;
    QString format_;
};
