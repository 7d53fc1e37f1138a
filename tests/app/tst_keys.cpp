/*
 * Sends key presses and help events to a live main window and checks the effect on the table's
 * model, the range box, the buttons and the clipboard. Each test starts from a fresh window with
 * range 13 and spin box limits of 2 and 1024, which the expected numbers in the data tables rely
 * on. Where a key goes decides what it means: the tests send it to the table, to a control through
 * elsewhere(), to a cell editor or to a separate window. Several tests also follow the delegate's
 * remembered cell, which is kept apart from the table's current index and governs jumps and arrow
 * keys.
 */
#include "mainwindow.h"

#include "windowtesthelpers.h"

#include <QClipboard>
#include <QDial>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolTip>

#include <memory>

using namespace windowtest;

namespace {

/// Counts the key presses that reach the object it watches.
class KeyCounter : public QObject
{
public:
    int presses = 0;

protected:
    // The base class returns false, so counting never holds a key back. Only presses count, so one
    // keyClick, a press and a release, adds one.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestKeys final : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;

    // The helpers below dereference window, so they may be called only between init and cleanup.
    ScaleSpaceModel* model() const { return modelOf(*window); }
    QTableView* table() const { return tableOf(*window); }
    QSpinBox* rangeBox() const { return child<QSpinBox>(*window, "rangeSpinBox"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(*window, name); }
    QPoint cellCentre(int row, int column) const { return table()->visualRect(model()->index(row, column)).center(); }
    /// A widget of the window that takes the keys meant for the whole window.
    QWidget* elsewhere() const
    {
        // Focus is moved away from the table because some keys mean something else there:
        // Ctrl+Delete clears a cell in the table but presses Cancel from here.
        QWidget* widget = button("saveAsButton");
        widget->setFocus();
        return widget;
    }

private slots:
    void initTestCase()
    {
        startApplication();
    }

    void init()
    {
        window = showWindow();
        QVERIFY(window);
        // The limits come first, since a spin box forces its value into them. Setting them here
        // keeps the edge cases at 2 and 1024 independent of the window's defaults.
        rangeBox()->setRange(2, 1024);
        setRange(*window, 13);
    }

    void cleanup()
    {
        // Hidden first, as closing it does: an open cell editor then hands in its text
        // while the window is still whole.
        window->hide();
        window.reset();
    }

    void copy_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("cents");
        QTest::addColumn<QString>("copied");
        // The columns belong to row 0. The copied text is the value in full scientific form, in
        // the unit on display: 3/2 gives 1.5, and the octave in cents is 1200 · log2(2) = 1200,
        // written as 1.2e+03 with its zeros.
        QTest::newRow("3/2 as a ratio") << 7 << false << "1.500000000000000000000e+00";
        QTest::newRow("octave in cents") << 12 << true << "1.200000000000000000000e+03";
        QTest::newRow("5/4 as a ratio") << 4 << false << "1.250000000000000000000e+00";
    }

    void copy()
    {
        QFETCH(int, column);
        QFETCH(bool, cents);
        QFETCH(QString, copied);
        model()->setDisplayMode(cents ? ScaleSpaceModel::Cents : ScaleSpaceModel::Decimal);
        QVERIFY(focusCell(*window, 0, column));
        // A known text is put in first, so a key that copies nothing cannot pass on what an
        // earlier row left behind.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    void paste()
    {
        QVERIFY(focusCell(*window, 0, 2));
        QGuiApplication::clipboard()->setText(QStringLiteral("5/4"));
        QTest::keyClick(table(), Qt::Key_V, Qt::ControlModifier);
        // 5/4 is exactly 1.25 in binary, so an exact comparison is sound.
        QCOMPARE(model()->interval(0, 2).size, 1.25L);

        QVERIFY(focusCell(*window, 3, 3)); // the diagonal takes nothing
        QTest::keyClick(table(), Qt::Key_V, Qt::ControlModifier);
        // The clipboard still holds 5/4, so a size of 1 shows that the paste was refused and not
        // that there was nothing to paste.
        QCOMPARE(model()->interval(3, 3).size, 1.0L);
    }

    // Clearing a cell writes the neutral value; Ctrl does not turn it into Cancel or Clear.
    void clearCell_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("cents");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << false;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << false;
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << false;
        QTest::newRow("Delete in cents") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
    }

