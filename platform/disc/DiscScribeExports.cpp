// The QZ_DiscScribe exports; no exception leaves them.
#include "QZ_DiscScribe.h"

#include "BurnDrive.h"
#include "ExportGuard.h"
#include "QzBurnErrors.h"
#include "WinMessages.h"
#include "WinText.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The mutex guards scanned, names and checkFailure, which the exports and the check threads share;
// window is atomic and is read without the lock.
struct Scribe {
    std::mutex mutex;
    std::atomic<HWND> window{nullptr};
    bool scanned = false;
    std::vector<std::u16string> names;
    std::u16string checkFailure; // why the last disc check found the disc unusable
};

Scribe& State()
{
    static Scribe* scribe = new Scribe; // checks may still run at exit
    return *scribe;
}

std::vector<std::u16string> FindDrives()
{
    std::vector<std::u16string> names;
    for (const auto& adr : disc::ScanDrives())
        names.push_back(win::ToUtf16(adr));
    if (const char* extra = std::getenv("REELPRESS_BURN_DRIVES")) {
        std::string list = extra;
        size_t start = 0;
        // The bound is <= so that a trailing ';' is handled: for "a;" the second round starts at
        // 2, the list's size, where substr still gives an empty item. Empty items are dropped, so
        // "a;;b" yields a and b.
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!item.empty())
                names.push_back(win::ToUtf16(item));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return names;
}

// The drive list, made on first need.
std::vector<std::u16string>& Names()
{
    // The caller must already hold the mutex: it is not recursive, so locking it here as well
    // would hang.
    Scribe& s = State();
    if (!s.scanned) {
        s.names = FindDrives();
        s.scanned = true;
    }
    return s.names;
}

// A usable disc can be written now, or can be once it is erased.
LPARAM CheckDisc(const std::string& drive)
{
    disc::ClearFailure();
    if (drive.empty())
        return disc::Failure(disc::BurnNoDrive, "there is no such burner");
    disc::DiscInfo info;
    int rc = disc::ReadDiscInfo(drive, info);
    if (rc != disc::BurnOk)
        return rc;
    bool writable = info.state == disc::DiscState::Blank || info.state == disc::DiscState::Appendable;
    // A full disc that can be erased also answers 0.
    return writable || info.erasable ? 0 : disc::Failure(disc::BurnNoDisc, "the disc is full and cannot be erased");
}

} // namespace

QZ_DISCSCRIBE_API void BNRegisterMsgHwnd(HWND window)
{
    ExportGuard([&] {
        State().window = window;
    });
}

QZ_DISCSCRIBE_API void BNCheckBurnDriver()
{
    ExportGuard([&] {
        {
            // The scan runs under the lock, so the getters wait for the new list. The lock ends
            // before the message is posted, leaving the window free to ask for the names at once.
            std::lock_guard lock(State().mutex);
            State().names = FindDrives();
            State().scanned = true;
        }
        PostMessage(State().window, WM_DISCSCRIBE_NOTIFY, DISCSCRIBE_DRIVES_READY, 0);
    });
}

QZ_DISCSCRIBE_API void BNCheckNeroVersion() {}

QZ_DISCSCRIBE_API int BNGetBurnDriverCount()
{
    return ExportGuard<int>(0, [&]() -> int {
        std::lock_guard lock(State().mutex);
        return int(Names().size());
    });
}

QZ_DISCSCRIBE_API const WCHAR* BNGetBurnDriverName(int index)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        std::lock_guard lock(State().mutex);
        auto& names = Names();
        // The pointer reaches into the kept list, so it lasts until BNCheckBurnDriver replaces
        // that list.
        return index >= 0 && index < int(names.size()) ? names[size_t(index)].c_str() : nullptr;
    });
}

QZ_DISCSCRIBE_API void BNGetDiskInfo(int index)
{
    ExportGuard([&] {
        // Stays empty for an index out of range; CheckDisc then answers BurnNoDrive, so a bad
        // index is reported by the same message as a bad disc.
        std::string drive;
        {
            std::lock_guard lock(State().mutex);
            auto& names = Names();
            if (index >= 0 && index < int(names.size()))
                drive = win::ToUtf8(names[size_t(index)]);
        }
        // Read before the thread starts, so the answer goes to the window registered at the time
        // of the request.
        HWND window = State().window;
        std::thread([drive, window] {
            const LPARAM result = CheckDisc(drive);
            {
                // LastFailure belongs to this worker thread, so its words must be copied into the
                // shared state here, and before the post, for the window's handler to find them
                // through BNGetDiskErrorText.
                std::lock_guard lock(State().mutex);
                State().checkFailure = result ? win::ToUtf16(disc::LastFailure()) : std::u16string();
            }
            PostMessage(window, WM_DISCSCRIBE_NOTIFY, DISCSCRIBE_DISC_CHECKED, result);
        }).detach();
    });
}

QZ_DISCSCRIBE_API int BNGetDiskErrorText(WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(0, [&]() -> int {
        std::lock_guard lock(State().mutex);
        return win::CopyOut(State().checkFailure, buffer, capacity);
    });
}
