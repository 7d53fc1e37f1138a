// Opening another scale-space file.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adjustedrange.h"
#include "dbcurrnet.h"
#include "dbmanager.h"
#include "globals.h"
#include "interval.h"

#include <QFileInfo>

void MainWindow::changeScaleSpace(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const std::unique_ptr<dbCurrnet> database = dbManager::openDatabase(url);
    currentUrl = url;
    emit currentUrlChanged(currentUrl);
    changeDatabase(QFileInfo(path).baseName(), database, true);
}

void MainWindow::changeDatabase(const QString& name, const std::unique_ptr<dbCurrnet>& database, const bool& adjustRange)
{
    if (!database)
        return;
    // A file that cannot be read, or holds no notes, would leave a space the table
    // cannot show; such a file is refused and the current space stays.
    bool ok = false;
    const auto pattern = database->loadPattern(&ok);
    if (!ok || pattern.empty() || !isTriangular(pattern))
        return;

    resetSelection();
    clearNoteSelection();
    const int oldNoteCount = scaleSpace.noteCount();
    scaleSpace.setScaleSpace(name, pattern);
    if (adjustRange) {
        ui->rangeSpinBox->setValue(makeAdjustedRange(model->getRange(), oldNoteCount, scaleSpace.noteCount()));
        // The range box does not drive the model yet; hand the clamped value on directly.
        model->setRange(ui->rangeSpinBox->value());
    }
    setWindowTitle(name + QStringLiteral(" - ") + globals::appName);
    model->reset();
}

void MainWindow::initialiseScaleSpacesCombo() {}
void MainWindow::handleScaleSpaceActivated(QString /*itemName*/) {}
void MainWindow::handleCurrentUrlChanged(QUrl /*newUrl*/) {}
