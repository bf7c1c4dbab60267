// The source list's clip library wrapper: sources entered, found, read back,
// removed (with their thumbnails, only inside the thumbnail folder) and
// restored from the source cache; and the rules on file names.
#include "ClipShelfWrapper.h"
#include "SourcesList.h"
#include "SourceFiles.h"
#include "StreamInfo.h"

#include "TestSupport.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::u16string U(const fs::path& p) { return p.u16string(); }

// A source file and its thumbnail in the thumbnail folder, both real files.
struct Library {
    // The folder is declared first because the two paths below are built from it, and members are
    // initialised in order of declaration.
    TempDir dir;
    fs::path sources = dir / "videos";
    fs::path thumbs = dir / "thumbs";
    Library()
    {
        fs::create_directories(sources);
        fs::create_directories(thumbs);
    }
    // Returns a full record and writes both files it names, since the shelf refuses a source whose
    // file is missing and drops the name of a missing thumbnail. The source goes to its place
    // below "videos", with its subfolders if the name has them; the caller makes those folders
    // first.
    TSourceData Source(const std::string& name, int width = 720)
    {
        TSourceData s;
        s.FileName = U(sources / name);
        // Only the stem is kept, so "a.mp4" gets "a.jpg" directly in the thumbnail folder. Two
        // sources with the same stem would share one thumbnail.
        s.ThumbnailName = U(thumbs / (fs::path(name).stem().string() + ".jpg"));
        writeFile(s.FileName, "video");
        writeFile(s.ThumbnailName, "picture");
        s.VideoInfo = QZVideoInfo{width, 480, 25.0, 250, 4, 3, 0x3234504D, 12, 1};
        s.AudioInfo = QZAudioInfo{48000, 2, 16, 192000, 10.0, {}};
        // The flag word lies in the reserved part, which the braces above have just zeroed, so it
        // has to be set afterwards. A value other than zero makes a lost flag word show in the
        // comparison.
        AudioCapsFlags(s.AudioInfo) = 2;
        // The low half has all bits set, so a detour through a signed or narrower number would
        // show when the halves are compared.
        s.LastWriteTime = FILETIME{0xFFFFFFFFu, 0x01DA0102u};
        return s;
    }
};

// The two records are compared byte by byte: doubles must come back bit for bit, and the reserved
// words count too, among them the audio flags.
void ExpectSameSource(const TSourceData& a, const TSourceData& b)
{
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.ThumbnailName, b.ThumbnailName);
    EXPECT_EQ(std::memcmp(&a.VideoInfo, &b.VideoInfo, sizeof a.VideoInfo), 0);
    EXPECT_EQ(std::memcmp(&a.AudioInfo, &b.AudioInfo, sizeof a.AudioInfo), 0);
    EXPECT_EQ(a.LastWriteTime.dwLowDateTime, b.LastWriteTime.dwLowDateTime);
    EXPECT_EQ(a.LastWriteTime.dwHighDateTime, b.LastWriteTime.dwHighDateTime);
}

TEST(ClipShelfWrapper, SourcesEnterInOrderAndReadBackWhole)
{
    Library lib;
    TClipShelf shelf;
    // A non-ASCII path longer than 512 characters: read back whole, never cut
    // at a fixed buffer.
    const std::string longName =
        std::string(200, 'x') + "/" + std::string(200, 'y') + "/" + std::string(200, 'z') + "/Été à Nice.mp4";
    // The folders must be there before Source() writes into them. Each of the three names has 200
    // characters, which stays below the usual limit of 255 bytes for one name while the whole path
    // passes 600 characters.
    fs::create_directories(lib.sources / fs::path(longName).parent_path());
    fs::create_directories(lib.thumbs);
    const TSourceData a = lib.Source("a.mp4"), b = lib.Source(longName, 1920);
    // Guards the premise: with a shorter path the checks below would say nothing about a fixed
    // buffer.
    ASSERT_GT(b.FileName.size(), 600u);
    EXPECT_EQ(shelf.AddSource(a), 0);
    EXPECT_EQ(shelf.AddSource(b), 1);
    // The source added last becomes the current one.
    EXPECT_EQ(shelf.Current(), 1);
    ASSERT_EQ(shelf.GetCount(), 2);
    ExpectSameSource(shelf.GetSource(0), a);
    ExpectSameSource(shelf.GetSource(1), b);
    EXPECT_EQ(shelf.FindByPath(b.FileName), 1);
    EXPECT_TRUE(shelf.IsLoaded(a.FileName));
    // Exact comparison: another spelling is another file.
    EXPECT_EQ(shelf.FindByPath(U(lib.sources / "A.mp4")), -1);
    EXPECT_EQ(shelf.FindByPath(U(lib.sources / "." / "a.mp4")), -1);
    // The copies of the last values set.
    EXPECT_EQ(shelf.ThumbnailPath(), b.ThumbnailName);
    EXPECT_EQ(shelf.LastVideoInfo().width, 1920);
    // Outside the items everything reads empty.
    EXPECT_EQ(shelf.GetFilePath(2), u"");
    EXPECT_EQ(shelf.GetVideoInfo(-1).width, 0);
}

