/*
 * Moves byte runs between a TStream and a std::string in pieces that fit the stream's 32-bit
 * counts, so a run longer than 2147483647 bytes is split over several writes.
 */
#include "XmlStreamIO.h"

#include "RKStreams.h"

#include <algorithm>
#include <limits>

std::string XMLReadStreamBytes(TStream& stream, int64_t& start)
{
    start = stream.Position();
    std::string bytes;
    const int64_t size = stream.Size();
    // The size serves just to reserve memory. The loop ends on a read that gives nothing, so a
    // wrong size costs no bytes.
    if (size > start)
        bytes.reserve(size_t(size - start));
    char buf[1 << 16];
    for (;;) {
        int32_t n = stream.Read(buf, int32_t(sizeof(buf)));
        if (n <= 0)
            break;
        bytes.append(buf, size_t(n));
    }
    return bytes;
}

void XMLTruncateStream(TStream& stream)
{
    stream.SetSize(0);
    stream.SetPosition(0);
}

void XMLWriteStreamBytes(TStream& stream, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto n = int32_t(std::min<size_t>(bytes.size(), size_t(std::numeric_limits<int32_t>::max())));
        stream.WriteBuffer(bytes.data(), n);
        bytes.remove_prefix(size_t(n));
    }
}

std::string XMLReadFileBytes(const std::u16string& fileName)
{
    TWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    int64_t start = 0;
    return XMLReadStreamBytes(file, start);
}
