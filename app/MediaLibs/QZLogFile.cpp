#include "QZLogFile.h"

#include "QZLog.h"
#include "WideFileUtils.h"
#include "WinText.h"

namespace {

// "name(n).ext" of a file name, ".txt" when the name has no extension.
std::u16string NumberedName(const std::u16string& name, int n)
{
    std::u16string ext = WideExtractFileExt(name);
    std::u16string stem = name.substr(0, name.size() - ext.size());
    if (ext.empty())
        ext = u".txt";
    return stem + u"(" + win::ToUtf16(std::to_string(n)) + u")" + ext;
}

// The file the log library opens for a name: a full path as it stands, a
// plain name in the folder "Log" beside the program.
std::u16string LogPath(const std::u16string& name)
{
    if (!name.empty() && name.front() == u'/')
        return name;
    std::u16string folder, path;
    BuildAppSubPath(u"Log", name, folder, path);
    return path;
}

} // namespace

std::u16string InitLog(const std::u16string& fileName, int a, int b, int c)
{
    const std::u16string base = fileName.empty() ? u"Log.txt" : fileName;
    // A file held by another process is passed over; so is one that another
    // copy starting at the same moment took between the look and the open
    // (the open could not hold it), so that no two copies share one file.
    // A log that cannot be opened at all is told once, by the library.
    std::u16string name = base;
    for (int n = 1;; name = NumberedName(base, n++)) {
        if (IsFileLocked(LogPath(name)))
            continue;
        QZLogInit(name.c_str(), a, b, c);
        if (!qzlog::Shared())
            return name;
    }
}

void WriteLog(const std::string& text)
{
    QZLog(win::ToUtf16(text).c_str());
}