TEST(ClipShelfWrapper, MissingFilesAreNotEntered)
{
    Library lib;
    TClipShelf shelf;
    // The record is made whole and then only the video is deleted, so the refusal can have no
    // other cause than the missing file.
    TSourceData gone = lib.Source("gone.mp4");
    fs::remove(gone.FileName);
    EXPECT_FALSE(shelf.SetFilePath(gone.FileName));
    EXPECT_EQ(shelf.AddSource(gone), -1);
    EXPECT_EQ(shelf.GetCount(), 0);
    // A missing thumbnail leaves the item without one.
    TSourceData noThumb = lib.Source("b.mp4");
    fs::remove(noThumb.ThumbnailName);
    ASSERT_EQ(shelf.AddSource(noThumb), 0);
    // The item is entered all the same, but with an empty thumbnail name instead of one that leads
    // nowhere.
    EXPECT_EQ(shelf.GetThumbnailName(0), u"");
    // A negative position must not be taken over as it is; the current item reads 0 afterwards.
    shelf.SetCurrent(-3);
    EXPECT_EQ(shelf.Current(), 0);
}

TEST(ClipShelfWrapper, RemovingDeletesOnlyThumbnailsInsideTheThumbnailFolder)
{
    Library lib;
    TClipShelf shelf;
    const TSourceData a = lib.Source("a.mp4"), b = lib.Source("b.mp4"), c = lib.Source("c.mp4");
    // A thumbnail name pointing at the user's own picture outside the folder,
    // one leading out through "..", and one through a link.
    TSourceData outside = lib.Source("d.mp4");
    outside.ThumbnailName = U(lib.sources / "holiday.jpg");
    writeFile(outside.ThumbnailName, "user's picture");
    TSourceData dotdot = lib.Source("e.mp4");
    // As text this path starts with the thumbnail folder, yet it resolves to videos/keep.jpg.
    // Comparing the beginnings of the strings would count it as inside.
    dotdot.ThumbnailName = U(lib.thumbs / ".." / "videos" / "keep.jpg");
    writeFile(dotdot.ThumbnailName, "user's picture");
    // The link lies in the thumbnail folder but leads to the videos, so "link/mine.jpg" has no
    // ".." in it and still is a file outside. Only resolving the link tells the difference.
    fs::create_directory_symlink(lib.sources, lib.thumbs / "link");
    TSourceData linked = lib.Source("f.mp4");
    linked.ThumbnailName = U(lib.thumbs / "link" / "mine.jpg");
    writeFile(linked.ThumbnailName, "user's picture");
    for (const TSourceData& s : {a, b, c, outside, dotdot, linked})
        shelf.AddSource(s);

    // From the middle: the others keep their order.
    EXPECT_TRUE(shelf.RemoveSource(1, lib.thumbs));
    EXPECT_FALSE(fs::exists(b.ThumbnailName));
    EXPECT_TRUE(fs::exists(b.FileName));  // the source itself stays
    // Six were added: a, b, c, outside, dotdot, linked. With b gone, c moves from index 2 to 1 and
    // the three special ones lie at 2 to 4.
    ASSERT_EQ(shelf.GetCount(), 5);
    EXPECT_EQ(shelf.GetFilePath(0), a.FileName);
    EXPECT_EQ(shelf.GetFilePath(1), c.FileName);

    // Runs downwards because each removal shifts the later items: 4, 3 and 2 stay valid indexes
    // this way. The removal succeeds for these items although their pictures are kept.
    for (int i = shelf.GetCount() - 1; i >= 2; --i)
        EXPECT_TRUE(shelf.RemoveSource(i, lib.thumbs));
    EXPECT_TRUE(fs::exists(outside.ThumbnailName));
    EXPECT_TRUE(fs::exists(dotdot.ThumbnailName));
    EXPECT_TRUE(fs::exists(linked.ThumbnailName));
    EXPECT_EQ(shelf.GetCount(), 2);
    // Without a thumbnail folder no thumbnail is deleted.
    EXPECT_TRUE(shelf.RemoveSource(1, ""));
    EXPECT_TRUE(fs::exists(c.ThumbnailName));
    // Only a is left, at index 0, so index 1 lies outside and is refused.
    EXPECT_FALSE(shelf.RemoveSource(1, lib.thumbs));
    EXPECT_FALSE(shelf.RemoveItem(-1));  // never "all" by accident
    EXPECT_EQ(shelf.GetCount(), 1);
}

