// Keyboard shortcuts, clipboard and tooltips, seen through the application-wide event filter.
#include "mainwindow.h"

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    return QMainWindow::eventFilter(watched, event);
}
