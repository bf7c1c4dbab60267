// Result codes of the burning library, and why the last operation of the
// calling thread failed.
#pragma once
#include <string>

namespace disc {
enum BurnError {
    BurnOk = 0,
    BurnFailed = 1,          // generic failure, or an operation not available
    BurnNoFolder = 2,        // the DVD folder is missing or holds no VIDEO_TS
    BurnImageToolFailed = 3, // genisoimage failed, or made no whole image
    BurnNoDrive = 4,         // the drive cannot be opened
    BurnNoDisc = 5,          // no disc, or a disc that cannot be written
    BurnNoSpace = 6,         // the image does not fit on the disc
    BurnWriteFailed = 7,     // the drive reported a failed write
    BurnNotErasable = 8,     // the disc is not rewritable
    BurnOutputFailed = 9,    // the image file cannot be written
};

// Why the calling thread's last failed operation failed, in the words of the
// system, of libburn or of the tool that failed (UTF-8); empty when nothing
// was said. ClearFailure starts each operation afresh.
const std::string& LastFailure();
void ClearFailure();
// Keeps why as the failure of the calling thread and answers code, so that
// a failure reads `return Failure(BurnNoDrive, why);`.
int Failure(int code, std::string why);
} // namespace disc