TEST(ClipShelfWrapper, TheSourceCacheRestoresTheList)
{
    Library lib;
    TempDir docs;
    const TSourceData a = lib.Source("a.mp4"), b = lib.Source("Été.mkv", 1280), c = lib.Source("c.avi");
    {
        TClipShelf shelf;
        for (const TSourceData& s : {a, b, c})
            shelf.AddSource(s);
        // This cache object ends with the block, so the one made below has to take its entries
        // from the file.
        TFileSourcesList cache(docs.path(), u"Reelpress");
        ASSERT_TRUE(shelf.SaveToCache(cache));
    }
    // Before the next start one source and one thumbnail went away.
    fs::remove(c.FileName);
    TFileSourcesList cache(docs.path(), u"Reelpress");
    // The cache counts what was saved and does not look at the files: c.avi is still an entry
    // although its video is gone. Sorting out such entries is left to RestoreFromCache.
    ASSERT_EQ(cache.GetCount(), 3);

    TClipShelf shelf;
    shelf.AddSource(b);  // already loaded: not entered twice
    // Of the saved a, b and c, b is loaded already and c has no file, so only a is entered. The
    // result holds positions in the shelf, not in the cache: a is entry 0 of the cache but item 1
    // here, behind b.
    EXPECT_EQ(shelf.RestoreFromCache(cache), std::vector<int>{1});
    ASSERT_EQ(shelf.GetCount(), 2);
    ExpectSameSource(shelf.GetSource(0), b);
    ExpectSameSource(shelf.GetSource(1), a);

    // Restoring is stricter than AddSource, which takes a source without its thumbnail: here entry
    // a is passed over because its picture is gone, and b becomes item 0.
    fs::remove(a.ThumbnailName);
    TClipShelf fresh;
    EXPECT_EQ(fresh.RestoreFromCache(cache), std::vector<int>{0});
    ExpectSameSource(fresh.GetSource(0), b);
}

TEST(ClipShelfWrapper, TheLibraryFileIsWrittenOnlyWithAPath)
{
    Library lib;
    const fs::path file = lib.dir / "library.xml";
    {
        TClipShelf shelf(U(file));
        // There is no call of Save() here; the file has to be written by the time the shelf goes
        // out of scope.
        shelf.AddSource(lib.Source("a.mp4"));
    }
    ASSERT_TRUE(fs::exists(file));
    TClipShelf again(U(file));
    EXPECT_EQ(again.GetCount(), 1);
    TClipShelf none;
    // A shelf made without a path has nowhere to write, and Save() reports that as false.
    EXPECT_FALSE(none.Save());
}

TEST(SourceFiles, TheVideoFilterAcceptsItsExtensionsExactly)
{
    // The pattern list contains "mp", "m" and "t" as beginnings of longer extensions, so looking
    // for the extension as a part of this string would wrongly accept c.mp, d.m and f.t. Each
    // pattern has to match as a whole, in either letter case.
    const std::u16string filter = u"Video files (*.avi;*.mpg;*.mp4;*.m4v;*.mkv;*.ts)|*.avi;*.mpg;*.mp4;*.m4v;*.mkv;*.ts";
    struct Case {
        const char16_t* path;
        bool accepted;
    } cases[] = {
        {u"/v/a.mp4", true},         {u"/v/A.MP4", true},     {u"/v/b.ts", true},
        {u"/v/Été.mkv", true},       {u"/v/c.mp", false},     {u"/v/d.m", false},
        {u"/v/noextension", false},  {u"/v/e.mp4.txt", false}, {u"/v/f.t", false},
        {u"/v/.mp4", false},         {u"/v/g.", false},       {u"/v/h.avi", true},
    };
    // Two rows have a dot but no usable extension: ".mp4" is a file name that merely starts with a
    // dot, and "g." ends with one.
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptedVideoFile(c.path, filter), c.accepted) << win::ToUtf8(c.path);
}

TEST(SourceFiles, ProjectFilesAreKnownByTheirExtension)
{
    EXPECT_TRUE(IsProjectFile(u"/p/My film.rlp", u".rlp"));
    EXPECT_TRUE(IsProjectFile(u"/p/MY FILM.RLP", u".rlp"));
    EXPECT_FALSE(IsProjectFile(u"/p/film.rlp.mp4", u".rlp"));
    EXPECT_FALSE(IsProjectFile(u"/p/film.rlpx", u".rlp"));
    EXPECT_FALSE(IsProjectFile(u"/p/film.qd", u".rlp"));
    // An empty project extension matches nothing, not even a file that has no extension itself.
    EXPECT_FALSE(IsProjectFile(u"/p/film", u""));
}

