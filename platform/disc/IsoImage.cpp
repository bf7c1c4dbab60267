/*
 * Measures and writes DVD images by running genisoimage as a child process. WriteIsoImage first
 * has IsoImageSize ask the tool for the size, then runs it again with the same folder and label,
 * sends its output to a temporary file and moves that file into place once its length matches the
 * announced size. Error words and the path of the finished image are kept per thread, so a caller
 * must read them on the thread that did the work.
 */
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
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace disc {

std::string IsoVolumeLabel(const std::string& label)
{
    if (label.size() <= 32)
        return label;
    // label[32] is the first byte left out; while it is a continuation byte the cut moves back.
    // With 31 ASCII letters and a two-byte letter, byte 32 is that letter's second half, so the
    // cut falls to 31 and the letter is dropped whole.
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

std::string& MadeImage()
{
    thread_local std::string made;
    return made;
}

// Asks the open descriptor, not the name, and gives -1 when the size cannot be told.
int64_t SizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

} // namespace

const std::string& LastImageFile()
{
    return MadeImage();
}

int NoDvdFolder(const std::string& folder)
{
    return Failure(BurnNoFolder, "there is no VIDEO_TS folder in " + folder);
}

// Call it after the tool has been waited for, since it reads the exit code and signal. If the
// output could not be captured, the reason for that takes the place of the tool's last lines.
std::string ToolEnding(const std::string& tool, const win::Process& run, const win::CapturedOutput& output)
{
    std::string text = win::EndingText(tool, run.ExitCode(), run.TermSignal());
    const std::vector<std::string> said = output.Ready() ? output.Tail(5) : std::vector<std::string>{output.Failure()};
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
    const win::CapturedOutput out;
    auto args = IsoArguments(folder, label);
    // Goes right after the program name, which keeps the folder as the last argument.
    args.insert(args.begin() + 1, "-print-size");
    win::LaunchOptions options;
    options.outputFd = out.Fd();
    win::Process tool;
    if (!tool.Start(args, options)) {
        Failure(BurnImageToolFailed, std::string("genisoimage could not be started: ") + std::strerror(errno));
        return -1;
    }
    tool.Wait();
    const int rc = tool.ExitCode();
    const std::string text = out.Text();
    // The sector count is the last number printed.
    const size_t end = rc == 0 ? text.find_last_of("0123456789") : std::string::npos;
    int64_t size = -1;
    if (end != std::string::npos) {
        // Walks back from the last digit to the start of its number: output ending in "2295" gives
        // 2295 sectors of 2048 bytes, so 4700160 bytes.
        size_t begin = text.find_last_not_of("0123456789", end);
        begin = begin == std::string::npos ? 0 : begin + 1;
        // Allows at most 15 digits, so neither stoll nor the multiplication by 2048 can overflow
        // 64 bits.
        if (end - begin < 15)
            size = std::stoll(text.substr(begin, end - begin + 1)) * 2048;
    }
    if (size <= 0) {
        Failure(BurnImageToolFailed, rc == 0 ? "genisoimage told no size of the image"
                                             : ToolEnding("genisoimage", tool, out));
        size = -1;
    }
    return size;
}

int WriteIsoImage(const std::string& folder, const std::string& imageFile,
                  const std::string& label, const ProgressFn& progress)
{
    // Cleared first, so that any failure below leaves LastImageFile empty.
    MadeImage().clear();
    int64_t total = IsoImageSize(folder, label);
    // IsoImageSize answers -1 for both kinds of failure, so the folder is tested again to choose
    // the code; the words are already recorded.
    if (total < 0)
        return IsDvdFolder(folder) ? BurnImageToolFailed : BurnNoFolder;
    fs::path target(imageFile);
    std::error_code ec;
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::current_path(ec);
    // The image is written in a folder of its own beside it, named and marked
    // as this process's (WinOwnedNames.h): what a killed program left is
    // known as such at its next start, and nothing is written through a name
    // someone else put there.
    win::OwnedFolder partial;
    if (!partial.MakeTemp(dir, QZBURN_PARTIAL_IMAGE_PREFIX))
        return Failure(BurnOutputFailed, "no file can be made in " + dir.string() + ": " + std::strerror(errno));
    const fs::path temp = partial.path() / target.filename();
    // O_EXCL and O_NOFOLLOW make the open fail if the name already exists, even as a link.
    const int image = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (image < 0)
        return Failure(BurnOutputFailed, "no file can be made in " + dir.string() + ": " + std::strerror(errno));
    const win::CapturedOutput log;
    win::LaunchOptions options;
    // The image comes out on the tool's standard output, so its messages go to a separate capture;
    // mixed in, they would spoil the image.
    options.stdoutFd = image;
    options.outputFd = log.Fd();
    // genisoimage writes into the file made here, never opening a name itself.
    win::Process tool;
    if (!tool.Start(IsoArguments(folder, label), options)) {
        // Saved before close, which may change errno.
        const int error = errno;
        ::close(image);
        return Failure(BurnImageToolFailed, std::string("genisoimage could not be started: ") + std::strerror(error));
    }
    // Wakes every 200 ms to report how far the file has grown. The clamp turns an unknown size of
    // -1 into 0 and keeps the report from passing the total.
    while (tool.Wait(200) == WAIT_TIMEOUT)
        if (progress)
            progress(total, std::clamp<int64_t>(SizeOf(image), 0, total));
    const std::string ending = ToolEnding("genisoimage", tool, log);
    // A tool that says it succeeded has written the whole image it announced.
    const int64_t written = SizeOf(image);
    ::fchmod(image, 0644); // as a file the user saved: readable by all
    // The result of close counts, because a delayed write error may first show there.
    const bool closed = ::close(image) == 0;
    if (tool.ExitCode() != 0 || !closed || written != total) {
        // The tool's own failure is reported first, as it can also be the cause of a short file.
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
    if (made.empty())
        return Failure(BurnOutputFailed, "the image cannot be saved as " + target.string() + ": " + std::strerror(errno));
    // Takes the path MoveToNewName returned, not imageFile, as the image may have gone to another
    // name.
    MadeImage() = made.string();
    return BurnOk;
}

} // namespace disc
