// Saving the scale space or the selected notes: Save and Save As.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "dbcurrnet.h"
#include "dbmanager.h"
#include "dbutils.h"
#include "filedialog.h"
#include "globals.h"
#include "scalespacedelegate.h"

#include <QDir>
#include <QFileInfo>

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
    const auto database = dbManager::openDatabase(currentUrl);
    if (!database || !database->savePattern(scaleSpace.makeSubSizePattern(notesToSave())))
        return; // the file keeps its previous content and the window stays as it was
    if (const ScaleSpaceDelegate* delegate = tableDelegate())
        delegate->setLastSelectedIndex(std::nullopt);
}

void MainWindow::handleSaveSubScaleSpaceAs()
{
    if (!ui->saveAsButton->isEnabled())
        return;

    const QUrl chosen = fileDialog::getSaveFileUrl(this, QStringLiteral("Save File"), QUrl::fromLocalFile(QDir::currentPath()),
                                                   fileDialog::scaleSpaceFilter(), dbUtils::filetypeName);
    if (!chosen.isValid() || chosen.isEmpty() || chosen.toLocalFile().isEmpty())
        return;

    const QFileInfo file(withScaleSpaceExtension(chosen.toLocalFile()));
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    if (!dbManager::createDatabase(url))
        return;
    const auto database = dbManager::openDatabase(url);
    if (!database || !database->savePattern(scaleSpace.makeSubSizePattern(notesToSave())))
        return;

    if (const ScaleSpaceDelegate* delegate = tableDelegate())
        delegate->setLastSelectedIndex(std::nullopt);
    // A space of fewer than one note was written as asked, but cannot be shown: the window stays.
    if (!changeDatabase(file.baseName(), database, true))
        return;
    currentUrl = url;
    emit currentUrlChanged(currentUrl);
    ui->scaleSpaceCombo->setCurrentIndex(
        ui->scaleSpaceCombo->findText(settings::customScaleSpaceName, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
