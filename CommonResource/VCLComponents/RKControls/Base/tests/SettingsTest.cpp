/*
 * Checks the INI-backed settings record TConfig: number, boolean, date and string values, refused
 * writes, and the mode that keeps unsaved values in memory. Most tests share a fixture that points
 * a fresh record at a file in a temporary folder, write through the record, then read back through
 * it or compare the raw file text. For refused writes, a record either raises or, once
 * KeepUnsavedValues has been called, reports the failure and answers reads from memory. The
 * closing tests cover Flush, the main settings file and the day numbers behind stored dates.
 */
#include "SysConfigs.h"
#include "TestSupport.h"
#include "WinFile.h"
#include "WinText.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using testsupport::TempDir;

namespace {

std::u16string U(const std::string& s) { return win::ToUtf16(s); }

// Each test gets its own folder and record, so nothing stored by one is seen by another. The
// default locale, however, belongs to the whole process, which is why TearDown puts the system one
// back even for tests that never changed it.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { config.Init(U((dir / "Reelpress.ini").string())); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    std::string FileText() { return testsupport::readFile(dir / "Reelpress.ini"); }

    // Declared before config, so the folder exists before the record does and is removed after it.
    TempDir dir;
    TConfig config;
};

// Returns the message, not just a flag, because the tests compare the path named in it.
std::string WriteErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST_F(Settings, IntegersDecimalAndHexadecimal)
{
    // Hexadecimal needs a 0x, 0X or $ prefix, after an optional sign. It covers the full 32 bits,
    // so $FFFFFFFF wraps to -1, while a ninth significant digit is refused. Decimal text must fit
    // a signed 32-bit number: 2147483648 is one too many. Trailing letters, a bare prefix or empty
    // text yield the default as a whole, never the part that could be read.
    const std::pair<const char*, int32_t> table[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31}, {"0x1", 1}, {"0x", -5}, {"12abc", -5}, {"", -5},
        {"42", 42}, {"-12", -12}, {"+8", 8}, {"$FFFFFFFF", -1}, {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"2147483648", -5}, {"$123456789", -5}, {"00x1F", -5}, {"1F", -5},
        {"-$10", -16}, {"$", -5}, {"0", 0}};
    // The default of -5 is not the value of any valid entry in the table, so a refused text cannot
    // be mistaken for a parsed one.
    for (const auto& [text, expected] : table) {
        config.WriteString(u"System", u"Value", U(text));
        EXPECT_EQ(config.ReadInteger(u"System", u"Value", -5), expected) << '"' << text << '"';
    }
    EXPECT_EQ(config.ReadInteger(u"System", u"Missing", 9), 9);
    EXPECT_EQ(config.ReadInteger(u"Nowhere", u"Value", 9), 9);
}

TEST_F(Settings, BooleansAreZeroAndOne)
{
    config.WriteBool(u"System", u"On", true);
    config.WriteBool(u"System", u"Off", false);
    EXPECT_NE(FileText().find("On=1"), std::string::npos);
    EXPECT_NE(FileText().find("Off=0"), std::string::npos);
    // The default 7 is neither 0 nor 1, so a value that failed to parse would show.
    EXPECT_EQ(config.ReadInteger(u"System", u"On", 7), 1);
    EXPECT_EQ(config.ReadInteger(u"System", u"Off", 7), 0);
}

TEST_F(Settings, DateTimesInOneFixedFormRegardlessOfLocale)
{
    // The usual United States form differs from the one expected in the file, so the text checks
    // below show that writing ignores the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const TDateTime midnight = EncodeDate(2021, 7, 14);
    const TDateTime stamp = EncodeDateTime(2021, 7, 14, 22, 30, 15, 0);
    config.WriteDateTime(u"System", u"Day", midnight);
    config.WriteDateTime(u"System", u"Stamp", stamp);
    // A time of midnight is left out: a whole day number is stored as the date alone.
    EXPECT_NE(FileText().find("Day=2021-07-14\n"), std::string::npos) << FileText();
    EXPECT_NE(FileText().find("Stamp=2021-07-14 22:30:15"), std::string::npos);
    // A day without a time is a whole number and comes back exactly. The stamp below carries a
    // fraction, so it is compared within 1e-9 day, about 0.09 milliseconds.
    EXPECT_EQ(config.ReadDateTime(u"System", u"Day", 0), midnight);

    // Written under one locale, read under another.
    for (const QLocale& other : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Japanese),
                                 QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        QLocale::setDefault(other);
        EXPECT_NEAR(config.ReadDateTime(u"System", u"Stamp", 0), stamp, 1e-9) << other.name().toStdString();
        EXPECT_EQ(config.ReadDateTime(u"System", u"Day", 0), midnight);
    }
}