TEST(SourceFiles, ThumbnailNamesTable)
{
    TempDir dir;
    // An empty format or "jpg" gives .jpg; "bmp", and also the unsupported "png", gives .bmp. A
    // stem counts as taken when a picture of either kind has it: with clip.bmp there, a new JPEG
    // becomes clip_2.jpg, and with clip.jpg and clip_2.bmp it becomes clip_3.jpg. Numbering starts
    // at 2, and a lone clip_2.jpg leaves the plain name free.
    struct Case {
        std::vector<std::string> existing;
        const char16_t* source;
        const char16_t* format;
        std::string expected;
    } cases[] = {
        {{}, u"/v/clip.mp4", u"", "clip.jpg"},
        {{}, u"/v/clip.mp4", u"JPG", "clip.jpg"},
        {{}, u"/v/clip.mp4", u"bmp", "clip.bmp"},
        {{}, u"/v/clip.mp4", u"png", "clip.bmp"},
        {{"clip.jpg"}, u"/v/clip.mp4", u"", "clip_2.jpg"},
        {{"clip.bmp"}, u"/v/clip.mp4", u"jpg", "clip_2.jpg"},
        {{"clip.jpg"}, u"/v/clip.avi", u"bmp", "clip_2.bmp"},
        {{"clip.jpg", "clip_2.bmp"}, u"/v/clip.mp4", u"", "clip_3.jpg"},
        {{"clip_2.jpg"}, u"/v/clip.mp4", u"", "clip.jpg"},
        {{}, u"/v/my.film.v2.mkv", u"", "my.film.v2.jpg"},
        {{}, u"/v/Été à Nice.mp4", u"", "Été à Nice.jpg"},
        {{}, u"/v/noext", u"", "noext.jpg"},
    };
    for (const Case& c : cases) {
        // The address difference gives the row's index, which works because c is a reference into
        // the array. A folder for each row keeps the files of one from taking names in another.
        const fs::path folder = dir / ("case" + std::to_string(&c - cases));
        fs::create_directories(folder);
        for (const std::string& name : c.existing)
            writeFile(folder / name, "x");
        EXPECT_EQ(MakeThumbnailFileName(folder, c.source, c.format), folder / c.expected)
            << win::ToUtf8(c.source);
    }
}

} // namespace

namespace {

TEST(SourceFiles, SourcesOfAtLeastOneSecondWithKnownCapabilitiesAndASizeTheProgramTakesAreTaken)
{
    // The length is frames divided by rate and must reach one second: 30 frames at 30000/1001 last
    // 1.001 s and pass, 29 last about 0.968 s and do not. Of the flag values tried here, 0 and 2
    // pass; -1 is refused because it reads as the largest unsigned number.
    struct Case {
        double rate;
        int frames;
        int32_t flags;
        bool taken;
        int width = 720, height = 480;
    } cases[] = {
        {25, 25, 0, true},    // exactly one second
        {25, 22, 0, false},   // 0.88 s
        {30000.0 / 1001, 30, 0, true},
        {30000.0 / 1001, 29, 0, false},
        {25, 250, 2, true},
        {25, 250, 3, false},
        {25, 250, -1, false}, // flags are unsigned
        {0, 250, 0, false},   // no frame rate
        // Pictures of at most 4096 x 2304 pixels in any shape, no side over 16384.
        {25, 250, 0, true, 4096, 2304},
        {25, 250, 0, true, 2304, 4096},
        {25, 250, 0, true, 16384, 576},
        {25, 250, 0, false, 4097, 2304},
        {25, 250, 0, false, 16385, 64},
        {25, 250, 0, false, 8000, 8000},
    };
    // The size rows sit on the limits. 4096 x 2304 and 16384 x 576 both make exactly 9437184
    // pixels; 4097 x 2304 is 2304 more. 16385 x 64 is small in area but has too long a side, while
    // 8000 x 8000 has permitted sides and too many pixels.
    for (const Case& c : cases) {
        QZVideoInfo video{};
        video.frame_rate = c.rate;
        video.total_frames = c.frames;
        video.flags = c.flags;
        video.width = c.width;
        video.height = c.height;
        EXPECT_EQ(IsLoadableSource(video), c.taken)
            << c.rate << " " << c.frames << " " << c.flags << " " << c.width << "x" << c.height;
    }
}

TEST(SourceFiles, AFilesWriteTimeIsZeroWhenItCannotBeOpened)
{
    TempDir dir;
    const fs::path file = dir / "a.mp4";
    writeFile(file, "x");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
    const FILETIME time = GetFileWriteTime(file.u16string());
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    const uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // 100-ns ticks since 1601: a day ago lies after 2020.
    EXPECT_GT(ticks, 132223104000000000ull);
    const FILETIME none = GetFileWriteTime((dir / "missing.mp4").u16string());
    // The two halves joined by OR are zero only when both are.
    EXPECT_EQ(none.dwLowDateTime | none.dwHighDateTime, 0u);
    EXPECT_EQ(GetFileWriteTime(u"").dwLowDateTime, 0u);
}

} // namespace
