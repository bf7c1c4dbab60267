// Byte streams: the stream base, streams over a file handle and over memory,
// the file stream on a UTF-16 name and the read-only stream over a block the
// caller owns. None of them is thread-safe.
#pragma once
#include "RKSysUtils.h"
#include "WinResource.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File stream modes: fmCreate, or an access with a sharing.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
public:
    // Read and Write answer the number of bytes moved.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize);

    int64_t Size() { return GetSize(); }
    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }

    // The whole count or EReadError "Stream read error" / EWriteError
    // "Stream write error".
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position; count 0 copies the whole of
    // source from its start. Answers the bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over an open file handle (platform/win's file handles); the
// handle stays the creator's.
class THandleStream : public TStream {
public:
    explicit THandleStream(HANDLE handle) : handle_(handle) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Raises EOSError when the file cannot be cut or extended.
    void SetSize(int64_t newSize) override;
    HANDLE Handle() const { return handle_; }

protected:
    HANDLE handle_;
};

// A stream over a block of memory that it does not manage.
class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return size_; }
    void* Memory() const { return memory_; }
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::u16string& fileName);

protected:
    void SetPointer(void* memory, int64_t size);
    int64_t position_ = 0;

private:
    void* memory_ = nullptr;
    int64_t size_ = 0;
};

// A growable stream in memory of its own.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int32_t Write(const void* buffer, int32_t count) override;
    void SetSize(int64_t newSize) override;
    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::u16string& fileName);
    int64_t Capacity() const { return capacity_; }

private:
    void SetCapacity(int64_t newCapacity);
    int64_t capacity_ = 0;
};

// A file stream on a UTF-16 file name. fmCreate creates the file (read and
// write, no sharing, an existing file emptied); any other mode opens an
// existing file with the access and sharing of the mode. Failures raise
// EFCreateError "Cannot create file "%s". %s" or EFOpenError "Cannot open
// file "%s". %s" with the full file name and the system's reason.
class TWideFileStream : public THandleStream {
public:
    TWideFileStream(const std::u16string& fileName, uint16_t mode);
    ~TWideFileStream() override;
    TWideFileStream(const TWideFileStream&) = delete;
    TWideFileStream& operator=(const TWideFileStream&) = delete;
    const std::u16string& FileName() const { return fileName_; }

private:
    std::u16string fileName_;
};

// A read-only stream over a block the caller owns, which must outlive it.
// Writing raises EStreamError "not support write.".
class TTempMemoryStream : public TCustomMemoryStream {
public:
    TTempMemoryStream(const void* memory, int64_t size);
    int32_t Write(const void* buffer, int32_t count) override;
};

// A read-only stream over a resource of a module (WinResource.h), found by
// name and type. A missing resource raises EResNotFound "Resource %s not
// found". Writing raises EStreamError "Can't write to a read-only resource
// stream".
class TResourceStream : public TCustomMemoryStream {
public:
    TResourceStream(HMODULE instance, const std::u16string& name, const std::u16string& type);
    int32_t Write(const void* buffer, int32_t count) override;

private:
    std::string bytes_;
};
