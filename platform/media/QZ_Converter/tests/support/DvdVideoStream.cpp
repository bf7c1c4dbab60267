/*
 * Turns the bytes of an MPEG-2 program stream or bare elementary stream into a list of pictures
 * and packs, then plays that list against buffer and GOP rules. ReadDvdVideo has Demux join the
 * video payloads into v.es and Parse find the pictures there, then ties the packets' time stamps
 * to them. Byte positions in v.es link pictures, stamps and packs, so they all must count from the
 * same start. A failure is left as text in v.error, which each check looks at before anything
 * else.
 */
#include "DvdVideoStream.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace dvdvideo {
namespace {

// Reads past the end give 0, so a header cut off by the end of the data needs no length check at
// each field. The cast keeps bytes from 0x80 up from turning negative in the shifts.
uint8_t At(const std::string& s, size_t i)
{
    return i < s.size() ? uint8_t(s[i]) : 0;
}

// A 33-bit time stamp of a PES header, in 90 kHz ticks.
int64_t Stamp(const std::string& s, size_t i)
{
    // The bits lie 3, 8, 7, 8 and 7 to a byte, and the shifts drop the marker bits between them.
    // The bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second.
    return (int64_t(At(s, i) >> 1 & 7) << 30) | (int64_t(At(s, i + 1)) << 22) | (int64_t(At(s, i + 2) >> 1) << 15) |
           (int64_t(At(s, i + 3)) << 7) | (At(s, i + 4) >> 1);
}

// One time stamp with the half-open range [from, to) of v.es that its packet filled.
struct Stamped {
    int64_t from = 0, to = 0;  // the payload's bytes in the elementary stream
    double dts = 0;
};

// Splits the program stream's packs; the video bytes go to v.es. Where the
// clock starts again (the next cell of an authored title set), the times
// after it are moved on to follow those before.
bool Demux(const std::string& ps, DvdVideoStream& v, std::vector<Stamped>& stamps)
{
    size_t at = 0;
    double shift = 0;
    // A pack header has 14 fixed bytes, so b[0] to b[13] below can be read without further checks.
    // A shorter rest at the end is ignored.
    while (at + 14 <= ps.size()) {
        // The length 4 is needed: without it the string would end at its first zero byte.
        if (ps.compare(at, 4, std::string("\0\0\1\xBA", 4)) != 0) {
            v.error = "no pack header at byte " + std::to_string(at);
            return false;
        }
        if ((At(ps, at + 4) & 0xC0) != 0x40) {
            v.error = "not an MPEG-2 program stream";
            return false;
        }
        const uint8_t* b = reinterpret_cast<const uint8_t*>(ps.data()) + at;
        // 33 bits in pieces of 3, 2, 8, 5, 2, 8 and 5, stepping over the marker bits. The base
        // counts at 90 kHz and the extension at 27 MHz, hence the factor 300.
        const int64_t base = (int64_t(b[4] >> 3 & 7) << 30) | (int64_t(b[4] & 3) << 28) | (int64_t(b[5]) << 20) |
                             (int64_t(b[6] >> 3) << 15) | (int64_t(b[6] & 3) << 13) | (int64_t(b[7]) << 5) |
                             (b[8] >> 3);
        const int ext = ((b[8] & 3) << 7) | (b[9] >> 1);
        VideoPack pack;
        pack.scr = (double(base) * 300 + ext) / 27e6 + shift;
        // Keeps the packs in order of SCR, which the binary search in ArrivedBy relies on. If the
        // last pack was in at 10.0 s and this one says 0.2 s, shift grows by 9.8; a later 0.3 s
        // then becomes 10.1 s.
        if (!v.packs.empty() && pack.scr < v.packs.back().scr) {
            shift += v.packs.back().arrival - pack.scr;
            pack.scr = v.packs.back().arrival;
        }
        // The field counts units of 50 bytes per second, so 25200 stands for 10080000 bits per
        // second.
        v.muxRate = ((int64_t(b[10]) << 14) | (int64_t(b[11]) << 6) | (b[12] >> 2)) * 400;
        const size_t packStart = at;
        // The low three bits of b[13] give the number of stuffing bytes after the header.
        at += 14 + (b[13] & 7);
        while (at + 6 <= ps.size() && ps.compare(at, 3, std::string("\0\0\1", 3)) == 0 && At(ps, at + 3) != 0xBA) {
            const uint8_t id = At(ps, at + 3);
            const size_t length = (size_t(At(ps, at + 4)) << 8) | At(ps, at + 5);
            if (id == 0xB9)
                break;  // program end
            if (id == 0xBB) {
                // The stream entries start after 6 bytes of start code and length and 6 fixed
                // bytes, three bytes each. The bound has 13 bits, in units of 1024 or 128 bytes:
                // E0 E8 gives 232 * 1024 = 237568.
                for (size_t e = at + 12; e + 3 <= at + 6 + length; e += 3)
                    if (At(ps, e) == 0xE0 || At(ps, e) == 0xB9)
                        v.systemBufferBytes = int64_t((At(ps, e + 1) & 0x1F) << 8 | At(ps, e + 2)) *
                                              ((At(ps, e + 1) & 0x20) ? 1024 : 128);
            } else if (id == 0xE0) {
                // Nine fixed bytes, then as many optional header bytes as the ninth says.
                const size_t payload = at + 9 + At(ps, at + 8);
                const int flags = At(ps, at + 7) >> 6;
                Stamped s;
                s.from = int64_t(v.es.size());
                // The first test keeps the count below from wrapping around, the second keeps
                // append from throwing on a position past the end.
                if (payload <= at + 6 + length && payload < ps.size())
                    v.es.append(ps, payload, at + 6 + length - payload);  // less when the file was cut
                s.to = int64_t(v.es.size());
                if (flags & 2) {
                    // With both stamps present (3) the DTS follows the five bytes of the PTS; with
                    // a PTS alone (2) the two times are equal.
                    s.dts = double(Stamp(ps, at + (flags == 3 ? 14 : 9))) / 90000 + shift;
                    stamps.push_back(s);
                }
            }
            at += 6 + length;
        }
        // In a cut file the last packet's length can carry at past the end, so only the bytes
        // really there count. A pack of 2048 bytes at 10080000 bits per second takes about 1.6 ms.
        const int64_t packBytes = int64_t(std::min(at, ps.size()) - packStart);
        pack.arrival = pack.scr + (v.muxRate > 0 ? double(packBytes) * 8 / double(v.muxRate) : 0);
        pack.videoEnd = int64_t(v.es.size());
        v.packs.push_back(pack);
        while (at + 4 <= ps.size() && ps.compare(at, 4, std::string("\0\0\1\xB9", 4)) == 0)
            at += 4;
    }
    return true;
}

double FrameRate(int code)
{
    // Codes outside 1 to 8 give 0, which Parse turns into an error.
    static const double rates[] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    return code > 0 && code < 9 ? rates[code] : 0;
}

// The pictures of the elementary stream, with the headers in front of each.
bool Parse(DvdVideoStream& v)
{
    const std::string& s = v.es;
    int64_t rateValue = 0, rateExt = 0, vbvValue = 0, vbvExt = 0;
    bool progressiveSequence = true, slices = false;
    int64_t headerBegin = -1;
    bool gop = false, closed = false;
    // Points into v.pictures, which can move when it grows, so it is set anew after every
    // push_back.
    VideoPicture* open = nullptr;
    for (size_t i = 0; i + 4 <= s.size(); ++i) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1)
            continue;
        const uint8_t code = At(s, i + 3);
        const bool newPictureHeader = code == 0xB3 || code == 0xB8 || code == 0x00 || code == 0xB7;
        // A picture ends at the next header only once a slice has been seen; extensions and user
        // data do not end it.
        if (newPictureHeader && open && slices) {
            open->end = int64_t(i);
            open = nullptr;
        }
        if (code == 0xB3) {
            v.width = At(s, i + 4) << 4 | At(s, i + 5) >> 4;
            v.height = (At(s, i + 5) & 15) << 8 | At(s, i + 6);
            v.frameRate = FrameRate(At(s, i + 7) & 15);
            // The sequence header holds the low 18 bits of the rate and the low 10 of the buffer
            // size; the sequence extension adds the high bits.
            rateValue = int64_t(At(s, i + 8)) << 10 | int64_t(At(s, i + 9)) << 2 | At(s, i + 10) >> 6;
            vbvValue = int64_t(At(s, i + 10) & 0x1F) << 5 | At(s, i + 11) >> 3;
        } else if (code == 0xB5 && (At(s, i + 4) >> 4) == 1) {
            progressiveSequence = (At(s, i + 5) >> 3 & 1) != 0;
            rateExt = int64_t(At(s, i + 6) & 0x1F) << 7 | At(s, i + 7) >> 1;
            vbvExt = At(s, i + 8);
        } else if (code == 0xB5 && (At(s, i + 4) >> 4) == 8 && open) {
            const int structure = At(s, i + 6) & 3;
            const bool topFirst = (At(s, i + 7) >> 7) != 0, repeat = (At(s, i + 7) >> 1 & 1) != 0;
            open->nonLinearScale = (At(s, i + 7) >> 4 & 1) != 0;  // q_scale_type
            const double frame = v.frameRate > 0 ? 1 / v.frameRate : 0;
            // A field picture lasts half a frame. A repeated field makes three fields, 1.5 frames,
            // in an interlaced sequence (50.05 ms at 29.97 Hz), while a progressive sequence shows
            // the whole frame two or three times.
            if (structure != 3)
                open->period = frame / 2;
            else if (progressiveSequence)
                open->period = frame * (repeat ? (topFirst ? 3 : 2) : 1);
            else
                open->period = frame * (repeat ? 1.5 : 1);
        }
        if (code == 0xB8) {
            gop = true;
            closed = (At(s, i + 7) & 0x40) != 0;  // closed_gop
        }
        if (code == 0xB3 || code == 0xB8) {
            // Keeps the first of several headers, so a sequence header and the GOP header after it
            // both count towards the next picture's bits.
            if (headerBegin < 0)
                headerBegin = int64_t(i);
        } else if (code == 0x00) {
            VideoPicture p;
            p.begin = headerBegin >= 0 ? headerBegin : int64_t(i);
            p.start = int64_t(i);
            // The min keeps the index inside the string; code 0 gives '?', which GopProblem turns
            // down.
            p.type = "?IPB"[std::min(3, At(s, i + 5) >> 3 & 7)];
            p.gopStart = gop;
            p.closedGop = gop && closed;
            // Used up here, so that only the first picture after a GOP header carries gopStart.
            gop = false;
            p.vbvDelay = (At(s, i + 5) & 7) << 13 | At(s, i + 6) << 5 | At(s, i + 7) >> 3;
            // Stands until the picture coding extension, which comes after this header, sets the
            // exact period.
            p.period = v.frameRate > 0 ? 1 / v.frameRate : 0;
            v.pictures.push_back(p);
            open = &v.pictures.back();
            headerBegin = -1;
            slices = false;
        } else if (code >= 0x01 && code <= 0xAF) {
            slices = true;
        }
    }
    if (open)
        open->end = int64_t(s.size());
    // Units of 400 bits per second and of 16384 bits: a value of 20000 is 8000000 bits per second,
    // and a buffer value of 112 is 1835008 bits.
    v.bitRate = (rateExt << 18 | rateValue) * 400;
    v.vbvBufferBits = (vbvExt << 10 | vbvValue) * 16384;
    if (v.pictures.empty() || v.bitRate <= 0 || v.frameRate <= 0) {
        v.error = "no MPEG-2 pictures with a sequence header";
        return false;
    }
    return true;
}

