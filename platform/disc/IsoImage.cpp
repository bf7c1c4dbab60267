#include "IsoImage.h"

#include "QzBurn.h"
#include "QzBurnErrors.h"
#include "WinNewNames.h"
#include "WinOwnedNames.h"
#include "WinProcess.h"
#include "WinSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace disc {

std::string IsoVolumeLabel(const std::string& label)
{
    if (label.size() <= 32)
        return label;
    size_t cut = 32;
    while (cut > 0 && (uint8_t(label[cut]) & 0xC0) == 0x80)
        --cut; // never split a UTF-8 sequence
    return label.substr(0, cut);
}

std::vector<std::string> IsoArguments(const std::string& folder, const std::string& label)
{
    std::vector<std::string> args{"genisoimage", "-dvd-video", "-quiet", "-V", IsoVolumeLabel(label)};
    // The disc holds the DVD's two folders and nothing else: what else lies
    // beside them (a work folder's marker, stray files) stays off it.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "AUDIO_TS" && name != "VIDEO_TS")
            args.insert(args.end(), {"-x", (fs::path(folder) / name).string()});
    }
    args.push_back(folder);
    return args;
}

namespace {

bool IsDvdFolder(const std::string& folder)
{
    std::error_code ec;
    return fs::is_directory(fs::path(folder) / "VIDEO_TS", ec);
}

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string& MadeImage()
{
    thread_local std::string made;
    return made;
}

// A new file for the image being written, beside it, made exclusively (no
// link at its name is followed): its descriptor, -1 when none can be made.
int NewPartialImage(const fs::path& dir, const fs::path& image, fs::path& name)
{
    std::string pattern = (dir / (win::OwnedPrefix(QZBURN_PARTIAL_IMAGE_PREFIX) + image.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        name = pattern;
    return fd;
}

int64_t SizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

} // namespace

fs::path ToolOutputFile()
{
    return win::MakeTempFile({}, win::OwnedPrefix(QZBURN_TOOL_OUTPUT_PREFIX));
}

const std::string& LastImageFile()
{
    return MadeImage();
}

int NoDvdFolder(const std::string& folder)
{
    return Failure(BurnNoFolder, "there is no VIDEO_TS folder in " + folder);
}

std::string ToolEnding(const std::string& tool, int exitCode, const std::filesystem::path& output)
{
    std::string text = exitCode < 0 ? tool + " could not be run or was stopped"
                                    : tool + " ended with code " + std::to_string(exitCode);
    const std::vector<std::string> said = win::OutputTail(output, 5);
    if (!said.empty())
        text += ":";
    for (const std::string& line : said)
        text += "\n" + line;
    return text;
}

int64_t IsoImageSize(const std::string& folder, const std::string& label)
{
    if (!IsDvdFolder(folder)) {
        NoDvdFolder(folder);
        return -1;
    }
    fs::path out = ToolOutputFile();
    auto args = IsoArguments(folder, label);
    args.insert(args.begin() + 1, "-print-size");
    int rc = win::RunProcess(args, out.string());
    std::string text = ReadAll(out);
    std::error_code ec;
    // The sector count is the last number printed.
    const size_t end = rc == 0 ? text.find_last_of("0123456789") : std::string::npos;
    int64_t size = -1;
    if (end != std::string::npos) {
        size_t begin = text.find_last_not_of("0123456789", end);
        begin = begin == std::string::npos ? 0 : begin + 1;
        if (end - begin < 15)
            size = std::stoll(text.substr(begin, end - begin + 1)) * 2048;
    }
    if (size <= 0) {
        Failure(BurnImageToolFailed, rc == 0 ? "genisoimage told no size of the image"
                                             : ToolEnding("genisoimage", rc, out));
        size = -1;
    }
    fs::remove(out, ec);
    return size;
}

int WriteIsoImage(const std::string& folder, const std::string& imageFile,
                  const std::string& label, const ProgressFn& progress)
{
    MadeImage().clear();
    int64_t total = IsoImageSize(folder, label);
    if (total < 0)
        return IsDvdFolder(folder) ? BurnImageToolFailed : BurnNoFolder;
    fs::path target(imageFile);
    std::error_code ec;
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::current_path(ec);
    fs::path temp;
    const int image = NewPartialImage(dir, target, temp);
    if (image < 0)
        return Failure(BurnOutputFailed, "no file can be made in " + dir.string() + ": " + std::strerror(errno));
    fs::path log = ToolOutputFile();
    // genisoimage writes into the file made here, never opening a name itself.
    win::Process tool;
    if (!tool.Start(IsoArguments(folder, label), log.string(), image)) {
        const int error = errno;
        ::close(image);
        fs::remove(temp, ec);
        fs::remove(log, ec);
        return Failure(BurnImageToolFailed, std::string("genisoimage could not be started: ") + std::strerror(error));
    }
    while (tool.Wait(200) == WAIT_TIMEOUT)
        if (progress)
            progress(total, std::clamp<int64_t>(SizeOf(image), 0, total));
    const std::string ending = ToolEnding("genisoimage", tool.ExitCode(), log);
    fs::remove(log, ec);
    // A tool that says it succeeded has written the whole image it announced.
    const int64_t written = SizeOf(image);
    ::fchmod(image, 0644); // as a file the user saved: readable by all
    const bool closed = ::close(image) == 0;
    if (tool.ExitCode() != 0 || !closed || written != total) {
        fs::remove(temp, ec);
        if (tool.ExitCode() != 0)
            return Failure(BurnImageToolFailed, ending);
        if (!closed)
            return Failure(BurnOutputFailed, "the image cannot be written to " + dir.string() + ": " + std::strerror(errno));
        return Failure(BurnImageToolFailed, "genisoimage ended without an error but wrote " +
                                                std::to_string(std::max<int64_t>(written, 0)) + " of the " +
                                                std::to_string(total) + " bytes of the image");
    }
    if (progress)
        progress(total, total);
    const fs::path made = win::MoveToNewName(temp, target, true);
    if (made.empty()) {
        const std::string why = std::strerror(errno);
        fs::remove(temp, ec);
        return Failure(BurnOutputFailed, "the image cannot be saved as " + target.string() + ": " + why);
    }
    MadeImage() = made.string();
    return BurnOk;
}

} // namespace disc