    void clearCell()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, cents);
        model()->setDisplayMode(cents ? ScaleSpaceModel::Cents : ScaleSpaceModel::Decimal);
        QVERIFY(focusCell(*window, 0, 7));
        // A disabled button emits no click, so without this the zero counts below would prove
        // nothing.
        button("cancelButton")->setEnabled(true);
        button("clearButton")->setEnabled(true);
        QSignalSpy cancel(button("cancelButton"), &QPushButton::clicked);
        QSignalSpy clear(button("clearButton"), &QPushButton::clicked);

        QTest::keyClick(table(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(model()->interval(0, 7).size, 1.0L); // "1" as a ratio, "0" in cents
        // Compares the cell's text with the model's own text for ratio 1, which follows the
        // display mode: in cents 1200 · log2(1) = 0.
        QCOMPARE(model()->data(model()->index(0, 7)).toString(), model()->sizeText(1));
        QCOMPARE(cancel.count(), 0);
        QCOMPARE(clear.count(), 0);
    }

    void repetitionJumps_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Cell>("from");
        QTest::addColumn<Cell>("to");
        // Cells are row and column, both from 0 to 24 at range 25, and a jump is 12. Row 3 goes to
        // 15, while 15 + 12 = 27 is past the end. Column 12 reaches 24, the last one, but 13 would
        // need 25. A jump that does not fit is dropped whole rather than cut short at the edge.
        QTest::newRow("down") << int(Qt::Key_Down) << Cell(3, 5) << Cell(15, 5);
        QTest::newRow("down past the table") << int(Qt::Key_Down) << Cell(15, 5) << Cell(15, 5);
        QTest::newRow("up") << int(Qt::Key_Up) << Cell(15, 5) << Cell(3, 5);
        QTest::newRow("up past the table") << int(Qt::Key_Up) << Cell(11, 5) << Cell(11, 5);
        QTest::newRow("right") << int(Qt::Key_Right) << Cell(3, 12) << Cell(3, 24);
        QTest::newRow("right from the last repetition") << int(Qt::Key_Right) << Cell(3, 13) << Cell(3, 13);
        QTest::newRow("left") << int(Qt::Key_Left) << Cell(3, 12) << Cell(3, 0);
        QTest::newRow("left past the table") << int(Qt::Key_Left) << Cell(3, 11) << Cell(3, 11);
    }

    void repetitionJumps()
    {
        QFETCH(int, key);
        QFETCH(Cell, from);
        QFETCH(Cell, to);
        // Widened before the cell is focused, because 13 rows and columns leave hardly any room
        // for a jump of 12.
        setRange(*window, 25);
        QVERIFY(focusCell(*window, from.first, from.second));
        QTest::keyClick(table(), Qt::Key(key), Qt::ShiftModifier);
        QCOMPARE(table()->currentIndex(), model()->index(to.first, to.second));
        // The selection has to move along with the current index, since the two are separate in
        // Qt.
        QVERIFY(table()->selectionModel()->isSelected(model()->index(to.first, to.second)));
    }

