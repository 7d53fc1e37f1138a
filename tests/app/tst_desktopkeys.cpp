// The window's keys under whatever desktop the platform theme stands for: ctest runs this
// offscreen and, under a virtual X server, with the themes of no desktop, KDE and GNOME.
#include "mainwindow.h"

#include "windowfixture.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace windowtest;

class TestDesktopKeys final : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initialiseLibrary();
        qInfo("platform %s, theme's Save As keys: \"%s\"", qPrintable(QGuiApplication::platformName()),
              qPrintable(QKeySequence::keyBindings(QKeySequence::SaveAs).value(0).toString()));
    }
    void init() { QVERIFY(openWindow()); }
    void cleanup() { window.reset(); }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("onCell"); // sent to the table with a current cell, else with none
        QTest::newRow("Ctrl+Shift+S: Save As") << int(Qt::Key_S) << (Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Enter of the keypad: Make")
            << int(Qt::Key_Enter) << (Qt::ControlModifier | Qt::KeypadModifier) << false;
        QTest::newRow("Ctrl with the keypad's +: range up")
            << int(Qt::Key_Plus) << (Qt::ControlModifier | Qt::KeypadModifier) << false;
        QTest::newRow("Ctrl with the keypad's -: range down")
            << int(Qt::Key_Minus) << (Qt::ControlModifier | Qt::KeypadModifier) << false;
        QTest::newRow("Shift+Tab (Backtab): as Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                                     << true;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, onCell);
        if (onCell) {
            // Without a window manager the window may never be active: no frame to wait for.
            table()->setFocus();
            table()->setCurrentIndex(model()->index(0, 2));
        }
        DialogAnswers dialogs;
        QSignalSpy made(widget<QPushButton>("makeButton"), &QPushButton::clicked);
        auto* range = widget<QSpinBox>("rangeSpinBox");
        range->setValue(20);

        QTest::keyClick(table(), Qt::Key(key), modifiers);

        const QByteArray row = QTest::currentDataTag();
        QCOMPARE(dialogs.requests.size(), row.startsWith("Ctrl+Shift+S") ? 1 : 0);
        QCOMPARE(made.count(), row.contains("Make") ? 1 : 0);
        QCOMPARE(range->value(), row.contains("range up") ? 21 : row.contains("range down") ? 19 : 20);
        QCOMPARE(model()->getDisplayMode(), key == Qt::Key_Backtab ? ScaleSpaceModel::Cents : ScaleSpaceModel::Decimal);
        if (onCell)
            QCOMPARE(table()->currentIndex(), model()->index(0, 2));
        if (!made.isEmpty())
            widget<QPushButton>("cancelButton")->click();
    }

    // With no table cell to come back to, the arrows are still the menu bar's.
    void menuBarKeepsItsArrows()
    {
        QMenuBar* bar = window->menuBar();
        const QList<QAction*> menus = bar->actions();
        QVERIFY(menus.size() >= 2);
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_Alt);
        if (bar->activeAction() != menus.at(0))
            QSKIP("this platform's style opens no menu with Alt");
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : bar;
        QTest::keyClick(target, Qt::Key_Right);
        QCOMPARE(bar->activeAction(), menus.at(1));
        QTest::keyClick(bar, Qt::Key_Escape);
    }
};

QTEST_MAIN(TestDesktopKeys)
#include "tst_desktopkeys.moc"