// The video bytes of the program stream come in at the mux rate while their
// pack does, spread evenly over it (a pack's own headers are a few bytes).
int64_t ArrivedBy(const DvdVideoStream& v, double t)
{
    const auto next = std::upper_bound(v.packs.begin(), v.packs.end(), t,
                                       [](double time, const VideoPack& k) { return time < k.scr; });
    if (next == v.packs.begin())
        return 0;
    // The last pack that had begun by t; those before it count in full through videoEnd.
    const VideoPack& k = *(next - 1);
    const int64_t before = next - 1 == v.packs.begin() ? 0 : (next - 2)->videoEnd;
    // Also keeps a pack that takes no time, as with a mux rate of 0, from dividing by zero below.
    if (t >= k.arrival || k.arrival <= k.scr)
        return k.videoEnd;
    return before + int64_t(double(k.videoEnd - before) * (t - k.scr) / (k.arrival - k.scr));
}

// When byte `at` of the elementary stream has come in; -1 when it never does.
double ArrivalOf(const DvdVideoStream& v, int64_t at)
{
    // Finds the first pack whose videoEnd lies beyond the byte. A pack without video repeats the
    // videoEnd before it and is never chosen, so the divisor below is above 0.
    const auto k = std::upper_bound(v.packs.begin(), v.packs.end(), at,
                                    [](int64_t byte, const VideoPack& p) { return byte < p.videoEnd; });
    if (k == v.packs.end())
        return -1;
    const int64_t before = k == v.packs.begin() ? 0 : (k - 1)->videoEnd;
    // The + 1 gives the time when the byte is complete: the last byte of a pack comes out at
    // exactly its arrival.
    return k->scr + (k->arrival - k->scr) * double(at + 1 - before) / double(k->videoEnd - before);
}

} // namespace

