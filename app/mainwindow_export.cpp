// Exporting the tuning shown in the output box to the files instruments read.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "exportdialog.h"
#include "targetfile.h"
#include "tuningexport.h"
#include "tuningmap.h"

#include <QAction>
#include <QFileInfo>
#include <QStatusBar>

void MainWindow::initialiseExportMenu()
{
    exportTuningAction = ui->menuFile->addAction(QStringLiteral("&Export Tuning..."));
    exportTuningAction->setObjectName(QStringLiteral("exportTuningAction"));
    exportTuningAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportTuningAction->setEnabled(!madeTuning.isEmpty());
    connect(this, &MainWindow::madeTuningChanged, this,
            [this] { exportTuningAction->setEnabled(!madeTuning.isEmpty()); });
    connect(exportTuningAction, &QAction::triggered, this, &MainWindow::handleExportTuning);
}

void MainWindow::handleExportTuning()
{
    if (madeTuning.isEmpty())
        return;
    ExportDialog dialog(madeTuning.spaceName, this);
    if (!dialog.ask())
        return;

    // Every target is checked and everything composed first, and each file replaced only
    // when fully written, so a refused or failed target leaves every file as it was.
    const TuningMap map(madeTuning, dialog.getPlacement());
    const QList<ExportDialog::Target> targets = dialog.filesToWrite();
    for (const ExportDialog::Target& target : targets) {
        targetFile::Target resolved;
        QString reason;
        if (!targetFile::resolve(target.path, resolved, &reason)) {
            ExportDialog::warn(this, QStringLiteral("Could not write \"%1\": %2").arg(target.path, reason));
            return;
        }
    }
    QStringList written;
    for (const ExportDialog::Target& target : targets) {
        const QString& path = target.path;
        const QByteArray bytes = tuningFileContents(map, target.format, QFileInfo(path).fileName());
        QString reason;
        if (!targetFile::writeFile(path, bytes, &reason)) {
            ExportDialog::warn(this, QStringLiteral("Could not write \"%1\": %2").arg(path, reason));
            if (!written.isEmpty())
                statusBar()->showMessage(QStringLiteral("Wrote only %1").arg(written.join(QStringLiteral(" and "))));
            return;
        }
        written << QFileInfo(path).fileName();
    }
    statusBar()->showMessage(QStringLiteral("Wrote %1").arg(written.join(QStringLiteral(" and "))));
}
