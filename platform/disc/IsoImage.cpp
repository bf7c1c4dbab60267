#include "IsoImage.h"

#include "QzBurnErrors.h"
#include "WinProcess.h"
#include "WinSystem.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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

} // namespace

int64_t IsoImageSize(const std::string& folder, const std::string& label)
{
    if (!IsDvdFolder(folder))
        return -1;
    fs::path out = win::MakeTempFile({}, "reel-isosize");
    auto args = IsoArguments(folder, label);
    args.insert(args.begin() + 1, "-print-size");
    int rc = win::RunProcess(args, out.string());
    std::string text = ReadAll(out);
    fs::remove(out);
    if (rc != 0)
        return -1;
    // The sector count is the last number printed.
    size_t end = text.find_last_of("0123456789");
    if (end == std::string::npos)
        return -1;
    size_t begin = text.find_last_not_of("0123456789", end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return std::stoll(text.substr(begin, end - begin + 1)) * 2048;
}

int WriteIsoImage(const std::string& folder, const std::string& imageFile,
                  const std::string& label, const ProgressFn& progress)
{
    int64_t total = IsoImageSize(folder, label);
    if (total < 0)
        return IsDvdFolder(folder) ? BurnImageToolFailed : BurnNoFolder;
    fs::path target(imageFile);
    std::error_code ec;
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::current_path(ec);
    fs::path temp = win::MakeTempFile(dir, "." + target.filename().string() + ".");
    if (temp.empty())
        return BurnOutputFailed;
    fs::path log = win::MakeTempFile({}, "reel-iso");
    auto args = IsoArguments(folder, label);
    args.insert(args.end() - 1, {"-o", temp.string()});

    win::Process tool;
    if (!tool.Start(args, log.string())) {
        fs::remove(temp, ec);
        fs::remove(log, ec);
        return BurnImageToolFailed;
    }
    while (tool.Wait(200) == WAIT_TIMEOUT)
        if (progress)
            progress(total, std::min<int64_t>(total, int64_t(fs::file_size(temp, ec))));
    fs::remove(log, ec);
    if (tool.ExitCode() != 0) {
        fs::remove(temp, ec);
        return BurnImageToolFailed;
    }
    if (progress)
        progress(total, total);
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return BurnOutputFailed;
    }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read, ec);
    return BurnOk;
}

} // namespace disc
