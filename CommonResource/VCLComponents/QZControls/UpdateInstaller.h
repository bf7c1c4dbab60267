// Running a downloaded installer: the name it gets on disk, the arguments it
// is given, and its removal once it has run.
#pragma once
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <string>

// The extension the downloaded installer's file gets: the address's own
// extension when it is one of the installer kinds we run (".run", ".sh",
// ".bin", ".AppImage"), else ".run". Nothing else of the address is used.
std::string InstallerExtension(const std::u16string& exeUrl);

// What the installer is given: install silently into the program's folder
// (with its trailing separator), one argument each, no shell in between.
QStringList InstallerArguments(const QString& programFolder);

// Starts an installer and, once it has ended (or could not start), removes
// its file and the private folder it was downloaded into, and forgets the
// recorded download. Never blocks the GUI thread.
class TInstallerRun : public QObject {
    Q_OBJECT
public:
    explicit TInstallerRun(QObject* parent = nullptr) : QObject(parent) {}
    // The file is made runnable by its owner only. False when a run is
    // already going.
    bool Start(const QString& file, const QStringList& arguments);
    bool Running() const { return process_ != nullptr; }

signals:
    // started: the installer ran (exitCode is its code).
    void finished(bool started, int exitCode);

private:
    void Ended(bool started, int exitCode);

    QProcess* process_ = nullptr;
    QString file_;
};

// Removes an installer file; its folder too when it is the private "UPD…"
// download folder and now empty.
void RemoveInstallerFile(const QString& file);