int64_t DvdVideoStream::Bits(size_t first, size_t last) const
{
    int64_t bits = 0;
    for (size_t i = first; i < std::min(last, pictures.size()); ++i)
        bits += pictures[i].Bits();
    return bits;
}

DvdVideoStream ReadDvdVideo(const std::string& bytes)
{
    DvdVideoStream v;
    std::vector<Stamped> stamps;
    if (bytes.compare(0, 4, std::string("\0\0\1\xBA", 4)) == 0) {
        if (!Demux(bytes, v, stamps))
            return v;
    } else {
        v.es = bytes;
    }
    if (!Parse(v))
        return v;
    // A time stamp belongs to the first picture whose start code begins in its packet.
    size_t next = 0;
    // Stamps and pictures both run in stream order, so next only moves forward. A packet in which
    // no picture starts leaves its stamp unused.
    for (const auto& s : stamps) {
        while (next < v.pictures.size() && v.pictures[next].start < s.from)
            ++next;
        if (next < v.pictures.size() && v.pictures[next].start < s.to)
            v.pictures[next].dts = s.dts;
    }
    if (!v.packs.empty()) {
        // Going forward lets a whole run be filled from one stamp: 0.5 s at 25 pictures per second
        // gives 0.54, then 0.58.
        for (size_t i = 1; i < v.pictures.size(); ++i)
            if (v.pictures[i].dts < 0 && v.pictures[i - 1].dts >= 0)
                v.pictures[i].dts = v.pictures[i - 1].dts + v.pictures[i - 1].period;
        if (v.pictures[0].dts < 0)
            v.error = "the first picture has no time stamp";
    }
    return v;
}

