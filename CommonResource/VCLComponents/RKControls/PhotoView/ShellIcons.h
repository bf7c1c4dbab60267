// File icons from the desktop: the icon names of a file's type (its MIME
// type's icon, then the type's generic icon), the icon picture through the
// icon theme, a per-loader cache of icon pictures, and the program-wide
// system image list used by the views without thumbnails.
#pragma once
#include <QImage>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The icon names to try for a file, best first; empty when the file does not
// exist. open: the open form (an open folder). Any thread.
QStringList ShellIconNames(const std::u16string& fileName, bool open = false);

// GUI thread: the first of the names the icon theme has, at size pixels
// (the larger side), else a drawn file icon; never null for a size above 0.
QImage RenderShellIcon(const QStringList& names, int size);

// The icons one loader thread asked for, by name and size. The pictures are
// made on the GUI thread through callOnGui (a call that may be refused).
class TShellIconCache {
public:
    using TGuiCaller = std::function<bool(const std::function<void()>&)>;
    explicit TShellIconCache(TGuiCaller callOnGui) : callOnGui_(std::move(callOnGui)) {}

    // The file's icon at size; false when the file has none (it is missing)
    // or the GUI thread refused the call.
    bool IconOf(const std::u16string& fileName, int size, QImage& icon);
    // Pictures made so far (each name and size once).
    int Renders() const { return renders_; }

private:
    TGuiCaller callOnGui_;
    std::map<std::pair<QString, int>, QImage> icons_;
    int renders_ = 0;
};

// The icons of the file types the views have shown, by index; the same type
// always gets the same index.
class TSystemImageList {
public:
    static TSystemImageList& Instance();
    // Any thread: the index for the file's icon, -1 when the file is missing.
    int IndexOf(const std::u16string& fileName, bool open = false);
    int Count() const;
    // GUI thread: the icon at an index, 16 or 32 pixels; null for a bad index.
    QImage Image(int index, bool large);

private:
    mutable std::mutex mutex_;
    std::vector<QStringList> names_;
    std::map<std::pair<int, bool>, QImage> pictures_;
};
