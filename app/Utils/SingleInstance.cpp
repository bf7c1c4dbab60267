#include "SingleInstance.h"

#include "Application.h"
#include "SettingsRoutines.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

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
    lock_ = std::make_unique<QLockFile>(LockPath(productName_));
    // Only a lock whose process is gone counts as stale, however old.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    held_ = true;
    // The lock is ours, so a socket left there belongs to a copy that has gone.
    const QString path = ServerPath(productName_);
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::ServeConnection);
    server_->listen(path);
    return true;
}

void TSingleInstance::Release()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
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
