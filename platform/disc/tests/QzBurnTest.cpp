#include "QzBurn.h"
#include "QzBurnErrors.h"

#include "BurnDrive.h"
#include "DvdFixture.h"
#include "IsoImage.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <regex>
#include <vector>

namespace {

struct Progress {
    std::vector<std::pair<int64_t, int64_t>> reports;
    static int Callback(int code, void* context, void* total, void* done)
    {
        if (code == QZBURN_PROGRESS)
            static_cast<Progress*>(context)->reports.emplace_back(*static_cast<int64_t*>(total),
                                                                 *static_cast<int64_t*>(done));
        return 0;
    }
};

// Why the last operation of this thread failed, as the library tells it.
std::string LastError()
{
    const int n = QzBurn_GetLastErrorText(nullptr, 0);
    std::string text(size_t(std::max(n, 1)), '\0');
    EXPECT_EQ(QzBurn_GetLastErrorText(text.data(), n), n);
    text.resize(size_t(std::max(n - 1, 0)));
    return text;
}

class Burn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(disctest::DvdFolder().empty()) << "ffmpeg or dvdauthor failed"; }
    std::string Folder() const { return disctest::DvdFolder().string(); }
    testsupport::TempDir out;
};

TEST_F(Burn, FolderToImageGivesAReadableDvdImage)
{
    Progress p;
    auto image = (out / "disc.iso").string();
    ASSERT_EQ(QzBurn_FromTreeToImage(Folder().c_str(), image.c_str(), "MY DVD", Progress::Callback, &p), 0);
    EXPECT_EQ(disctest::CountTitles(image), 2);
    ASSERT_FALSE(p.reports.empty());
    EXPECT_EQ(p.reports.back().first, p.reports.back().second); // ends at the total
    EXPECT_EQ(int64_t(std::filesystem::file_size(image)), p.reports.back().first);
    // Nothing but the image is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);
}

