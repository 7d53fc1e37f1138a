// The tuning job: Make, Cancel, the worker thread and its result.
#include "mainwindow.h"

void MainWindow::initialiseMakeCancelButtons() {}
void MainWindow::handleMakeClicked() {}
void MainWindow::handleCancelClicked() {}
void MainWindow::startMaking() {}
void MainWindow::cancelMaking() {}
void MainWindow::makingTuningFinished() {}