DvdVideoStream ReadDvdVideoFile(const std::filesystem::path& file, size_t maxBytes)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    if (maxBytes > 0) {
        bytes.resize(maxBytes);
        in.read(bytes.data(), std::streamsize(maxBytes));
        // Drops the unread tail when the file is shorter than maxBytes; a file that cannot be
        // opened ends up empty and is reported below.
        bytes.resize(size_t(in.gcount()));
    } else {
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (bytes.empty()) {
        DvdVideoStream v;
        v.error = "cannot read " + file.string();
        return v;
    }
    return ReadDvdVideo(bytes);
}

BufferCheck CheckVbv(const DvdVideoStream& v, double startBits)
{
    BufferCheck c;
    if (!v.error.empty() || v.pictures.empty()) {
        c.problem = v.error.empty() ? "no pictures" : v.error;
        return c;
    }
    const double size = double(v.vbvBufferBits), rate = double(v.bitRate);
    c.lowestBits = size;
    // The first picture's vbv_delay picks the model for the whole stream.
    const bool variable = v.pictures[0].vbvDelay == 0xFFFF;
    // Constant rate: bits come in at the rate from the first start code on,
    // picture 0 leaves vbv_delay later, each next one a picture period after.
    double fullness = variable ? (startBits > 0 ? startBits : size) : 0;
    // Time runs from the first bit of the stream. A delay of 9000 is 0.1 s, and 100 bytes of
    // headers before the start code add 0.0001 s at 8000000 bits per second.
    double removal = variable ? 0 : double(v.pictures[0].vbvDelay) / 90000 + double(v.pictures[0].start) * 8 / rate;
    int64_t removed = 0;
    for (size_t n = 0; n < v.pictures.size(); ++n) {
        const VideoPicture& p = v.pictures[n];
        if (!variable)
            fullness = std::min(removal * rate, double(v.es.size()) * 8) - double(removed);
        c.highestBits = std::max(c.highestBits, fullness);
        // One bit of slack for rounding. A variable-rate stream gets here only by a startBits
        // above the buffer size, as its refill is capped.
        if (fullness > size + 1) {
            c.problem = "overflow before picture " + std::to_string(n) + ": " + std::to_string(int64_t(fullness)) +
                        " bits in a buffer of " + std::to_string(int64_t(size));
            return c;
        }
        if (double(p.Bits()) > fullness) {
            c.problem = "underflow at picture " + std::to_string(n) + " (" + p.type + "): it needs " +
                        std::to_string(p.Bits()) + " bits, the buffer holds " + std::to_string(int64_t(fullness));
            return c;
        }
        fullness -= double(p.Bits());
        removed += p.Bits();
        c.lowestBits = std::min(c.lowestBits, fullness);
        // At 8000000 bits per second and 25 pictures per second, up to 320000 bits come in between
        // two pictures.
        if (variable)
            fullness = std::min(size, fullness + rate * p.period);
        else
            removal += p.period;
    }
    c.ok = true;
    return c;
}

