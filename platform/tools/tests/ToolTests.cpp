// The tools refuse what their callers never send, before running anything,
// and end with their caller.
#include "TestSupport.h"
#include "ToolContract.h"
#include "WinProcess.h"
#include "WinSharedMemory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// This program's own blocks: other programs' builds never meet them.
const std::string& VobBlock()
{
    static const std::string name = toolcontract::UniqueBlockName(toolcontract::kVobSmithBlock);
    return name;
}

const std::string& LoomBlock()
{
    static const std::string name = toolcontract::UniqueBlockName(toolcontract::kButtonLoomBlock);
    return name;
}


namespace fs = std::filesystem;
using namespace toolcontract;

int RunTool(const char* tool, const std::vector<std::string>& args, const fs::path& log)
{
    std::vector<std::string> argv{(testsupport::programDir() / tool).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return win::RunProcess(argv, log.string());
}

struct VobCase {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
};

std::vector<std::string> VobArgs(const std::string& check, const std::string& size,
                                 const std::string& limit = "5242880")
{
    return {"-v", check, "-W", "1", "-P", "3125", "-u", "1074", "-x", VobBlock(),
            "-1", "0", "-2", size, "-l", limit};
}

TEST(VobSmith, RefusesWhatItsCallerNeverSends)
{
    testsupport::TempDir dir;
    const std::string ok = std::to_string(kVobSmithCheck);
    const VobCase noBlock{"no block", VobArgs(ok, "64"), 3};
    EXPECT_EQ(RunTool("VobSmith", noBlock.args, dir / "log"), noBlock.exitCode);

    win::SharedMemory block;
    ASSERT_TRUE(block.Create(VobBlock(), 64));
    std::memset(block.Data(), 'x', 64); // no terminating zero anywhere
    const VobCase cases[] = {
        {"unknown caller", VobArgs("12345", "64"), 2},
        {"no check value", {"-x", VobBlock(), "-1", "0", "-2", "64", "-l", "100"}, 2},
        {"stray word", {"-v", ok, "dvd.xml"}, 2},
        {"block above the limit", VobArgs(ok, "64", "32"), 2},
        {"text past the block", VobArgs(ok, "4096"), 3},
        {"unterminated text", VobArgs(ok, "64"), 3},
    };
    for (const VobCase& c : cases)
        EXPECT_EQ(RunTool("VobSmith", c.args, dir / "log"), c.exitCode) << c.what;

    // A description dvdauthor cannot use is dvdauthor's failure, not ours.
    const std::u16string text = u"<?xml version='1.0' encoding='UTF-16'?><dvdauthor dest=\"" +
                                std::u16string(dir.path().u16string()) + u"/out\"><vmgm/></dvdauthor>";
    ASSERT_TRUE(block.Create(VobBlock(), 2 * text.size() + 1032));
    std::memcpy(block.Data(), text.c_str(), 2 * (text.size() + 1));
    EXPECT_EQ(RunTool("VobSmith", VobArgs(ok, std::to_string(block.Size())), dir / "log"), 5)
        << testsupport::readFile(dir / "log");
    EXPECT_NE(testsupport::readFile(dir / "log").find("dvdauthor ended with code"), std::string::npos);
}

// A caller killed while dvdauthor runs (a program killed in a build): the
// tool stops what it runs and ends, removing its work folder, instead of
// working on in files the caller's next start removes as leftovers.
TEST(VobSmith, EndsWithItsCaller)
{
    testsupport::TempDir dir;
    const fs::path bin = dir / "bin", temp = dir / "tmp", pidFile = dir / "dvdauthor.pid";
    fs::create_directories(bin);
    fs::create_directories(temp);
    testsupport::writeFile(bin / "dvdauthor", "#!/bin/sh\necho $$ > '" + pidFile.string() + "'\nexec sleep 60\n");
    fs::permissions(bin / "dvdauthor", fs::perms::owner_all);
    const std::u16string text = u"<?xml version='1.0' encoding='UTF-16'?><dvdauthor dest=\"" +
                                dir.path().u16string() + u"/out\"><vmgm/></dvdauthor>";
    win::SharedMemory block;
    ASSERT_TRUE(block.Create(VobBlock(), 2 * text.size() + 1032));
    std::memcpy(block.Data(), text.c_str(), 2 * (text.size() + 1));

    std::vector<std::string> command = {"sh", "-c", "export PATH=\"$1\" TMPDIR=\"$2\"; shift 2; \"$@\" & wait",
                                        "caller", bin.string() + ":" + std::getenv("PATH"), temp.string(),
                                        (testsupport::programDir() / "VobSmith").string()};
    for (const std::string& arg : VobArgs(std::to_string(kVobSmithCheck), std::to_string(block.Size())))
        command.push_back(arg);
    win::Process caller;
    ASSERT_TRUE(caller.Start(command));
    auto dvdauthor = [&] {
        std::ifstream in(pidFile);
        int pid = 0;
        return in >> pid ? pid : 0;
    };
    ASSERT_TRUE(testsupport::pumpUntil([&] { return dvdauthor() > 0; })) << "dvdauthor never ran";
    ASSERT_FALSE(fs::is_empty(temp)) << "the tool made no work folder";
    caller.Kill();
    caller.Wait();

    EXPECT_TRUE(testsupport::pumpUntil([&] { return testsupport::processEnded(dvdauthor()); }, std::chrono::seconds(10)))
        << "dvdauthor ran on for a caller that is gone";
    EXPECT_TRUE(testsupport::pumpUntil([&] { return fs::is_empty(temp); }, std::chrono::seconds(10)))
        << "the tool's work folder stayed";
    if (!testsupport::processEnded(dvdauthor()))
        ::kill(dvdauthor(), SIGKILL);
}

std::vector<std::string> LoomArgs(const std::string& check, const std::string& w,
                                  const std::string& h, const std::string& input,
                                  const std::vector<std::string>& buttons)
{
    std::vector<std::string> args = {"-v", check, "-W", "0", "-P", "1044", "-u", "1074",
                                     "-t", "30000", "-w", w, "-h", h, "-i", input,
                                     "-o", "/nonexistent/mux.tmp", "-x", LoomBlock(),
                                     "-1", "0", "-2", "64", "-3", "2089024"};
    for (const auto& b : buttons) {
        args.push_back("-b");
        args.push_back(b);
    }
    return args;
}

TEST(ButtonLoom, RefusesWhatItsCallerNeverSends)
{
    testsupport::TempDir dir;
    const std::string stream = (dir / "menu0.mpg").string();
    testsupport::writeFile(stream, "a page stream");
    const std::string ok = std::to_string(kButtonLoomCheck);
    const std::vector<std::string> one = {"179*238-361*362"};
    std::vector<std::string> many(37, "10*10-20*20");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {"unknown caller", LoomArgs("1", "720", "480", stream, one), 2},
        {"plane beyond the block", LoomArgs(ok, "720", "2900", stream, one), 2},
        {"no menu stream", LoomArgs(ok, "720", "480", stream + ".gone", one), 2},
        {"button past the plane", LoomArgs(ok, "720", "480", stream, {"700*470-720*480"}), 2},
        {"upside-down button", LoomArgs(ok, "720", "480", stream, {"30*30-20*40"}), 2},
        {"malformed button", LoomArgs(ok, "720", "480", stream, {"1*2*3*4"}), 2},
        {"no button", LoomArgs(ok, "720", "480", stream, {}), 2},
        {"37 buttons", LoomArgs(ok, "720", "480", stream, many), 2},
        {"no block", LoomArgs(ok, "720", "480", stream, one), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunTool("ButtonLoom", c.args, dir / "log"), c.exitCode) << c.what;
}

} // namespace
