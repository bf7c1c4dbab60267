// Opening a link the user clicked: web and mail addresses (http, https,
// mailto) go to the desktop's handlers, a local folder opens in the file
// manager. Anything else, a file above all, is never opened: a link must
// not start a program or a document.
#pragma once
#include <QString>
#include <QUrl>

// The address OpenLink would hand on, or an empty URL when it refuses.
QUrl LinkTarget(const QString& text);
// True when the desktop took the address; false for a refused or empty text.
bool OpenLink(const QString& text);