// Only the DVD's two folders go on the disc: a work folder's marker and
// whatever else lies beside them stay off.
TEST_F(Burn, AnImageHoldsOnlyTheDvdsTwoFolders)
{
    const auto folder = out / "dvd";
    std::filesystem::copy(disctest::DvdFolder(), folder, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(folder / "AUDIO_TS");
    testsupport::writeFile(folder / ".reelpress-work", "");
    testsupport::writeFile(folder / "notes.txt", "x");
    std::filesystem::create_directory(folder / "extra");
    const auto image = (out / "disc.iso").string();
    ASSERT_EQ(QzBurn_FromTreeToImage((folder.string() + "/").c_str(), image.c_str(), "X", nullptr, nullptr), 0);
    EXPECT_EQ(testsupport::isoRootNames(image), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    EXPECT_EQ(disctest::CountTitles(image), 2);
}

TEST_F(Burn, FailedImageLeavesAnEarlierFileAlone)
{
    auto image = out / "disc.iso";
    testsupport::writeFile(image, "earlier");
    auto missing = (out / "no-such-folder").string();
    EXPECT_EQ(QzBurn_FromTreeToImage(missing.c_str(), image.c_str(), "X", nullptr, nullptr), disc::BurnNoFolder);
    EXPECT_EQ(testsupport::readFile(image), "earlier");
    EXPECT_EQ(QzBurn_FromTreeToImage(Folder().c_str(), "/no-such-dir/disc.iso", "X", nullptr, nullptr),
              disc::BurnOutputFailed);
    EXPECT_EQ(LastError(), "no file can be made in /no-such-dir: No such file or directory");
}

// A genisoimage that fails, or says it succeeded without writing the whole
// image it announced, fails the image in its own words, and an earlier file
// of that name stays as it was.
TEST_F(Burn, AnImageToolThatMakesNoWholeImageFailsInItsOwnWords)
{
    const std::string tellSize =
        "case \"$*\" in *-print-size*) echo 'Total extents scheduled to be written = 100'; exit 0;; esac\n";
    struct Case {
        const char* what;
        std::string script;
        const char* words;
    } cases[] = {
        {"says yes and tells nothing", "exit 0\n", "genisoimage told no size of the image"},
        {"says yes and writes nothing", tellSize + "exit 0\n",
         "genisoimage ended without an error but wrote 0 of the 204800 bytes of the image"},
        {"says yes and writes a part", tellSize + "head -c 1000 /dev/zero\nexit 0\n",
         "genisoimage ended without an error but wrote 1000 of the 204800 bytes of the image"},
        {"fails with its reason", tellSize + "echo 'genisoimage: No space left on device. Cannot write.' >&2\nexit 1\n",
         "genisoimage ended with code 1:\ngenisoimage: No space left on device. Cannot write."},
    };
    const auto image = out / "disc.iso";
    testsupport::writeFile(image, "earlier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::StandInTool tool("genisoimage", c.script);
        EXPECT_EQ(QzBurn_FromTreeToImage(Folder().c_str(), image.c_str(), "X", nullptr, nullptr),
                  disc::BurnImageToolFailed);
        EXPECT_TRUE(tool.Started());
        EXPECT_EQ(LastError(), c.words);
        EXPECT_EQ(testsupport::readFile(image), "earlier");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1) << "nothing else left";
    }
    // A success tells no failure.
    ASSERT_EQ(QzBurn_FromTreeToImage(Folder().c_str(), image.c_str(), "X", nullptr, nullptr), 0);
    EXPECT_EQ(LastError(), "");
}

// The image's name is predictable (a time stamp): a link someone put there
// is never written through, nor is a folder taken over; the image goes to
// the name with a random tail, and the library tells which. A regular file
// is replaced, as the user agreed when the job started.
TEST_F(Burn, AnImageNeverGoesThroughALinkAtItsName)
{
    namespace fs = std::filesystem;
    const fs::path elsewhere = out / "elsewhere";
    fs::create_directories(elsewhere);
    testsupport::writeFile(elsewhere / "victim", "victim");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        const char* made; // none: "disc-", six letters or digits, ".iso"
    } cases[] = {
        {"a link to a file", [&](const fs::path& at) { fs::create_symlink(elsewhere / "victim", at); }, nullptr},
        {"a link to nothing", [&](const fs::path& at) { fs::create_symlink(elsewhere / "new.iso", at); }, nullptr},
        {"a link to a folder", [&](const fs::path& at) { fs::create_directory_symlink(elsewhere, at); }, nullptr},
        {"a folder", [&](const fs::path& at) { fs::create_directory(at); }, nullptr},
        {"a file", [&](const fs::path& at) { testsupport::writeFile(at, "earlier"); }, "disc.iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = out / "images";
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.plant(folder / "disc.iso");
        const std::string image = (folder / "disc.iso").string();
        ASSERT_EQ(QzBurn_FromTreeToImage(Folder().c_str(), image.c_str(), "X", nullptr, nullptr), 0) << LastError();
        const int n = QzBurn_GetLastImageFile(nullptr, 0);
        std::string made(size_t(std::max(n, 1)), '\0');
        QzBurn_GetLastImageFile(made.data(), n);
        made.resize(size_t(std::max(n - 1, 0)));
        if (c.made) {
            EXPECT_EQ(made, (folder / c.made).string());
        } else {
            EXPECT_EQ(fs::path(made).parent_path(), folder);
            EXPECT_TRUE(std::regex_match(fs::path(made).filename().string(), std::regex("disc-[A-Za-z0-9]{6}\\.iso")))
                << made;
        }
        EXPECT_FALSE(fs::is_symlink(made));
        EXPECT_EQ(disctest::CountTitles(made), 2);
        EXPECT_EQ(testsupport::readFile(elsewhere / "victim"), "victim");
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1) << "nothing made through the link";
    }
}

TEST_F(Burn, ALongLabelIsCutNotRefused)
{
    auto image = (out / "long.iso").string();
    std::string label(40, 'L');
    ASSERT_EQ(QzBurn_FromTreeToImage(Folder().c_str(), image.c_str(), label.c_str(), nullptr, nullptr), 0);
    // The primary volume descriptor (sector 16) holds the 32-byte volume identifier at offset 40.
    std::string bytes = testsupport::readFile(image);
    ASSERT_GT(bytes.size(), 16u * 2048 + 72);
    EXPECT_EQ(bytes.substr(16 * 2048 + 40, 32), std::string(32, 'L'));
}

TEST(IsoLabel, CutToWhatIso9660Allows)
{
    EXPECT_EQ(disc::IsoVolumeLabel("My DVD"), "My DVD");
    EXPECT_EQ(disc::IsoVolumeLabel(std::string(40, 'A')), std::string(32, 'A'));
    // 31 ASCII bytes then a two-byte character: cut before it, not inside it.
    std::string label = std::string(31, 'A') + "\xC3\xA9" + "B";
    EXPECT_EQ(disc::IsoVolumeLabel(label), std::string(31, 'A'));
}

TEST_F(Burn, FolderToPseudoDriveWritesThePlayableDisc)
{
    Progress p;
    std::string drive = "stdio:" + (out / "disc.img").string();
    ASSERT_EQ(QzBurn_FromTreeToDisc(Folder().c_str(), drive.c_str(), "BURNT", Progress::Callback, &p), 0);
    EXPECT_EQ(disctest::CountTitles(out / "disc.img"), 2);
    ASSERT_FALSE(p.reports.empty());
    EXPECT_EQ(p.reports.back().first, p.reports.back().second);

    QzBurnDiscInformation info{};
    ASSERT_EQ(QzBurn_GetDiscInformation(drive.c_str(), &info), 0);
    QzBurnDiscSpace space{};
    EXPECT_EQ(QzBurn_GetDiscSpace(drive.c_str(), &space), 0);
    EXPECT_EQ(info.erasable, 0); // a plain file is never erased first
    EXPECT_EQ(space.availableBytes, space.freeBytes);
}

