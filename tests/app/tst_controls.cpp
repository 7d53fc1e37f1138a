/*
 * Drives the main window through its spin boxes, buttons, slider, dial, combo box and headers, and
 * checks what arrives in the table model, the selection text, the labels and the undo stack. Qt
 * Test calls init and cleanup around each test and each data row, so each one starts with a new
 * window and the default number style. Signal spies on the model show how often it was reset,
 * which tells a real change from one that should have no effect. Several tests first frame a cell
 * with focusCell and then check that the table gets focus and cell back.
 */
#include "windowfixture.h"

#include "customheaderview.h"
#include "customspinbox.h"
#include "numberformat.h"
#include "scalespacedelegate.h"
#include "scalespacemodel.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QSettings>
#include <QDial>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Compares by relative error, so 1/6 and 1/20 are held to the same number of digits. The expected
// value must not be zero, as it is the divisor.
bool near(const long double& actual, const long double& expected)
{
    return std::abs(actual / expected - 1) < 1e-15L;
}

} // namespace

// QObject has to be the first base class for moc; the fixture supplies the window and the lookups
// of its widgets.
class TestControls final : public QObject, private WindowFixture
{
    Q_OBJECT

    QComboBox* weightCombo() const { return widget<QComboBox>("weightFuncCombo"); }
    // The box counts notes from 1 while the model and notesToSave count from 0: note 4 is shown as
    // 5.
    QString selectionText() const { return widget<QPlainTextEdit>("selectionBox")->toPlainText(); }

    // Looks the widget up as QAbstractButton, so push buttons and radio buttons work alike. A
    // simulated click also moves the focus, which the focus tests rely on.
    void clickButton(const char* name) { QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton); }

    /// Makes a cell the table's current, framed cell, as a click would.
    void focusCell(int row, int column)
    {
        // Leaves the focus in the table; a test that wants to see it return must first move it to
        // a control.
        table()->setFocus();
        table()->setCurrentIndex(model()->index(row, column));
        // The delegate may learn of the cell later than the table does, so events are processed
        // until it reports one.
        QVERIFY(QTest::qWaitFor([this] { return window->tableDelegate()->getLastSelectedIndex().has_value(); }));
    }

    // Copies the weights row by row, 13 x 13 = 169 values at the starting range, so that two
    // snapshots can be compared element by element.
    std::vector<long double> allWeights() const
    {
        std::vector<long double> weights;
        for (int row = 0; row < model()->getRange(); ++row)
            for (int column = 0; column < model()->getRange(); ++column)
                weights.push_back(model()->interval(row, column).weight);
        return weights;
    }

