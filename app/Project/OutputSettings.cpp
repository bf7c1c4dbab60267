/*
 * Converts the output settings to the fixed-size disc record and back. Filling starts from a
 * zeroed record and reports a path that does not fit, while reading back has no failure and gives
 * -1 for a disc type or quality it cannot use. The label goes through the same cut in both
 * directions.
 */
#include "OutputSettings.h"

#include "FieldText.h"

#include <cstring>

namespace {

// The value is unsigned, so one comparison covers both ends: a -1 in the record arrives as
// 4294967295, exceeds last and comes back as -1.
int InRangeOrNone(UINT value, UINT last)
{
    return value <= last ? int(value) : -1;
}

std::u16string Label(std::u16string_view text)
{
    return std::u16string(text.substr(0, kMaxVolumeLabel));
}

} // namespace

bool operator==(const TProjectOutputSettings& a, const TProjectOutputSettings& b)
{
    // Each field takes part, tempPath included. A field added to the struct has to be added here
    // too, or two settings that differ in it would count as equal.
    return a.volumeLabel == b.volumeLabel && a.kind == b.kind && a.norm == b.norm &&
           a.aspect == b.aspect && a.discType == b.discType && a.quality == b.quality &&
           a.dvdFolder == b.dvdFolder && a.isoFileName == b.isoFileName && a.tempPath == b.tempPath;
}

bool FillDiscScribeParam(const TProjectOutputSettings& settings, DiscScribeParam& param,
                         std::u16string* tooLong)
{
    std::memset(&param, 0, sizeof param);
    PutFieldText(param.VolumeLabel, Label(settings.volumeLabel));
    param.IsBurnToIso = settings.kind == TOutputKind::IsoImage ? -1 : 0;
    param.IsSaveDvdFolder = settings.kind == TOutputKind::DvdFolder ? -1 : 0;
    param.Norm = settings.norm != 0 ? 1 : 0;
    param.Aspect = settings.aspect != 0 ? 1 : 0;
    // The record's field is unsigned, so the -1 that stands for no choice is stored as 0, and a
    // reload then gives 0.
    param.DiskType = UINT(settings.discType > 0 ? settings.discType : 0);
    param.Quality = UINT(settings.quality > 0 ? settings.quality : 0);

    bool fits = true;
    auto put = [&](auto& field, const std::u16string& text) {
        // The first text that does not fit is the one reported; a later one is still put, so its
        // field is filled or emptied as usual.
        if (!PutFieldText(field, text) && fits) {
            fits = false;
            if (tooLong)
                *tooLong = text;
        }
    };
    PutFieldText(param.TempPath, settings.tempPath);
    put(param.DvdFolder, settings.dvdFolder);
    put(param.IsoFileName, settings.isoFileName);
    return fits;
}

TProjectOutputSettings OutputSettingsFromParam(const DiscScribeParam& param)
{
    TProjectOutputSettings settings;
    settings.volumeLabel = Label(FieldText(param.VolumeLabel));
    settings.kind = param.IsBurnToIso      ? TOutputKind::IsoImage
                    : param.IsSaveDvdFolder ? TOutputKind::DvdFolder
                                            : TOutputKind::Disc;
    settings.norm = param.Norm != 0 ? 1 : 0;
    settings.aspect = param.Aspect != 0 ? 1 : 0;
    settings.discType = InRangeOrNone(param.DiskType, 1);
    settings.quality = InRangeOrNone(param.Quality, 2);
    settings.dvdFolder = FieldText(param.DvdFolder);
    settings.isoFileName = FieldText(param.IsoFileName);
    settings.tempPath = FieldText(param.TempPath);
    return settings;
}
