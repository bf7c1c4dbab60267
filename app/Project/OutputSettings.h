// The output page's settings as a project keeps them, and their exchange
// with the project's disc-writing record.
#pragma once
#include "ProjectRecords.h"

#include <string>

// What a job produces; the output page's radio buttons.
enum class TOutputKind { Disc = 0, DvdFolder = 1, IsoImage = 2 };

// A DVD's volume label holds at most 32 characters; longer labels are cut
// to that length when saved and when loaded.
constexpr size_t kMaxVolumeLabel = 32;

struct TProjectOutputSettings {
    std::u16string volumeLabel;
    TOutputKind kind = TOutputKind::Disc;
    int norm = 0;       // 0 NTSC, 1 PAL
    int aspect = 0;     // 0 4:3, 1 16:9
    int discType = 0;   // 0 "DVD-R 4.5G", 1 "DVD-R 9.0G"; -1 from a file: leave the control
    int quality = 0;    // 0, 1, 2; -1 from a file: leave the control
    std::u16string dvdFolder;
    std::u16string isoFileName;
    std::u16string tempPath;  // [System] TempPath at the save; the window does not use it on load
};

bool operator==(const TProjectOutputSettings& a, const TProjectOutputSettings& b);

// Fills the whole record (burner and engine 0). False, with tooLong set to
// the path, when the DVD folder or the image file name does not fit its field
// (that field is then left empty). A temporary folder too long for its field
// is stored empty: nothing reads it back.
bool FillDiscScribeParam(const TProjectOutputSettings& settings, DiscScribeParam& param,
                         std::u16string* tooLong = nullptr);

// The settings a loaded record gives the output page: the image wins over
// the folder, the folder over the disc; a disc type or quality out of range
// comes back as -1.
TProjectOutputSettings OutputSettingsFromParam(const DiscScribeParam& param);
