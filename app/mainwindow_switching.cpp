// Opening another scale-space file: the scale-space list, "Custom...", the command line,
// and the Save button that follows where the current space lives.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adjustedrange.h"
#include "customheaderview.h"
#include "dbcurrnet.h"
#include "dbmanager.h"
#include "dbutils.h"
#include "filedialog.h"
#include "globals.h"
#include "interval.h"
#include "scalafile.h"
#include "scalespacedelegate.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUndoStack>

#include <algorithm>

namespace {

/// Whether the file lies in the scale-space folder or in any folder below it.
bool inScaleSpaceFolder(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString folder = QDir(dbUtils::databaseDirectory).canonicalPath();
    if (file.isEmpty() || folder.isEmpty())
        return false;
    const QDir library(folder);
    QDir dir = QFileInfo(file).dir();
    while (dir != library) {
        if (!dir.cdUp())
            return false;
    }
    return true;
}

/// The list entry of a loaded space: its name for a built-in read from the scale-space
/// folder, "Custom..." for anything else.
QString comboTextFor(const QString& name, const QUrl& url)
{
    const bool builtIn = settings::scaleSpaceNames.contains(name) && name != settings::customScaleSpaceName
                         && url == QUrl::fromLocalFile(dbUtils::makeUrlString(name, dbUtils::databaseDirectory));
    return builtIn ? name : settings::customScaleSpaceName;
}

bool isScalaFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("scl"), Qt::CaseInsensitive) == 0;
}

} // namespace

