// One running copy of the program per user and product: a lock file in the
// user's runtime folder (without a usable one, under su or cron: in a folder
// of the user's own in their cache folder, never one all users share), and
// beside it a local socket on which the running copy hears a later start
// asking it to come to the front. A lock file or a socket of another user is
// never used nor believed, nor a request from another user heard.
//
// The lock is the system's lock on that file, held while the copy runs and
// let go by the system when it ends, however it ends: a file nobody holds is
// free, whatever it holds (empty, cut short, another copy's id).
#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const std::u16string& productName, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this process holds the product's lock now (a lock file left
    // by a process that has gone is taken over); it then listens for requests.
    bool Acquire();
    bool Held() const { return held_; }
    // Why the last Acquire failed when no other copy holds the lock: the lock
    // file and the system's words (a runtime folder that refuses the file),
    // or the folder or file of another user, its owner named; empty when
    // the lock is held, here or by another copy.
    const std::string& Refusal() const { return refusal_; }
    // The process id the holder wrote into the lock file; 0 when unknown.
    int HolderId() const;
    // Gives the lock up (also done on destruction).
    void Release();

    // Called on the GUI thread when a later start asks to be shown instead;
    // by default the main form is restored and brought to the front. True
    // when this copy answers for the program (its window came forward, or
    // it is still starting); false when it has no usable window left and is
    // ending, so that the later start waits for the lock and starts afresh.
    std::function<bool()> OnRestoreRequest;

    // The per-user paths for a product name.
    static QString LockPath(const std::u16string& productName);
    static QString ServerPath(const std::u16string& productName);

private:
    void ServeConnection();

    std::u16string productName_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    bool held_ = false;
    std::string refusal_;
};

// Asks the running copy of the product to come to the front; true when it
// answered within the time that it did (false too when it is ending).
bool RestoreRunningInstance(const std::u16string& productName, int timeoutMs = 3000);
// Takes the lock once the copy holding it has gone, waiting at most
// timeoutMs; true when it is held.
bool AcquireWhenFree(TSingleInstance& instance, int timeoutMs);
// The same for the configured full product name.
bool RestoreRunningInstance();

// Brings a top-level window of the program back: restored from minimised,
// raised and activated.
void RestoreWindow(QWidget* window);
// Finds the program's first visible top-level window of that class whose
// caption is caption, and restores it; true when found.
bool RestoreWindowByClass(const std::string& className, const std::string& caption);