TEST_F(Settings, DateTimesInTheLocaleFormAreRead)
{
    struct Case {
        QLocale locale;
        const char* text;
        TDateTime expected;
    };
    // Stands for "not understood". As a date it would be 1899-12-29, which no case expects.
    const TDateTime fallback = -1;
    // Text is read by the rules of the current default locale: 7/14/21 is a date in the United
    // States but is refused under German rules. Two-digit years land in this century here, and
    // 12:05 AM is five minutes past midnight. A day or hour that cannot exist, such as 30 February
    // or 25:00, gives the fallback for the whole value, even when the date part alone would be
    // valid.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "7/14/21 10:30:15 PM", EncodeDateTime(2021, 7, 14, 22, 30, 15, 0)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "7/14/2021", EncodeDate(2021, 7, 14)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "7/14/21 12:05 AM", EncodeDateTime(2021, 7, 14, 0, 5, 0, 0)},
        {QLocale(QLocale::German, QLocale::Germany), "14.07.21 10:30", EncodeDateTime(2021, 7, 14, 10, 30, 0, 0)},
        {QLocale(QLocale::German, QLocale::Germany), "7/14/21", fallback},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "14/07/2021 09:00:01", EncodeDateTime(2021, 7, 14, 9, 0, 1, 0)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "yesterday", fallback},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2021-02-30", fallback},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2021-07-14 25:00:00", fallback},
    };
    for (const Case& c : cases) {
        // The locale must be set before the read, since ReadDateTime consults the default locale
        // at that moment.
        QLocale::setDefault(c.locale);
        config.WriteString(u"System", u"When", U(c.text));
        EXPECT_NEAR(config.ReadDateTime(u"System", u"When", fallback), c.expected, 1e-9)
            << c.text << " in " << c.locale.name().toStdString();
    }
    EXPECT_EQ(config.ReadDateTime(u"System", u"Missing", 5.5), 5.5);
}

TEST_F(Settings, KeysSectionsAndStrings)
{
    config.WriteString(u"System", u"Language", u"Deutsch");
    config.WriteString(u"HTTP", u"UpdateUrl", u"abc");
    // Sections and keys are matched without regard to case, in the lookup as well as in the reads
    // further down.
    EXPECT_TRUE(config.ValueExists(u"System", u"LANGUAGE"));
    EXPECT_TRUE(config.ValueExists(u"system", u"language"));
    // The key exists, but in the HTTP section; a lookup does not stray into other sections.
    EXPECT_FALSE(config.ValueExists(u"System", u"UpdateUrl"));
    EXPECT_FALSE(config.ValueExists(u"Missing", u"Language"));
    EXPECT_EQ(config.ReadString(u"Http", u"updateurl", u"x"), u"abc");
    EXPECT_EQ(config.ReadString(u"Http", u"none", u"x"), u"x");

    config.WriteStringA("System", "Skin", "Größe");
    EXPECT_EQ(config.ReadStringA("System", "Skin", ""), "Größe");
    std::vector<std::string> keys;
    IniReadSectionA(config.FileName, "System", keys);
    // Keys are listed in the order they were written and with their original spelling.
    EXPECT_EQ(keys, (std::vector<std::string>{"Language", "Skin"}));

    config.EraseSection(u"System");
    EXPECT_FALSE(config.ValueExists(u"System", u"Language"));
    // Erasing a section removes its keys and leaves the neighbouring section as it was.
    EXPECT_EQ(config.ReadString(u"HTTP", u"UpdateUrl", u""), u"abc");
}

TEST_F(Settings, LongValuesAreCutToTheBuffers)
{
    // 5000 characters are written and 4095 come back: an overlong value is shortened without an
    // error.
    config.WriteString(u"S", u"Long", std::u16string(5000, u'v'));
    EXPECT_EQ(config.ReadString(u"S", u"Long", u"").size(), 4095u);
    // 2047 bytes at most, never half a character: "é" takes two bytes.
    config.WriteString(u"S", u"Wide", std::u16string(1500, u'é'));
    // The 1500 characters would need 3000 bytes in UTF-8. 1023 of them take 2046 bytes, and a
    // 2047th byte could hold just half of the next one.
    const std::string a = config.ReadStringA("S", "Wide", "");
    EXPECT_EQ(a.size(), 2046u);
    EXPECT_EQ(win::ToUtf16(a), std::u16string(1023, u'é'));
}

