// What is dropped on a timeline window. A drag from the program's source
// list carries the format "Timeline Video File", a drag from its transition
// list "Timeline Transition"; both carry one block:
//
//   offset 0   int32  offset of the name list (20)
//   offset 4   int32  drop point x (0)
//   offset 8   int32  drop point y (0)
//   offset 12  int32  0 (not in a non-client area)
//   offset 16  int32  0: names are 8-bit (UTF-8 here); non-zero: UTF-16
//   offset 20  names, each ended by a zero byte (a zero 16-bit unit when
//              UTF-16), and one more zero ending the list
//
// Integers are little-endian. "Timeline Video File" names full paths of
// files, "Timeline Transition" one transition identifier. Plain lists of
// local file URLs dropped from elsewhere are taken as files too.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace timeline {

inline constexpr char kVideoFileFormat[] = "Timeline Video File";
inline constexpr char kTransitionFormat[] = "Timeline Transition";

// The names of a block; empty for a block too short or with its name list
// outside it. A name not ended inside the block is left out.
QStringList DecodeDropBlock(const QByteArray& block);

struct Drop {
    enum Kind { None, Files, Transition } kind = None;
    QStringList names;  // paths, or the one transition identifier
};

// What the data offers a timeline; None when nothing it can take.
Drop ReadDrop(const QMimeData* data);

} // namespace timeline
