// A second copy of the program for the single-instance tests: holds the
// product's lock (argument 1), says "held" or "busy", says "restored" when
// asked to come to the front, and then ends.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 3;
    TSingleInstance instance(QString::fromUtf8(argv[1]).toStdU16String());
    if (!instance.Acquire()) {
        std::puts("busy");
        std::fflush(stdout);
        return 2;
    }
    instance.OnRestoreRequest = [] {
        std::puts("restored");
        std::fflush(stdout);
        // Leave once the answer has gone out.
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    };
    std::puts("held");
    std::fflush(stdout);
    return app.exec();
}
