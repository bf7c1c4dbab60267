// The burning library: writes a DVD folder to a disc or to an ISO image,
// erases rewritable discs and reads what a disc holds. Texts are 8-bit
// (UTF-8 here). A drive is a libburn address ("/dev/sr0", or "stdio:/path"
// for a pseudo-drive on a plain file). Every call returns 0 on success, else
// a code of QzBurnErrors.h; QzBurn_GetLastErrorText then tells why.
#pragma once
#include <cstdint>

#define QZBURN_EXPORT extern "C" __attribute__((visibility("default")))

// (code, context, third, fourth). Code 12 reports progress: third points to
// the total and fourth to the amount done, both 64-bit byte counts. Called on
// the thread that runs the operation.
using QzBurnProgressCallback = int (*)(int code, void* context, void* total, void* done);
constexpr int QZBURN_PROGRESS = 12;

#pragma pack(push, 1)
// Filled by QzBurn_GetDiscInformation; the caller zero-fills it.
struct QzBurnDiscInformation {
    uint8_t reserved0;
    uint8_t status; // 0 blank, 1 appendable, 2 complete (no more writing)
    uint8_t reserved2;
    uint8_t erasable; // non-zero: rewritable
    uint8_t reserved[29];
};
#pragma pack(pop)
static_assert(sizeof(QzBurnDiscInformation) == 33);

struct QzBurnDiscSpace {
    int64_t freeBytes;
    int64_t usedBytes;
    int64_t availableBytes;
};
static_assert(sizeof(QzBurnDiscSpace) == 24);

// The image being written lies in a hidden folder beside the image file,
// named and marked as its process's (WinOwnedNames.h): "<prefix>-<pid>-" and
// six letters or digits, so that what a killed program left is known as such
// and removed at its next start.
constexpr const char* QZBURN_PARTIAL_IMAGE_PREFIX = ".reel-image";

QZBURN_EXPORT int QzBurn_Eject(const char* drive);
QZBURN_EXPORT int QzBurn_Erase(const char* drive);
QZBURN_EXPORT int QzBurn_GetDiscInformation(const char* drive, QzBurnDiscInformation* info);
QZBURN_EXPORT int QzBurn_GetDiscSpace(const char* drive, QzBurnDiscSpace* space);
// The image takes the place of a regular file of the user's at imageFile;
// where anything else is there (a link, a folder, another user's file) it is
// written to the name with a random tail ("<name>-k3J9aQ.iso"), which
// QzBurn_GetLastImageFile then tells.
QZBURN_EXPORT int QzBurn_FromTreeToImage(const char* folder, const char* imageFile, const char* volumeLabel,
                                         QzBurnProgressCallback callback, void* context);
QZBURN_EXPORT int QzBurn_FromTreeToDisc(const char* folder, const char* drive, const char* volumeLabel,
                                        QzBurnProgressCallback callback, void* context);
// Why the calling thread's last operation failed, in the words of the
// system, of libburn or of the tool that failed (UTF-8; empty after a
// success), by the string getter convention: the length with its
// terminating zero, copied only when capacity (bytes) suffices.
QZBURN_EXPORT int QzBurn_GetLastErrorText(char* buffer, int capacity);
// The file the calling thread's last image went into (empty when it
// failed), by the same convention.
QZBURN_EXPORT int QzBurn_GetLastImageFile(char* buffer, int capacity);
