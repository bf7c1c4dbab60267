/*
 * Checks how decoder objects choose, start and release the libraries behind them. Creating a file
 * decoder picks the Flash library or the decoder manager by the file's extension and initialises
 * it on first use; a refused file leaves an object with a null handle and zeroed information.
 * Other tests run private records on a small counting library to show that initialising happens
 * once per load and is undone by unloading. The last test unloads the records shared by the whole
 * program and shows that the next decoder brings its library back.
 */
#include "EncMgrLib.h"
#include "MediaDecoders.h"
#include "MediaLibraries.h"

#include "TestClips.h"
#include "TestSupport.h"
#include "WinText.h"
#include "support/StandIn.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testclips::Wide;

// 1 s, 160x120, 25 fps, with a tone.
std::filesystem::path Clip()
{
    auto args = testclips::Lavfi("nullsrc=s=160x120:r=25:d=1,geq=lum=100:cb=128:cr=128");
    auto tone = testclips::Lavfi("sine=f=440:r=44100:d=1");
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), {"-c:v", "mpeg4", "-c:a", "mp2", "-ac", "2"});
    return testclips::Make("clip.mkv", args);
}

// The same picture and sound as a Flash file, named with the extension in
// capitals and a trailing blank.
std::filesystem::path FlashClip()
{
    auto args = testclips::Lavfi("nullsrc=s=176x144:r=25:d=1,geq=lum=100:cb=128:cr=128");
    auto tone = testclips::Lavfi("sine=f=440:r=44100:d=1");
    args.insert(args.end(), tone.begin(), tone.end());
    // The format is given outright because ffmpeg otherwise picks it from the extension, and this
    // file name ends in a blank.
    args.insert(args.end(), {"-c:v", "flv1", "-c:a", "libmp3lame", "-f", "swf"});
    return testclips::Make("flash.SWF ", args);
}

// Bytes that no demuxer takes for a video.
std::filesystem::path CorruptClip()
{
    auto path = testclips::Folder() / "corrupt.mp4";
    std::ofstream out(path, std::ios::binary);
    // The bytes follow a fixed formula, so the file is the same on each run. The largest product,
    // 4095 * 7919 = 32428305, fits an int.
    for (int i = 0; i < 4096; ++i)
        out.put(char((i * 7919) >> 3));
    return path;
}

