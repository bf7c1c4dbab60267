// Clips placed on a titleset: sources from the source list, a loaded
// project's clips, and the pictures of clips and transitions.
#include "StoryboardClips.h"
#include "StoryboardFixture.h"

#include "ClipShelfWrapper.h"
#include "SourcesList.h"
#include "DiscPlan.h"
#include "TestSupport.h"
#include "TextLib.h"
#include "WinText.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

using namespace storyboardtest;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

// A description and its patterns, separated by a bar. A file whose extension is not among the
// patterns, such as notes.txt below, is refused as not being a video.
const std::u16string kFilter = u"Video files (*.mkv;*.mpg)|*.mkv;*.mpg";

// Adds the same source twice to one titleset. Only the first clip may set the menu thumbnail mark,
// and each clip gets an item and, if asked for, a tail transition of its own.
TEST(StoryboardClips, TheFirstSourceOnAnEmptyTitlesetMarksItForAMenuThumbnail)
{
    TMediaTaskMgr mgr;
    Document doc;
    const TClipSource source = SourceOf(SubtitledClip());
    EXPECT_EQ(AddSourceToTimeline(nullptr, mgr.List(), source, u"Fade"), nullptr);
    TimelineClip* first = AddSourceToTimeline(doc.doc, mgr.List(), source, u"Fade");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TTGetIsMenuThumbnail(doc.Track()), -1);
    // Cleared by hand, so that the check after the second clip can tell "not set again" from
    // "still set".
    TTSetIsMenuThumbnail(doc.Track(), 0);
    TimelineClip* second = AddSourceToTimeline(doc.doc, mgr.List(), source, u"");
    EXPECT_EQ(TTGetIsMenuThumbnail(doc.Track()), 0);
    EXPECT_EQ(TTGetClipCount(doc.Track()), 2);
    // Each clip its own new source item, zoom mode 0.
    EXPECT_NE(TCGetClipID(first), TCGetClipID(second));
    // Two items for two clips also shows that the refused call without a document left no item
    // behind.
    EXPECT_EQ(mgr.List().Count(), 2);
    EXPECT_EQ(mgr.List().FindById(TCGetClipID(first))->ZoomMode, 0);
    // The tail transition for 2 s, none without an identifier.
    TimelineClip* trans = TCGetClipTailTrans(first);
    ASSERT_NE(trans, nullptr);
    EXPECT_EQ(win::View(TRGetTransID(trans)), u"Fade");
    EXPECT_DOUBLE_EQ(TCGetLength(trans), 2.0);
    EXPECT_EQ(TCGetClipTailTrans(second), nullptr);
}

TEST(StoryboardClips, ADroppedSourceGetsAClipOfItsOwn)
{
    TMediaTaskMgr mgr;
    const TClipSource source = SourceOf(WideClip());
    TimelineClip* clip = MakeSourceClip(mgr.List(), source);
    EXPECT_EQ(TCGetType(clip), kClipVideo);
    EXPECT_EQ(win::View(TCGetFileName(clip)), source.path);
    EXPECT_DOUBLE_EQ(TCGetLength(clip), 1.0);
    EXPECT_EQ(mgr.List().FindById(TCGetClipID(clip))->FileName, source.path);
    // MakeSourceClip puts the clip on no track, so the caller holds it and has to release it.
    TCRelease(clip);
}

// A clip library whose items are real files with thumbnails.
struct ProjectLoad {
    TempDir dir;
    TMediaTaskMgr mgr;
    TClipShelf shelf;
    Document doc;
    // Counts the calls of addFile only. Items a test enters itself through Enter do not count, so
    // 0 means the library already had the file.
    int added = 0;
    // The callback holds a pointer to this object, so a ProjectLoad must not be copied or moved.
    // The width of 640 marks items that came in through it, as the test files have other widths.
    TAddFileToLibrary addFile = [this](const std::u16string& path) {
        ++added;
        return Enter(path, 640);
    };
    int Enter(const std::u16string& path, int width, bool thumbnail = true)
    {
        TSourceData data;
        data.FileName = path;
        if (thumbnail) {
            // Named after the number of items so far, which gives each item a thumbnail file of
            // its own.
            data.ThumbnailName = (dir / (std::to_string(shelf.GetCount()) + ".jpg")).u16string();
            writeFile(data.ThumbnailName, "x");
        }
        data.VideoInfo = SourceOf(fs::path(path)).video;
        data.VideoInfo.width = width;
        return shelf.AddSource(data);
    }
    // Starts from the default record and sets just the file, the transition and a length of one
    // second. By default there is no transition.
    ClipInfo Record(const fs::path& file, const char16_t* transition = u"", DWORD seconds = 0)
    {
        ClipInfo r;
        PDInitClipInfo(&r);
        CopyTextField(file.u16string(), r.szFileName, std::size(r.szFileName));
        CopyTextField(transition, r.szTransID, std::size(r.szTransID));
        r.dwTransLength = seconds;
        r.dLength = 1.0;
        return r;
    }
    TProjectClipResult Add(const ClipInfo& record)
    {
        // addFile is read at the time of the call, so a test may replace it between two clips.
        return AddProjectClipToTimeline(doc.doc, mgr.List(), shelf, record, kFilter, addFile);
    }
};

