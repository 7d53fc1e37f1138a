// The File menu: opening, the files used last, saving and quitting.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

constexpr int recentFileCount = 8;
const QString recentFilesKey = QStringLiteral("files");

/// The list lives in its own file in the application's configuration folder, as the export settings do.
const QString recentFilesApplication = QStringLiteral("recent");

} // namespace

void MainWindow::initialiseFileMenu()
{
    QMenu* file = ui->menuFile;
    QAction* first = file->actions().isEmpty() ? nullptr : file->actions().constFirst();

    auto* open = new QAction(QStringLiteral("&Open..."), this);
    open->setObjectName(QStringLiteral("openAction"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, &MainWindow::handleOpen);
    file->insertAction(first, open);

    recentMenu = new QMenu(QStringLiteral("Open &Recent"), file);
    recentMenu->setObjectName(QStringLiteral("recentMenu"));
    file->insertMenu(first, recentMenu);
    updateRecentMenu();

    file->insertSeparator(first);
    // The key filter already handles the Save keys wherever the focus is: the menu shows
    // them, but they fire only while the menu itself has the focus, so never twice.
    saveAction = new QAction(QStringLiteral("&Save"), this);
    saveAction->setObjectName(QStringLiteral("saveAction"));
    saveAction->setShortcut(QKeySequence::Save);
    saveAction->setShortcutContext(Qt::WidgetShortcut);
    saveAction->setEnabled(ui->saveButton->isEnabled());
    connect(saveAction, &QAction::triggered, this, &MainWindow::handleSaveSubScaleSpace);
    file->insertAction(first, saveAction);

    auto* saveAs = new QAction(QStringLiteral("Save &As..."), this);
    saveAs->setObjectName(QStringLiteral("saveAsAction"));
    // Named outright: the platform's Save As sequence is empty on some desktops.
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveAs->setShortcutContext(Qt::WidgetShortcut);
    saveAs->setEnabled(ui->saveAsButton->isEnabled());
    connect(saveAs, &QAction::triggered, this, &MainWindow::handleSaveSubScaleSpaceAs);
    file->insertAction(first, saveAs);
    if (first)
        file->insertSeparator(first);

    file->addSeparator();
    auto* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

QStringList MainWindow::recentFiles() const
{
    const QSettings settings(QCoreApplication::applicationName(), recentFilesApplication);
    return settings.value(recentFilesKey).toStringList();
}

void MainWindow::rememberRecentFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > recentFileCount)
        files.removeLast();
    QSettings settings(QCoreApplication::applicationName(), recentFilesApplication);
    settings.setValue(recentFilesKey, files);
    updateRecentMenu();
}

void MainWindow::forgetRecentFile(const QString& path)
{
    QStringList files = recentFiles();
    files.removeAll(path);
    QSettings settings(QCoreApplication::applicationName(), recentFilesApplication);
    settings.setValue(recentFilesKey, files);
    updateRecentMenu();
}

void MainWindow::updateRecentMenu()
{
    if (!recentMenu)
        return;
    recentMenu->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        QAction* entry = recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }
    recentMenu->setEnabled(!files.isEmpty());
}