TEST(IsSwfFile, ExtensionTrimmedAndWithoutCase)
{
    // What counts is the text after the last dot of the file's own name: movie.swf.avi is no
    // match, the dot in /films.swf/movie belongs to a folder, and a bare swf has no extension at
    // all. Blanks and tabs at the end are ignored.
    struct Case {
        const char16_t* name;
        bool swf;
    } cases[] = {
        {u"movie.swf", true},         {u"movie.SWF ", true},     {u"movie.Swf\t", true},
        {u"movie.swf.avi", false},    {u"movie.swfx", false},    {u"swf", false},
        {u"/films/movie.swf", true},  {u"/films.swf/movie", false}, {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSwfFile(c.name), c.swf) << win::ToUtf8(c.name);
}

TEST(DecoderBinding, FileDecodersOverTheDecoderManager)
{
    auto video = TVideoDecoder::Create(Wide(Clip()), 0, nullptr);
    ASSERT_NE(video->GetHandle(), nullptr);
    // Comparing addresses tells which shared record the decoder chose, not merely that two records
    // look alike.
    EXPECT_EQ(&video->Library(), &DecMgrLib());
    EXPECT_EQ(video->CreateResult(), 0);
    EXPECT_EQ(video->GetVideoInfo()->width, 160);
    EXPECT_EQ(video->GetVideoInfo()->height, 120);
    EXPECT_NEAR(video->GetVideoInfo()->frame_rate, 25.0, 1e-9);
    // Nothing above initialises the manager directly; creating the decoder has to do it.
    EXPECT_NE(DecMgrLib().Initialized, 0);

    IAudioDecoderPtr audio = TAudioDecoder::Create(Wide(Clip()), 0, nullptr);
    ASSERT_NE(audio->GetHandle(), nullptr);
    EXPECT_EQ(audio->GetAudioInfo()->sample_rate, 44100);
    EXPECT_EQ(audio->GetAudioInfo()->channels, 2);
    // The interfaces keep the objects alive.
    IVideoDecoderPtr shared = video;
    video.reset();
    EXPECT_EQ(shared->GetVideoInfo()->width, 160);
}

TEST(DecoderBinding, FlashFilesGoToTheFlashDecoder)
{
    auto path = FlashClip();
    ASSERT_FALSE(path.empty());
    auto video = TVideoDecoder::Create(Wide(path), 0, nullptr);
    EXPECT_EQ(&video->Library(), &SwfDecoderLib());
    EXPECT_TRUE(SwfDecoderLib().Loaded());
    EXPECT_EQ(SwfDecoderLib().Initialized, 1);
    ASSERT_NE(video->GetHandle(), nullptr);
    EXPECT_EQ(video->GetVideoInfo()->width, 176);
    EXPECT_EQ(video->GetVideoInfo()->height, 144);
    auto audio = TAudioDecoder::Create(Wide(path), 0, nullptr);
    EXPECT_EQ(&audio->Library(), &SwfDecoderLib());
    EXPECT_NE(audio->GetHandle(), nullptr);
}

TEST(DecoderBinding, RefusedFilesGiveNoHandleAndZeroedInformation)
{
    // One file exists but cannot be decoded, the other does not exist; both have to end the same
    // way.
    for (const auto& path : {CorruptClip(), testclips::Folder() / "missing.mp4"}) {
        TVideoDecoder video(Wide(path), 0, nullptr);
        EXPECT_EQ(video.GetHandle(), nullptr);
        // The information pointer stays valid without a handle, so a caller may read a width of 0
        // here but must test the handle to learn that the file was refused.
        ASSERT_NE(video.GetVideoInfo(), nullptr);
        EXPECT_EQ(video.GetVideoInfo()->width, 0);
        EXPECT_EQ(video.GetVideoInfo()->height, 0);
        TAudioDecoder audio(Wide(path), 0, nullptr);
        EXPECT_EQ(audio.GetHandle(), nullptr);
        ASSERT_NE(audio.GetAudioInfo(), nullptr);
        EXPECT_EQ(audio.GetAudioInfo()->sample_rate, 0);
    }
    EXPECT_EQ(DecGetFileInfo(DecMgrLib(), Wide(CorruptClip()), 0), nullptr);
}

TEST(DecoderBinding, InitialisedOnceAndUninitialisedWhenUnloaded)
{
    TDecoderLib lib(standin::kFileName);
    // The tests compare differences from this snapshot, so calls counted by earlier tests do not
    // disturb them.
    standin::Counts before = standin::Read();
    EXPECT_EQ(DecInitialize(lib), 1);
    EXPECT_EQ(DecInitialize(lib), 1);
    EXPECT_TRUE(LoadAndInitDecoderLibrary(lib));
    standin::Counts after = standin::Read();
    // Three requests were made above, two direct and one through LoadAndInitDecoderLibrary, yet
    // the library was called once.
    EXPECT_EQ(after.decInits - before.decInits, 1);

    // What the library lacks answers its fallback, without a call.
    EXPECT_EQ(DecGetFileInfo(lib, Wide(Clip()), 0), nullptr);
    EXPECT_EQ(QVDCreate(lib, Wide(Clip()), 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(QADGetAudioInfo(lib, nullptr), nullptr);

    lib.Unload();
    EXPECT_EQ(lib.Initialized, 0);
    // Unloading also clears the bound entry points; one left behind could lead into a library that
    // is no longer mapped.
    EXPECT_EQ(lib.DecInitialize, nullptr);
    EXPECT_EQ(standin::Read().decUninits - before.decUninits, 1);
    lib.Unload(); // nothing more to do
    EXPECT_EQ(standin::Read().decUninits - before.decUninits, 1);
    // A new start after unloading initialises again.
    EXPECT_EQ(DecInitialize(lib), 1);
    EXPECT_EQ(standin::Read().decInits - before.decInits, 2);
    lib.Unload();
}

TEST(DecoderBinding, AMissingLibraryRaisesTheLoadErrorOnEveryAttempt)
{
    TDecoderLib lib("libQZ_NoSuchDecMgr.so");
    // The second round shows that a failed load leaves nothing behind that would make a later
    // attempt pass quietly or fail in another way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            DecInitialize(lib);
            FAIL() << "no error raised";
        } catch (const EOSError& e) {
            // 126 is the Windows code for a module that cannot be found. The message holds the
            // code, the system's text and then the library's name on a line of its own.
            EXPECT_EQ(e.ErrorCode(), 126u);
            EXPECT_EQ(e.Message(), "System Error.  Code: 126.\r\nThe specified module could not be found.\r\n"
                                   "libQZ_NoSuchDecMgr.so");
        }
        EXPECT_FALSE(lib.Loaded());
        EXPECT_EQ(lib.Initialized, 0);
    }
}

TEST(EncMgrBinding, StartedOnceWithTheLibrarysMarkAndStoppedWhenUnloaded)
{
    // The real manager finds every encoder of a DVD.
    EXPECT_TRUE(LoadEncMgrLibrary());
    EXPECT_EQ(EncMgrInitialize(), 1);
    EXPECT_EQ(EncMgrInitialize(), 1);

    TEncMgrLib lib(standin::kFileName);
    standin::Counts before = standin::Read();
    // This library answers 7 where the real manager answers 1, so a wrapper returning a plain yes
    // would be caught. The second call gives the same 7 from the record, as the count below shows
    // a single call.
    EXPECT_EQ(EncMgrInitialize(lib), 7);
    EXPECT_EQ(EncMgrInitialize(lib), 7);
    EXPECT_EQ(standin::Read().encInits - before.encInits, 1);
    lib.Unload();
    EXPECT_EQ(lib.Initialized, 0);
    EXPECT_EQ(standin::Read().encUninits - before.encUninits, 1);

    TEncMgrLib missing("libQZ_NoSuchEncMgr.so");
    EXPECT_THROW(EncMgrInitialize(missing), EOSError);
    EXPECT_EQ(missing.Initialized, 0);
}

} // namespace

namespace {

TEST(MediaLibraries, UnloadedTogetherAtTheEnd)
{
    // Both libraries are brought up first, because the checks after unloading would also pass on
    // records that had never been loaded.
    ASSERT_TRUE(LoadAndInitDecoderLibrary(DecMgrLib()));
    ASSERT_NE(EncMgrInitialize(), 0);
    UnloadMediaLibraries();
    EXPECT_FALSE(DecMgrLib().Loaded());
    EXPECT_EQ(DecMgrLib().Initialized, 0);
    EXPECT_EQ(DecMgrLib().DecGetFileInfo, nullptr);
    EXPECT_FALSE(EncMgrLib().Loaded());
    EXPECT_EQ(EncMgrLib().Initialized, 0);
    // The next use loads again.
    TVideoDecoder video(Wide(Clip()), 0, nullptr);
    EXPECT_NE(video.GetHandle(), nullptr);
    EXPECT_EQ(DecMgrLib().Initialized, 1);
}

} // namespace
