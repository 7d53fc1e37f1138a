// Saving the scale space or the selected notes: Save and Save As.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dbmanager.h"
#include "dbutils.h"
#include "filedialog.h"
#include "globals.h"
#include "messagebox.h"
#include "scalespacedelegate.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QUndoStack>

#include <numeric>

namespace {

/// The chosen path with the scale-space extension added when it has another one or none,
/// so that the file written and the file later saved to are the same.
QString withScaleSpaceExtension(const QString& path)
{
    if (QFileInfo(path).suffix() == dbUtils::filetypeName)
        return path;
    return path + QLatin1Char('.') + dbUtils::filetypeName;
}

} // namespace

void MainWindow::initialiseSaveSubScaleButtons()
{
    connect(ui->saveAsButton, &QPushButton::clicked, this, &MainWindow::handleSaveSubScaleSpaceAs);
    connect(ui->saveButton, &QPushButton::clicked, this, &MainWindow::handleSaveSubScaleSpace);
}

void MainWindow::handleSaveSubScaleSpace()
{
    // The Save key reaches here even while the button is off: it then means Save As.
    if (!currentUrl.isValid() || !ui->saveButton->isEnabled()) {
        handleSaveSubScaleSpaceAs();
        return;
    }
    const std::vector<int> notes = notesToSave();
    if (!writeSpace(currentUrl.toLocalFile(), scaleSpace.makeSubSizePattern(notes), model->typedWeightPattern(notes)))
        return; // the file keeps its previous content and the window stays as it was
    // Only a file that holds the whole space leaves nothing unsaved; that file is the
    // one the question on closing saves too.
    if (notes == wholeSpaceNotes())
        undoStack->setClean();
    if (const ScaleSpaceDelegate* delegate = tableDelegate())
        delegate->setLastSelectedIndex(std::nullopt);
}

void MainWindow::handleSaveSubScaleSpaceAs()
{
    if (!ui->saveAsButton->isEnabled())
        return;
    const std::vector<int> notes = notesToSave();
    saveSpaceAs(scaleSpace.makeSubSizePattern(notes), model->typedWeightPattern(notes));
}

std::vector<int> MainWindow::wholeSpaceNotes() const
{
    // Notes 0 .. n: the sizes as the table shows them, note n closing the repetition.
    std::vector<int> notes(static_cast<std::size_t>(scaleSpace.noteCount()) + 1);
    std::iota(notes.begin(), notes.end(), 0);
    return notes;
}

bool MainWindow::saveSpaceAs(const std::vector<std::vector<long double>>& pattern,
                             const std::vector<std::vector<long double>>& weights)
{
    const QUrl chosen = fileDialog::getSaveFileUrl(this, QStringLiteral("Save File"), QUrl::fromLocalFile(QDir::currentPath()),
                                                   fileDialog::scaleSpaceFilter(), dbUtils::filetypeName);
    if (!chosen.isValid() || chosen.isEmpty() || chosen.toLocalFile().isEmpty())
        return false;

    const QFileInfo file(withScaleSpaceExtension(chosen.toLocalFile()));
    const QString path = file.absoluteFilePath();
    // Asked about the file really written, which may not be the name typed.
    if (file.exists()
        && messageBox::ask(this, QStringLiteral("Save File"),
                           QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    if (!writeSpace(path, pattern, weights))
        return false;

    if (const ScaleSpaceDelegate* delegate = tableDelegate())
        delegate->setLastSelectedIndex(std::nullopt);
    std::vector<std::vector<long double>> written;
    std::vector<std::vector<long double>> writtenWeights;
    if (!dbManager::readScaleSpaceFile(path, written, writtenWeights))
        return true;
    showScaleSpace(file.baseName(), written, true, writtenWeights);
    const QUrl url = QUrl::fromLocalFile(path);
    currentUrl = url;
    emit currentUrlChanged(currentUrl);
    ui->scaleSpaceCombo->setCurrentIndex(
        ui->scaleSpaceCombo->findText(settings::customScaleSpaceName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return true;
}

bool MainWindow::writeSpace(const QString& path, const std::vector<std::vector<long double>>& pattern,
                            const std::vector<std::vector<long double>>& weights)
{
    QString reason;
    if (!dbManager::writeScaleSpaceFile(path, pattern, weights, &reason)) {
        const QString text = QStringLiteral("Cannot save %1: %2").arg(path, reason);
        statusBar()->showMessage(text);
        // The user's work is not on disk: that deserves more than the status bar.
        messageBox::warn(this, QStringLiteral("Save File"), text);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Saved '%1' (%2 notes) to %3")
                                 .arg(QFileInfo(path).baseName())
                                 .arg(pattern.size())
                                 .arg(path));
    rememberRecentFile(path);
    return true;
}

bool MainWindow::saveWholeSpace()
{
    const std::vector<int> notes = wholeSpaceNotes();
    const std::vector<std::vector<long double>> pattern = scaleSpace.makeSubSizePattern(notes);
    const std::vector<std::vector<long double>> weights = model->typedWeightPattern(notes);
    if (currentUrl.isValid() && ui->saveButton->isEnabled()) {
        if (!writeSpace(currentUrl.toLocalFile(), pattern, weights))
            return false;
        undoStack->setClean();
        return true;
    }
    return saveSpaceAs(pattern, weights);
}

bool MainWindow::maybeKeepChanges()
{
    if (!isWindowModified())
        return true;
    const QMessageBox::StandardButton answer = messageBox::ask(
        this, globals::appName,
        QStringLiteral("The scale space '%1' has unsaved changes.\nDo you want to save them?").arg(scaleSpace.getName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        return saveWholeSpace();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}