private slots:
    // Runs once, before init opens the first window.
    void initTestCase() { initialiseLibrary(); }
    void init() { QVERIFY(openWindow()); }

    void cleanup()
    {
        // The window goes first, so that it cannot store its style again after the key is removed.
        window.reset();
        // The number style is remembered between runs; each test starts from the default.
        QSettings(QCoreApplication::applicationName(), "view").remove("numberStyle");
    }

    void startValues()
    {
        auto* precision = widget<CustomSpinBox>("precisionSpinBox");
        QCOMPARE(precision->minimum(), 1);
        QCOMPARE(precision->maximum(), 15);
        QCOMPARE(precision->value(), 4);
        QCOMPARE(model()->getPrecision(), 4);
        auto* range = widget<CustomSpinBox>("rangeSpinBox");
        QCOMPARE(range->minimum(), 2);
        QCOMPARE(range->maximum(), 1024);
        QCOMPARE(range->value(), 13);
        QCOMPARE(model()->getRange(), 13);

        QVERIFY(widget<QRadioButton>("ratioRadioButton")->isChecked());
        QVERIFY(widget<QRadioButton>("sizeRadioButton")->isChecked());
        QCOMPARE(model()->getDisplayMode(), ScaleSpaceModel::Decimal);
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Size);

        QStringList items;
        for (int i = 0; i < weightCombo()->count(); ++i) {
            items << weightCombo()->itemText(i);
            QVERIFY(weightCombo()->itemIcon(i).isNull());
            QVERIFY(!weightCombo()->itemData(i).isValid());
        }
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // commas inside the braces.
        QCOMPARE(items, (QStringList{"Benedetti", "Uniform", "Arbitrary"}));
        QCOMPARE(weightCombo()->currentText(), QStringLiteral("Benedetti"));
        QCOMPARE(model()->getWeightMode(), ScaleSpaceModel::Function);
        // Benedetti weighs p/q as 1 / (p q): the fifth 3/2 and the third 5/4.
        QVERIFY(near(model()->interval(0, 7).weight, 1.0L / 6));
        QVERIFY(near(model()->interval(0, 4).weight, 1.0L / 20));

        QCOMPARE(widget<QDial>("cutoffDial")->value(), 500);
        QCOMPARE(widget<QSlider>("attenuationSlider")->value(), 50);
    }

    void spinBoxesReachTheModel_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        // Values outside a box's limits are expected at the nearest limit, in the box as well as
        // in the model: 0 becomes 1 and 5000 becomes 1024.
        QTest::newRow("precision") << "precisionSpinBox" << 9 << 9;
        QTest::newRow("precision below 1") << "precisionSpinBox" << 0 << 1;
        QTest::newRow("precision above 15") << "precisionSpinBox" << 20 << 15;
        QTest::newRow("range") << "rangeSpinBox" << 20 << 20;
        QTest::newRow("range below 2") << "rangeSpinBox" << 1 << 2;
        QTest::newRow("range above 1024") << "rangeSpinBox" << 5000 << 1024;
    }

    void spinBoxesReachTheModel()
    {
        QFETCH(QString, box);
        QFETCH(int, asked);
        QFETCH(int, expected);
        auto* spinBox = window->findChild<CustomSpinBox*>(box);
        spinBox->setValue(asked);
        QCOMPARE(spinBox->value(), expected);
        // The box's name decides which model value is compared. The row count must equal the range
        // in either case, so a change of precision may not disturb it.
        QCOMPARE(box == QLatin1String("rangeSpinBox") ? model()->getRange() : model()->getPrecision(), expected);
        QCOMPARE(model()->rowCount(), model()->getRange());
    }

    void modeButtonsAndSwaps()
    {
        clickButton("centsRadioButton");
        QCOMPARE(model()->getDisplayMode(), ScaleSpaceModel::Cents);
        clickButton("weightRadioButton");
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Weight);

        // The swaps are called directly, without a click, so the radio buttons have to follow the
        // model. The first one leaves Cents, which the click above has set.
        window->swapDisplayMode();
        QCOMPARE(model()->getDisplayMode(), ScaleSpaceModel::Decimal);
        QVERIFY(widget<QRadioButton>("ratioRadioButton")->isChecked());
        window->swapDisplayMode();
        QCOMPARE(model()->getDisplayMode(), ScaleSpaceModel::Cents);
        QVERIFY(widget<QRadioButton>("centsRadioButton")->isChecked());
        QVERIFY(!widget<QRadioButton>("ratioRadioButton")->isChecked());

        window->swapIntervalMode();
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Size);
        QVERIFY(widget<QRadioButton>("sizeRadioButton")->isChecked());
        window->swapIntervalMode();
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Weight);
        QVERIFY(widget<QRadioButton>("weightRadioButton")->isChecked());
    }

    void attenuationReweights_data()
    {
        QTest::addColumn<int>("attenuation");
        QTest::addColumn<double>("exponent");
        // The rows fit an exponent of 10^(1 - a / 50): 0 gives 10, 100 gives 0.1 and 75 gives
        // 10^-0.5. At the starting value 50 it is 1, which leaves the Benedetti weights as they
        // are.
        QTest::newRow("0 raises to the 10th") << 0 << 10.0;
        QTest::newRow("100 to the 0.1th") << 100 << 0.1;
        QTest::newRow("75") << 75 << std::pow(10.0, -0.5);
    }

    void attenuationReweights()
    {
        QFETCH(int, attenuation);
        QFETCH(double, exponent);
        widget<QSlider>("attenuationSlider")->setValue(attenuation);
        // The fifth weighs 1/6 before attenuation, so at 0 the expected weight is (1/6)^10, about
        // 1.65e-8. The error is therefore taken relative to it, with a wider bound than in near()
        // because the exponent comes as a rounded double.
        const long double expected = std::pow(1.0L / 6, static_cast<long double>(exponent));
        QVERIFY2(std::abs(model()->interval(0, 7).weight / expected - 1) < 1e-12L,
                 qPrintable(QString::number(double(model()->interval(0, 7).weight))));
    }

    void rangeDropsNotesOutsideIt()
    {
        clickNotes({0, 4, 12});
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1, 5, 13"));
        // A range of 12 holds the notes 0 to 11, so note 12, shown as 13, falls out while 0 and 4
        // stay.
        widget<QSpinBox>("rangeSpinBox")->setValue(12);
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1, 5"));
        QCOMPARE(window->notesToSave(), (std::vector<int>{0, 4}));
        widget<QSpinBox>("rangeSpinBox")->setValue(13);
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1, 5")); // not brought back

        // Note 4 is the first one outside a range of 4; the next step to 3 has nothing left to
        // drop.
        widget<QSpinBox>("rangeSpinBox")->setValue(4);
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1"));
        widget<QSpinBox>("rangeSpinBox")->setValue(3);
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1"));
    }

    void rangeBelowEverySelectedNoteEmptiesTheSelection()
    {
        clickNotes({6, 9});
        widget<QSpinBox>("rangeSpinBox")->setValue(5);
        QVERIFY(selectionText().isEmpty());
        // With nothing selected, notesToSave gives the whole range, here 0 to 4, and not an empty
        // list.
        QCOMPARE(window->notesToSave(), (std::vector<int>{0, 1, 2, 3, 4}));
    }

    void arbitraryKeepsTheWeights()
    {
        // The snapshot is compared exactly, without near(), because switching to Arbitrary must
        // leave the numbers untouched and not compute them again.
        const std::vector<long double> before = allWeights();
        QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
        QSignalSpy arbitrary(model(), &ScaleSpaceModel::weightModeArbitrary);
        weightCombo()->setCurrentText(QStringLiteral("Arbitrary"));
        QCOMPARE(model()->getWeightMode(), ScaleSpaceModel::Arbitrary);
        QCOMPARE(allWeights(), before);
        QCOMPARE(resets.count(), 0);
        // The combo box asked for this mode itself, so the model has no need to announce it.
        QCOMPARE(arbitrary.count(), 0);

        weightCombo()->setCurrentText(QStringLiteral("Uniform"));
        for (const long double weight : allWeights())
            QCOMPARE(weight, 1.0L);
        // The weights kept are those in force at the switch, here the ones of Uniform, and not
        // those of the last time Arbitrary was chosen.
        weightCombo()->setCurrentText(QStringLiteral("Arbitrary"));
        for (const long double weight : allWeights())
            QCOMPARE(weight, 1.0L);
    }

    void typedWeightShowsArbitrary()
    {
        // The edit below is taken as a weight only because the table shows weights; in Size mode
        // it would change the interval's size.
        clickButton("weightRadioButton");
        QSignalSpy comboChanges(weightCombo(), &QComboBox::currentIndexChanged);
        QVERIFY(model()->setData(model()->index(0, 7), QStringLiteral("1/3")));
        QCOMPARE(weightCombo()->currentText(), QStringLiteral("Arbitrary"));
        QCOMPARE(comboChanges.count(), 0); // the window's own handler did not run
        QCOMPARE(model()->getWeightMode(), ScaleSpaceModel::Arbitrary);
        QVERIFY(near(model()->interval(0, 7).weight, 1.0L / 3));

        // Going back to a weight function computes the weights anew, so the typed 1/3 is lost and
        // the fifth weighs 1/6 again.
        weightCombo()->setCurrentText(QStringLiteral("Benedetti"));
        QCOMPARE(model()->getWeightMode(), ScaleSpaceModel::Function);
        QVERIFY(near(model()->interval(0, 7).weight, 1.0L / 6));
    }

    void dialLeavesTheTableAlone()
    {
        focusCell(3, 8);
        auto* dial = widget<QDial>("cutoffDial");
        dial->setFocus();
        QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(model(), &QAbstractItemModel::dataChanged);
        // Acts as a user's page step would, with the signals of a slider action, which a plain
        // setValue does not send.
        dial->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // The key is sent to the dial itself, so it arrives even if the table already has the
        // focus back. The sum below shows that both steps counted.
        QTest::keyClick(dial, Qt::Key_Up);
        QCOMPARE(dial->value(), 500 + dial->pageStep() + dial->singleStep());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 0);
        // The user's cell comes back.
        QVERIFY(table()->hasFocus());
        QCOMPARE(table()->currentIndex(), model()->index(3, 8));
    }

    // Every control hands the table its cell back after the change.
    void cellKeptAcrossChanges_data()
    {
        // The row name doubles as the control's name, and the test picks its branch by it.
        QTest::addColumn<QString>("control");
        for (const char* control : {"precision", "range up", "attenuation", "cents", "decimal again", "weight mode",
                                    "uniform", "arbitrary", "make", "clear"})
            QTest::newRow(control) << control;
    }

    void cellKeptAcrossChanges()
    {
        QFETCH(QString, control);
        focusCell(5, 9);
        if (control == "precision") {
            // Setting a value from code does not move the focus, so it is taken from the table
            // first; otherwise the check at the end would prove nothing.
            widget<QSpinBox>("precisionSpinBox")->setFocus();
            widget<QSpinBox>("precisionSpinBox")->setValue(8);
        } else if (control == "range up") {
            widget<QSpinBox>("rangeSpinBox")->setFocus();
            // The range grows here so that cell (5, 9) stays inside; the case where it falls
            // outside has its own test below.
            widget<QSpinBox>("rangeSpinBox")->setValue(30);
        } else if (control == "attenuation") {
            widget<QSlider>("attenuationSlider")->setFocus();
            widget<QSlider>("attenuationSlider")->setValue(10);
        } else if (control == "cents") {
            clickButton("centsRadioButton");
        } else if (control == "decimal again") {
            // The ratio button is already checked, so the click changes no mode and must not reset
            // the model, yet the focus it took has to go back.
            QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
            clickButton("ratioRadioButton");
            QCOMPARE(resets.count(), 0);
        } else if (control == "weight mode") {
            clickButton("weightRadioButton");
        } else if (control == "uniform" || control == "arbitrary") {
            weightCombo()->setFocus();
            weightCombo()->setCurrentText(control == "uniform" ? QStringLiteral("Uniform") : QStringLiteral("Arbitrary"));
        } else if (control == "make") {
            clickButton("makeButton");
            // Making goes on after the click, so the test waits until the cancel button is
            // disabled before it looks at the focus.
            QTRY_VERIFY(!widget<QPushButton>("cancelButton")->isEnabled());
        } else if (control == "clear") {
            clickButton("clearButton");
        }
        QVERIFY(table()->hasFocus());
        QCOMPARE(table()->currentIndex(), model()->index(5, 9));
        QVERIFY(table()->selectionModel()->isSelected(model()->index(5, 9)));
    }

    void rangeBelowTheCellDropsIt()
    {
        focusCell(10, 11);
        // A range of 8 ends at index 7, so cell (10, 11) no longer exists. Table and delegate must
        // both forget it, or a later change would hand the focus to a cell that is gone.
        widget<QSpinBox>("rangeSpinBox")->setValue(8);
        QVERIFY(!table()->currentIndex().isValid());
        QVERIFY(!table()->selectionModel()->hasSelection());
        QVERIFY(!window->tableDelegate()->getLastSelectedIndex().has_value());
    }

    void withoutACellTheFocusStays()
    {
        // No cell was framed in this test, so there is nothing to return to: the focus stays on
        // the spin box and then moves to the clicked button.
        auto* precision = widget<QSpinBox>("precisionSpinBox");
        precision->setFocus();
        QVERIFY(precision->hasFocus());
        precision->setValue(6);
        clickButton("centsRadioButton");
        QVERIFY(widget<QRadioButton>("centsRadioButton")->hasFocus());
        QVERIFY(!table()->hasFocus());
        QVERIFY(!table()->currentIndex().isValid());
    }

    /// Both headers mark exactly the selected notes, whatever changed the selection.
    void headersMarkTheSelectedNotes()
    {
        // Reads the marks from the header itself; they come in ascending order, so clicking 7, 2,
        // 4 is expected as 2, 4, 7.
        auto marks = [this](Qt::Orientation orientation) {
            QHeaderView* header = orientation == Qt::Horizontal ? table()->horizontalHeader() : table()->verticalHeader();
            return qobject_cast<CustomHeaderView*>(header)->markedSections();
        };
        auto check = [&](const std::vector<int>& expected) {
            QCOMPARE(marks(Qt::Horizontal), expected);
            QCOMPARE(marks(Qt::Vertical), expected);
        };
        check({});
        clickNotes({7, 2, 4});
        check({2, 4, 7});
        // A click on a selected note takes it out again.
        clickNotes({4});
        check({2, 7});
        // The returned value only tells that a menu was shown; the check after it proves that the
        // entry did its work.
        QVERIFY(headermenu::chooseOnSection(table()->horizontalHeader(), 3, "fill"));
        check({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        QVERIFY(headermenu::chooseOnSection(table()->verticalHeader(), 5, "clear"));
        check({});

        clickNotes({0, 4, 12});
        widget<QSpinBox>("rangeSpinBox")->setValue(12);
        check({0, 4});
        // Deleting note 2 moves the later notes down by one, so the mark on 4 becomes 3. The undo
        // brings back the note and the old marks together.
        QVERIFY(headermenu::chooseOnSection(table()->verticalHeader(), 2, "delNote"));
        check({0, 3});
        window->getUndoStack()->undo();
        check({0, 4});
        QCOMPARE(window->notesToSave(), (std::vector<int>{0, 4}));
    }

    /// The label beside the dial shows the cutoff Make would use, also after the note
    /// count changes without the dial moving.
    void dialLabelShowsTheCutoff()
    {
        auto* dial = widget<QDial>("cutoffDial");
        auto* label = widget<QLabel>("cutoffValueLabel");
        // Built anew at each call from the dial, the cutoff and the note count, so it follows the
        // window through the changes below.
        auto expected = [&] {
            return QStringLiteral("%1\ncutoff %2\nfor %3 notes")
                .arg(dial->value())
                .arg(ldtqs(window->makeCutoffValue(), 6, false))
                .arg(window->notesToSave().size());
        };
        QStringList seen{label->text()};
        QCOMPARE(label->text(), expected());
        // Checks the start against fixed numbers as well: with nothing selected the count is the
        // full range of 13.
        QCOMPARE(label->text(), QStringLiteral("500\ncutoff %1\nfor 13 notes").arg(ldtqs(window->makeCutoffValue(), 6, false)));

        const std::vector<std::function<void()>> changes{
            [&] { dial->triggerAction(QAbstractSlider::SliderPageStepAdd); }, // the user turns it
            [&] { QTest::keyClick(table(), Qt::Key_Up, Qt::ControlModifier); }, // a key sets it
            [&] { widget<QSpinBox>("rangeSpinBox")->setValue(30); },                // more notes
            [&] { clickNotes({0, 3, 7}); },                                         // fewer notes
            [&] { clickNotes({9}); },
        };
        for (const auto& change : changes) {
            change();
            QCOMPARE(label->text(), expected());
            // Each change must give a text not seen before. Without this, a step that had no
            // effect would pass, since label and expectation would both stay as they were.
            QVERIFY2(!seen.contains(label->text()), qPrintable(label->text()));
            seen << label->text();
        }
        QVERIFY(dial->toolTip().contains(ldtqs(window->makeCutoffValue(), 6, false)));
    }

    void attenuationLabelShowsTheValue()
    {
        auto* slider = widget<QSlider>("attenuationSlider");
        auto* label = widget<QLabel>("attenuationValueLabel");
        QCOMPARE(label->text(), QStringLiteral("50"));
        slider->setValue(70);
        QCOMPARE(label->text(), QStringLiteral("70"));
        // Ctrl+Right in the table raises the attenuation by one, from 70 to 71.
        QTest::keyClick(table(), Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(slider->value(), 71);
        QCOMPARE(label->text(), QStringLiteral("71"));
        // Undo sets the slider with its signals blocked.
        window->getUndoStack()->undo();
        // One undo goes from 71 to 50 and not to 70, so the two changes in a row form a single
        // undo step.
        QCOMPARE(slider->value(), 50);
        QCOMPARE(label->text(), QStringLiteral("50"));
        window->getUndoStack()->redo();
        QCOMPARE(label->text(), QStringLiteral("71"));
    }

    void typedNumbersReachTheModel_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("message");
        // The message column is empty where the number is taken as typed; a corrected number must
        // be explained in the status bar with both the typed and the set value.
        QTest::newRow("range 1024") << "rangeSpinBox" << "1024" << 1024 << "";
        QTest::newRow("range 20") << "rangeSpinBox" << "20" << 20 << "";
        QTest::newRow("range 5000")
            << "rangeSpinBox" << "5000" << 1024 << "Scale Range runs from 2 to 1024: 5000 was set to 1024";
        QTest::newRow("range 1") << "rangeSpinBox" << "1" << 2 << "Scale Range runs from 2 to 1024: 1 was set to 2";
        QTest::newRow("precision 12") << "precisionSpinBox" << "12" << 12 << "";
        QTest::newRow("precision 20")
            << "precisionSpinBox" << "20" << 15 << "Display Precision runs from 1 to 15: 20 was set to 15";
    }

    void typedNumbersReachTheModel()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, expected);
        QFETCH(QString, message);
        auto* spinBox = window->findChild<CustomSpinBox*>(box);
        const bool range = box == QLatin1String("rangeSpinBox");
        // Selects the highest note of the starting range, shown as 13, which is the first to be
        // lost if the range shrinks even for a moment.
        clickNotes({12});
        // Cleared so that an old message cannot stand in for the one expected, or spoil a row that
        // expects none.
        window->statusBar()->clearMessage();
        QSignalSpy resets(model(), &QAbstractItemModel::modelReset);

        spinBox->setFocus(Qt::MouseFocusReason);
        // Typing replaces the text only once it is selected, and that may happen after the focus
        // arrives. Without the wait the digits would be added to the old number.
        QTRY_VERIFY(spinBox->findChild<QLineEdit*>()->hasSelectedText());
        QTest::keyClicks(spinBox, typed);
        QCOMPARE(resets.count(), 0); // nothing happens at each digit
        QTest::keyClick(spinBox, Qt::Key_Return);
        QCOMPARE(spinBox->value(), expected);
        QCOMPARE(range ? model()->getRange() : model()->getPrecision(), expected);
        // One reset in total: the number takes effect once, with Return, even when it had to be
        // corrected.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(window->statusBar()->currentMessage(), message);
        // Typing 1024 passes through 10, which would have dropped note 13 on its way.
        QCOMPARE(selectionText(), range && expected < 13 ? QString() : QStringLiteral("Selection: 13"));
    }

    /// The window's keys still act in a spin box that takes typed numbers.
    void windowKeysStayInTheSpinBoxes()
    {
        auto* rangeBox = widget<CustomSpinBox>("rangeSpinBox");
        rangeBox->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(rangeBox->findChild<QLineEdit*>()->hasSelectedText());
        // The 2 replaces the selected text but is not yet a range. The equals sign then steps up
        // from the range in force, 13 to 14, and the typed 2 is dropped; stepping from 2 would
        // have given 3.
        QTest::keyClicks(rangeBox, "2=");
        QCOMPARE(model()->getRange(), 14);
        QCOMPARE(rangeBox->text(), QStringLiteral("14"));
        // Tab switches the display mode here instead of moving the focus, and Space the interval
        // mode; neither may leave a trace in the box's text.
        QTest::keyClick(rangeBox, Qt::Key_Tab);
        QCOMPARE(model()->getDisplayMode(), ScaleSpaceModel::Cents);
        QTest::keyClick(rangeBox, Qt::Key_Space);
        QCOMPARE(model()->getIntervalMode(), ScaleSpaceModel::Weight);
        QCOMPARE(rangeBox->text(), QStringLiteral("14"));
    }

    /// View > Number Style re-writes the cells and tooltips, keeps the clipboard's full
    /// text, and is remembered for the next window.
    void numberStyles()
    {
        // Both helpers look things up at each call, so they still work after the window has been
        // replaced further down.
        auto action = [this](const char* name) { return window->findChild<QAction*>(name); };
        auto text = [this](int row, int column) { return model()->index(row, column).data().toString(); };
        QVERIFY(action("numberStyle_scientific")->isChecked());
        // 12edo's sizes are fractions (16/15 for a semitone); make one that is none.
        QVERIFY(model()->setData(model()->index(0, 4), QStringLiteral("1.0594630943592952646")));
        // At precision 4 this style gives four digits in all, so 16/15 = 1.0667 reads 1.067, while
        // the plain style below gives four decimals.
        QCOMPARE(text(0, 1), QStringLiteral("1.067"));
        QCOMPARE(text(0, 4), QStringLiteral("1.059"));

        focusCell(0, 4);
        action("numberStyle_plain")->trigger();
        QCOMPARE(text(0, 0), QStringLiteral("1.0000"));
        QCOMPARE(text(0, 1), QStringLiteral("1.0667"));
        QCOMPARE(text(0, 4), QStringLiteral("1.0595"));
        QCOMPARE(table()->currentIndex(), model()->index(0, 4)); // the cell stays
        clickButton("centsRadioButton");
        QCOMPARE(text(0, 0), QStringLiteral("0.00"));
        // 16/15 is 1200 x log2(16/15) = 111.73 cents; the plain style shows cents with two
        // decimals at this precision.
        QCOMPARE(text(0, 1), QStringLiteral("111.73"));
        QCOMPARE(text(0, 4), QStringLiteral("100.00"));
        clickButton("ratioRadioButton");

        action("numberStyle_fractions")->trigger();
        QCOMPARE(text(0, 0), QStringLiteral("1/1"));
        QCOMPARE(text(0, 1), QStringLiteral("16/15"));
        // A size that is no fraction falls back to the decimal text in this style.
        QCOMPARE(text(0, 4), QStringLiteral("1.0595"));
        QCOMPARE(text(0, 12), QStringLiteral("2/1"));
        QVERIFY(window->makeTooltipText(model()->index(0, 1)).contains(QStringLiteral("\nSize (d): 16/15\n")));

        // Copy keeps the full-precision text whatever the style.
        focusCell(0, 12);
        QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2.000000000000000000000e+00"));

        // The next window starts with the style chosen last.
        window.reset();
        // The new window replaces the one from init, and cleanup closes it in turn.
        QVERIFY(openWindow());
        QVERIFY(action("numberStyle_fractions")->isChecked());
        QCOMPARE(model()->getNumberStyle(), NumberStyle::Fractions);
        QCOMPARE(text(0, 12), QStringLiteral("2/1"));
        action("numberStyle_scientific")->trigger();
        // This style drops trailing zeros, so the octave reads 2 and not 2.000.
        QCOMPARE(text(0, 12), QStringLiteral("2"));
        QCOMPARE(text(0, 1), QStringLiteral("1.067"));
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
