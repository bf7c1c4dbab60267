// The video of a DVD title as a player's decoder meets it: the rate and
// buffer its sequence header declares, each picture's size, type and
// vbv_delay, and when the program stream's packs bring its bytes and its
// time stamps take them out. Two buffer models tell whether a decoder plays
// it without running dry or over:
// - CheckVbv, the video buffering verifier of the elementary stream at the
//   declared rate and buffer size. A picture whose vbv_delay is 0xFFFF (a
//   variable-rate stream) fills the buffer at the declared (peak) rate while
//   it is not full, the first picture leaving once it is full; any other
//   vbv_delay is the constant-rate model, the first picture leaving
//   vbv_delay after its start code came in.
// - CheckSystemBuffer, the program stream's own: each pack's video bytes come
//   in by the end of the pack (its SCR and the mux rate), each picture leaves
//   at its decoding time stamp, and the buffer never holds more than the
//   system header's video bound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dvdvideo {

struct VideoPicture {
    int64_t begin = 0;     // its first byte in the elementary stream (the headers before it included)
    int64_t end = 0;       // one past its last
    int64_t start = 0;     // its picture start code
    char type = '?';       // 'I', 'P', 'B'
    bool gopStart = false;      // a GOP header comes before it
    bool closedGop = false;     // that GOP is closed: its pictures refer to none before it
    int vbvDelay = 0xFFFF;
    bool nonLinearScale = false;  // its quantiser codes are on the non-linear scale
    double period = 0;     // seconds it is shown (repeated fields counted)
    double dts = -1;       // seconds, when it leaves the buffer in the program stream; -1 without packs
    int64_t Bits() const { return (end - begin) * 8; }
};

struct VideoPack {
    double arrival = 0;    // seconds, when its last byte has come in
    double scr = 0;        // seconds, when its first byte comes in
    int64_t videoEnd = 0;  // the elementary stream's bytes that have come in with it
};

struct DvdVideoStream {
    std::string error;          // why it could not be read; empty when it was
    int64_t bitRate = 0;        // declared, bits per second (the peak of a variable-rate stream)
    int64_t vbvBufferBits = 0;  // declared
    int width = 0, height = 0;
    double frameRate = 0;
    std::vector<VideoPicture> pictures;
    // From the program stream; none for a bare elementary stream.
    std::vector<VideoPack> packs;
    int64_t muxRate = 0;             // bits per second
    int64_t systemBufferBytes = 0;   // the system header's video buffer bound
    std::string es;                  // the elementary stream
    int64_t Bits(size_t first, size_t last) const;  // pictures [first, last)
};

// Reads a program stream (packs) or a bare elementary stream.
DvdVideoStream ReadDvdVideo(const std::string& bytes);

// Reads a stream file; at most maxBytes of its start when that is above 0
// (enough for the rates its sequence header declares). A benchmark that
// measures its children's memory reads no more than it needs: a child
// started after the benchmark grew reports the benchmark's peak as its own.
DvdVideoStream ReadDvdVideoFile(const std::filesystem::path& file, size_t maxBytes = 0);

struct BufferCheck {
    bool ok = false;
    std::string problem;      // the first underflow or overflow, in words
    double lowestBits = 0;    // the least the buffer held just before a picture left, less that picture
    double highestBits = 0;   // the most it held
};

// The elementary stream's video buffering verifier at the declared rate and
// buffer size. startBits overrides the fullness at the first picture's
// removal of a variable-rate stream (0: full, as the model has it).
BufferCheck CheckVbv(const DvdVideoStream& v, double startBits = 0);

// What keeps the pictures playable from a cell's start on a DVD, in words
// (empty when nothing): every GOP opens with an I-picture and holds at most
// maxGop pictures (18 for NTSC, 15 for PAL), no more than two B-pictures
// stand between two anchors, and the title's first GOP is closed, as a cell
// starts there.
std::string GopProblem(const DvdVideoStream& v, int maxGop);

// The program stream's video buffer (the system target decoder): every
// picture whole by its decoding time stamp, and just before each picture
// leaves, never more held than the system header's bound.
BufferCheck CheckSystemBuffer(const DvdVideoStream& v);

} // namespace dvdvideo