TEST_F(Settings, RefusedWritesRaise)
{
    // KeepUnsavedValues is not called here, so a refused write raises. The message names the full
    // path whichever write method was used, and erasing counts as a write.
    TConfig bad;
    const std::string missingFolder = (dir / "no" / "such.ini").string();
    bad.Init(U(missingFolder));
    EXPECT_EQ(WriteErrorOf([&] { bad.WriteString(u"S", u"K", u"V"); }), "Unable to write to " + missingFolder);
    EXPECT_EQ(WriteErrorOf([&] { bad.WriteBool(u"S", u"K", true); }), "Unable to write to " + missingFolder);
    EXPECT_EQ(WriteErrorOf([&] { bad.EraseSection(u"S"); }), "Unable to write to " + missingFolder);

    // A folder that occupies the file's name makes the write fail although the parent folder
    // exists.
    std::filesystem::create_directory(dir / "taken.ini");
    bad.Init(U((dir / "taken.ini").string()));
    EXPECT_EQ(WriteErrorOf([&] { bad.WriteStringA("S", "K", "V"); }), "Unable to write to " + (dir / "taken.ini").string());

    // The superuser is not bound by permission bits, so the write would succeed there and the
    // check is left out.
    if (geteuid() != 0) {
        config.WriteString(u"S", u"K", u"before");
        std::filesystem::permissions(dir / "Reelpress.ini", std::filesystem::perms::owner_read);
        EXPECT_NE(WriteErrorOf([&] { config.WriteString(u"S", u"K", u"after"); }), "no error");
        // A refused write must leave the earlier value intact rather than a truncated file.
        EXPECT_EQ(config.ReadString(u"S", u"K", u""), u"before");
    }
}

