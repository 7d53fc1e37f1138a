#include "commandline.h"
#include "dbmanager.h"
#include "globals.h"
#include "mainwindow.h"
#include "palette.h"

#include <QApplication>

namespace {

QStringList argumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    // --help and --version are answered without opening a display, so they work in a
    // terminal without one. Other readings wait for the application object, which
    // takes Qt's own options (-platform, -style, ...) out of the arguments first.
    const commandLine::Reading early = commandLine::read(argumentList(argc, argv));
    if (early.request == commandLine::Request::Help || early.request == commandLine::Request::Version) {
        QCoreApplication core(argc, argv);
        return commandLine::answer(early);
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(globals::appName);
    QGuiApplication::setApplicationDisplayName(globals::appName);
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENDARY_APP_ID));
    const commandLine::Reading reading = commandLine::read(QCoreApplication::arguments());
    if (reading.request != commandLine::Request::Open)
        return commandLine::answer(reading);

    dbManager::initialise();
    initialisePalette();

    MainWindow window;
    if (!reading.file.isEmpty())
        window.changeScaleSpace(reading.file);
    window.show();
    return app.exec();
}
