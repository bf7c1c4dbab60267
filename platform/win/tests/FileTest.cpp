/*
 * Runs the Windows-style file calls on real files: opening with each disposition, sharing between
 * handles, wildcard searches, time conversion, the program's path, and saves that replace a file.
 * The tests that touch files each work in a temporary folder of their own, so none relies on what
 * another left. Errors travel through GetLastError, so it is read straight after the call under
 * test, before another call can change it. For refusals by the system, ErrorKind gives the
 * constant to compare with, while SystemErrorText takes the unreduced value.
 */
#include "WinFile.h"
#include "WinFileReplace.h"
#include "WinSystem.h"
#include "WinText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::u16string U(const std::filesystem::path& p) { return win::ToUtf16(p.string()); }

HANDLE Open(const std::filesystem::path& p, DWORD access, DWORD share, DWORD disposition)
{
    // The converted name is a temporary that lives until the end of this statement, so its c_str()
    // stays valid throughout the call.
    return CreateFileW(U(p).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(File, DispositionsAndTheirErrors)
{
    testsupport::TempDir dir;
    const auto file = dir / "f.bin";
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
    };
    // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still leave
    // ERROR_ALREADY_EXISTS, so only the handle tells success. The fifth case expects ERROR_SUCCESS
    // right after one that ends in ERROR_FILE_NOT_FOUND, so a plain success must not leave an
    // older error standing.
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS},      {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS}, {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS},     {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        // The file of the round before would otherwise make an "absent" case find one; removing a
        // missing file is no error.
        std::filesystem::remove(file);
        if (c.exists)
            testsupport::writeFile(file, "12345");
        HANDLE h = Open(file, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(win::ErrorKind(GetLastError()), c.error) << c.disposition;
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition;
        if (h != INVALID_HANDLE_VALUE) {
            // Starting at -1 makes a size that was never filled in fail the check, where 0 could
            // pass for an empty file.
            LONGLONG size = -1;
            GetFileSizeEx(h, &size);
            const bool emptied = c.disposition == CREATE_ALWAYS || c.disposition == TRUNCATE_EXISTING;
            // Only OPEN_ALWAYS on the existing file keeps the five bytes of "12345"; the other
            // successful opens must show 0.
            EXPECT_EQ(size, c.exists && !emptied ? 5 : 0) << c.disposition;
            CloseFileHandle(h);
        }
    }
    // A refusal of the system carries its kind and the system's own words.
    EXPECT_EQ(Open(dir / "no" / "x", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::ErrorKind(GetLastError()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(win::SystemErrorText(GetLastError()), "No such file or directory.");
    EXPECT_EQ(Open(dir.path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::ErrorKind(GetLastError()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(win::SystemErrorText(GetLastError()), "Is a directory.");
    // The platform's own refusals keep their words.
    EXPECT_EQ(win::SystemErrorText(ERROR_SHARING_VIOLATION),
              "The process cannot access the file because it is being used by another process.");
}

TEST(File, SharingBetweenOpeners)
{
    testsupport::TempDir dir;
    const auto file = dir / "s.bin";
    testsupport::writeFile(file, "x");
    {
        HANDLE reader = Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        HANDLE second = Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        EXPECT_NE(second, INVALID_HANDLE_VALUE);
        // The new opener would share reading, but the first reader shares only reading, so a
        // request to write is refused.
        EXPECT_EQ(Open(file, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // The check runs the other way too: sharing nothing conflicts with the readers already
        // open, even though they would allow another reader.
        EXPECT_EQ(Open(file, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        // Asking only for attributes is no open for reading or writing.
        HANDLE query = Open(file, 0, 0, OPEN_EXISTING);
        EXPECT_NE(query, INVALID_HANDLE_VALUE);
        // These must be closed before the writer below opens, since a reader that shares only
        // reading would refuse it.
        for (HANDLE h : {reader, second, query})
            CloseFileHandle(h);
    }
    HANDLE writer = Open(file, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    CloseFileHandle(writer);
    // The same kind of open that a writer can block works once the writer's handle is closed, so
    // its hold ends with the handle.
    HANDLE after = Open(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(after, INVALID_HANDLE_VALUE);
    CloseFileHandle(after);
}

TEST(File, SearchesInNameOrderWithWildcardsOnly)
{
    testsupport::TempDir dir;
    for (const char* name : {"b.txt", "a.txt", "[x].txt", "c.dat"})
        testsupport::writeFile(dir / name, "1");
    auto names = [&](const std::string& pattern) {
        std::vector<std::string> found;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(U(dir / pattern).c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return found;
        // FindFirstFileW has already filled in the first match, so it is stored before
        // FindNextFileW overwrites the data.
        do
            found.push_back(win::ToUtf8(win::View(data.cFileName)));
        while (FindNextFileW(h, &data));
        // This error marks the normal end of a search, as opposed to one that broke off.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        FindClose(h);
        return found;
    };
    // Order goes by character code: "[" (0x5B) comes before "a" (0x61).
    EXPECT_EQ(names("*.txt"), (std::vector<std::string>{"[x].txt", "a.txt", "b.txt"}));
    // Brackets stand for themselves. Read as a character set, this pattern would match "x.txt" and
    // miss the file.
    EXPECT_EQ(names("[x].txt"), std::vector<std::string>{"[x].txt"});
    EXPECT_EQ(names("?.dat"), std::vector<std::string>{"c.dat"});
    EXPECT_EQ(names("*.*"), (std::vector<std::string>{".", "..", "[x].txt", "a.txt", "b.txt", "c.dat"}));
    EXPECT_TRUE(names("*.none").empty());
    // The helper returned early without a further search call, so the error of the failed
    // FindFirstFileW is still there.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(File, TimesAndModulePaths)
{
    // 2021-07-14 10:30:16 UTC as a file time gives that MS-DOS stamp.
    const FILETIME ft = FileTimeFromUnix(1626258616, 0);
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    // Day 14, month 7 and year 2021 - 1980 = 41 pack to 14 + 224 + 20992 = 21230.
    EXPECT_EQ(date, WORD(14 | (7 << 5) | (41 << 9)));
    // Seconds are stored halved, so 16 becomes 8: 8 + 960 + 20480 = 21448. An even second avoids
    // any rounding.
    EXPECT_EQ(time, WORD(8 | (30 << 5) | (10 << 11)));
    FILETIME local {}, back {};
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    // Only the round trip is compared, so the test holds in whatever time zone it runs.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);

    WCHAR buffer[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
    EXPECT_EQ(win::ToUtf8(std::u16string_view(buffer, n)), win::ProgramPath().string());
    WCHAR small[4];
    // A path that does not fit is cut to three characters and a terminator, and the result is the
    // buffer's size, 4, rather than the length.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(win::StrLen(small), 3u);
}

} // namespace

namespace {

// A save cut off by a kill leaves its hidden temporary file beside the
// target; the next save of that file removes what an earlier run left, and
// nothing else.
TEST(FileReplace, TheNextSaveRemovesTheTemporaryFilesEarlierRunsLeft)
{
    testsupport::TempDir dir;
    const auto target = dir / "summer.rlp";
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Only the first entry is both old and exactly shaped: a dot, the target's full name, a dot
    // and six letters or digits. The others each miss one condition, such as a seventh character
    // or a hyphen in the tail.
    struct Leftover {
        const char* name;
        bool old;
        bool removed;
    } leftovers[] = {
        {".summer.rlp.a1B2c3", true, true},     // cut off in an earlier run
        {".summer.rlp.Z9y8X7", false, false},   // a save of this run
        {".summer.rlp.a1B2c3d", true, false},   // not a name of ours
        {".summer.rlp.a1-2c3", true, false},
        {"summer.rlp.a1B2c3", true, false},
        {".winter.rlp.a1B2c3", true, false},    // another file's
    };
    for (const Leftover& l : leftovers) {
        testsupport::writeFile(dir / l.name, std::string(1000, 'x'));
        // Writing sets the time to now, so the file is aged only afterwards.
        if (l.old)
            std::filesystem::last_write_time(dir / l.name, hourAgo);
    }
    // The name fits and the age is right, so being a folder is the one reason for it to stay.
    std::filesystem::create_directory(dir / ".summer.rlp.QQQQQQ");
    std::filesystem::last_write_time(dir / ".summer.rlp.QQQQQQ", hourAgo);

    ASSERT_TRUE(win::WriteFileReplacing(target, [](const std::filesystem::path& temporary) {
        testsupport::writeFile(temporary, "new");
        return true;
    }));
    EXPECT_EQ(testsupport::readFile(target), "new");
    for (const Leftover& l : leftovers)
        EXPECT_EQ(std::filesystem::exists(dir / l.name), !l.removed) << l.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".summer.rlp.QQQQQQ"));
    // Nothing of the save itself is left.
    int hidden = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        hidden += entry.path().filename().string().rfind(".summer.rlp.", 0) == 0;
    // The four are the recent file, the seven-character tail, the hyphenated tail and the folder.
    // A fifth would be the save's own temporary file.
    EXPECT_EQ(hidden, 4);

    std::filesystem::last_write_time(dir / ".summer.rlp.Z9y8X7", hourAgo);
    // The file spared above goes once it is an hour old, so age alone had kept it. The count of 1
    // shows that the look-alikes are still passed over.
    EXPECT_EQ(win::RemoveStaleReplacements(target), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / ".summer.rlp.Z9y8X7"));
}

} // namespace
