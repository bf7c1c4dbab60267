/*
 * Moves bytes between memory, files and module resources through one Read/Write/Seek interface.
 * Read and Write may move fewer bytes than asked and tell so by their count; ReadBuffer and
 * WriteBuffer turn a short count into an exception, and the copy, load and save loops rest on
 * them. The memory streams share a block pointer, a size and a position, and differ in who owns
 * the block. Sizes are 64-bit but one call takes an int32_t count, so large blocks go in pieces.
 */
#include "RKStreams.h"

#include "WideFileUtils.h"
#include "WinFile.h"
#include "WinSystem.h"
#include "WinText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// ---- TStream ----

int64_t TStream::GetSize()
{
    // The size is found by seeking to the end, so the old position is noted first and restored
    // last; otherwise the next Read would start at the end.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* buffer, int32_t count)
{
    // A partial read raises too, and the position is not put back.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t total = count;
    // Pieces are at most 0xF000 (61440) bytes: a count of 100000 goes as 61440 and then 38560. If
    // source runs short, ReadBuffer raises with the earlier pieces already written.
    std::vector<char> buffer(size_t(std::min<int64_t>(count, 0xF000)));
    while (count > 0) {
        const int32_t n = int32_t(std::min<int64_t>(count, int64_t(buffer.size())));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}

// ---- THandleStream ----

int32_t THandleStream::Read(void* buffer, int32_t count)
{
    DWORD done = 0;
    if (count <= 0 || !ReadFile(handle_, buffer, DWORD(count), &done, nullptr))
        return 0;
    return int32_t(done);
}

int32_t THandleStream::Write(const void* buffer, int32_t count)
{
    DWORD done = 0;
    if (count <= 0)
        return 0;
    WriteFile(handle_, buffer, DWORD(count), &done, nullptr);
    return int32_t(done);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    LONGLONG position = 0;
    // The TSeekOrigin values 0, 1 and 2 equal FILE_BEGIN, FILE_CURRENT and FILE_END, so the origin
    // is passed on as it is.
    if (!SetFilePointerEx(handle_, offset, &position, DWORD(origin)))
        return -1;
    return position;
}

void THandleStream::SetSize(int64_t newSize)
{
    // SetEndOfFile cuts or extends at the current file position, so the seek has to come first;
    // the position stays at the new end.
    Seek(newSize, soBeginning);
    if (!SetEndOfFile(handle_))
        RaiseLastOSError();
}

// ---- TCustomMemoryStream ----

void TCustomMemoryStream::SetPointer(void* memory, int64_t size)
{
    memory_ = memory;
    size_ = size;
}

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count)
{
    // Seek does not clamp, so the position can be negative or past the end; both give 0 here. With
    // size 10, position 8 and count 5, 2 bytes are read.
    if (position_ < 0 || count <= 0)
        return 0;
    const int64_t available = size_ - position_;
    if (available <= 0)
        return 0;
    const int32_t n = int32_t(std::min<int64_t>(available, count));
    std::memcpy(buffer, static_cast<const char*>(memory_) + position_, size_t(n));
    position_ += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    case soEnd: position_ = size_ + offset; break;
    }
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream)
{
    int64_t done = 0;
    while (done < size_) {
        const int32_t n = int32_t(std::min<int64_t>(size_ - done, 0x40000000));
        stream.WriteBuffer(static_cast<const char*>(memory_) + done, n);
        done += n;
    }
}

void TCustomMemoryStream::SaveToFile(const std::u16string& fileName)
{
    TWideFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

// ---- TMemoryStream ----

namespace {
constexpr int64_t kMemoryDelta = 0x2000;
}

TMemoryStream::~TMemoryStream() { std::free(Memory()); }

void TMemoryStream::SetCapacity(int64_t newCapacity)
{
    // Rounds up to a multiple of 0x2000 with a mask, which needs a power of two: 5000 becomes
    // 8192. A capacity equal to the current size is kept exact, so setting the same size again
    // trims the spare room.
    if (newCapacity > 0 && newCapacity != Size())
        newCapacity = (newCapacity + kMemoryDelta - 1) & ~(kMemoryDelta - 1);
    if (newCapacity == capacity_)
        return;
    void* memory = Memory();
    if (newCapacity == 0) {
        std::free(memory);
        memory = nullptr;
    } else {
        // On failure realloc leaves the old block valid, and as memory_ still points to it the
        // stream keeps its content.
        memory = std::realloc(memory, size_t(newCapacity));
        if (!memory)
            throw EStreamError("Out of memory while expanding memory stream");
    }
    capacity_ = newCapacity;
    SetPointer(memory, std::min(Size(), newCapacity));
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (position_ < 0 || count <= 0)
        return 0;
    const int64_t end = position_ + count;
    if (end > Size()) {
        if (end > capacity_)
            SetCapacity(end);
        SetPointer(Memory(), end);
    }
    std::memcpy(static_cast<char*>(Memory()) + position_, buffer, size_t(count));
    position_ = end;
    return count;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    const int64_t old = position_;
    SetCapacity(newSize);
    SetPointer(Memory(), newSize);
    if (old > newSize)
        Seek(0, soEnd);
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    SetPointer(nullptr, 0);
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    const int64_t count = stream.Size();
    // SetSize moves position_ only when it lies past the new end, so loading does not reset it to
    // 0.
    SetSize(count);
    int64_t done = 0;
    while (done < count) {
        const int32_t n = int32_t(std::min<int64_t>(count - done, 0x40000000));
        stream.ReadBuffer(static_cast<char*>(Memory()) + done, n);
        done += n;
    }
}

void TMemoryStream::LoadFromFile(const std::u16string& fileName)
{
    TWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// ---- TWideFileStream ----

namespace {

std::string FullName(const std::u16string& fileName)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(win::ToUtf8(fileName), ec);
    return ec ? win::ToUtf8(fileName) : full.lexically_normal().string();
}

} // namespace

TWideFileStream::TWideFileStream(const std::u16string& fileName, uint16_t mode)
    : THandleStream(mode == fmCreate ? WideFileCreate(fileName) : WideFileOpen(fileName, mode)),
      fileName_(fileName)
{
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr)
        return;
    // The error code is read before another call here can replace it. An exception from the
    // constructor skips this class's destructor, so the failed handle is never closed.
    const std::string reason = win::SystemErrorText(GetLastError());
    if (mode == fmCreate)
        throw EFCreateError(Format("Cannot create file \"%s\". %s", FullName(fileName).c_str(), reason.c_str()));
    throw EFOpenError(Format("Cannot open file \"%s\". %s", FullName(fileName).c_str(), reason.c_str()));
}

TWideFileStream::~TWideFileStream()
{
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
        CloseFileHandle(handle_);
}

// ---- TTempMemoryStream ----

TTempMemoryStream::TTempMemoryStream(const void* memory, int64_t size)
{
    SetPointer(const_cast<void*>(memory), size);
}

int32_t TTempMemoryStream::Write(const void*, int32_t)
{
    throw EStreamError("not support write.");
}

// ---- TResourceStream ----

TResourceStream::TResourceStream(HMODULE instance, const std::u16string& name, const std::u16string& type)
{
    if (!LoadModuleResource(instance, name.c_str(), type.c_str(), bytes_))
        throw EResNotFound(Format("Resource %s not found", win::ToUtf8(name).c_str()));
    // The stream reads straight out of bytes_, so bytes_ must not change once this pointer is
    // taken.
    SetPointer(bytes_.data(), int64_t(bytes_.size()));
}

int32_t TResourceStream::Write(const void*, int32_t)
{
    throw EStreamError("Can't write to a read-only resource stream");
}
