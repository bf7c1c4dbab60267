/*
 * Decodes zlib, gzip or raw deflate data as it comes in, passing the output on in blocks. Write
 * opens the inflater once it knows the format, feeds it the held-back first byte if there is one,
 * and then the new block. After a failure failed_ stays set and Write refuses more; after the end
 * of the compressed data ended_ makes it take and drop the rest. InflateStream drives the same
 * writer from a source stream.
 */
#include "HttpInflate.h"

#include "QZTrace.h"

#include <zlib.h>

#include <vector>

namespace {
constexpr size_t kBlock = 32768;

z_stream* Z(void* p) { return static_cast<z_stream*>(p); }
} // namespace

TInflateWriter::TInflateWriter(TStream& target, int windowBits, int64_t maxOutput)
    : target_(target), windowBits_(windowBits), maxOutput_(maxOutput)
{
}

TInflateWriter::~TInflateWriter()
{
    if (zstream_ && inflateEnd(Z(zstream_)) < 0)
        qztrace::Output("ZLibDecompress Error");
    delete Z(zstream_);
}

// When the format is undecided, Write calls this with at least two bytes in hand, counting one
// that head_ may hold.
bool TInflateWriter::Start(const unsigned char* data)
{
    if (windowBits_ == 0) {
        // A zlib stream when its first two bytes pass the header check,
        // else raw deflate.
        unsigned h0 = head_.empty() ? data[0] : (unsigned char)head_[0];
        unsigned h1 = head_.empty() ? data[1] : data[0];
        // 78 9C is zlib: 0x78 * 256 + 0x9C = 30876 = 31 * 996, and the low half of 0x78 is 8,
        // deflate. Negative window bits tell zlib to expect no header.
        windowBits_ = (h0 * 256 + h1) % 31 == 0 && (h0 & 0x0F) == 8 ? 15 : -15;
    }
    auto* z = new z_stream{};
    if (inflateInit2(z, windowBits_) != Z_OK) {
        delete z;
        qztrace::Output("ZLibDecompress Error");
        return false;
    }
    zstream_ = z;
    return true;
}

int32_t TInflateWriter::Write(const void* buffer, int32_t count)
{
    if (failed_ || count <= 0)
        return 0;
    consumed_ += count;
    if (ended_)
        return count; // what follows the compressed data is dropped
    const auto* data = static_cast<const unsigned char*>(buffer);
    size_t size = size_t(count);
    if (!zstream_) {
        // A single first byte cannot decide the format; it is kept and reported as taken.
        if (windowBits_ == 0 && head_.size() + size < 2) {
            head_.append(reinterpret_cast<const char*>(data), size);
            return count;
        }
        if (!Start(data)) {
            failed_ = true;
            return 0;
        }
        if (!head_.empty()) {
            std::string head = std::move(head_);
            head_.clear();
            if (!Inflate(reinterpret_cast<const unsigned char*>(head.data()), head.size()))
                return 0;
        }
    }
    return Inflate(data, size) ? count : 0;
}

// Inflates one written block completely into the target, in 32 KB steps.
bool TInflateWriter::Inflate(const unsigned char* data, size_t count)
{
    z_stream* z = Z(zstream_);
    std::vector<unsigned char> out(kBlock);
    z->next_in = const_cast<unsigned char*>(data);
    z->avail_in = uInt(count);
    while (!ended_) {
        z->next_out = out.data();
        z->avail_out = uInt(out.size());
        uInt before = z->avail_in;
        int r = inflate(z, Z_NO_FLUSH);
        size_t produced = out.size() - z->avail_out;
        // Z_BUF_ERROR is no damage: it comes, for example, when the previous call filled the
        // output block exactly and nothing was left to do.
        if (r < 0 && r != Z_BUF_ERROR) {
            qztrace::Output("ZLibDecompress Error");
            failed_ = true;
            return false;
        }
        if (produced > 0) {
            // Tested before writing, so the target never gets more than maxOutput_: with a limit
            // of 40000 a first block of 32768 passes, and a second full one is dropped whole.
            if (written_ + int64_t(produced) > maxOutput_) {
                qztrace::Output("ZLibDecompress Error: inflated body too large");
                failed_ = tooLarge_ = true;
                return false;
            }
            if (target_.Write(out.data(), int32_t(produced)) != int32_t(produced)) {
                failed_ = targetFailed_ = true;
                return false;
            }
            written_ += int64_t(produced);
        }
        ended_ = r == Z_STREAM_END;
        // All input taken and the output block not filled: nothing more to
        // come out of this block.
        if (z->avail_in == 0 && z->avail_out > 0)
            break;
        // Input left but neither taken nor turned into output: the data is
        // stuck; never spin.
        if (produced == 0 && z->avail_in == before) {
            qztrace::Output("ZLibDecompress Error");
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool InflateStream(TStream& source, TStream& target, int windowBits, int64_t maxOutput)
{
    TInflateWriter writer(target, windowBits, maxOutput);
    std::vector<char> in(kBlock);
    for (;;) {
        int32_t got = source.Read(in.data(), int32_t(in.size()));
        if (got <= 0)
            return !writer.Failed(); // the input ran out
        if (writer.Write(in.data(), got) != got)
            return false;
    }
}