// What the disc check compares the job with: a rewritable disc counts with
// what it holds once erased, so that a full one can be offered for erasing.
TEST(DiscSpace, AvailableCountsARewritableDiscAsErased)
{
    struct {
        const char* name;
        disc::DiscInfo info;
        int64_t available;
    } cases[] = {
        {"full rewritable", {disc::DiscState::Full, true, 0, 4000000000, 4700000000}, 4700000000},
        {"full rewritable, capacity unknown", {disc::DiscState::Full, true, 0, 600000000, 0}, 600000000},
        {"appendable rewritable", {disc::DiscState::Appendable, true, 3000000000, 1000000000, 0}, 4000000000},
        {"blank rewritable", {disc::DiscState::Blank, true, 4700000000, 0, 4700000000}, 4700000000},
        {"appendable write-once", {disc::DiscState::Appendable, false, 1000000000, 3000000000, 4700000000},
         1000000000},
        {"full write-once", {disc::DiscState::Full, false, 0, 4400000000, 0}, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(disc::AvailableBytes(c.info), c.available) << c.name;
}

// A pseudo-drive that cannot be written (its folder missing, or one the user
// may not write) is refused by the disc check, before any work, in
// libburn's words; the check leaves no file behind.
TEST_F(Burn, ADriveThatCannotBeWrittenIsRefusedByTheDiscCheck)
{
    if (!testsupport::normalUser())
        return testsupport::runAsNormalUser();
    const auto locked = out / "locked";
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(locked, std::filesystem::perms(0555), std::filesystem::perm_options::replace);
    const std::pair<std::string, std::string> cases[] = {
        {"stdio:" + (locked / "disc.img").string(), "Failed to open device (a pseudo-drive) (Permission denied)"},
        {"stdio:/no-such-dir/disc.img", "Neither stdio-path nor its directory exist"},
    };
    for (const auto& [drive, words] : cases) {
        SCOPED_TRACE(drive);
        QzBurnDiscInformation info{};
        EXPECT_EQ(QzBurn_GetDiscInformation(drive.c_str(), &info), disc::BurnNoDrive);
        EXPECT_EQ(LastError(), words);
    }
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    // One that can be written passes, and is not made by the check.
    const std::string free = "stdio:" + (out / "disc.img").string();
    QzBurnDiscInformation info{};
    EXPECT_EQ(QzBurn_GetDiscInformation(free.c_str(), &info), 0) << LastError();
    EXPECT_FALSE(std::filesystem::exists(out / "disc.img"));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

TEST(BurnCheck, ADriveOnAReadOnlyFileSystemIsRefusedByTheDiscCheck)
{
    testsupport::TempDir dir;
    if (testsupport::smallDisk().empty())
        return testsupport::runOnReadOnlyDisk(dir.path());
    const std::string drive = "stdio:" + (testsupport::smallDisk() / "disc.img").string();
    QzBurnDiscInformation info{};
    EXPECT_EQ(QzBurn_GetDiscInformation(drive.c_str(), &info), disc::BurnNoDrive);
    EXPECT_EQ(LastError(), "Failed to open device (a pseudo-drive) (Read-only file system)");
}

// A drive that cannot be opened is told apart, with libburn's words.
TEST_F(Burn, DriveErrorsAreReportedNotHidden)
{
    const char* bad = "stdio:/no-such-dir/disc.img";
    EXPECT_EQ(QzBurn_FromTreeToDisc(Folder().c_str(), bad, "X", nullptr, nullptr), disc::BurnNoDrive);
    const std::string why = LastError();
    EXPECT_FALSE(why.empty()) << "libburn's words";
    QzBurnDiscInformation info{};
    EXPECT_EQ(QzBurn_GetDiscInformation(bad, &info), disc::BurnNoDrive);
    EXPECT_EQ(LastError(), why);
    EXPECT_EQ(QzBurn_Erase(bad), disc::BurnNoDrive);
    EXPECT_EQ(LastError(), why);
    EXPECT_NE(QzBurn_FromTreeToDisc((out / "none").c_str(), ("stdio:" + (out / "d.img").string()).c_str(), "X",
                                    nullptr, nullptr),
              0);
    EXPECT_FALSE(std::filesystem::exists(out / "d.img") && std::filesystem::file_size(out / "d.img") > 0);
}

} // namespace
