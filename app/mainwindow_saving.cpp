// Saving the scale space or the selected notes: Save and Save As.
#include "mainwindow.h"

void MainWindow::initialiseSaveSubScaleButtons() {}
void MainWindow::handleSaveSubScaleSpace() {}
void MainWindow::handleSaveSubScaleSpaceAs() {}