    void noJumpWithoutRememberedCell()
    {
        setRange(*window, 25);
        QVERIFY(focusCell(*window, 3, 5));
        // The table's current index stays at (3, 5) and only the delegate's memory is emptied,
        // which shows that the jump starts from the latter. The key must not reach the table
        // either, as its own Shift+Down would move the current cell.
        window->tableDelegate()->setLastSelectedIndex(std::nullopt);
        QTest::keyClick(table(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(table()->currentIndex(), model()->index(3, 5));
    }

    void windowShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("change");
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << "cutoffDial" << 1;
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << "cutoffDial" << -1;
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << "attenuationSlider" << -1;
        QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << "attenuationSlider" << 1;
        QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << "rangeSpinBox" << 1;
        QTest::newRow("=") << int(Qt::Key_Equal) << int(Qt::NoModifier) << "rangeSpinBox" << 1;
        QTest::newRow("Shift+=") << int(Qt::Key_Equal) << int(Qt::ShiftModifier) << "rangeSpinBox" << 1;
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << "rangeSpinBox" << -1;
        // With Shift, the plus key moves by a repetition of 12, here from 13 to 25, while the
        // equals key still moves by 1. Going down from 13 would give 1, below the minimum of 2, so
        // nothing changes.
        QTest::newRow("Shift++") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "rangeSpinBox" << 12;
        QTest::newRow("Shift+- at 13") << int(Qt::Key_Minus) << int(Qt::ShiftModifier) << "rangeSpinBox" << 0;
        QTest::newRow("_ at 13") << int(Qt::Key_Underscore) << int(Qt::ShiftModifier) << "rangeSpinBox" << 0;
        QTest::newRow("Ctrl+Shift+Up is no shortcut") << int(Qt::Key_Up) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                      << "cutoffDial" << 0;
    }

    void windowShortcuts()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, control);
        QFETCH(int, change);
        // QDial and QSlider both derive from QAbstractSlider, so one lookup serves them; for the
        // spin box it gives null and the second lookup succeeds. The change is relative to the
        // value found at the start, so dial and slider must start at least one step away from
        // their ends.
        auto* slider = window->findChild<QAbstractSlider*>(control);
        auto* spinBox = window->findChild<QSpinBox*>(control);
        QVERIFY(slider || spinBox);
        auto value = [&] { return slider ? slider->value() : spinBox->value(); };
        const int before = value();
        QTest::keyClick(elsewhere(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(value(), before + change);
    }

    void rangeStepsByRepetition_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        QTest::newRow("Shift++ at 13") << 13 << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 25;
        // A step of 12 is taken only if it fits: 1012 + 12 = 1024 is just allowed, 1013 + 12 =
        // 1025 is not and leaves 1013. Downwards, 14 - 12 = 2 is just allowed. Single steps stop
        // at the same limits.
        QTest::newRow("Shift++ at 1012") << 1012 << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 1024;
        QTest::newRow("Shift++ at 1013") << 1013 << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 1013;
        QTest::newRow("Shift+- at 25") << 25 << int(Qt::Key_Minus) << int(Qt::ShiftModifier) << 13;
        QTest::newRow("Shift+- at 14") << 14 << int(Qt::Key_Minus) << int(Qt::ShiftModifier) << 2;
        QTest::newRow("_ at 25") << 25 << int(Qt::Key_Underscore) << int(Qt::NoModifier) << 13;
        QTest::newRow("Ctrl+- at 2") << 2 << int(Qt::Key_Minus) << int(Qt::ControlModifier) << 2;
        QTest::newRow("= at 1024") << 1024 << int(Qt::Key_Equal) << int(Qt::NoModifier) << 1024;
    }

    void rangeStepsByRepetition()
    {
        QFETCH(int, range);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        setRange(*window, range);
        QTest::keyClick(elsewhere(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(rangeBox()->value(), expected);
    }

    void buttonShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        // Return and Enter are different keys in Qt, the second being the one on the keypad, so
        // each needs its own row.
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << "makeButton";
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Enter) << "makeButton";
        QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << "cancelButton";
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << "clearButton";
    }

