/*
 * Shares memory between processes through named objects mapped into each one. Create makes, locks,
 * sizes and maps a new object, while Open maps one that exists; both first drop whatever this
 * instance held. The flag owner_ marks the side that created the name, and only that side unlinks
 * it in Close, which the destructor also runs.
 */
#include "WinSharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {
std::string ShmName(const std::string& name)
{
    // "blk" becomes "/blk", "/blk" stays as it is, and an empty name becomes "/".
    return name.empty() || name[0] != '/' ? "/" + name : name;
}
} // namespace

SharedMemory::~SharedMemory()
{
    Close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
{
    *this = std::move(other);
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    if (this != &other) {
        Close();
        name_ = std::move(other.name_);
        data_ = other.data_;
        size_ = other.size_;
        owner_ = other.owner_;
        lock_ = std::move(other.lock_);
        // The source is left empty, so its destructor neither unmaps the block nor unlinks the
        // name that moved here.
        other.data_ = nullptr;
        other.size_ = 0;
        other.owner_ = false;
    }
    return *this;
}

bool SharedMemory::Create(const std::string& name, size_t size)
{
    Close();
    std::string shm = ShmName(name);
    int fd = shm_open(shm.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Locked before it has a size: a start that sweeps meanwhile finds it
    // held, or empty and so no leftover.
    if (!lock_.Lock(fd)) {
        // The unlink may overwrite errno, which the caller reads for the reason.
        const int error = errno;
        shm_unlink(shm.c_str());
        errno = error;
        return false;
    }
    // A new object has length zero and must be sized before it is mapped. A size of 0 makes mmap
    // fail, so Create returns false.
    void* p = ftruncate(fd, off_t(size)) == 0 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                              : MAP_FAILED;
    if (p == MAP_FAILED) {
        const int error = errno;
        shm_unlink(shm.c_str());
        lock_.Release();
        errno = error;
        return false;
    }
    name_ = shm;
    data_ = p;
    size_ = size;
    owner_ = true;
    return true;
}

bool SharedMemory::Open(const std::string& name)
{
    Close();
    std::string shm = ShmName(name);
    int fd = shm_open(shm.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    // A block its creator has not sized yet is refused too.
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor.
    close(fd);
    if (p == MAP_FAILED)
        return false;
    name_ = shm;
    data_ = p;
    size_ = size_t(st.st_size);
    owner_ = false;
    return true;
}

void SharedMemory::Close()
{
    if (data_)
        munmap(data_, size_);
    // Unlinked before the lock goes, so a sweep cannot find the name unlocked.
    if (owner_)
        shm_unlink(name_.c_str());
    lock_.Release();
    data_ = nullptr;
    size_ = 0;
    owner_ = false;
    name_.clear();
}

// Named blocks are the files of the shared-memory file system.
constexpr char kBlockFolder[] = "/dev/shm";

SweepResult SharedMemory::RemoveLeftovers(const std::string& prefix)
{
    return win::RemoveLeftovers(kBlockFolder, prefix, NameTail::Random, {}, true);
}

std::filesystem::path SharedMemory::PathOf(const std::string& name)
{
    return kBlockFolder + ShmName(name);
}

} // namespace win
