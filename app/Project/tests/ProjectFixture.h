// Real storyboard work for the project tests: timeline documents made with
// the engine's model calls, a menu over a shipped template, and a home and
// cache folder of the test's own.
#pragma once
#include "MenuFixture.h"
#include "ProjectFiles.h"
#include "QZ_Timeline.h"
#include "Watermark.h"

#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace projecttest {

namespace fs = std::filesystem;

// Everything a clip of the tests carries; what is not set stays the engine's.
struct ClipSetup {
    std::u16string file;
    double length = 4.0;
    double trimFrom = 0.0;
    std::u16string transition;  // tail transition, none when empty
    double transitionLength = 0.0;
    double fadeIn = 0.0, fadeOut = 0.0;
    int volume = 100;
    int mute = 0;
    int brightness = 0, contrast = 0, saturation = 0;
    int filter = 0, flip = 0, deinterlace = 0;
    int resize = 0;
    bool crop = false;
    RECT cropRect{0, 0, 0, 0};
    bool watermark = false;
    WatermarkData mark{};
    bool subPicture = false;
    ClipSubPicInfo sub{};
};

// Builds a clip from the setup, inserts it into the first main video track and returns it. The
// plain values are written on each call, so a setup left alone still writes its own defaults, such
// as volume 100.
inline TimelineClip* AddClip(TimelineDocument* document, const ClipSetup& setup)
{
    TimelineTrack* track = TDGetTrack(document, kTrackMainVideo, 0);
    TimelineClip* clip = TCCreate(kClipVideo);
    TCSetFileName(clip, setup.file.c_str());
    TCSetBeginTime(clip, 0, setup.length);
    // The physical length counts the trimmed lead as well: with length 4.0 and trimFrom 1.5 the
    // physical begin is 1.5 and the physical length 5.5.
    TCSetPhysicalBegin(clip, setup.trimFrom);
    TCSetPhysicalLength(clip, setup.length + setup.trimFrom);
    TCSetAudioFadeIn(clip, setup.fadeIn);
    TCSetAudioFadeOut(clip, setup.fadeOut);
    TCSetVolume(clip, setup.volume);
    TCSetAudioMute(clip, setup.mute);
    TCSetBrightness(clip, setup.brightness);
    TCSetContrast(clip, setup.contrast);
    TCSetSaturation(clip, setup.saturation);
    TCSetFilterFlag(clip, setup.filter);
    TCSetFlipFlag(clip, setup.flip);
    TCSetDeintelace(clip, setup.deinterlace);
    TCSetResizeStyle(clip, setup.resize);
    // The crop, watermark and subtitle blocks have a flag each. Without the flag the setter is not
    // called, and the clip keeps what TCCreate gave it.
    if (setup.crop)
        TCSetCropRect(clip, &setup.cropRect);
    if (setup.watermark)
        TCSetWaterMarkData(clip, &setup.mark);
    if (setup.subPicture)
        TCSetClipSubPicRec(clip, &setup.sub);
    TTInsertClipIndex(track, clip, -1);
    // The transition is set through the track, so the clip has to be inserted first.
    if (!setup.transition.empty())
        TTSetClipTailTransID(track, clip, setup.transition.c_str(), setup.transitionLength);
    // Pairs with TCCreate and comes after the insert. The caller gets a pointer it does not have
    // to release.
    TCRelease(clip);
    return clip;
}

template <size_t N>
void Put(char16_t (&field)[N], std::u16string_view text)
{
    // The field is a reference to the array, so sizeof covers all N characters and not a pointer.
    // The fill comes before the copy so that zeros follow the text: "Summer 2026" fills elements 0
    // to 10 and leaves zeros from 11 on.
    std::memset(field, 0, sizeof field);
    std::copy(text.begin(), text.end(), field);
}

// A mark of type 1: the text block is filled and the picture file stays zero. Position, size,
// transparency and point size are all different numbers, so a mix-up of two of them shows in a
// comparison.
inline WatermarkData TextMark()
{
    WatermarkData mark{};
    mark.enabled = 1;
    mark.left = 40;
    mark.top = 30;
    mark.width = 200;
    mark.height = 60;
    mark.type = 1;
    mark.transparency = 35;
    Put(mark.text.text, u"Summer 2026");
    Put(mark.text.faceName, u"DejaVu Sans");
    mark.text.color = 0x00336699;
    mark.text.pointSize = 28;
    // Two separate style bits, 5 together, so losing either one changes the value.
    mark.text.style = 1 | 4;
    return mark;
}

