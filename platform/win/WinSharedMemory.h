// Named shared memory between processes (shm_open), owner-only.
#pragma once
#include "WinOwnedNames.h"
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

    // Creates the named block of the given size, readable and writable by
    // the owner only, and holds it locked (WinOwnedNames.h) while this object
    // has it. False (errno telling why, EEXIST for a name that is taken) when
    // it cannot be made; a block of that name is never replaced. The name is
    // removed when this object goes.
    bool Create(const std::string& name, size_t size);
    // Maps an existing named block, whole.
    bool Open(const std::string& name);
    void Close();

    // Removes the user's blocks named "<prefix>-<id>-<random tail>" whose
    // creator is gone (killed before it could remove them): those whose lock
    // can be taken.
    static SweepResult RemoveLeftovers(const std::string& prefix);
    // The file the named block is in the shared-memory file system.
    static std::filesystem::path PathOf(const std::string& name);

    void* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool IsOpen() const { return data_ != nullptr; }

private:
    std::string name_;
    void* data_ = nullptr;
    size_t size_ = 0;
    bool owner_ = false;
    OwnerMark lock_;
};

} // namespace win