    void buttonShortcuts()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        QList<QPushButton*> buttons{button("makeButton"), button("cancelButton"), button("clearButton")};
        // QSignalSpy cannot be copied, so the list holds shared pointers. All three buttons are
        // watched, to show that a key presses its own button and neither of the others.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (QPushButton* each : buttons) {
            each->setEnabled(true);
            spies << std::make_shared<QSignalSpy>(each, &QPushButton::clicked);
        }
        QTest::keyClick(elsewhere(), Qt::Key(key), Qt::ControlModifier);
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(spies[i]->count(), buttons[i]->objectName() == name ? 1 : 0);
    }

    void saveKeys()
    {
        // Lives through both key presses, so its list of requests grows from one to two.
        DialogAnswers dialogs;
        QTest::keyClick(elsewhere(), Qt::Key_S, Qt::ControlModifier); // Save is off for 12edo: Save As
        QCOMPARE(dialogs.requests.size(), 1);
        const QList<QKeySequence> saveAs = QKeySequence::keyBindings(QKeySequence::SaveAs);
        // The Save As key depends on the platform and may not exist. The skip comes after the
        // Ctrl+S check, which therefore runs everywhere.
        if (saveAs.isEmpty())
            QSKIP("this platform has no Save As key");
        QTest::keySequence(elsewhere(), saveAs.first());
        QCOMPARE(dialogs.requests.size(), 2);
        QCOMPARE(dialogs.requests.last().caption, QStringLiteral("Save File"));
    }

    void tabAndSpaceStayInPlace()
    {
        QWidget* precision = child<QWidget>(*window, "precisionSpinBox");
        precision->setFocus();
        QTest::keyClick(precision, Qt::Key_Tab);
        // Tab normally moves the focus on; here it must switch the display and leave the focus
        // alone. Model and radio button are both checked, since they have to agree.
        QVERIFY(precision->hasFocus());
        QCOMPARE(model()->getDisplayMode(), ScaleSpaceModel::Cents);
        QVERIFY(child<QRadioButton>(*window, "centsRadioButton")->isChecked());
        QTest::keyClick(precision, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(model()->getDisplayMode(), ScaleSpaceModel::Decimal);
        QVERIFY(child<QRadioButton>(*window, "ratioRadioButton")->isChecked());

        QTest::keyClick(precision, Qt::Key_Space);
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Weight);
        QVERIFY(child<QRadioButton>(*window, "weightRadioButton")->isChecked());
        QTest::keyClick(precision, Qt::Key_Space);
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Size);

        // In a cell editor a space is typed, for sizes such as "1 3/4", and "=" raises the range.
        QVERIFY(focusCell(*window, 0, 2));
        table()->edit(model()->index(0, 2));
        // Opening the editor gives it the focus. The cast yields null if anything other than a
        // line edit has it, and the check below then stops the test.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("5 4="));
        // The space reached the editor, so the interval mode did not change. The "=" was taken
        // before it could be typed and raised the range from 13 to 14.
        QCOMPARE(editor->text(), QStringLiteral("5 4"));
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Size);
        QCOMPARE(rangeBox()->value(), 14);
    }

    void escapeTwice()
    {
        QVERIFY(focusCell(*window, 2, 3));
        KeyCounter counter;
        // A filter installed last runs first among those of the same object, so a count of 0 means
        // the key was stopped before it got to the table's filters.
        table()->installEventFilter(&counter);

        QTest::keyClick(table(), Qt::Key_Escape);
        QCOMPARE(counter.presses, 0); // consumed
        QVERIFY(!table()->currentIndex().isValid());
        QVERIFY(!window->tableDelegate()->getLastSelectedIndex());
        QVERIFY(!table()->selectionModel()->hasSelection());

        // With no cell remembered or selected, there is nothing left to drop, so Escape goes on to
        // the table.
        QTest::keyClick(table(), Qt::Key_Escape);
        QCOMPARE(counter.presses, 1); // passed on
    }

    void arrowsWaitForRememberedCell()
    {
        auto* precision = child<QSpinBox>(*window, "precisionSpinBox");
        precision->setRange(1, 15);
        precision->setValue(4);
        precision->setFocus();
        QTest::keyClick(precision, Qt::Key_Up);
        // Without a remembered cell an arrow key does nothing, even in a spin box that has the
        // focus and room to move.
        QCOMPARE(precision->value(), 4);

        QVERIFY(focusCell(*window, 2, 3));
        // The cell stays remembered when the focus moves to the spin box, and the same key now
        // steps the value from 4 to 5.
        precision->setFocus();
        QTest::keyClick(precision, Qt::Key_Up);
        QCOMPARE(precision->value(), 5);
    }

    // Keys typed into another window, such as a file dialog, belong to it.
    void otherWindowsKeepTheirKeys()
    {
        // Has no parent, so it is a window of its own. In the main window these keys would switch
        // modes or raise the range; here Left just moves the cursor from 4 to 3, and the range
        // stays at 13.
        QLineEdit other;
        other.show();
        other.setFocus();
        QTest::keyClicks(&other, QStringLiteral("a b="));
        QTest::keyClick(&other, Qt::Key_Left);
        QTest::keyClick(&other, Qt::Key_Tab);
        QCOMPARE(other.text(), QStringLiteral("a b="));
        QCOMPARE(other.cursorPosition(), 3);
        QCOMPARE(rangeBox()->value(), 13);
    }

    void outputBoxTakesTheFrame()
    {
        QVERIFY(focusCell(*window, 2, 3));
        child<QPlainTextEdit>(*window, "temperamentBox")->setFocus();
        QVERIFY(!window->tableDelegate()->getLastSelectedIndex());
        QVERIFY(!table()->selectionModel()->hasSelection());
        // The current index survives although the remembered cell and the selection are gone, so
        // it cannot be used to tell whether a cell is remembered.
        QCOMPARE(table()->currentIndex(), model()->index(2, 3));
    }

    void tooltip()
    {
        // An edit goes to whichever quantity the interval mode shows, so the mode is Weight while
        // 1/4 is stored and Size again afterwards.
        model()->setIntervalMode(ScaleSpaceModel::Weight);
        QVERIFY(model()->setData(model()->index(0, 7), QStringLiteral("1/4"), Qt::EditRole));
        model()->setIntervalMode(ScaleSpaceModel::Size);
        // The interval is numbered from 1, so row 0 and column 7 read as [1, 8]. The size 3/2 is
        // 1.5, or 1200 · log2(1.5) ≈ 701.955 cents, and the weight 1/4 is 0.25.
        const QString expected = QStringLiteral("Interval: [1, 8]\nSize (d): 1.5\nSize (c): 7.019550008653874e+02\n"
                                                "Weight: 2.500000000000000e-01");
        QCOMPARE(window->makeTooltipText(model()->index(0, 7)), expected);

        QWidget* viewport = table()->viewport();
        const QPoint inside = cellCentre(0, 7);
        // Sent straight to the viewport, whose coordinates cellCentre() uses, so the test need not
        // wait for the mouse to rest.
        QHelpEvent onCell(QEvent::ToolTip, inside, viewport->mapToGlobal(inside));
        QVERIFY(QApplication::sendEvent(viewport, &onCell));
        QTRY_COMPARE(QToolTip::text(), expected);
        QToolTip::hideText();
        // Hiding may take a moment, and the last check would fail if this tip were still up.
        QTRY_VERIFY(!QToolTip::isVisible());

        model()->setRange(0); // the stretched cells fill the viewport; without cells it is empty
        const QPoint outside(viewport->width() / 2, viewport->height() / 2);
        QVERIFY(!table()->indexAt(outside).isValid());
        QHelpEvent offCell(QEvent::ToolTip, outside, viewport->mapToGlobal(outside));
        QVERIFY(QApplication::sendEvent(viewport, &offCell)); // consumed all the same
        QVERIFY(!QToolTip::isVisible());
    }
};

// Builds a second test program apart from the help tests, with its own main function and its own
// generated .moc.
QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
