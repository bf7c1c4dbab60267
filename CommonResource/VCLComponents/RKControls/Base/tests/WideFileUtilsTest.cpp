/*
 * Checks the wide-character file helpers against real files, processes and the running program
 * itself. Names go in as UTF-16 and results come back as UTF-8, so that expectations can be
 * written as plain literals. Tests that touch the disk build their files in a TempDir of their own
 * and share no state with one another. Where an outcome can be read without the helpers, from
 * /proc, the C library or the file's contents, it is compared with that.
 */
#include "WideFileUtils.h"
#include "TestSupport.h"
#include "WinSystem.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using testsupport::TempDir;

// This test program states a version of its own for GetFileVersionNumber.
REEL_FILE_VERSION(1, 2, 3, 4);

namespace {

std::u16string U(const std::string& s) { return win::ToUtf16(s); }
std::u16string U(const std::filesystem::path& p) { return win::ToUtf16(p.string()); }
std::string A(const std::u16string& s) { return win::ToUtf8(s); }

} // namespace

TEST(WideFileUtils, PlatformFlagsOfACurrentSystem)
{
    EXPECT_TRUE(IsWinNT);
    EXPECT_TRUE(IsWinXPOrLater);
    EXPECT_FALSE(IsWinVista);
}

TEST(WideFileUtils, PathRoutines)
{
    // The routines in the table share one signature, so a row is a function pointer, an input and
    // the expected output. Together the rows fix the delimiters: backslash and colon end a folder
    // for the dir and path routines, while the name routine also stops at a slash.
    struct Case {
        const char* name;
        std::u16string (*fn)(const std::u16string&);
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"dir", WideExtractFileDir, "C:\\abc\\d.txt", "C:\\abc"},
        {"dir", WideExtractFileDir, "C:\\d.txt", "C:\\"},
        {"dir", WideExtractFileDir, "d.txt", ""},
        {"dir", WideExtractFileDir, "\\\\server\\\\x", "\\\\server\\\\"},
        {"dir", WideExtractFileDir, "C:x.txt", "C:"},
        {"path", WideExtractFilePath, "C:\\abc\\d.txt", "C:\\abc\\"},
        {"path", WideExtractFilePath, "dir/x.txt", ""},
        {"path", WideExtractFilePath, "C:x", "C:"},
        {"name", WideExtractFileName, "a/b\\c:d.txt", "d.txt"},
        {"name", WideExtractFileName, "dir/x.txt", "x.txt"},
        {"name", WideExtractFileName, "C:\\abc\\", ""},
        {"ext", WideExtractFileExt, "C:\\a.b\\c", ""},
        {"ext", WideExtractFileExt, "c.tar.gz", ".gz"},
        {"ext", WideExtractFileExt, "name.", "."},
        {"ext", WideExtractFileExt, "a.b/c", ".b/c"}, // the slash is no delimiter here
        {"slash", WideIncludeTrailingBackslash, "", "\\"},
        {"slash", WideIncludeTrailingBackslash, "C:\\a", "C:\\a\\"},
        {"slash", WideIncludeTrailingBackslash, "C:\\a\\", "C:\\a\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(A(c.fn(U(std::string(c.in)))), c.out) << c.name << " of " << c.in;

    // The dot in the folder a.b is no extension, so .ini is appended to c instead of replacing
    // .b\c.
    EXPECT_EQ(A(WideChangeFileExt(u"C:\\a.b\\c", u".ini")), "C:\\a.b\\c.ini");
    EXPECT_EQ(A(WideChangeFileExt(u"/opt/reel/Reelpress", u".ini")), "/opt/reel/Reelpress.ini");
    // Only the last extension goes: an empty replacement turns c.tar.gz into c.tar.
    EXPECT_EQ(A(WideChangeFileExt(u"c.tar.gz", u"")), "c.tar");
    // The result counts from 1, which leaves 0 free for "none found": in C:\a\b the last backslash
    // is the fifth character.
    EXPECT_EQ(WideLastDelimiter(u"\\:", u"C:\\a\\b"), 5);
    EXPECT_EQ(WideLastDelimiter(u"/", u"abc"), 0);
}

TEST(WideFileUtils, CommandLineParameters)
{
    // Two spaces follow the program name and must not yield an empty parameter between them; the
    // quotes keep the spaces of the path and are dropped from the result.
    const std::u16string line = u"prog.exe  \"C:\\My Files\\a b.txt\" x";
    EXPECT_EQ(A(WideParamStrOf(line, 0)), "prog.exe");
    EXPECT_EQ(A(WideParamStrOf(line, 1)), "C:\\My Files\\a b.txt");
    EXPECT_EQ(A(WideParamStrOf(line, 2)), "x");
    EXPECT_EQ(A(WideParamStrOf(line, 3)), "");
    EXPECT_EQ(A(WideParamStrOf(u"p \"\" a \"\"", 1)), "a"); // a lone pair of quotes is skipped
    EXPECT_EQ(A(WideParamStrOf(u"p \"\" a \"\"", 2)), "");
    // Quotes may open and close inside a parameter: a, the quoted "b c" and d join into "ab cd",
    // and the tab then separates it from e.
    EXPECT_EQ(A(WideParamStrOf(u"p a\"b c\"d\te", 1)), "ab cd");
    EXPECT_EQ(A(WideParamStrOf(u"p a\"b c\"d\te", 2)), "e");
    // A quote that is never closed runs to the end of the line.
    EXPECT_EQ(A(WideParamStrOf(u"p \"open", 1)), "open");

    // A parameter keeps at most 8192 characters; the rest is read from there
    // as the next one (inside a quoted run too, whose closing quote then
    // opens a new run).
    const std::u16string longParam(8200, u'q');
    const std::u16string plain = u"p " + longParam + u" z";
    // 8200 characters split into 8192 and a remainder of 8, which pushes z from index 2 to index
    // 3.
    EXPECT_EQ(WideParamStrOf(plain, 1), std::u16string(8192, u'q'));
    EXPECT_EQ(WideParamStrOf(plain, 2), std::u16string(8, u'q'));
    EXPECT_EQ(A(WideParamStrOf(plain, 3)), "z");
    const std::u16string quoted = u"p \"" + longParam + u"\" z";
    EXPECT_EQ(WideParamStrOf(quoted, 1), std::u16string(8192, u'q'));
    // The remainder starts outside quotes, so the original closing quote opens a run that takes in
    // the space and z.
    EXPECT_EQ(WideParamStrOf(quoted, 2), std::u16string(8, u'q') + u" z");
}

TEST(WideFileUtils, ProgramParametersAndFolders)
{
    // Parameter 0 is the full path of the executable, not the name it was started by.
    EXPECT_EQ(A(WideParamStr(0)), std::filesystem::read_symlink("/proc/self/exe").string());
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> argv;
    // The kernel ends each argument with a NUL, so the search finds one for every start, and
    // stepping one past it reaches the next argument or the end of the data.
    for (size_t start = 0; start < raw.size();) {
        const size_t end = raw.find('\0', start);
        argv.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 1; i < argv.size(); ++i)
        EXPECT_EQ(A(WideParamStr(int(i))), argv[i]);
    // An index one past the last argument gives an empty string, not an error.
    EXPECT_EQ(A(WideParamStr(int(argv.size()))), "");

    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(A(WideAppFolder()), folder);
    std::u16string folderPath, filePath;
    BuildAppSubPath(u"Languages", u"English.dat", folderPath, filePath);
    EXPECT_EQ(A(folderPath), folder + "Languages");
    EXPECT_EQ(A(filePath), folder + "Languages/English.dat");
    EXPECT_EQ(BuildAppPathA("Reelpress.ini"), folder + "Reelpress.ini");
    std::string f, p;
    // With an empty file name the path is still the folder plus its separator.
    BuildAppSubPathA("skin", "", f, p);
    EXPECT_EQ(p, folder + "skin/");
}

TEST(WideFileUtils, ExtractTokenSteps)
{
    const std::string text = "ab,,c";
    int pos = 1;
    // Each step gives the token and the position after it, counted from 1. "ab" ends at the comma
    // in place 3, so reading goes on at 4; the comma there gives an empty token. After "c" the
    // position is 6, one past the length of 5, and stays there, so a caller tells the end by the
    // position and not by an empty token.
    const std::pair<std::string, int> steps[] = {{"ab", 4}, {"", 5}, {"c", 6}, {"", 6}};
    for (const auto& [token, after] : steps) {
        EXPECT_EQ(ExtractToken(text, pos, ","), token);
        EXPECT_EQ(pos, after);
    }
    pos = 1;
    // Each character of the last argument is a delimiter by itself; the two are not matched as one
    // string.
    EXPECT_EQ(ExtractToken("a;b,c", pos, ";,"), "a");
    EXPECT_EQ(ExtractToken("a;b,c", pos, ";,"), "b");
}

TEST(WideFileUtils, ExistenceAndAttributes)
{
    TempDir dir;
    testsupport::writeFile(dir / "f.txt", "abc");
    std::filesystem::create_directory(dir / "sub");
    EXPECT_TRUE(WideFileExists(U(dir / "f.txt")));
    EXPECT_FALSE(WideFileExists(U(dir / "sub")));
    EXPECT_TRUE(WideDirectoryExists(U(dir / "sub")));
    EXPECT_FALSE(WideDirectoryExists(U(dir / "f.txt")));
    EXPECT_FALSE(WideFileExists(U(dir / "none")));
    EXPECT_EQ(WideFileGetAttr(U(dir / "none")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(win::ErrorKind(GetLastError()), ERROR_FILE_NOT_FOUND);
    // The file exists, so the failure comes from the mode value, as the error code confirms.
    EXPECT_EQ(WideFileOpen(U(dir / "f.txt"), 0x03), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(WideFileUtils, FindFirstHonoursTheAttributeMask)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    testsupport::writeFile(dir / ".hidden", "h");
    TSearchRecW rec;
    // Both names fit the pattern, but a mask of 0 admits neither the folder nor the hidden file.
    // That gives "no more files", unlike the "file not found" below, where no name fits. A failed
    // search leaves the handle invalid, so there is nothing to close.
    EXPECT_EQ(WideFindFirst(U(dir / "*"), 0, rec), int(ERROR_NO_MORE_FILES));
    EXPECT_EQ(rec.SearchHandle, INVALID_HANDLE_VALUE);

    ASSERT_EQ(WideFindFirst(U(dir / "s*"), faDirectory, rec), 0);
    EXPECT_EQ(A(rec.FileName), "sub");
    EXPECT_TRUE(rec.Attributes & faDirectory);
    WideFindClose(rec);
    EXPECT_EQ(rec.SearchHandle, INVALID_HANDLE_VALUE);

    testsupport::writeFile(dir / "readonly.txt", "12345");
    chmod((dir / "readonly.txt").c_str(), 0444);
    ASSERT_EQ(WideFindFirst(U(dir / "*.txt"), 0, rec), 0); // read-only files always match
    EXPECT_EQ(A(rec.FileName), "readonly.txt");
    EXPECT_EQ(rec.FileSize, 5);
    EXPECT_TRUE(rec.Attributes & faReadOnly);
    // The MS-DOS stamp is today's local date.
    const time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    // The high word of the stamp is the date: day in bits 0 to 4, month in 5 to 8, years since
    // 1980 from bit 9. 14 July 2021 would be 41 * 512 + 7 * 32 + 14 = 21230. The C library counts
    // months from 0 and years from 1900, hence the offsets below.
    const int date = (rec.DosTime >> 16) & 0xFFFF;
    EXPECT_EQ(date & 31, local.tm_mday);
    EXPECT_EQ((date >> 5) & 15, local.tm_mon + 1);
    EXPECT_EQ((date >> 9) + 1980, local.tm_year + 1900);
    WideFindClose(rec);

    // A missing folder is reported apart from a pattern without a match in an existing one.
    EXPECT_EQ(win::ErrorKind(DWORD(WideFindFirst(U(dir / "nowhere" / "*"), faAnyFile, rec))), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(WideFindFirst(U(dir / "*.none"), faAnyFile, rec), int(ERROR_FILE_NOT_FOUND));
}

TEST(WideFileUtils, FileLocking)
{
    TempDir dir;
    const auto file = dir / "locked.bin";
    testsupport::writeFile(file, "x");
    EXPECT_FALSE(IsFileLocked(U(file)));
    EXPECT_FALSE(IsFileLocked(U(dir / "missing")));
    EXPECT_FALSE(IsFileLocked(u"   "));
    EXPECT_FALSE(IsFileLocked(U(dir.path()))); // a folder is no file
    {
        // A handle from WideFileCreate counts as a lock even within the same process, until it is
        // closed.
        HANDLE h = WideFileCreate(U(file));
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(IsFileLocked(U(file)));
        CloseFileHandle(h);
    }
    EXPECT_FALSE(IsFileLocked(U(file)));

    // Another process holding the file exclusively.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child opens the file itself, because flock belongs to the open file description and
        // a descriptor shared across the fork would share the lock.
        const int fd = open(file.c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // _exit skips destructors and exit handlers, so the child neither removes the parent's
        // TempDir nor goes on with the test run.
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_TRUE(IsFileLocked(U(file)));
    (void)!write(release[1], &c, 1);
    // The lock ends with the child's process, so the parent waits for that before it expects the
    // file to be free.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsFileLocked(U(file)));
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST(WideFileUtils, DateTimesAndFileTimes)
{
    const TDateTime stamp = EncodeDateTime(2021, 7, 14, 10, 30, 15, 250);
    const FILETIME ft = DateTimeToFileTime(stamp);
    EXPECT_NE(ft.dwHighDateTime, 0u);
    // A TDateTime counts days, so 1e-9 is about 0.09 milliseconds, well below the 250 milliseconds
    // in the stamp.
    EXPECT_NEAR(FileTimeToDateTime(ft), stamp, 1e-9);
    // A FILETIME starts at 1601, and a date before that cannot be held; it comes out as zero in
    // both halves.
    const FILETIME bad = DateTimeToFileTime(-700000.0); // before 1601
    EXPECT_EQ(bad.dwLowDateTime, 0u);
    EXPECT_EQ(bad.dwHighDateTime, 0u);

    TempDir dir;
    const auto file = dir / "times.txt";
    testsupport::writeFile(file, "t");
    const TDateTime access = EncodeDateTime(2020, 1, 2, 3, 4, 5, 0);
    ASSERT_TRUE(WideSetFileTimes(U(file), nullptr, &access, &stamp));
    TDateTime c = 0, a = 0, w = 0;
    ASSERT_TRUE(GetFileTimes(file.string(), c, a, w));
    EXPECT_NEAR(w, stamp, 1e-9);
    EXPECT_NEAR(a, access, 1e-9);
    // The creation time was not set, so only a lower bound is checked: day 40000 falls in July
    // 2009.
    EXPECT_GT(c, 40000.0);
    // A null time stays as it is.
    const TDateTime later = EncodeDateTime(2022, 2, 2, 2, 2, 2, 0);
    ASSERT_TRUE(WideSetFileTimes(U(file), nullptr, nullptr, &later));
    ASSERT_TRUE(GetFileTimes(file.string(), c, a, w));
    EXPECT_NEAR(a, access, 1e-9);
    EXPECT_NEAR(w, later, 1e-9);

    // Reading times fails for a folder as well as for a missing file.
    EXPECT_FALSE(GetFileTimes((dir / "missing").string(), c, a, w));
    EXPECT_FALSE(GetFileTimes(dir.path().string(), c, a, w));
    EXPECT_FALSE(WideSetFileTimes(U(dir / "missing"), nullptr, nullptr, &later));
}

TEST(WideFileUtils, FileVersionNumbers)
{
    // Each of the four parts takes 16 bits, the major one highest, so 1, 2, 3, 4 reads as 0001
    // 0002 0003 0004. A file without a version and a missing file both give 0.
    EXPECT_EQ(GetFileVersionNumber(WideParamStr(0)), 0x0001000200030004ull);
    TempDir dir;
    testsupport::writeFile(dir / "plain.txt", "no version here");
    EXPECT_EQ(GetFileVersionNumber(U(dir / "plain.txt")), 0u);
    EXPECT_EQ(GetFileVersionNumber(U(dir / "missing")), 0u);
}

TEST(WideFileUtils, TemporaryNamesAreUniqueAndCreated)
{
    TempDir dir;
    std::set<std::u16string> names;
    for (int i = 0; i < 5; ++i) {
        // A unique number of 0 asks for a free name and creates the file, which keeps the next
        // round from getting the same name. Only the first three characters of the prefix are
        // used.
        const std::u16string name = WideGetTempFileName(U(dir.path()), u"rkx-long-prefix", 0);
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(WideFileExists(name));
        EXPECT_EQ(A(WideExtractFileName(name)).substr(0, 3), "rkx");
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
    // A number other than 0 is used as given, in upper-case hexadecimal, so the name is known
    // beforehand.
    EXPECT_EQ(A(WideGetTempFileName(U(dir.path()), u"ab", 0x1F)), (dir / "ab1F.tmp").string());
    EXPECT_TRUE(WideGetTempFileName(U(dir / "missing"), u"ab", 0).empty());
    const std::u16string temp = WideGetTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), u'/');
    EXPECT_TRUE(WideDirectoryExists(temp));
}

TEST(WideFileUtils, MovingAndDeleting)
{
    TempDir dir;
    testsupport::writeFile(dir / "a", "1");
    testsupport::writeFile(dir / "b", "2");
    WideMoveFileEx(U(dir / "a"), U(dir / "b"), 0); // refused: the target exists
    EXPECT_EQ(testsupport::readFile(dir / "b"), "2");
    WideMoveFileEx(U(dir / "a"), U(dir / "b"), MOVEFILE_REPLACE_EXISTING);
    EXPECT_EQ(testsupport::readFile(dir / "b"), "1");
    EXPECT_FALSE(WideFileExists(U(dir / "a")));
    // An empty target deletes the source.
    WideMoveFileEx(U(dir / "b"), u"", 0);
    EXPECT_FALSE(WideFileExists(U(dir / "b")));
}

TEST(WideFileUtils, ShellExecuteStartsProgramsWithoutAShell)
{
    TempDir dir;
    const auto marker = dir / "marker";
    const auto script = dir / "run.sh";
    // The script writes each argument followed by a bar, so the marker file shows where one
    // argument ends and the next begins.
    testsupport::writeFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + marker.string() + "\"\n");
    chmod(script.c_str(), 0755);
    // A shell would end the command at the semicolon and expand $HOME; here both must arrive as
    // plain text. As with the Windows call, a result above 32 means success.
    EXPECT_GT(WideShellExecute(nullptr, u"open", U(script), u"\"a b\" ;echo $HOME", u"", 0), 32);
    // The program runs on its own after the call returns. The redirection creates the marker empty
    // before printf fills it, so existence alone would be too early to read.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return std::filesystem::exists(marker) &&
                                                     std::filesystem::file_size(marker) > 0; }));
    EXPECT_EQ(testsupport::readFile(marker), "a b|;echo|$HOME|");
    EXPECT_EQ(WideShellExecute(nullptr, u"", U(dir / "missing"), u"", u"", 0), SE_ERR_FNF);
}

TEST(WideFileUtils, FormatStrTakesWideArguments)
{
    // One call mixes a wide string, a number and a narrow string, and %s takes either kind of
    // string.
    EXPECT_EQ(WideFormatStr(u"%s=%d (%s)", std::u16string(u"Größe"), 42, "ok"), u"Größe=42 (ok)");
}