TEST(StoryboardClips, AProjectClipTakesItsLibraryItem)
{
    ProjectLoad load;
    const fs::path file = SubtitledClip();
    load.Enter(file.u16string(), 320);
    const TProjectClipResult result = load.Add(load.Record(file, u"Wipe", 1));
    ASSERT_NE(result.clip, nullptr);
    EXPECT_EQ(result.newLibraryIndex, -1);
    EXPECT_EQ(load.added, 0);
    // 320 is the width given to the library item, while the file itself is 64 wide; the clip must
    // take the library's value.
    EXPECT_EQ(TCGetClipVideoWidth(result.clip), 320);
    EXPECT_EQ(win::View(TCGetThumbnailPath(result.clip)), load.shelf.GetThumbnailName(0));
    EXPECT_EQ(TTGetIsMenuThumbnail(load.doc.Track()), -1);
    TimelineClip* trans = TCGetClipTailTrans(result.clip);
    ASSERT_NE(trans, nullptr);
    EXPECT_EQ(win::View(TRGetTransID(trans)), u"Wipe");
    EXPECT_DOUBLE_EQ(TCGetLength(trans), 1.0);
}

TEST(StoryboardClips, AProjectClipOfANewFileEntersTheLibraryOnce)
{
    ProjectLoad load;
    const fs::path file = WideClip();
    const TProjectClipResult first = load.Add(load.Record(file));
    ASSERT_NE(first.clip, nullptr);
    // The library was empty, so the new item has index 0. The second clip of the same file finds
    // that item and reports -1, meaning nothing was added.
    EXPECT_EQ(first.newLibraryIndex, 0);
    EXPECT_EQ(TCGetClipVideoWidth(first.clip), 640);
    const TProjectClipResult second = load.Add(load.Record(file));
    EXPECT_NE(second.clip, nullptr);
    EXPECT_EQ(second.newLibraryIndex, -1);
    EXPECT_EQ(load.added, 1);
    EXPECT_EQ(load.shelf.GetCount(), 1);
    EXPECT_EQ(TTGetClipCount(load.doc.Track()), 2);
}

// A library item may lack a thumbnail. Were that taken as "not in the library", the file would be
// added again with each project clip that uses it.
TEST(StoryboardClips, AProjectClipInTheLibraryWithoutAThumbnailIsNotAddedTwice)
{
    ProjectLoad load;
    const fs::path file = WideClip();
    load.Enter(file.u16string(), 96, false);
    const TProjectClipResult result = load.Add(load.Record(file));
    ASSERT_NE(result.clip, nullptr);
    EXPECT_EQ(load.added, 0);
    EXPECT_EQ(load.shelf.GetCount(), 1);
}

// Clips left out say why; what is no regular file, or cannot be read, is
// never handed to the decoders (a pipe's open would wait for a writer).
TEST(StoryboardClips, ProjectClipsThatCannotBePlacedAreLeftOutWithTheirReason)
{
    ProjectLoad load;
    TempDir gone;
    const fs::path missing = gone / "missing.mkv", pipe = gone / "pipe.mkv", notes = gone / "notes.txt";
    writeFile(missing, "x");
    // This file is entered into the library and then deleted, so a missing file is tried both with
    // a library item and, as gone.mkv, without one.
    load.Enter(missing.u16string(), 64);
    fs::remove(missing);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    writeFile(notes, "words");
    // Records each path handed on for decoding. At the end only the real video may be in it, which
    // shows that the other cases were refused earlier.
    std::vector<std::u16string> probed;
    load.addFile = [&probed](const std::u16string& path) {
        probed.push_back(path);
        return -1;  // cannot be decoded
    };
    const struct {
        fs::path file;
        SourceRefusal why;
    } cases[] = {
        {notes, SourceRefusal::NotVideoKind},    {gone / "gone.mkv", SourceRefusal::Missing},
        {missing, SourceRefusal::Missing},       {pipe, SourceRefusal::NotAFile},
        {"/dev/zero", SourceRefusal::NotAFile},  {gone.path(), SourceRefusal::NotAFile},
        {WideClip(), SourceRefusal::Undecodable},
    };
    for (const auto& c : cases) {
        const TProjectClipResult result = load.Add(load.Record(c.file));
        EXPECT_EQ(result.clip, nullptr) << c.file;
        EXPECT_EQ(result.newLibraryIndex, -1) << c.file;
        EXPECT_EQ(result.refusal, c.why) << c.file;
    }
    EXPECT_EQ(probed, std::vector<std::u16string>{fs::path(WideClip()).u16string()});
    EXPECT_EQ(TTGetClipCount(load.doc.Track()), 0);
    EXPECT_EQ(TTGetIsMenuThumbnail(load.doc.Track()), 0);
    // Without a titleset nothing is placed, but a new file still enters the library.
    load.addFile = [&load](const std::u16string& path) { return load.Enter(path, 96); };
    const TProjectClipResult result =
        AddProjectClipToTimeline(nullptr, load.mgr.List(), load.shelf, load.Record(WideClip()), kFilter, load.addFile);
    EXPECT_EQ(result.clip, nullptr);
    // Index 1, because the item of missing.mkv entered above still has index 0.
    EXPECT_EQ(result.newLibraryIndex, 1);
}

