// The catalogue and the renders through the library's exports: a copy of
// the library is placed in a folder of its own with chosen test plug-ins in
// "Transitions" beside it, and loaded from there.
#include "Fadeworks.h"

#include "QZLog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exports of one loaded copy of the library. The types come from the header's declarations
// through decltype, so a changed signature shows up when the tests are compiled.
struct Fadeworks {
    void* module = nullptr;
    decltype(&TMInitFadeworks) Init = nullptr;
    decltype(&TMUninitFadeworks) Uninit = nullptr;
    decltype(&TMGetTransTypeCount) TypeCount = nullptr;
    decltype(&TMGetTransTypeName) TypeName = nullptr;
    decltype(&TMGetTransCount) Count = nullptr;
    decltype(&TMGetTransID) Id = nullptr;
    decltype(&TMGetTransInfo) Info = nullptr;
    decltype(&TMTransitionProc) Render = nullptr;
    decltype(&TMGetRandomID) RandomId = nullptr;
};

// A program folder of its own: the library and the given plug-ins.
class Installed {
public:
    explicit Installed(const std::vector<std::string>& plugins, bool withFolder = true)
    {
        // Each copy is a separate file, so the loader gives it its own manager and pool, and one
        // test's catalogue does not show in another.
        fs::copy_file(FW_LIBRARY, dir_ / "libFadeworks.so");
        if (withFolder)
            fs::create_directory(dir_ / "Transitions");
        // A name with no built plug-in behind it becomes a small text file. This yields both a
        // "tp*.so" that dlopen rejects and a file the name filter passes over.
        for (const std::string& p : plugins) {
            fs::path src = fs::path(FW_TEST_PLUGIN_DIR) / p;
            if (fs::exists(src))
                fs::copy_file(src, dir_ / "Transitions" / p);
            else
                testsupport::writeFile(dir_ / "Transitions" / p, "not a library");
        }
        fw.module = dlopen((dir_ / "libFadeworks.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_NE(fw.module, nullptr) << dlerror();
        // Deduces the member's own pointer type, so each dlsym result is cast to the signature it
        // is stored under.
        auto get = [this](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(fw.module, name));
            EXPECT_NE(fn, nullptr) << name;
        };
        get(fw.Init, "TMInitFadeworks");
        get(fw.Uninit, "TMUninitFadeworks");
        get(fw.TypeCount, "TMGetTransTypeCount");
        get(fw.TypeName, "TMGetTransTypeName");
        get(fw.Count, "TMGetTransCount");
        get(fw.Id, "TMGetTransID");
        get(fw.Info, "TMGetTransInfo");
        get(fw.Render, "TMTransitionProc");
        get(fw.RandomId, "TMGetRandomID");
    }
    ~Installed()
    {
        // Uninit unloads the plug-ins while the library's code is still mapped. The temporary
        // folder is a member and goes only after this body has closed the library.
        if (fw.Uninit)
            fw.Uninit();
        if (fw.module)
            dlclose(fw.module);
    }
    // A plug-in as the library loaded it (null when it is not loaded).
    void* Plugin(const std::string& name) const
    {
        // RTLD_NOLOAD returns a handle only for a module already in the process, so dlsym on it
        // reads the very globals that the render callbacks write.
        return dlopen((dir_ / "Transitions" / name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    Fadeworks fw;

private:
    testsupport::TempDir dir_;
};

std::string LogText()
{
    return testsupport::readFile(qzlog::FilePath());
}

class FadeworksTest : public ::testing::Test {
protected:
    // Every test logs to a file in a new folder, so LogText holds no lines from earlier tests.
    // Widening the path byte by byte is right for ASCII paths only.
    void SetUp() override
    {
        logDir_ = std::make_unique<testsupport::TempDir>();
        std::string path = (logDir_->path() / "fw.log").string();
        std::u16string wide(path.begin(), path.end());
        QZLogInit(wide.c_str(), 0, 0, 0);
    }
    std::unique_ptr<testsupport::TempDir> logDir_;
};

// A plane whose last byte lies right before a page that cannot be read, so
// that any read past the plane ends the test program.
class GuardedPlane {
public:
    GuardedPlane(int stride, int rows, uint8_t fill)
    {
        size_t bytes = size_t(stride) * rows;
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the plane up to whole pages and adds one for the guard. With 4096-byte pages, a 7
        // x 5 plane of 35 bytes takes 2 pages and starts at offset 4061, so its last byte is at
        // 4095.
        size_t pages = (bytes + page - 1) / page + 1;
        base_ = static_cast<uint8_t*>(
            mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // Only the last page is closed; an overrun of a single byte already faults. Reads before
        // the plane are not caught unless they leave the mapping.
        mprotect(base_ + (pages - 1) * page, page, PROT_NONE);
        size_ = pages * page;
        data = base_ + (pages - 1) * page - bytes;
        std::memset(data, fill, bytes);
    }
    ~GuardedPlane() { munmap(base_, size_); }
    uint8_t* data;

private:
    uint8_t* base_;
    size_t size_;
};

// A 4:2:0 picture with guarded planes: Y, U, V strides as given.
struct Picture {
    // Chroma has (h + 1) / 2 rows, so a height of 5 gives 3. Both chroma planes share the stride
    // sc.
    Picture(int w, int h, int sy, int sc, uint8_t y, uint8_t u, uint8_t v)
        : Y(sy, h, y), U(sc, (h + 1) / 2, u), V(sc, (h + 1) / 2, v)
    {
        // The frame only points into the planes, so it is valid as long as this Picture lives.
        // Alpha is null, as 4:2:0 input carries none.
        frame = TransFrame{kTransFrameYUV420, Y.data, U.data, V.data, nullptr, w, h, sy, sc, sc};
    }
    GuardedPlane Y, U, V;
    TransFrame frame;
};

TransParam Param(const char* id, double duration, double position)
{
    TransParam p{};
    // Copies at most 63 characters into a zeroed structure, which keeps the last byte as the
    // terminator.
    std::strncpy(p.id, id, 63);
    p.duration = duration;
    p.position = position;
    return p;
}

} // namespace

TEST_F(FadeworksTest, PluginsAreGroupedByTypeAndFaultyOnesSkipped)
{
    Installed lib({"tpSharedA.so", "tpSharedB.so", "tpSkipOne.so", "tpZeroCount.so",
                   "tpLongName.so", "tpNoInfo.so", "tpBroken.so", "readme.txt"});
    Fadeworks& fw = lib.fw;
    ASSERT_EQ(fw.Init(), 1);
    // Types appear in the order their first plug-in loads. The rejected plug-ins add none, because
    // Load checks them before it creates a type.
    ASSERT_EQ(fw.TypeCount(), 2);
    EXPECT_STREQ(fw.TypeName(0), "Shared");
    EXPECT_STREQ(fw.TypeName(1), "Skip");
    // Two plug-ins of one type: 3 + 4 transitions in load order.
    ASSERT_EQ(fw.Count(0), 7);
    std::vector<std::string> ids;
    for (int i = 0; i < 7; ++i)
        ids.push_back(fw.Id(0, i));
    // "A0" appears twice since the lists keep duplicates; the second comes from tpSharedB.so,
    // which sorts after tpSharedA.so.
    EXPECT_EQ(ids, (std::vector<std::string>{"A0", "A1", "A2", "B0", "B1", "B2", "A0"}));
    // A null info skips one transition without an error.
    ASSERT_EQ(fw.Count(1), 2);
    EXPECT_STREQ(fw.Id(1, 0), "S0");
    // The list closes up over the skipped record, so list index 1 need not be the plug-in's own
    // index.
    EXPECT_STREQ(fw.Id(1, 1), "S2");
    EXPECT_EQ(fw.Info(1, 1)->kind, 0);
    // Out of range.
    EXPECT_EQ(fw.Id(0, -1), nullptr);
    EXPECT_EQ(fw.Id(0, 7), nullptr);
    EXPECT_EQ(fw.TypeName(5), nullptr);
    EXPECT_EQ(fw.Count(-1), 0);
    EXPECT_EQ(fw.Info(2, 0), nullptr);

    std::string log = LogText();
    EXPECT_NE(log.find("load Transition [tpZeroCount.so] failed witth error number[13]."), std::string::npos);
    EXPECT_NE(log.find("load Transition [tpLongName.so] failed witth error number[12]."), std::string::npos);
    EXPECT_NE(log.find("load Transition [tpNoInfo.so] failed witth error number[3]."), std::string::npos);
    EXPECT_NE(log.find("Failed to Load Transition[tpBroken.so]."), std::string::npos);
    EXPECT_NE(log.find("load Transition [tpSharedA.so] sucessfu."), std::string::npos);
    // A file with another name is dropped by the filter before any load attempt, so it leaves no
    // log line.
    EXPECT_EQ(log.find("readme"), std::string::npos);

    // A second init scans afresh.
    EXPECT_EQ(fw.Init(), 1);
    EXPECT_EQ(fw.TypeCount(), 2);
    // Still 7 and not 14, since Scan clears the catalogue before loading.
    EXPECT_EQ(fw.Count(0), 7);
    fw.Uninit();
    // The exports stay callable after uninit and answer from an empty catalogue.
    EXPECT_EQ(fw.TypeCount(), 0);
    EXPECT_EQ(fw.RandomId(), nullptr);
}

TEST_F(FadeworksTest, EmptyOrMissingFolderFindsNothing)
{
    {
        Installed lib({});
        EXPECT_EQ(lib.fw.Init(), 0);
        EXPECT_EQ(lib.fw.TypeCount(), 0);
        EXPECT_EQ(lib.fw.RandomId(), nullptr);
    }
    {
        // Here the "Transitions" folder itself is absent, which must end in the same result 0 and
        // not in an error.
        Installed lib({}, false);
        EXPECT_EQ(lib.fw.Init(), 0);
    }
}

TEST_F(FadeworksTest, RandomDrawsReachEveryListedTransition)
{
    {
        Installed lib({"tpSkipOne.so"});
        ASSERT_EQ(lib.fw.Init(), 1);
        std::set<std::string> seen;
        // With two equally likely entries, the chance that 200 draws miss one of them is 2 to the
        // power of -199, so the random seed does not make this test unstable.
        for (int i = 0; i < 200; ++i)
            seen.insert(lib.fw.RandomId());
        EXPECT_EQ(seen, (std::set<std::string>{"S0", "S2"}));
    }
    // Duplicated identifiers: every entry of every list comes up, told apart
    // by the catalogue copy the pointer points into.
    Installed lib({"tpSharedA.so", "tpSharedB.so"});
    ASSERT_EQ(lib.fw.Init(), 1);
    // Keyed by pointer, so the map compares addresses and not text; the two "A0" entries are
    // counted apart.
    std::map<const char*, int> hits;
    for (int i = 0; i < 3000; ++i)
        ++hits[lib.fw.RandomId()];
    EXPECT_EQ(hits.size(), 7u);
    // An even draw gives each entry about 3000 / 7 = 429 hits with a spread of about 19, so 200 is
    // far below chance variation but would expose an entry that is seldom drawn.
    for (int i = 0; i < 7; ++i)
        EXPECT_GT(hits[lib.fw.Id(0, i)], 200) << i;
}

TEST_F(FadeworksTest, UnknownIdentifiersAndMissingCallbacksLeaveDestAlone)
{
    Installed lib({"tpKinds.so"});
    ASSERT_EQ(lib.fw.Init(), 1);
    // The dest values 1, 2 and 3 occur in neither source, so a stray write by a refused render
    // shows.
    Picture from(8, 6, 8, 4, 50, 60, 70), to(8, 6, 8, 4, 150, 160, 170), dest(8, 6, 8, 4, 1, 2, 3);
    for (const char* id : {"Nothing", "NoYuvProc", "NoRgbProc", ""}) {
        TransParam p = Param(id, 1.0, 0.5);
        lib.fw.Render(&dest.frame, &from.frame, &to.frame, &p);
        EXPECT_EQ(dest.Y.data[0], 1) << id;
        EXPECT_EQ(dest.U.data[0], 2) << id;
    }
    std::string log = LogText();
    EXPECT_NE(log.find("TransitionProc() ***[Nothing] Transition not found."), std::string::npos);
    // The two messages come from separate branches of RenderTransition: the kind is examined
    // first, then the callback that this kind needs.
    EXPECT_NE(log.find("TransitionProc() ***[NoYuvProc] fnYUVTransProc is NULL."), std::string::npos);
    EXPECT_NE(log.find("TransitionProc() ***[NoRgbProc] fnRGBTransProc is NULL."), std::string::npos);
    // The caller's own render kind goes straight through.
    TransParam copy = Param("Copy420", 1.0, 0.5);
    lib.fw.Render(&dest.frame, &from.frame, &to.frame, &copy);
    // Offsets 7 and 3 are the last samples of the first luma and chroma rows, and the values are
    // those of the "to" picture.
    EXPECT_EQ(dest.Y.data[7], 150);
    EXPECT_EQ(dest.V.data[3], 170);
}

TEST_F(FadeworksTest, FullChromaKindsReadNothingPastOddPlanes)
{
    Installed lib({"tpKinds.so"});
    ASSERT_EQ(lib.fw.Init(), 1);
    void* kinds = lib.Plugin("tpKinds.so");
    ASSERT_NE(kinds, nullptr);
    // Odd sizes with planes that end exactly at an unreadable page.
    for (auto [w, h] : {std::pair{7, 5}, std::pair{8, 6}, std::pair{1, 1}}) {
        // Rounded up, so 7 x 5 has 4 x 3 chroma samples and 1 x 1 still has one.
        const int cw = (w + 1) / 2;
        Picture from(w, h, w, cw, 90, 0, 0), to(w, h, w, cw, 30, 200, 220), dest(w, h, w, cw, 0, 0, 0);
        // A chroma pattern that shows whether each sample lands where it belongs.
        for (int i = 0; i < cw * ((h + 1) / 2); ++i) {
            // U rises and V falls by 3 per sample, so a shifted sample or swapped planes give a
            // different value. For 7 x 5 the 12 samples run from 40 to 73 in U and from 200 to 167
            // in V.
            from.U.data[i] = uint8_t(40 + 3 * i);
            from.V.data[i] = uint8_t(200 - 3 * i);
        }
        TransParam p = Param("Copy444", 2.5, 1.25);
        lib.fw.Render(&dest.frame, &from.frame, &to.frame, &p);
        for (int i = 0; i < cw * ((h + 1) / 2); ++i) {
            // Equality is exact because each chroma sample is repeated over its 2 x 2 block and
            // then averaged back: four times 40, shifted right by 2, is 40 again. At an odd edge
            // the one column or row is counted twice, with the same result.
            EXPECT_EQ(dest.U.data[i], from.U.data[i]) << w << "x" << h << " sample " << i;
            EXPECT_EQ(dest.V.data[i], from.V.data[i]) << w << "x" << h << " sample " << i;
        }
        // The stride equals the width, so w * h - 1 is the last luma byte, right beside the guard
        // page.
        EXPECT_EQ(dest.Y.data[w * h - 1], 90);
        // Position and duration reach the plug-in unchanged.
        EXPECT_EQ(*static_cast<double*>(dlsym(kinds, "g_lastPosition")), 1.25);
        // 2.5 and 1.25 are exact in binary, and nothing is computed from them on the way, so plain
        // equality is a fair test.
        EXPECT_EQ(*static_cast<double*>(dlsym(kinds, "g_lastDuration")), 2.5);
    }
}

TEST_F(FadeworksTest, RgbKindsGetCleanImagesAndWriteBackWithTheDestStrides)
{
    Installed lib({"tpKinds.so"});
    ASSERT_EQ(lib.fw.Init(), 1);
    void* kinds = lib.Plugin("tpKinds.so");
    ASSERT_NE(kinds, nullptr);
    for (auto [w, h] : {std::pair{7, 5}, std::pair{16, 8}}) {
        // The two sizes take different routes: 7 x 5 is converted through copies grown to 8 x 6,
        // while 16 x 8 is converted directly.
        const int cw = (w + 1) / 2;
        // Source pictures with tight planes, dest with wide rows and a canary
        // in the bytes beyond the picture.
        Picture from(w, h, w, cw, 60, 128, 128), to(w, h, w, cw, 180, 100, 150);
        // For 7 x 5 this gives strides of 16 and 9 against picture rows of 7 and 4, so code that
        // used the width or a source stride would put rows in the wrong place.
        Picture dest(w, h, w + 9, cw + 5, 0xEE, 0xEE, 0xEE);
        TransParam p = Param("CopyRgb", 1.0, 0.75);
        lib.fw.Render(&dest.frame, &from.frame, &to.frame, &p);
        // The plug-in records its own verdict on the images it was given in this global, as the
        // test cannot see them.
        EXPECT_EQ(*static_cast<int*>(dlsym(kinds, "g_rgbInputsClean")), 1);
        EXPECT_EQ(*static_cast<double*>(dlsym(kinds, "g_lastPosition")), 0.75);
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c)
                EXPECT_NEAR(dest.Y.data[r * (w + 9) + c], 180, 2) << w << " at " << r << "," << c;
            // The first byte after each luma row must keep the canary: for w = 7 and r = 1 that is
            // offset 16 + 7 = 23. A grown 8-pixel row written straight to dest would hit it.
            EXPECT_EQ(dest.Y.data[r * (w + 9) + w], 0xEE) << "row " << r;
        }
        for (int r = 0; r < (h + 1) / 2; ++r) {
            for (int c = 0; c < cw; ++c) {
                // The expected 100 and 150 are the chroma of "to". A margin of 2 allows for
                // rounding on the way to RGB and back, which the 4:4:4 route does not have.
                EXPECT_NEAR(dest.U.data[r * (cw + 5) + c], 100, 2) << w << " at " << r << "," << c;
                EXPECT_NEAR(dest.V.data[r * (cw + 5) + c], 150, 2) << w << " at " << r << "," << c;
            }
            // The same check for chroma: 4 samples per row at width 7, so offset 4 of each 9-byte
            // row stays 0xEE.
            EXPECT_EQ(dest.U.data[r * (cw + 5) + cw], 0xEE);
        }
    }
}
