// Inflating compressed HTTP bodies with zlib, 32 KB at a time: as a stream
// that inflates what is written to it (the body reader writes each block as
// it arrives), and over a whole source stream.
#pragma once
#include "RKStreams.h"

#include <cstdint>
#include <string>

// Inflates a zlib stream (windowBits 15), a gzip stream (31) or raw deflate
// (-15) from source's position into target, in 32 KB blocks, writing at most
// maxOutput bytes. False on a decoding error or when the limit was reached;
// target keeps what was inflated.
bool InflateStream(TStream& source, TStream& target, int windowBits = 15, int64_t maxOutput = int64_t(1) << 30);

// A write-only stream that inflates what is written to it into a target as
// it comes, 32 KB at a time, writing at most maxOutput bytes. windowBits 0
// tells zlib from raw deflate by the first two bytes. A write that cannot be
// decoded, or that would inflate beyond the limit, takes nothing (Write
// answers 0) and the stream stays failed; bytes after the end of the
// compressed data are taken and dropped. Input that stops early is not an
// error: the target keeps what was inflated.
class TInflateWriter : public TStream {
public:
    TInflateWriter(TStream& target, int windowBits, int64_t maxOutput);
    ~TInflateWriter() override;
    TInflateWriter(const TInflateWriter&) = delete;
    TInflateWriter& operator=(const TInflateWriter&) = delete;

    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t, TSeekOrigin) override { return consumed_; }

    bool Failed() const { return failed_; }
    bool TooLarge() const { return tooLarge_; }
    // The target took less than it was given (a full disk, say).
    bool TargetFailed() const { return targetFailed_; }
    int64_t Inflated() const { return written_; }

private:
    // Opens the inflater; data: the write that completes the first two bytes.
    bool Start(const unsigned char* data);
    bool Inflate(const unsigned char* data, size_t count);
    TStream& target_;
    int windowBits_;
    int64_t maxOutput_;
    void* zstream_ = nullptr; // z_stream, made on the first write
    std::string head_;        // the first bytes while the kind of stream is undecided
    int64_t consumed_ = 0;
    int64_t written_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool tooLarge_ = false;
    bool targetFailed_ = false;
};
