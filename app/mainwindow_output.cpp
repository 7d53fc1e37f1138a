// The output box: the finished tuning as ratios and cents, and Clear.
#include "mainwindow.h"

void MainWindow::handleClearClicked() {}
void MainWindow::clearTemperamentBox() {}
