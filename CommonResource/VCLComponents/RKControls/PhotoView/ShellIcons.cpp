/*
 * Turns a file into a list of icon names, and such a list into a picture. ShellIconNames looks
 * only at the file and its MIME type, so a loader thread can call it, while RenderShellIcon goes
 * through the icon theme and pixmaps and belongs on the GUI thread. TShellIconCache joins the two
 * for a loader and hands the rendering over through its caller. TSystemImageList splits them:
 * IndexOf stores the names under a mutex, and Image renders them when a view first asks for that
 * index and size.
 */
#include "ShellIcons.h"

#include "WideFileUtils.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace {

// Without a desktop session (a plain X server, the offscreen platform) Qt
// knows no icon theme and searches no system icon folder. Then, once, the
// system's icon folders are added and the first installed theme that has
// file-type icons is taken; a theme the desktop chose is left alone.
void EnsureFileTypeIcons()
{
    static bool done = false;
    if (done)
        return;
    // Set before the search, so a search that finds nothing is not repeated for each icon. The
    // flag has no lock and relies on the GUI thread being the only caller.
    done = true;
    const QString probe = QStringLiteral("text-x-generic");
    if (!QIcon::themeName().isEmpty() || QIcon::hasThemeIcon(probe))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory)) {
        if (!paths.contains(dir))
            paths << dir;
    }
    // The paths must be in place before the loop, because hasThemeIcon searches them for each
    // theme tried.
    QIcon::setThemeSearchPaths(paths);
    for (const char* theme : {"Adwaita", "breeze", "oxygen", "gnome"}) {
        QIcon::setThemeName(QLatin1String(theme));
        if (QIcon::hasThemeIcon(probe))
            return;
    }
    // None of the themes has the probe icon, so the last name tried must not stay set.
    QIcon::setThemeName(QString());
}

QImage ThemeIcon(const QString& name, int size)
{
    EnsureFileTypeIcons();
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return {};
    return icon.pixmap(QSize(size, size)).toImage();
}

// A sheet with a folded corner, for a type the icon theme does not know.
QImage DrawnFileIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The sheet is centred. For size 32 it is 22.4 by 28.8 at (4.8, 1.6) with a fold of 6.72, and
    // the outline below is 1 pixel wide; at size 64 it is 2.
    const qreal w = size * 0.7, h = size * 0.9, x = (size - w) / 2, y = (size - h) / 2, fold = w * 0.3;
    QPainterPath sheet;
    sheet.moveTo(x, y);
    sheet.lineTo(x + w - fold, y);
    sheet.lineTo(x + w, y + fold);
    sheet.lineTo(x + w, y + h);
    sheet.lineTo(x, y + h);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x6B, 0x72, 0x80), std::max(1.0, size / 32.0)));
    p.setBrush(QColor(0xF4, 0xF5, 0xF7));
    p.drawPath(sheet);
    p.drawLine(QPointF(x + w - fold, y), QPointF(x + w - fold, y + fold));
    p.drawLine(QPointF(x + w - fold, y + fold), QPointF(x + w, y + fold));
    return image;
}

} // namespace

QStringList ShellIconNames(const std::u16string& fileName, bool open)
{
    const QString path = QString::fromStdU16String(fileName);
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return open ? QStringList{"folder-open", "folder"} : QStringList{"folder"};
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    QStringList names;
    if (type.isValid()) {
        names << type.iconName() << type.genericIconName();
    }
    // An existing file thus yields at least these two names, so callers may take an empty list to
    // mean a missing file. A plain text file gives text-plain, text-x-generic,
    // application-x-generic: removeDuplicates keeps the first of equal names and so the order of
    // preference.
    names << QStringLiteral("text-x-generic") << QStringLiteral("application-x-generic");
    names.removeDuplicates();
    names.removeAll(QString());
    return names;
}

QImage RenderShellIcon(const QStringList& names, int size)
{
    if (size <= 0)
        return {};
    for (const QString& name : names) {
        QImage image = ThemeIcon(name, size);
        if (!image.isNull())
            return image;
    }
    return DrawnFileIcon(size);
}

bool TShellIconCache::IconOf(const std::u16string& fileName, int size, QImage& icon)
{
    const QStringList names = ShellIconNames(fileName);
    if (names.isEmpty() || size <= 0)
        return false;
    // The first name stands for the whole list, so files of one type share a picture per size.
    const auto key = std::make_pair(names.first(), size);
    auto found = icons_.find(key);
    if (found == icons_.end()) {
        QImage made;
        // The call must not return before the method has run, since it writes to a local by
        // reference. A refused call stores nothing, so a later request tries again.
        if (!callOnGui_([&] { made = RenderShellIcon(names, size); }) || made.isNull())
            return false;
        ++renders_;
        found = icons_.emplace(key, made).first;
    }
    icon = found->second;
    return true;
}

TSystemImageList& TSystemImageList::Instance()
{
    static TSystemImageList list;
    return list;
}

int TSystemImageList::IndexOf(const std::u16string& fileName, bool open)
{
    const QStringList names = ShellIconNames(fileName, open);
    if (names.isEmpty())
        return -1;
    std::lock_guard lock(mutex_);
    // The whole list is compared, so an open folder (folder-open, folder) gets another index than
    // a closed one (folder). Entries are only ever appended, which keeps the indexes already given
    // out valid.
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == names)
            return int(i);
    }
    names_.push_back(names);
    return int(names_.size()) - 1;
}

int TSystemImageList::Count() const
{
    std::lock_guard lock(mutex_);
    return int(names_.size());
}

QImage TSystemImageList::Image(int index, bool large)
{
    QStringList names;
    {
        std::lock_guard lock(mutex_);
        if (index < 0 || size_t(index) >= names_.size())
            return {};
        auto found = pictures_.find({index, large});
        if (found != pictures_.end())
            return found->second;
        // Copied because the lock is released for the rendering, and an IndexOf on another thread
        // may then grow the vector and move its elements.
        names = names_[size_t(index)];
    }
    QImage image = RenderShellIcon(names, large ? 32 : 16);
    std::lock_guard lock(mutex_);
    pictures_[{index, large}] = image;
    return image;
}