// The counterpart of TextMark: type 0, with the picture file filled and the text block left zero.
inline WatermarkData PictureMark(const std::u16string& picture)
{
    WatermarkData mark{};
    mark.enabled = 1;
    mark.left = 600;
    mark.top = 420;
    mark.width = 96;
    mark.height = 48;
    mark.type = 0;
    mark.transparency = 70;
    Put(mark.pictureFile, picture);
    return mark;
}

inline ClipSubPicInfo ShownSubtitle()
{
    ClipSubPicInfo sub{};
    // The flags that are on hold -1 and not 1, so a check must compare with -1 or test for
    // nonzero.
    sub.bSubTitle = -1;
    sub.uSubPicID = 0x21;
    sub.bUseDefaultStyle = 0;
    Put(sub.szFontName, u"DejaVu Serif");
    sub.nFontSize = 22;
    sub.uStyle = 2;
    sub.Color = 0x00FFFF00;
    sub.bShadow = -1;
    sub.crColor = 0x00101010;
    sub.nXOffset = 2;
    sub.nYOffset = 3;
    sub.nOpacity = 80;
    sub.nBlurSize = 1;
    sub.nHalation = 4;
    sub.crHalation = 0x00202020;
    sub.nAngle = 5;
    sub.nLeftTopX = 48;
    sub.nLeftTopY = 400;
    sub.nSubTitleTrans = 15;
    sub.nSubTitleIdx = 1;
    return sub;
}

// A home, config and cache folder of the test's own.
struct TempHome {
    testsupport::TempDir dir;
    // The values from before the test, in the order of kNames. An empty string stands for a
    // variable to be unset again.
    std::string saved[3];
    static constexpr const char* kNames[3] = {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

    TempHome()
    {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kNames[i]);
            // Copied into a string at once, because the pointer from getenv need not survive the
            // setenv calls below.
            saved[i] = value ? value : "";
        }
        // Only the home folder itself is created; the cache and config folders below it are just
        // named.
        fs::create_directories(dir / "home");
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "home/.cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
    }
    // The variables belong to the whole process, so they are put back here, before the member dir
    // is destroyed.
    ~TempHome()
    {
        for (int i = 0; i < 3; ++i) {
            if (saved[i].empty())
                unsetenv(kNames[i]);
            else
                setenv(kNames[i], saved[i].c_str(), 1);
        }
    }
};

// A storyboard of titlesets, a menu with one title per titleset, output
// settings, and a folder for project files.
struct ProjectFixture : ::testing::Test {
    // Declared first, so the variables point into the test's folder before the menu is made, and
    // are restored only after the other members are gone.
    TempHome home;
    testsupport::TempDir files;
    // Owned by the fixture: the destructor destroys each one, so a test must not do it.
    std::vector<TimelineDocument*> documents;
    std::unique_ptr<menutest::Menu> menu = std::make_unique<menutest::Menu>();
    TProjectOutputSettings output;

    ProjectFixture()
    {
        output.volumeLabel = u"HOLIDAY 2026";
        output.kind = TOutputKind::DvdFolder;
        output.norm = 1;
        output.aspect = 1;
        output.discType = 1;
        output.quality = 2;
        // Path needs the member files, which is ready by the time the constructor body runs. The
        // output paths are only named here, not created.
        output.dvdFolder = Path("dvd");
        output.isoFileName = Path("disc.iso");
        output.tempPath = Path("temp/");
    }
    ~ProjectFixture() override
    {
        for (TimelineDocument* document : documents)
            TDDestroy(document);
    }

    std::u16string Path(const std::string& name) const { return win::ToUtf16((files / name).string()); }

    // Adds the document and its menu title together, so that document i and title i stay a pair.
    TimelineDocument* AddTitleset()
    {
        documents.push_back(TDCreate());
        menu->AddTitles(1);
        return documents.back();
    }

    TProjectWork Work()
    {
        TProjectWork work;
        // Captures the fixture, so the work must not outlive it. The list is read at call time, so
        // titlesets added after Work() are seen too. With two documents, 0 and 1 answer a document
        // and 2 answers null.
        work.titlesets = [this](int i) {
            return i < int(documents.size()) ? documents[size_t(i)] : nullptr;
        };
        work.menuManager = menu->host;
        work.output = output;
        return work;
    }

    // The names in the folder, sorted.
    static std::vector<std::string> Entries(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to be comparable with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace projecttest