// A record that keeps unsaved values goes on with what its file refuses:
// reads answer it, nothing raises, and the report comes once however many
// writes are refused after it.
TEST_F(Settings, ARecordThatKeepsUnsavedValuesGoesOnWithThemWhereverTheFileIsRefused)
{
    std::filesystem::create_directory(dir / "taken.ini");
    struct Case {
        const char* name;
        std::filesystem::path file;
        DWORD reason;
    } cases[] = {
        {"a folder that does not exist", dir / "no" / "such.ini", ERROR_PATH_NOT_FOUND},
        {"a folder where the file should be", dir / "taken.ini", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TConfig kept;
        std::vector<TSettingsWriteFailure> told;
        // Installed before Init, and still in force after it. The callback outlives no local it
        // uses, as told is declared first.
        kept.KeepUnsavedValues([&](const TSettingsWriteFailure& f) { told.push_back(f); });
        kept.Init(U(c.file.string()));
        kept.WriteString(u"System", u"Folder", u"/home/viewer/DVD");
        kept.WriteString(u"System", u"Period", u"0x1F");
        kept.WriteDateTime(u"System", u"Last", EncodeDate(2024, 5, 1));
        kept.WriteStringA("Http", "Key", "Größe");
        // Four writes were refused but one report arrived, and it names the key of the first.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].fileName, kept.FileName);
        EXPECT_EQ(told[0].key, u"Folder");
        EXPECT_EQ(win::ErrorKind(told[0].systemError), c.reason);
        EXPECT_EQ(kept.ReadString(u"SYSTEM", u"folder", u""), u"/home/viewer/DVD");
        // Values held in memory go through the same parsing as stored ones: the text 0x1F is read
        // as 31.
        EXPECT_EQ(kept.ReadInteger(u"System", u"Period", 0), 31);
        EXPECT_EQ(kept.ReadDateTime(u"System", u"Last", 0), EncodeDate(2024, 5, 1));
        EXPECT_EQ(kept.ReadStringA("Http", "Key", ""), "Größe");
        EXPECT_TRUE(kept.ValueExists(u"System", u"Period"));
        // Erasing works on the values in memory too. The Http section is untouched by it.
        kept.EraseSection(u"System");
        EXPECT_FALSE(kept.ValueExists(u"System", u"Period"));
        EXPECT_EQ(kept.ReadString(u"System", u"Folder", u"gone"), u"gone");
        EXPECT_EQ(kept.ReadStringA("Http", "Key", ""), "Größe");
        // Copies of the record go on with the same values; a record for
        // another file starts afresh and stores what it is given.
        const TConfig copy = kept;
        EXPECT_EQ(copy.ReadStringA("Http", "Key", ""), "Größe");
        kept.Init(U((dir / "Reelpress.ini").string()));
        EXPECT_EQ(kept.ReadStringA("Http", "Key", "none"), "none");
        kept.WriteString(u"S", u"K", u"V");
        // The exact text shows that nothing kept for the refused file leaked into this one. On the
        // second pass the line is already there, and writing the same value again leaves the text
        // unchanged.
        EXPECT_EQ(FileText(), "[S]\nK=V\n");
        EXPECT_EQ(told.size(), 1u);
    }
}

namespace {

// Fills the disk holding folder to the last byte.
void FillDisk(const std::filesystem::path& folder)
{
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    // A short write still counts as progress, so the loop goes on until not one more byte is
    // accepted. If the filler could not be opened, the loop does not start.
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

} // namespace

// A full disk refuses the settings: the file keeps what it had, the values
// are read from memory, and they go in, in the order written, with the
// first write or flush the disk has room for; a disk that fills again is
// told again.
TEST(SettingsOnAFullDisk, RefusedValuesAreReadFromMemoryAndStoredOnceThereIsRoom)
{
    TempDir dir;
    // Without a small disk at hand the test passes itself on to runOnSmallDisk and returns; the
    // steps below need a disk that can really be filled.
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(dir.path(), "64k");
    const std::filesystem::path disk = testsupport::smallDisk();
    const std::filesystem::path file = disk / "Reelpress.ini";
    TConfig config;
    std::vector<TSettingsWriteFailure> told;
    config.KeepUnsavedValues([&](const TSettingsWriteFailure& f) { told.push_back(f); });
    config.Init(U(file.string()));
    config.WriteString(u"System", u"Folder", u"/before");
    config.WriteString(u"Old", u"Key", u"x");
    // Taken before the disk fills, to show later that refused writes did not alter a byte.
    const std::string stored = testsupport::readFile(file);

    FillDisk(disk);
    config.WriteString(u"System", u"Folder", u"/after");
    config.WriteBool(u"System", u"On", true);
    // Erasing a section and then writing to it makes the order count: stored the other way round,
    // the new key would be lost along with the old one.
    config.EraseSection(u"Old");
    config.WriteString(u"Old", u"Key", u"again");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(win::ErrorKind(told[0].systemError), ERROR_DISK_FULL);
    EXPECT_EQ(told[0].key, u"Folder");
    // The file still holds the old values while the reads below already answer the new ones, so
    // the two differ until there is room.
    EXPECT_EQ(testsupport::readFile(file), stored);
    EXPECT_EQ(config.ReadString(u"System", u"Folder", u""), u"/after");
    EXPECT_EQ(config.ReadInteger(u"System", u"On", 0), 1);
    EXPECT_EQ(config.ReadString(u"Old", u"Key", u""), u"again");

    std::filesystem::remove(disk / "filler");
    // One successful write carries all the waiting changes in with it, ahead of its own value. The
    // expected text shows each of them: Folder is replaced in place, On is added, Old is rebuilt
    // with its new key, and Next comes last in its section.
    config.WriteString(u"System", u"Next", u"1");
    EXPECT_EQ(testsupport::readFile(file), "[System]\nFolder=/after\nOn=1\nNext=1\n\n[Old]\nKey=again\n");
    EXPECT_TRUE(config.Unsaved->Empty());

    FillDisk(disk);
    config.WriteString(u"System", u"Folder", u"/full again");
    // Once the waiting values were stored, reporting starts afresh, so the next refusal is the
    // second report.
    EXPECT_EQ(told.size(), 2u);
    std::filesystem::remove(disk / "filler");
    // Flush stores the waiting values without needing a new write to trigger it.
    config.Flush();
    EXPECT_EQ(config.ReadString(u"System", u"Folder", u""), u"/full again");
    EXPECT_NE(testsupport::readFile(file).find("Folder=/full again\n"), std::string::npos);
    EXPECT_TRUE(config.Unsaved->Empty());
}

TEST_F(Settings, FlushAndTheMainSettings)
{
    // Init was never called, so this record has no file set; Flush must cope with that.
    TConfig empty;
    empty.Flush(); // nothing to do, nothing raised
    config.WriteString(u"S", u"K", u"V");
    config.Flush();
    EXPECT_EQ(config.ReadString(u"S", u"K", u""), u"V");

    InitSysConfig();
    // On Linux this link leads to the running program. The main settings sit beside it under the
    // same name with the extension .ini.
    std::filesystem::path expected = std::filesystem::read_symlink("/proc/self/exe");
    expected.replace_extension(".ini");
    EXPECT_EQ(win::ToUtf8(SysConfig.FileName), expected.string());
}

// Date-times count days from 1899-12-30, as every stored date-time and the
// HTTP dates built on them assume.
TEST(DateTimes, DayNumbersFromTheEpochAndBack)
{
    struct {
        int year, month, day;
        double value;
    } cases[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2}, {1970, 1, 1, 25569}, {2000, 1, 1, 36526}, {1899, 12, 29, -1}};
    // Three quarters of a day is 18 hours, so 25569.75 must decode to 18:00 on 1 January 1970.
    // Each case is encoded first and then decoded, which covers both directions around day zero.
    for (auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value) << c.year << "-" << c.month << "-" << c.day;
        int y, m, d, h, n, s, ms;
        // Before the epoch the fraction still counts forward: -1.75 is 18:00.
        DecodeDateTime(c.value < 0 ? c.value - 0.75 : c.value + 0.75, y, m, d, h, n, s, ms);
        EXPECT_EQ(std::make_tuple(y, m, d, h), std::make_tuple(c.year, c.month, c.day, 18));
    }
}
