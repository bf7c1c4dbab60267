// Optical drives through libburn. A drive is named by its libburn address:
// a device ("/dev/sr0") or a pseudo-drive on a plain file ("stdio:/path").
#pragma once
#include "IsoImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace disc {

enum class DiscState { Blank, Appendable, Full, NoDisc, Unknown };

struct DiscInfo {
    DiscState state = DiscState::Unknown;
    bool erasable = false;
    int64_t freeBytes = 0;
    int64_t usedBytes = 0;
    // What the whole medium holds as the drive reports it (formatted or
    // achievable size); 0 when it does not say.
    int64_t capacityBytes = 0;
};

// The bytes a burn can use: on a rewritable disc everything it holds once
// erased, else its free space.
int64_t AvailableBytes(const DiscInfo& info);

// The addresses of the optical drives found on this machine.
std::vector<std::string> ScanDrives();

// 0 or an error code of QzBurnErrors.h. A drive that cannot be written (a
// pseudo-drive's file that cannot be opened for writing) is BurnNoDrive,
// with libburn's words.
int ReadDiscInfo(const std::string& drive, DiscInfo& info);
int EraseDisc(const std::string& drive);
int EjectDisc(const std::string& drive);
// Images the DVD folder straight onto the disc: genisoimage's output is fed to
// the drive through a pipe, no image file is kept.
int BurnFolder(const std::string& folder, const std::string& drive, const std::string& label,
               const ProgressFn& progress);

} // namespace disc
