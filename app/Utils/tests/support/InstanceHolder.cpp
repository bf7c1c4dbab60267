// A second copy of the program for the single-instance tests: holds the
// product's lock (argument 1), says "held" or "busy", says "restored" when
// asked to come to the front, and then ends. With "--ending" first it holds
// the lock as a copy whose window has gone: asked to come forward, it says
// "ending", answers that it cannot, and ends. With "--restore" first it only
// asks the running copy to come forward and says "answered" or "no answer".
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 3;
    if (argc == 3 && std::string(argv[1]) == "--restore") {
        const bool answered = RestoreRunningInstance(QString::fromUtf8(argv[2]).toStdU16String());
        std::puts(answered ? "answered" : "no answer");
        return answered ? 0 : 1;
    }
    const bool ending = argc == 3 && std::string(argv[1]) == "--ending";
    TSingleInstance instance(QString::fromUtf8(argv[argc - 1]).toStdU16String());
    if (!instance.Acquire()) {
        std::puts("busy");
        std::fflush(stdout);
        return 2;
    }
    instance.OnRestoreRequest = [ending] {
        std::puts(ending ? "ending" : "restored");
        std::fflush(stdout);
        // Leave once the answer has gone out.
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
        return !ending;
    };
    std::puts("held");
    std::fflush(stdout);
    return app.exec();
}