std::string GopProblem(const DvdVideoStream& v, int maxGop)
{
    if (!v.error.empty() || v.pictures.empty())
        return v.error.empty() ? "no pictures" : v.error;
    if (!v.pictures[0].gopStart || !v.pictures[0].closedGop)
        return "the first picture does not start a closed GOP";
    size_t gopBegin = 0;
    int bRun = 0;
    for (size_t n = 0; n < v.pictures.size(); ++n) {
        const VideoPicture& p = v.pictures[n];
        const std::string at = "picture " + std::to_string(n) + " (" + p.type + ")";
        if (p.type != 'I' && p.type != 'P' && p.type != 'B')
            return at + " is of no type a DVD takes";
        if (p.gopStart) {
            if (p.type != 'I')
                return at + " opens a GOP";
            gopBegin = n;
        }
        // Counts picture n itself: with maxGop 15 and a GOP from picture 0, picture 14 still fits
        // and picture 15 is the sixteenth.
        if (n + 1 - gopBegin > size_t(maxGop))
            return "the GOP from picture " + std::to_string(gopBegin) + " holds more than " + std::to_string(maxGop) +
                   " pictures";
        // The pictures are in coded order, where the B-pictures between two anchors follow one
        // another.
        bRun = p.type == 'B' ? bRun + 1 : 0;
        if (bRun > 2)
            return at + " is the third B-picture in a row";
    }
    return {};
}

BufferCheck CheckSystemBuffer(const DvdVideoStream& v)
{
    BufferCheck c;
    if (!v.error.empty() || v.packs.empty() || v.systemBufferBytes <= 0) {
        c.problem = !v.error.empty() ? v.error : "no program stream with a system header";
        return c;
    }
    const double size = double(v.systemBufferBytes) * 8;
    c.lowestBits = size;
    for (size_t n = 0; n < v.pictures.size(); ++n) {
        const VideoPicture& p = v.pictures[n];
        const double last = ArrivalOf(v, p.end - 1);
        // The microsecond allows for rounding in the times, which are sums of doubles.
        if (last < 0 || last > p.dts + 1e-6) {
            c.problem = "underflow at picture " + std::to_string(n) + " (" + p.type + ", decoded at " +
                        std::to_string(p.dts) + " s): its last byte comes in " +
                        (last < 0 ? std::string("never") : "at " + std::to_string(last) + " s");
            return c;
        }
        // Nothing leaves between two pictures: the buffer is fullest just before one leaves.
        const int64_t arrived = ArrivedBy(v, p.dts);
        // All pictures before this one have left, so what is held starts at its first byte.
        const double held = double(arrived - p.begin) * 8;
        c.highestBits = std::max(c.highestBits, held);
        if (held > size) {
            c.problem = "overflow before picture " + std::to_string(n) + " leaves at " + std::to_string(p.dts) +
                        " s: " + std::to_string(int64_t(held)) + " bits in a buffer of " +
                        std::to_string(int64_t(size));
            return c;
        }
        // What stays once it has left (not at the stream's end, where nothing more comes).
        if (arrived < int64_t(v.es.size()))
            c.lowestBits = std::min(c.lowestBits, double(arrived - p.end) * 8);
    }
    // Reached only when no picture has failed either test.
    c.ok = true;
    return c;
}

} // namespace dvdvideo
