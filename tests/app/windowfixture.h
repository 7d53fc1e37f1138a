#ifndef WINDOWFIXTURE_H
#define WINDOWFIXTURE_H

#include "dbmanager.h"
#include "globals.h"
#include "headermenu.h"
#include "mainwindow.h"
#include "scalespacemodel.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <memory>

/// A shown main window for tests that drive it through its widgets, found by the
/// object names of the form.
struct WindowFixture
{
    std::unique_ptr<MainWindow> window;

    /// Names the application and writes the built-in scale spaces, as start-up does.
    static void initialiseLibrary()
    {
        QCoreApplication::setApplicationName(globals::appName);
        dbManager::initialise();
    }

    [[nodiscard]] bool openWindow()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <typename T = QWidget>
    T* widget(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    QTableView* table() const { return widget<QTableView>("scaleSpaceTable"); }
    ScaleSpaceModel* model() const { return qobject_cast<ScaleSpaceModel*>(table()->model()); }

    /// Clicks the column headers of the notes, which toggles them in the note selection.
    void clickNotes(const QList<int>& notes) const
    {
        QHeaderView* columns = table()->horizontalHeader();
        for (const int note : notes)
            QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, headermenu::sectionCentre(columns, note));
    }
};

#endif // WINDOWFIXTURE_H
