// Inserting and deleting notes from the table headers.
#include "mainwindow.h"

void MainWindow::handleAddNote(int /*noteToAdd*/, bool /*cameFromAddBefore*/) {}
void MainWindow::handleDeleteNote(int /*noteToDelete*/) {}