TEST(StoryboardClips, PicturesOfClipsAndTransitions)
{
    TempDir dir;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // An upper-case extension and the longer .jpeg must be recognised too. The third file holds
    // BMP data under a .jpg name, to show that the extension and not the content picks the format.
    const fs::path bmp = dir / "a.BMP", jpg = dir / "b.jpeg", misnamed = dir / "c.jpg";
    picture.save(QString::fromStdString(bmp.string()), "BMP");
    picture.save(QString::fromStdString(jpg.string()), "JPG");
    picture.save(QString::fromStdString(misnamed.string()), "BMP");
    EXPECT_EQ(LoadPictureFile(bmp).size(), QSize(8, 6));
    EXPECT_EQ(LoadPictureFile(jpg).size(), QSize(8, 6));
    EXPECT_TRUE(LoadPictureFile(misnamed).isNull());  // read as a JPEG picture
    EXPECT_TRUE(LoadPictureFile(dir / "none.bmp").isNull());

    const fs::path folder = dir / "Transitions" / "Thumbnail";
    fs::create_directories(folder);
    // The pictures are added one at a time: with none there the result is an empty path, then
    // Trans.bmp stands in for any transition, and at last Fade.bmp is preferred for its own name.
    EXPECT_EQ(TransitionPictureFile(dir.path(), u"Fade"), fs::path());
    writeFile(folder / "Trans.bmp", "x");
    EXPECT_EQ(TransitionPictureFile(dir.path(), u"Fade"), folder / "Trans.bmp");
    writeFile(folder / "Fade.bmp", "x");
    EXPECT_EQ(TransitionPictureFile(dir.path(), u"Fade"), folder / "Fade.bmp");
    EXPECT_EQ(TransitionPictureFile(dir.path(), u""), folder / "Trans.bmp");
}

} // namespace

namespace {

TEST(StoryboardClips, AddingSourcesSkipsAndReportsMissingFiles)
{
    TempDir dir;
    TMediaTaskMgr mgr;
    TClipShelf shelf;
    Document doc;
    const fs::path gone = dir / "gone.mkv";
    fs::copy_file(SubtitledClip(), gone);
    for (const fs::path& file : {fs::path(SubtitledClip()), gone, fs::path(WideClip())}) {
        TSourceData data;
        data.FileName = file.u16string();
        data.VideoInfo = SourceOf(file).video;
        shelf.AddSource(data);
    }
    // Deleted after the library was filled, since SourceOf has to read each file first.
    fs::remove(gone);
    std::vector<int> missing;
    int picks = 0;
    // Asks for the items 2, 1 and 0, of which item 1 has lost its file. It is reported and
    // skipped, and the rest are still placed. The transition is picked once for each clip placed,
    // so two picks are expected, not three.
    const int added = AddLibrarySources(
        doc.doc, mgr.List(), shelf, {2, 1, 0},
        [&picks] { return ++picks == 1 ? std::u16string(u"Wipe") : std::u16string(); },
        [&missing](int index) { missing.push_back(index); });
    EXPECT_EQ(added, 2);
    EXPECT_EQ(missing, std::vector<int>{1});
    EXPECT_EQ(picks, 2);
    ASSERT_EQ(TTGetClipCount(doc.Track()), 2);
    // In the order asked, the first with its transition.
    EXPECT_EQ(win::View(TCGetFileName(TTGetClip(doc.Track(), 0))), WideClip().u16string());
    EXPECT_NE(TCGetClipTailTrans(TTGetClip(doc.Track(), 0)), nullptr);
    EXPECT_EQ(TCGetClipTailTrans(TTGetClip(doc.Track(), 1)), nullptr);
}

TEST(StoryboardClips, RandomTransitionsComeFromTheList)
{
    // With nothing to choose from the result is an empty identifier, which elsewhere means no
    // transition.
    EXPECT_EQ(PickRandomTransition({}), u"");
    const std::vector<std::u16string> ids = {u"Fade", u"Wipe", u"Slide"};
    std::set<std::u16string> seen;
    // Enough draws to see all three names: with even picks the chance that one stays out is about
    // 3 * (2/3)^200, far below anything a test run would meet.
    for (int i = 0; i < 200; ++i)
        seen.insert(PickRandomTransition(ids));
    EXPECT_EQ(seen, std::set<std::u16string>(ids.begin(), ids.end()));
}

} // namespace
