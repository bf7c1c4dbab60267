// What the output page hands to the converting window for one job.
#pragma once
#include "ChapterRoll.h"
#include "QZ_DVDMenuData.h"

#include <cstdint>
#include <string>

// Output kinds of TBurnInfo::OutputType.
constexpr uint8_t kOutputISO = 0;
constexpr uint8_t kOutputDisc = 1;
constexpr uint8_t kOutputFolder = 2;

struct TBurnInfo {
    std::u16string TempPath;      // the work folder, ending with "/"; titles, menus and (ISO, disc) the DVD folder
    std::u16string OutputPath;    // the folder JobPilot fills: TempPath for ISO and disc, the chosen folder else
    HMENUDATA MenuData = nullptr; // the menu data store (the window takes no reference of its own)
    TLHANDLE TitleList = nullptr; // the title list, one entry per timeline document
    uint8_t OutputType = kOutputFolder;
    std::u16string VolumeLabel;
    int32_t DriveIndex = 0;       // index of the burner in the drive list (not read by the window)
    std::u16string Drive;         // the burner's address (a device path or "stdio:<file>")
    std::u16string ISOFile;
    int32_t TVStandard = 0;       // 0 NTSC, 1 PAL
    int32_t Aspect = 0;           // 0 4:3, 1 16:9
    int32_t VideoBitrate = 6000;  // kbit/s
    int32_t MaxBitrate = 7200;    // kbit/s
};
