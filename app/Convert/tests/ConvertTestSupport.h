// What the converting window's tests share: generated clips, timeline
// documents over them, a one-page menu over the titles, the window's
// message boxes answered from a script, and a DVD read back with libdvdread.
#pragma once
#include "ConverterForm.h"
#include "MessageBoxes.h"
#include "QZ_Timeline.h"
#include "SkinEngine.h"
#include "TestClips.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace converttest {

inline void UseDefaultSkin()
{
    const QString folder = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
    if (SkinEngine().SkinPath() != folder)
        SkinEngine().SetSkinPath(folder);
    for (const char16_t* f : {u"Controls", u"SkinForm"})
        ASSERT_TRUE(SkinEngine().LoadSkinFile(f));
}

inline ::testing::AssertionResult MatchesReference(const QImage& image, const char* name)
{
    return testsupport::matchesReferencePicture(image, QString(CONVERT_TEST_DATA "/%1.png").arg(name),
                                                "REEL_WRITE_CONVERT_REFERENCES");
}

// A small clip with pictures and sound, `seconds` long at 25 frames per second.
std::filesystem::path Clip(int n, double seconds = 1.0);

// Timeline documents, one per title, each over clips appended to its main track.
class Titles {
public:
    Titles() = default;
    ~Titles();
    Titles(const Titles&) = delete;
    Titles& operator=(const Titles&) = delete;
    // Adds a title of the files, each clip `seconds` long.
    void Add(const std::vector<std::filesystem::path>& files, double seconds = 1.0);
    std::vector<TimelineDocument*> Documents() const { return docs_; }
    // The title list and a one-page menu with a button per title.
    TLHANDLE List() const { return list_; }
    HMENUDATA Menu();

private:
    std::vector<TimelineDocument*> docs_;
    TLHANDLE list_ = nullptr;
    HMENUDATA menu_ = nullptr;
};

// Answers the window's message boxes: each box is recorded, and questions
// take the next scripted answer (IDYES, IDNO, IDRETRY ...); OK boxes need
// none. Restores the real boxes when it goes.
class Boxes {
public:
    struct Box {
        QString text;
        uint32_t type;
    };
    Boxes();
    ~Boxes();
    std::deque<int> answers;
    std::vector<Box> shown;
    // Called with each box before it is answered.
    std::function<void(const Box&)> onBox;
    bool Has(const QString& part) const;

private:
    TConverterForm::TMessageBox savedBox_;
    TDiscBurnSequence::TWait savedWait_;
};

// What libdvdread says of a DVD folder or image.
struct DvdLook {
    int titles = -1;
    int height = 0;      // the first title set's picture height (480 NTSC, 576 PAL)
    int aspect = -1;     // 0 4:3, 3 16:9
    std::vector<double> seconds;  // each title's playing time, in title order
};
DvdLook ReadDvd(const std::filesystem::path& dvd);

// The sub-folder of a DVD-folder job's output holding VIDEO_TS; empty when none.
std::filesystem::path FindVideoTsParent(const std::filesystem::path& output);

// Names of the files in a folder, sorted; sub-folders end with "/".
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

} // namespace converttest
