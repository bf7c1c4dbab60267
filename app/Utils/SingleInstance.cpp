#include "SingleInstance.h"

#include "Application.h"
#include "SettingsRoutines.h"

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
#include <unistd.h>

namespace {

constexpr char kRestoreRequest[] = "restore\n";
constexpr char kRestoreAnswer[] = "ok\n";
constexpr char kEndingAnswer[] = "ending\n";

// The user's runtime folder (only the user may enter it) and a name that
// no product name can turn into another path.
QString InstanceBase(const std::u16string& productName)
{
    const QByteArray digest = QCryptographicHash::hash(QString::fromStdU16String(productName).toUtf8(),
                                                       QCryptographicHash::Sha256);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + "/reelpress-" + QString::fromLatin1(digest.toHex().left(24));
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
    return InstanceBase(productName) + ".lock";
}

QString TSingleInstance::ServerPath(const std::u16string& productName)
{
    return InstanceBase(productName) + ".sock";
}

bool TSingleInstance::Acquire()
{
    if (held_)
        return true;
    refusal_.clear();
    const QByteArray path = QFile::encodeName(LockPath(productName_));
    // Never through a link: the file is ours alone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        refusal_ = path.toStdString() + ": " + std::strerror(errno);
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
    const QString server = ServerPath(productName_);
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
    QLocalSocket socket;
    socket.connectToServer(TSingleInstance::ServerPath(productName));
    if (!socket.waitForConnected(timeoutMs))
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
