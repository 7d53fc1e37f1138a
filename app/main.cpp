#include "globals.h"
#include "mainwindow.h"
#include "palette.h"
#include "dbmanager.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(globals::appName);
    QGuiApplication::setApplicationDisplayName(globals::appName);
    dbManager::initialise();
    initialisePalette();

    MainWindow window;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        window.changeScaleSpace(arguments.at(1));
    window.show();
    return app.exec();
}
