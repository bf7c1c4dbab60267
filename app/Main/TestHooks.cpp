#include "TestHooks.h"

#include "MainForm.h"
#include "MessageBoxes.h"
#include "SplashForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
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

// A left click at the middle of the widget, posted to what lies there (a
// control's inner button, say), as a real click finds it.
void PostClick(QWidget* control)
{
    const QPoint middle = control->rect().center();
    QWidget* w = control->childAt(middle) ? control->childAt(middle) : control;
    const QPointF at = w->mapFrom(control, middle);
    const QPointF global = control->mapToGlobal(middle);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(w, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                         : Qt::NoButton,
                                                        Qt::NoModifier));
}

QWidget* ShownControl(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible() && w->isEnabled())
                return w;
    return nullptr;
}

QMessageBox* ShownMessageBox()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    return nullptr;
}

// Drops the file on the main window as a file manager does.
void PostDrop(TMainForm& form, const QString& file)
{
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    const QPointF at = QRectF(form.rect()).center();
    QCoreApplication::postEvent(&form, new QDragEnterEvent(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton,
                                                           Qt::NoModifier));
    QCoreApplication::postEvent(&form, new QDragMoveEvent(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton,
                                                          Qt::NoModifier));
    QCoreApplication::postEvent(&form, new QDropEvent(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier));
    QTimer::singleShot(5000, data, [data] { delete data; });
}

// Gives the step when it can be given now; false to try again later.
bool GiveStep(TMainForm& form, const QString& step)
{
    const QString verb = step.section(' ', 0, 0);
    const QString what = step.section(' ', 1);
    const bool idle = form.CloseButtonEnabled() && !QApplication::overrideCursor();
    if (verb == "drop") {
        if (!idle)
            return false;
        PostDrop(form, what);
    } else if (verb == "click") {
        QWidget* control = idle ? ShownControl(what) : nullptr;
        if (!control)
            return false;
        PostClick(control);
    } else if (verb == "wait") {
        const auto tops = QApplication::topLevelWidgets();
        return std::any_of(tops.begin(), tops.end(),
                           [&](QWidget* w) { return w->isVisible() && w->windowTitle() == what; });
    } else if (verb == "close") {
        QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
    } else if (verb == "answer") {
        QMessageBox* box = ShownMessageBox();
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>{})
            if (b->text().remove('&') == what)
                button = b;
        if (!button)
            return false;
        std::ofstream(PathOf("answers.txt").toStdString(), std::ios::app) << box->text().toStdString() << "\n";
        PostClick(button);
    }
    return true;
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
    auto steps = std::make_shared<std::deque<QString>>();
    QObject::connect(timer, &QTimer::timeout, &form, [&form, steps, shot = false, pictured = false, quitting = false]() mutable {
        if (!shot && form.StartupDone() && !SplashForm()) {
            shot = true;
            WriteText("startup-ms", std::to_string(Clock().elapsed()));
            WriteText("title", form.windowTitle().toStdString());
            WriteText("shown", "1");
        }
        // The window's picture as the user first sees it: once it is active
        // (on a busy machine that comes a while after the splash has gone).
        // It comes whole, by a rename.
        if (shot && !pictured && form.isActiveWindow()) {
            pictured = true;
            form.grab().save(PathOf("main.png.tmp"), "PNG");
            QFile::rename(PathOf("main.png.tmp"), PathOf("main.png"));
        }
        // The program ends as the user ends it, without keeping what changed:
        // the save question is answered No. A window still busy (a job's
        // last box, the start-up) is asked again at the next tick.
        if (shot && QFile::exists(PathOf("quit"))) {
            QFile::remove(PathOf("quit"));
            quitting = true;
            form.AskSaveOnClose = [] { return IDNO; };
        }
        if (quitting && !form.Closing && form.isEnabled() && form.CloseButtonEnabled())
            form.Close();
        // Steps are taken at once; all but answers to a message (one that
        // comes during the start) wait for the main window.
        if (QFile::exists(PathOf("steps"))) {
            QFile file(PathOf("steps"));
            if (file.open(QIODevice::ReadOnly)) {
                QTextStream in(&file);
                while (!in.atEnd())
                    if (const QString line = in.readLine().trimmed(); !line.isEmpty())
                        steps->push_back(line);
            }
            file.remove();
        }
        if (!steps->empty())
            WriteText("step", steps->front().toStdString());
        if (!steps->empty() && (shot || steps->front().startsWith(QStringLiteral("answer "))) &&
            GiveStep(form, steps->front())) {
            steps->pop_front();
            if (steps->empty())
                WriteText("steps-done", "1");
        }
    });
    timer->start();
}

} // namespace testhooks
