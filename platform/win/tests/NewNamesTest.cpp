// Names made in a folder the user chose: never taken over, never written
// through a link someone put there; a taken name gives the next free one.
#include "WinNewNames.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

// What may already be at a name: nothing, a link to a folder or a file
// elsewhere, a link to nothing, a folder, a file.
struct Planted {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& elsewhere)> plant;
};

const Planted kPlanted[] = {
    {"a link to a folder", [](const fs::path& at, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, at); }},
    {"a link to a file", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "victim", at); }},
    {"a link to nothing", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "none", at); }},
    {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    {"a file", [](const fs::path& at, const fs::path&) { testsupport::writeFile(at, "mine"); }},
};

TEST(NewNames, NumberedNamesComeBeforeTheExtension)
{
    EXPECT_EQ(win::NumberedName("/a/2026-01-02-030405", 1, false), fs::path("/a/2026-01-02-030405"));
    EXPECT_EQ(win::NumberedName("/a/2026-01-02-030405", 2, false), fs::path("/a/2026-01-02-030405-2"));
    EXPECT_EQ(win::NumberedName("/a/disc.iso", 3, true), fs::path("/a/disc-3.iso"));
    EXPECT_EQ(win::NumberedName("/a/disc", 2, true), fs::path("/a/disc-2"));
}

TEST(NewNames, AFolderIsMadeNewWhereverTheNameIsTaken)
{
    for (const Planted& p : kPlanted) {
        SCOPED_TRACE(p.what);
        testsupport::TempDir dir;
        const fs::path elsewhere = dir / "elsewhere";
        fs::create_directory(elsewhere);
        testsupport::writeFile(elsewhere / "victim", "victim");
        p.plant(dir / "stamp", elsewhere);
        testsupport::writeFile(dir / "stamp-2", "taken too");
        const fs::path made = win::MakeNewFolder(dir / "stamp");
        EXPECT_EQ(made, dir / "stamp-3");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(made)));
        EXPECT_EQ(testsupport::readFile(elsewhere / "victim"), "victim");
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1) << "nothing made through the link";
    }
    testsupport::TempDir dir;
    EXPECT_EQ(win::MakeNewFolder(dir / "free"), dir / "free");
    EXPECT_TRUE(win::MakeNewFolder(dir / "missing" / "free").empty());
    EXPECT_EQ(errno, ENOENT);
}

// A file put in place takes the place of a regular file only when asked (the
// user agreed to replace it), never of a link or a folder; a folder put in
// place (a disc built under a hidden name) takes the place of nothing.
TEST(NewNames, WhatIsPutInPlaceTakesTheNextFreeNameUnlessAFileMayReplaceARegularFile)
{
    for (const bool folder : {false, true})
        for (const bool replace : {false, true})
            for (const Planted& p : kPlanted) {
                SCOPED_TRACE(std::string(folder ? "a folder over " : "a file over ") + p.what +
                             (replace ? ", replacing" : ""));
                testsupport::TempDir dir;
                const fs::path elsewhere = dir / "elsewhere";
                fs::create_directory(elsewhere);
                testsupport::writeFile(elsewhere / "victim", "victim");
                p.plant(dir / "disc.iso", elsewhere);
                const fs::path part = dir / ".part";
                if (folder)
                    fs::create_directory(part);
                testsupport::writeFile(folder ? part / "VIDEO_TS.IFO" : part, "image");
                const bool replaces = replace && !folder && std::string(p.what) == "a file";
                const fs::path made = win::MoveToNewName(part, dir / "disc.iso", replace);
                EXPECT_EQ(made, replaces ? dir / "disc.iso" : dir / "disc-2.iso");
                EXPECT_EQ(testsupport::readFile(folder ? made / "VIDEO_TS.IFO" : made), "image");
                EXPECT_FALSE(fs::is_symlink(made));
                EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
                EXPECT_EQ(testsupport::readFile(elsewhere / "victim"), "victim");
                EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1);
                if (!replaces && std::string(p.what) == "a file") {
                    EXPECT_EQ(testsupport::readFile(dir / "disc.iso"), "mine");
                }
            }
}

} // namespace
