/*
 * Decides from a link's text whether it may be opened, and hands only accepted addresses to the
 * desktop. LinkTarget yields an empty URL for a refusal, and OpenLink stops on that.
 */
#include "OpenLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

QUrl FolderUrl(const QString& path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return {};
    const QFileInfo info(path);
    return info.isDir() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl();
}

} // namespace

QUrl LinkTarget(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty())
        return url;
    if (url.isValid() && scheme == "mailto" && !url.path().isEmpty())
        return url;
    if (url.isValid() && scheme == "file")
        return FolderUrl(url.toLocalFile());
    // A path such as C:/Data reads as a URL with the scheme "c", matches no case above and is
    // tried here as a folder.
    return FolderUrl(t);
}

bool OpenLink(const QString& text)
{
    const QUrl url = LinkTarget(text);
    if (url.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = QDesktopServices::openUrl(url);
    QApplication::restoreOverrideCursor();
    return ok;
}
