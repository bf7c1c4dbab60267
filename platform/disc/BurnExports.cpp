// The QzBurn exports; no exception leaves them.
#include "QzBurn.h"

#include "ExportGuard.h"

#include "BurnDrive.h"
#include "QzBurnErrors.h"

#include <cstring>

namespace {

std::string Text(const char* s)
{
    return s ? s : "";
}

// Every operation starts with no failure of its own told yet.
template <class Body>
int Operation(Body body, const char* where = __builtin_FUNCTION())
{
    disc::ClearFailure();
    return ExportGuard<int>(disc::BurnFailed, body, where);
}

// The string getter convention: the length with the terminating zero,
// copied only when the capacity (bytes) suffices.
int CopyOut(const std::string& text, char* buffer, int capacity)
{
    const int needed = int(text.size()) + 1;
    if (buffer && capacity >= needed)
        std::memcpy(buffer, text.c_str(), size_t(needed));
    return needed;
}

disc::ProgressFn Reporter(QzBurnProgressCallback callback, void* context)
{
    if (!callback)
        return {};
    return [callback, context](int64_t total, int64_t done) {
        callback(QZBURN_PROGRESS, context, &total, &done);
    };
}

} // namespace

QZBURN_EXPORT int QzBurn_Eject(const char* drive)
{
    return Operation([&]() -> int {
        return disc::EjectDisc(Text(drive));
    });
}

QZBURN_EXPORT int QzBurn_Erase(const char* drive)
{
    return Operation([&]() -> int {
        return disc::EraseDisc(Text(drive));
    });
}

QZBURN_EXPORT int QzBurn_GetDiscInformation(const char* drive, QzBurnDiscInformation* info)
{
    return Operation([&]() -> int {
        if (!info)
            return disc::BurnFailed;
        disc::DiscInfo d;
        int rc = disc::ReadDiscInfo(Text(drive), d);
        if (rc != disc::BurnOk)
            return rc;
        info->status = d.state == disc::DiscState::Blank ? 0 : d.state == disc::DiscState::Appendable ? 1 : 2;
        info->erasable = d.erasable ? 1 : 0;
        return disc::BurnOk;
    });
}

QZBURN_EXPORT int QzBurn_GetDiscSpace(const char* drive, QzBurnDiscSpace* space)
{
    return Operation([&]() -> int {
        if (!space)
            return disc::BurnFailed;
        disc::DiscInfo d;
        int rc = disc::ReadDiscInfo(Text(drive), d);
        if (rc != disc::BurnOk)
            return rc;
        space->freeBytes = d.freeBytes;
        space->usedBytes = d.usedBytes;
        // A rewritable disc is erased before it is burnt: what it holds then counts.
        space->availableBytes = disc::AvailableBytes(d);
        return disc::BurnOk;
    });
}

QZBURN_EXPORT int QzBurn_FromTreeToImage(const char* folder, const char* imageFile, const char* volumeLabel,
                                         QzBurnProgressCallback callback, void* context)
{
    return Operation([&]() -> int {
        if (!folder || !imageFile || !*imageFile)
            return disc::BurnFailed;
        return disc::WriteIsoImage(folder, imageFile, Text(volumeLabel), Reporter(callback, context));
    });
}

QZBURN_EXPORT int QzBurn_FromTreeToDisc(const char* folder, const char* drive, const char* volumeLabel,
                                        QzBurnProgressCallback callback, void* context)
{
    return Operation([&]() -> int {
        if (!folder)
            return disc::BurnFailed;
        return disc::BurnFolder(folder, Text(drive), Text(volumeLabel), Reporter(callback, context));
    });
}

QZBURN_EXPORT int QzBurn_GetLastErrorText(char* buffer, int capacity)
{
    return ExportGuard<int>(0, [&]() -> int { return CopyOut(disc::LastFailure(), buffer, capacity); });
}

QZBURN_EXPORT int QzBurn_GetLastImageFile(char* buffer, int capacity)
{
    return ExportGuard<int>(0, [&]() -> int { return CopyOut(disc::LastImageFile(), buffer, capacity); });
}
