/*
 * Turns a job's length and quality into megabytes and tests them against the free space of two
 * folders. CheckFreeSpace gathers the facts from settings, conversion library and file system,
 * then hands them to ComputeFreeSpaceResult, which touches no disk and so can be run on made-up
 * facts. The conversion library is loaded on first use.
 */
#include "DiskSpace.h"

#include "ConverterLib.h"
#include "SysConfigs.h"
#include "WideFileUtils.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

int64_t RateKbits(int quality)
{
    switch (quality) {
    case 0: return 5120;
    case 1: return 7520;
    case 2: return 10112;
    default: return 0;
    }
}

int64_t FreeMB(const std::u16string& folder)
{
    try {
        if (!ConverterLib().Loaded())
            LoadConverterLibrary();
    } catch (const Exception&) {
        return 0;  // nothing known reads as no room
    }
    return QEGetDiskFreeSpace(ConverterLib(), folder) / 1024 / 1024;
}

// The device of the nearest existing folder on the path; -1 when none.
int64_t DeviceOf(const std::u16string& folder)
{
    std::filesystem::path path(widefmt::ToUtf8(folder));
    std::error_code ec;
    // The folder may not be created yet, so the climb ends at the parent it would be made in. A
    // relative path with no existing part runs empty and gives -1.
    while (!path.empty() && !std::filesystem::exists(path, ec)) {
        // The root is its own parent; without this the loop could spin forever.
        if (path == path.parent_path())
            break;
        path = path.parent_path();
    }
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return -1;
    return int64_t(info.st_dev);
}

} // namespace

uint16_t ComputeFreeSpaceResult(int kind, int quality, double seconds, const TSpaceFacts& facts,
                                int64_t& neededMB, int64_t& secondMB)
{
    // Kilobits to megabytes: 3600 s at quality 1 is 3600 * 7520 / 8 / 1024 = 3304.69.
    const double base = seconds * double(RateKbits(quality)) / 8 / 1024;
    double needed = kind == kSpaceDVDFolder ? base : 2 * base;
    const double second = kind == kSpaceDisc ? 0 : base;
    uint16_t result = 0;
    const auto tempShort = [&](double mb) { return mb > double(facts.tempFreeMB); };
    if (!facts.sameFileSystem && kind != kSpaceDisc) {
        if (tempShort(needed))
            result = kSpaceTempShort;
        if (second > double(facts.outputFreeMB))
            result |= kind == kSpaceDVDFolder ? 1 : 2;
    } else if (kind == kSpaceDisc) {
        if (tempShort(needed))
            result = kSpaceTempShort;
    } else if (kind == kSpaceDVDFolder) {
        // Both copies draw on the same free space here, so twice the base is tested while neededMB
        // still reports one.
        if (tempShort(2 * base))
            result = kSpaceTempShort | 1;
    } else if (kind == kSpaceISOImage) {
        if (tempShort(needed))
            result = kSpaceTempShort | 2;
    }
    // Cut only after the tests: 3304.69 needed against 3304 free is short, though 3304 is
    // reported.
    neededMB = int64_t(needed);
    secondMB = int64_t(second);
    return result;
}

uint16_t CheckFreeSpace(const std::u16string& outputFolder, int kind, int quality, double seconds,
                        int64_t& neededMB, int64_t& secondMB)
{
    const std::u16string tempFolder = SysConfig.ReadString(u"System", u"TempPath", u"");
    TSpaceFacts facts;
    facts.tempFreeMB = FreeMB(tempFolder);
    facts.outputFreeMB = outputFolder.empty() ? 0 : FreeMB(outputFolder);
    facts.sameFileSystem = kind == kSpaceDisc || DeviceOf(tempFolder) == DeviceOf(outputFolder);
    return ComputeFreeSpaceResult(kind, quality, seconds, facts, neededMB, secondMB);
}
