// Named shared memory between processes (shm_open), owner-only.
#pragma once
#include "WinTypes.h"

#include <string>

namespace win {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates (or replaces) the named block of the given size, readable and
    // writable by the owner only. The name is removed when this object goes.
    bool Create(const std::string& name, size_t size);
    // Maps an existing named block, whole.
    bool Open(const std::string& name);
    void Close();

    // Removes the user's blocks named with prefix (win::OwnedPrefix) whose
    // process is gone, which the process could not remove itself. Answers
    // how many were removed.
    static int RemoveLeftovers(const std::string& prefix);

    void* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool IsOpen() const { return data_ != nullptr; }

private:
    std::string name_;
    void* data_ = nullptr;
    size_t size_ = 0;
    bool owner_ = false;
};

} // namespace win