void MainWindow::initialiseScaleSpacesCombo()
{
    QComboBox* combo = ui->scaleSpaceCombo;
    combo->addItems(settings::scaleSpaceNames);
    combo->setCurrentIndex(combo->findText(settings::scaleSpaceName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui->saveButton->setEnabled(false);
    connect(combo, &QComboBox::textActivated, this, &MainWindow::handleScaleSpaceActivated);
    connect(this, &MainWindow::currentUrlChanged, this, &MainWindow::handleCurrentUrlChanged);
}

void MainWindow::handleScaleSpaceActivated(QString itemName)
{
    const bool custom = itemName == settings::customScaleSpaceName;
    if (!custom && itemName == scaleSpace.getName()) {
        if (const ScaleSpaceDelegate* delegate = tableDelegate()) {
            if (const auto remembered = delegate->getLastSelectedIndex())
                postModelResetSelect(*remembered, std::nullopt);
        }
        return;
    }

    const bool opened = custom ? openFile(fileDialog::getOpenFileName(this, QStringLiteral("Open File"), QDir::currentPath(),
                                                                      fileDialog::openFilter()))
                               : openFile(dbUtils::makeUrlString(itemName, dbUtils::databaseDirectory));
    const QSignalBlocker blocker(ui->scaleSpaceCombo);
    if (opened && custom)
        ui->scaleSpaceCombo->setCurrentText(settings::customScaleSpaceName);
    else
        // Cancelled or refused: the list goes back to the space that stays loaded.
        ui->scaleSpaceCombo->setCurrentText(comboTextFor(scaleSpace.getName(), currentUrl));
}

void MainWindow::handleOpen()
{
    openFromMenu(fileDialog::getOpenFileName(this, QStringLiteral("Open File"), QDir::currentPath(),
                                             fileDialog::openFilter()));
}

void MainWindow::openFromMenu(const QString& path)
{
    if (!openFile(path))
        return;
    const QSignalBlocker blocker(ui->scaleSpaceCombo);
    ui->scaleSpaceCombo->setCurrentText(comboTextFor(scaleSpace.getName(), currentUrl));
}

void MainWindow::openRecentFile(const QString& path)
{
    QString refusal;
    if (openFile(path, &refusal)) {
        const QSignalBlocker blocker(ui->scaleSpaceCombo);
        ui->scaleSpaceCombo->setCurrentText(comboTextFor(scaleSpace.getName(), currentUrl));
        return;
    }
    if (refusal.isEmpty())
        return;
    // An entry that cannot be opened now would fail the same way next time.
    forgetRecentFile(path);
    statusBar()->showMessage(refusal + QStringLiteral(" (removed from Open Recent)"));
}

bool MainWindow::readSpaceFile(const QString& path, std::vector<std::vector<long double>>& pattern,
                               std::vector<std::vector<long double>>& weights, QString& reason) const
{
    weights.clear();
    // A pipe would block the window in the read and a device never end: only a regular file
    // (or a link to one) is read. A missing file is left to the readers' own reason.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = info.isDir() ? QStringLiteral("a folder, not a file") : QStringLiteral("not a regular file");
        return false;
    }
    if (!isScalaFile(path))
        return dbManager::readScaleSpaceFile(path, pattern, weights, &reason);
    ScalaScale scale;
    if (!readScalaFile(path, scale, reason))
        return false;
    pattern = scalaSizePattern(scale);
    if (pattern.empty() || !isTriangular(pattern)) {
        reason = QStringLiteral("holds no intervals");
        return false;
    }
    return true;
}

bool MainWindow::openFile(const QString& chosen, QString* refusal)
{
    // An empty path is a cancelled dialog: nothing to say.
    if (chosen.isEmpty())
        return false;
    const QString path = QFileInfo(chosen).filePath();
    std::vector<std::vector<long double>> pattern;
    std::vector<std::vector<long double>> weights;
    QString reason;
    // Loading only reads: opening never creates or alters a file.
    if (!readSpaceFile(path, pattern, weights, reason)) {
        if (refusal)
            *refusal = QStringLiteral("Cannot open %1: %2").arg(path, reason);
        else
            statusBar()->showMessage(QStringLiteral("Cannot open %1: %2").arg(path, reason));
        return false;
    }
    if (!maybeKeepChanges())
        return false;

    const bool scala = isScalaFile(path);
    showScaleSpace(QFileInfo(path).baseName(), pattern, true, weights);
    rememberRecentFile(path);
    if (scala) {
        // Read from another format: it has no scale-space file yet and is unsaved until Save As.
        currentUrl = QUrl();
        emit currentUrlChanged(currentUrl);
        ui->saveButton->setEnabled(false);
        saveAction->setEnabled(false);
        undoStack->resetClean();
        statusBar()->showMessage(QStringLiteral("Opened %1 as a new scale space").arg(path));
        return true;
    }
    if (currentUrl.toLocalFile() != path) {
        currentUrl = QUrl::fromLocalFile(path);
        emit currentUrlChanged(currentUrl);
    }
    statusBar()->showMessage(QStringLiteral("Opened %1").arg(path));
    return true;
}

void MainWindow::changeScaleSpace(const QString& path)
{
    if (!openFile(path))
        return;
    const QSignalBlocker blocker(ui->scaleSpaceCombo);
    ui->scaleSpaceCombo->setCurrentText(inScaleSpaceFolder(path) && !isScalaFile(path) ? QFileInfo(path).baseName()
                                                                                        : settings::customScaleSpaceName);
}

bool MainWindow::changeDatabase(const QString& name, const std::unique_ptr<dbCurrnet>& database, const bool& adjustRange)
{
    if (!database)
        return false;
    // A file that cannot be read, or holds no notes, would leave a space the table
    // cannot show; such a file is refused and everything stays as it was.
    bool ok = false;
    const auto pattern = database->loadPattern(&ok);
    if (!ok || pattern.empty() || !isTriangular(pattern))
        return false;
    showScaleSpace(name, pattern, adjustRange);
    return true;
}

void MainWindow::showScaleSpace(const QString& name, const std::vector<std::vector<long double>>& pattern,
                                const bool& adjustRange, const std::vector<std::vector<long double>>& weights)
{
    stopPlaying();
    dropTuning();
    resetSelection();
    clearNoteSelection();
    const int oldNoteCount = scaleSpace.noteCount();
    scaleSpace.setScaleSpace(name, pattern);
    updateDeleteActions();
    if (adjustRange)
        setShownRange(makeAdjustedRange(model->getRange(), oldNoteCount, scaleSpace.noteCount()));
    setSpaceTitle(name);
    if (!weights.empty()) {
        // The reset gives every cell the weight 1 of typed weights; the file's own follow.
        model->setWeightMode(ScaleSpaceModel::Arbitrary);
    } else if (model->getWeightMode() == ScaleSpaceModel::Arbitrary) {
        // Weights typed for the space shown before mean nothing here.
        const QSignalBlocker blocker(ui->weightFuncCombo);
        ui->weightFuncCombo->setCurrentIndex(functionIndexBeforeArbitrary);
        applyWeightFunction(functionIndexBeforeArbitrary);
    }
    model->reset();
    model->setTypedWeightPattern(weights);
    // The edits of the space shown before cannot be undone into this one.
    undoStack->clear();
    undoStack->setClean();
}

void MainWindow::setShownRange(const int& range)
{
    ui->rangeSpinBox->setValue(range);
    // The spin box's own slot passes a changed value to the model; this covers a value
    // the box already showed, so the model always ends on the box's clamped value.
    const int shown = ui->rangeSpinBox->value();
    if (model->getRange() != shown)
        model->setRange(shown);
    selectedNotes.erase(std::lower_bound(selectedNotes.begin(), selectedNotes.end(), shown), selectedNotes.end());
}

void MainWindow::updateDeleteActions()
{
    const bool deletable = scaleSpace.noteCount() > 1;
    for (QHeaderView* header : {ui->scaleSpaceTable->horizontalHeader(), ui->scaleSpaceTable->verticalHeader()}) {
        if (auto* custom = qobject_cast<CustomHeaderView*>(header))
            custom->enableAction(QStringLiteral("delNote"), deletable);
    }
}

void MainWindow::handleCurrentUrlChanged(QUrl newUrl)
{
    // Both sides canonical: a built-in reached through a link to it or to the scale-space
    // folder is still rewritten at the next start, so saving over it would lose the work.
    const QFileInfo file(newUrl.toLocalFile());
    const QString canonicalFile = file.canonicalFilePath();
    const QString dir = canonicalFile.isEmpty() ? file.absoluteDir().canonicalPath()
                                                : QFileInfo(canonicalFile).absolutePath();
    const QString library = QDir(dbUtils::databaseDirectory).canonicalPath();
    ui->saveButton->setEnabled(dir != (library.isEmpty() ? dbUtils::databaseDirectory : library));
    if (saveAction)
        saveAction->setEnabled(ui->saveButton->isEnabled());
}
