// Names made in a folder the user chose: never taken over, never written
// through a link someone put there; a taken name gives a name with a random
// tail, and says what held it.
#include "WinNewNames.h"
#include "WinOwnedNames.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What may already be at a name: nothing, a link to a folder or a file
// elsewhere, a link to nothing, a folder, a file, another user's file.
struct Planted {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& elsewhere)> plant;
    bool usersOwnFile = false;
    bool needsRoot = false;
};

const Planted kPlanted[] = {
    {"a link to a folder", [](const fs::path& at, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, at); }},
    {"a link to a file", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "victim", at); }},
    {"a link to nothing", [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "none", at); }},
    {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    {"a file", [](const fs::path& at, const fs::path&) { testsupport::writeFile(at, "mine"); }, true},
    {"another user's file",
     [](const fs::path& at, const fs::path&) {
         testsupport::writeFile(at, "mine");
         ASSERT_EQ(::lchown(at.c_str(), 65534, 65534), 0);
     },
     false, true},
};

// "<stem>-" six letters or digits, then the extension.
bool HasRandomTail(const fs::path& made, const std::string& stem, const std::string& extension)
{
    const std::string name = made.filename().string();
    if (name.size() != stem.size() + 7 + extension.size() || name.rfind(stem + "-", 0) != 0 ||
        name.substr(name.size() - extension.size()) != extension)
        return false;
    const std::string tail = name.substr(stem.size() + 1, 6);
    return tail.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
}

TEST(NewNames, RandomTailsComeBeforeTheExtensionAndCannotBeTold)
{
    std::set<fs::path> names;
    for (int i = 0; i < 100; ++i) {
        const fs::path name = win::RandomName("/a/disc.iso", true);
        EXPECT_EQ(name.parent_path(), fs::path("/a"));
        EXPECT_TRUE(HasRandomTail(name, "disc", ".iso")) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 100u);
    EXPECT_TRUE(HasRandomTail(win::RandomName("/a/2026-01-02-030405", false), "2026-01-02-030405", ""));
    EXPECT_TRUE(HasRandomTail(win::RandomName("/a/disc.iso", false), "disc.iso", ""));
}

// A file put in place takes the place of a regular file of the user's only
// when asked (the user agreed to replace it), never of a link, a folder or
// another user's file; a folder put in place (a disc built under a hidden
// name) takes the place of nothing. Where it does not, it gets a random
// tail, and what held the name is told.
TEST(NewNames, WhatIsPutInPlaceTakesARandomTailUnlessAFileMayReplaceTheUsersOwn)
{
    for (const bool folder : {false, true})
        for (const bool replace : {false, true})
            for (const Planted& p : kPlanted) {
                if (p.needsRoot && ::geteuid() != 0)
                    continue;
                SCOPED_TRACE(std::string(folder ? "a folder over " : "a file over ") + p.what +
                             (replace ? ", replacing" : ""));
                testsupport::TempDir dir;
                const fs::path elsewhere = dir / "elsewhere";
                fs::create_directory(elsewhere);
                testsupport::writeFile(elsewhere / "victim", "victim");
                p.plant(dir / "disc.iso", elsewhere);
                const std::string holder = win::NameHolder(dir / "disc.iso");
                const fs::path part = dir / ".part";
                if (folder)
                    fs::create_directory(part);
                testsupport::writeFile(folder ? part / "VIDEO_TS.IFO" : part, "image");
                const bool replaces = replace && !folder && p.usersOwnFile;
                std::string heldBy = "not told";
                const fs::path made = win::MoveToNewName(part, dir / "disc.iso", replace, &heldBy);
                if (replaces) {
                    EXPECT_EQ(made, dir / "disc.iso");
                    EXPECT_EQ(heldBy, "");
                } else {
                    EXPECT_EQ(made.parent_path(), dir.path());
                    EXPECT_TRUE(HasRandomTail(made, "disc", ".iso")) << made;
                    EXPECT_EQ(heldBy, holder);
                }
                EXPECT_EQ(testsupport::readFile(folder ? made / "VIDEO_TS.IFO" : made), "image");
                EXPECT_FALSE(fs::is_symlink(made));
                EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
                EXPECT_EQ(testsupport::readFile(elsewhere / "victim"), "victim");
                EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), 1);
                if (!replaces && std::string(p.what).find("file") != std::string::npos &&
                    std::string(p.what).find("link") == std::string::npos) {
                    EXPECT_EQ(testsupport::readFile(dir / "disc.iso"), "mine");
                }
            }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / ".part", "image");
    std::string heldBy = "not told";
    EXPECT_EQ(win::MoveToNewName(dir / ".part", dir / "free.iso", false, &heldBy), dir / "free.iso");
    EXPECT_EQ(heldBy, "");
    EXPECT_TRUE(win::MoveToNewName(dir / "missing", dir / "free2.iso", false).empty());
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
