#include "TestHooks.h"

#include "MainForm.h"
#include "SplashForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <fstream>

namespace testhooks {

namespace {

QString Folder()
{
    return qEnvironmentVariable("REEL_TEST_HOOKS");
}

QString PathOf(const char* name)
{
    return QDir(Folder()).filePath(QString::fromLatin1(name));
}

QElapsedTimer& Clock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

} // namespace

bool Active()
{
    return !Folder().isEmpty();
}

void WriteText(const char* name, const std::string& text)
{
    if (!Active())
        return;
    std::ofstream(PathOf(name).toStdString()) << text;
}

void SplashShown()
{
    Clock();
    if (!Active())
        return;
    if (TSplashForm* splash = SplashForm())
        splash->grab().save(PathOf("splash.png"));
}

void Restored()
{
    WriteText("restored", "1");
}

void Watch(TMainForm& form)
{
    if (!Active())
        return;
    auto* timer = new QTimer(&form);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, &form, [&form, shot = false]() mutable {
        if (!shot && form.StartupDone() && !SplashForm()) {
            shot = true;
            WriteText("startup-ms", std::to_string(Clock().elapsed()));
            form.grab().save(PathOf("main.png"));
            WriteText("shown", "1");
        }
        if (shot && QFile::exists(PathOf("quit"))) {
            QFile::remove(PathOf("quit"));
            form.Close();
        }
    });
    timer->start();
}

} // namespace testhooks
