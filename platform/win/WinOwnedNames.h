// What the program keeps while it works in folders it shares with the user
// and with other copies of itself (the temporary folder, the DVD and image
// folders the user chose, the shared-memory folder) has a name of one shape
// and carries a mark that its maker holds locked for as long as it uses it.
// A copy that ends without cleaning up (killed) leaves both, but its locks go
// with it, whatever pid namespace it ran in. A later start removes what is
// named so and marked so and whose lock it can take, and nothing else: not
// the user's files that look alike, not what another user owns, not what a
// running copy holds.
//
// The name: "<prefix>-<id>-<tail>". The id is the process id of the maker
// (for a tool's folder, of the program that started the tool) as its own pid
// namespace counts it, there for people who read the folder; whether the
// maker runs is told by the lock alone. The tail is one of NameTail; where
// others may make names in the same folder first (/dev/shm, a shared
// temporary folder) it is Random, so that no one can take a name before us.
//
// The mark: a regular file of the user's, made new (never through a link,
// never taken over), holding kOwnerMarkText, which its maker locks (flock,
// exclusive) before it writes the text, and keeps locked. A folder carries it
// inside as kOwnerMarkName. A shared-memory block, whose bytes are its data,
// is locked itself.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct stat;

namespace win {

enum class NameTail {
    Random, // six letters or digits, as mkstemp and mkdtemp give them
    Stamp,  // a time "YYYY-MM-DD-HHMMSS", then "-<n>" when that name was taken
};

// "<prefix>-<owner>-"; the owner is this process unless given.
std::string OwnedPrefix(const std::string& prefix, int owner = 0);
// True when name is "<prefix>-<id>-<tail>" exactly: the id a process id
// (1 to 2^31-1, no leading zero) and the tail of that kind.
bool IsOwnedName(const std::string& name, const std::string& prefix, NameTail tail);
// A Random tail drawn from the system's random source: no one can tell the
// next from the ones before; kRandomTailLength letters or digits.
constexpr size_t kRandomTailLength = 6;
std::string RandomTail();
// What holds the entry at path, looked at without following a link, in
// words: "a file of user nobody (65534)", "a link of user root (0)"; empty
// when nothing is there.
std::string NameHolder(const std::filesystem::path& path);
// The same for what the system told of an entry.
std::string NameHolder(const struct stat& st);
// The same with its permissions: "a folder of user nobody (65534) with mode
// 0777".
std::string NameHolderAndMode(const struct stat& st);

// A descriptor, closed with the object.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // The descriptor is the caller's from now on.
    int release();

private:
    int fd_;
};

// The mark inside a folder, and the text every mark holds.
constexpr char kOwnerMarkName[] = ".reelpress-owner";
constexpr char kOwnerMarkText[] =
    "Made by Reelpress. A running copy holds this file locked while it uses what it marks;\n"
    "once none does, the program's next start removes it.\n";

// A mark this process holds.
class OwnerMark {
public:
    OwnerMark() = default;
    // The lock goes; the file stays, as when the process is killed.
    ~OwnerMark();
    OwnerMark(OwnerMark&& other) noexcept;
    OwnerMark& operator=(OwnerMark&& other) noexcept;
    OwnerMark(const OwnerMark&) = delete;
    OwnerMark& operator=(const OwnerMark&) = delete;

    // Makes the mark new at path, locked; false (errno telling why) when
    // anything is there already or nothing can be made.
    bool Make(const std::filesystem::path& path);
    // The same for the entry name of the folder open as dirFd, which path
    // names.
    bool MakeAt(int dirFd, const std::string& name, const std::filesystem::path& path);
    // Locks a file this process made and keeps open (a shared-memory block);
    // the descriptor is the mark's from now on, closed when it goes.
    bool Lock(int fd);

    bool Held() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // The mark's file goes, then the lock.
    void Remove();
    // The lock goes; the file stays.
    void Release();

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// A folder made new with its mark inside, held for the object's life and
// removed with all it holds when the object goes (unless released or kept).
// It is made, checked and marked through the open handle of the folder it
// lies in, and kept open itself: HandlePath reaches this very folder, also
// where someone else controls a folder above it.
class OwnedFolder {
public:
    OwnedFolder() = default;
    ~OwnedFolder();
    OwnedFolder(OwnedFolder&& other) noexcept;
    OwnedFolder& operator=(OwnedFolder&& other) noexcept;
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;

    // A new owner-only folder "<prefix>-<owner>-" and a random tail in dir
    // (the system's temporary folder when empty), the owner this process
    // unless given; a taken name gives another tail, for as long as names
    // are taken. False (errno telling why) when none can be made.
    bool MakeTemp(const std::filesystem::path& dir, const std::string& prefix, int owner = 0);
    // The same in the folder open as dirFd, which dir names.
    bool MakeTempAt(int dirFd, const std::filesystem::path& dir, const std::string& prefix, int owner = 0);

    bool Made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // A path to the folder through its open handle ("/proc/<pid>/fd/<n>"),
    // which this process and the programs it starts can use: no name of a
    // folder above it is looked up again. path() where the system gives
    // none.
    std::filesystem::path HandlePath() const;
    // Removes the files directly inside the folder (links too, never
    // followed), not its mark; folders inside stay. Answers how many went.
    int RemoveFiles();
    // Removes the folder with all it holds, its mark last, then lets go.
    void Remove();
    // Lets go of the lock; the folder stays, marked: from now on a start of
    // any copy removes it unless the caller of RemoveLeftovers keeps it.
    void Release();
    // The folder, moved to at by its user, is the user's now: its mark goes,
    // then the lock.
    void Keep(const std::filesystem::path& at);

private:
    // Closes the folder's handle and forgets it.
    void Forget();

    std::filesystem::path path_;
    int fd_ = -1;
    OwnerMark mark_;
};

// What a file is as a mark, looked at without following a link.
enum class MarkState {
    None, // no mark: missing, a link, not a regular file, another user's, another text
    Live, // a mark whose maker runs: its lock is held
    Gone, // a mark whose maker is gone
};
MarkState ProbeMark(const std::filesystem::path& file);

struct SweepResult {
    std::vector<std::filesystem::path> removed;
    std::vector<std::string> failures; // each a path and the system's words
    void Add(const SweepResult& other);
};
// Removes from folder the leftovers of makers that are gone, named
// "<prefix>-<id>-<tail>": folders of the user's, never reached through a
// link, holding a mark whose lock it takes, with all they hold (links inside
// removed, never followed; what another user put there stays, and so does the
// folder), but the folder at keep. With lockedItself the leftovers are files
// of the user's locked themselves (shared-memory blocks) instead.
SweepResult RemoveLeftovers(const std::filesystem::path& folder, const std::string& prefix, NameTail tail,
                            const std::filesystem::path& keep = {}, bool lockedItself = false);

} // namespace win
