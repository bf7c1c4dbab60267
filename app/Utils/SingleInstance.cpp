#include "SingleInstance.h"

#include "Application.h"
#include "Folders.h"
#include "SettingsRoutines.h"
#include "WinOwnedNames.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kRestoreRequest[] = "restore\n";
constexpr char kRestoreAnswer[] = "ok\n";
constexpr char kEndingAnswer[] = "ending\n";

// Empty when the folder is the user's own and no one else may enter it;
// else what it is, its owner and mode named.
std::string WhyNotPrivate(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const win::Fd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return path.toStdString() + ": " + std::strerror(errno);
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return {};
    return path.toStdString() + " is " + win::NameHolderAndMode(st) + ": the lock must lie in a folder of your own that no one else may enter";
}

QString HostName()
{
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? QString::fromLocal8Bit(name) : QString();
}

// Where the lock and the socket of a product lie: "<folder>/reelpress-" and
// a name no product name can turn into another path. The folder is the
// user's runtime folder where it is one of their own that no one else may
// enter; else (none set, under su or cron, or another user's) a folder of
// their own in their cache folder, made so, never one all users share. A
// home may be shared by several machines, each with its own copies: there
// the name holds the machine's too. why tells what keeps the folder from
// being used, empty when it is used.
struct TInstancePlace {
    QString base;
    std::string why;
};

TInstancePlace InstancePlace(const std::u16string& productName)
{
    QByteArray key = QString::fromStdU16String(productName).toUtf8();
    QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    std::string why = folder.startsWith('/') ? WhyNotPrivate(folder) : "none";
    if (!why.empty()) {
        folder = QString::fromStdString(UserCacheFolder()) + "/instance";
        QDir().mkpath(QFileInfo(folder).path());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        why = WhyNotPrivate(folder);
        key += "\n" + HostName().toUtf8();
    }
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    return {folder + "/reelpress-" + QString::fromLatin1(digest.toHex().left(24)), why};
}

// True when the socket's peer runs as this user.
bool PeerIsThisUser(const QLocalSocket& socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

} // namespace

TSingleInstance::TSingleInstance(const std::u16string& productName, QObject* parent)
    : QObject(parent), productName_(productName)
{
    OnRestoreRequest = [] {
        if (QWidget* main = vcl::Application().MainForm())
            RestoreWindow(main);
        return true;
    };
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

QString TSingleInstance::LockPath(const std::u16string& productName)
{
    return InstancePlace(productName).base + ".lock";
}

QString TSingleInstance::ServerPath(const std::u16string& productName)
{
    return InstancePlace(productName).base + ".sock";
}

bool TSingleInstance::Acquire()
{
    if (held_)
        return true;
    refusal_.clear();
    const TInstancePlace place = InstancePlace(productName_);
    if (!place.why.empty()) {
        refusal_ = place.why;
        return false;
    }
    const QByteArray path = QFile::encodeName(place.base + ".lock");
    // Never through a link: the file is ours alone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        refusal_ = path.toStdString() + ": " + std::strerror(errno);
        return false;
    }
    // A lock of another user's is neither taken nor believed.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        refusal_ = path.toStdString() + ": " + (S_ISREG(st.st_mode) ? "held by " + win::NameHolder(st)
                                                                    : std::string("it is no regular file"));
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            refusal_ = path.toStdString() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The holder's id, for the messages of a later start.
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, id.data(), id.size(), 0) != ssize_t(id.size()))
        ::ftruncate(fd, 0);
    lockFd_ = fd;
    held_ = true;
    // The lock is ours, so a socket left there belongs to a copy that has gone.
    const QString server = place.base + ".sock";
    QLocalServer::removeServer(server);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::ServeConnection);
    server_->listen(server);
    return true;
}

int TSingleInstance::HolderId() const
{
    QFile file(LockPath(productName_));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool number = false;
    const int id = QString::fromLatin1(file.readLine(32)).trimmed().toInt(&number);
    return number && id > 0 ? id : 0;
}

void TSingleInstance::Release()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    // The file stays: a later start takes the lock on the same file, so no
    // two copies can ever hold locks on two files of one name.
    if (lockFd_ >= 0) {
        ::ftruncate(lockFd_, 0);
        ::close(lockFd_);
        lockFd_ = -1;
    }
    held_ = false;
}

void TSingleInstance::ServeConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only this user's later starts are heard.
        if (!PeerIsThisUser(*socket)) {
            socket->disconnectFromServer();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kRestoreRequest) {
                const bool answers = !OnRestoreRequest || OnRestoreRequest();
                socket->write(answers ? kRestoreAnswer : kEndingAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool RestoreRunningInstance(const std::u16string& productName, int timeoutMs)
{
    const TInstancePlace place = InstancePlace(productName);
    if (!place.why.empty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(place.base + ".sock");
    // Only a copy of this user's answers for the program.
    if (!socket.waitForConnected(timeoutMs) || !PeerIsThisUser(socket))
        return false;
    socket.write(kRestoreRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine() == kRestoreAnswer;
}

bool AcquireWhenFree(TSingleInstance& instance, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!instance.Acquire()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool RestoreRunningInstance()
{
    return RestoreRunningInstance(GetConfiguredProductName(true));
}

void RestoreWindow(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

bool RestoreWindowByClass(const std::string& className, const std::string& caption)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && className == window->metaObject()->className() &&
            window->windowTitle() == QString::fromStdString(caption)) {
            RestoreWindow(window);
            return true;
        }
    }
    return false;
}
