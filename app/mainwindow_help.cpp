// The Help menu: the key table, the user guide and the program's version and licence.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "globals.h"
#include "shortcutsdialog.h"
#include "userguide.h"

#include <QAction>
#include <QMessageBox>

namespace {

const QString licenceName = QStringLiteral("MIT licence");

} // namespace

void MainWindow::initialiseHelpMenu()
{
    QAction* shortcuts = ui->menuHelp->addAction(QStringLiteral("&Keyboard Shortcuts"));
    shortcuts->setObjectName(QStringLiteral("actionKeyboardShortcuts"));
    connect(shortcuts, &QAction::triggered, this, &MainWindow::handleShowShortcuts);

    QAction* guide = ui->menuHelp->addAction(QStringLiteral("&User Guide"));
    guide->setObjectName(QStringLiteral("actionUserGuide"));
    guide->setShortcut(QKeySequence::HelpContents);
    connect(guide, &QAction::triggered, this, &MainWindow::handleOpenUserGuide);

    ui->menuHelp->addSeparator();
    QAction* about = ui->menuHelp->addAction(QStringLiteral("&About %1").arg(globals::appName));
    about->setObjectName(QStringLiteral("actionAbout"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::handleShowAbout);
}

void MainWindow::handleShowShortcuts()
{
    // Made afresh each time, so menu entries added since the last time are listed.
    QList<ShortcutGroup> groups = windowKeyGroups();
    groups.append(menuShortcutGroup(*ui->menubar));
    if (QWidget* previous = findChild<ShortcutsDialog*>())
        previous->deleteLater();
    auto* dialog = new ShortcutsDialog(groups, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::handleOpenUserGuide()
{
    // One guide window, kept when closed so that it opens again where the reader left it.
    auto* guide = findChild<UserGuide*>();
    if (!guide)
        guide = new UserGuide(this);
    guide->show();
    guide->raise();
    guide->activateWindow();
}

void MainWindow::handleShowAbout()
{
    // Not exec(): the box must not hold up the window's own event handling.
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About %1").arg(globals::appName));
    box->setIconPixmap(windowIcon().pixmap(64, 64));
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<h3>%1 %2</h3>"
                                "<p>Makes irregular musical tunings (temperaments) from a table of weighted "
                                "intervals.</p>"
                                "<p>Released under the %3.</p>"
                                "<p>Built with Qt %4, running on Qt %5.</p>")
                     .arg(globals::appName, QStringLiteral(QUENDARY_VERSION), licenceName,
                          QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())));
    box->setStandardButtons(QMessageBox::Close);
    box->open();
}
