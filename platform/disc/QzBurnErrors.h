// Result codes of the burning library.
#pragma once

namespace disc {
enum BurnError {
    BurnOk = 0,
    BurnFailed = 1,          // generic failure, or an operation not available
    BurnNoFolder = 2,        // the DVD folder is missing or holds no VIDEO_TS
    BurnImageToolFailed = 3, // genisoimage failed
    BurnNoDrive = 4,         // the drive cannot be opened
    BurnNoDisc = 5,          // no disc, or a disc that cannot be written
    BurnNoSpace = 6,         // the image does not fit on the disc
    BurnWriteFailed = 7,     // the drive reported a failed write
    BurnNotErasable = 8,     // the disc is not rewritable
    BurnOutputFailed = 9,    // the image file cannot be written
};
} // namespace disc
