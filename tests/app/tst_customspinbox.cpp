/*
 * Sends key and mouse events to a spin box and checks its value, its text and the selection in its
 * line edit. Each test builds its own box and waits until it is exposed before sending input. A
 * typed number replaces the selected text, leaves the value alone while the keys arrive, and takes
 * effect on Return or Enter, where a number outside the range is clamped and reported through
 * typedValueClamped.
 */
#include "customspinbox.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TestCustomSpinBox final : public QObject
{
    Q_OBJECT

private slots:
    void clicksSelectNothing()
    {
        CustomSpinBox box(nullptr);
        box.setRange(2, 999);
        box.setValue(13);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLineEdit* edit = box.findChild<QLineEdit*>();
        QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
        edit->deselect();

        QTest::mouseDClick(edit, Qt::LeftButton);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(box.value(), 13);
        QCOMPARE(edit->text(), QStringLiteral("13"));
    }

    void typedNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("clampedTo"); // 0: within the bounds
        QTest::newRow("within") << "1024" << 1024 << 0;
        QTest::newRow("maximum") << "2048" << 2048 << 0;
        QTest::newRow("past the maximum") << "5000" << 2048 << 2048;
        // Too large for an int (at most 2147483647), so clamping has to work on the text even
        // where it has no int value.
        QTest::newRow("far past the maximum") << "99999999999999" << 2048 << 2048;
        QTest::newRow("below the minimum") << "1" << 2 << 2;
        QTest::newRow("minimum") << "2" << 2 << 0;
    }

    void typedNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(int, clampedTo);
        CustomSpinBox box(nullptr);
        box.setRange(2, 2048);
        box.setValue(13);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        QVERIFY(QTest::qWaitFor([&box] { return box.hasFocus(); }));
        QSignalSpy changed(&box, &QSpinBox::valueChanged);
        QSignalSpy clamped(&box, &CustomSpinBox::typedValueClamped);

        // Selected so that the typed digits replace the 13 instead of joining it.
        box.findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(&box, typed);
        // Nothing changes while the number is being typed.
        QCOMPARE(changed.count(), 0);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.value(), value);
        QCOMPARE(box.text(), QString::number(value));
        // The signal is due only when the value leaves the initial 13. Typing "1" ends at 2, for
        // example, and so counts one change.
        QCOMPARE(changed.count(), value == 13 ? 0 : 1);
        QCOMPARE(clamped.count(), clampedTo ? 1 : 0);
        if (clampedTo) {
            // The signal carries the text as typed and then the bound used: "5000" and 2048.
            QCOMPARE(clamped.first().at(0).toString(), typed);
            QCOMPARE(clamped.first().at(1).toInt(), clampedTo);
        }
    }

    void focusSelectsTheNumberToTypeOver()
    {
        CustomSpinBox box(nullptr);
        box.setRange(1, 15);
        box.setValue(4);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus(Qt::MouseFocusReason);
        // Waits, as the selection need not be there as soon as setFocus returns. Without it the
        // digits would join the 4 and could not give 12.
        QTRY_VERIFY(box.findChild<QLineEdit*>()->hasSelectedText());
        QTest::keyClicks(&box, "12");
        QTest::keyClick(&box, Qt::Key_Enter);
        QCOMPARE(box.value(), 12);
    }

    void lettersAreRefused()
    {
        CustomSpinBox box(nullptr);
        box.setRange(1, 15);
        box.setValue(4);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        box.findChild<QLineEdit*>()->selectAll();
        // Refused keys must not delete the selected 4 either, or Return would have no number left
        // to take.
        QTest::keyClicks(&box, "x-");
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.value(), 4);
        QCOMPARE(box.text(), QStringLiteral("4"));
    }

    void stepLeavesNoSelection()
    {
        CustomSpinBox box(nullptr);
        box.setRange(2, 999);
        box.setValue(13);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        box.stepUp();
        QCOMPARE(box.value(), 14);
        // Polls while events are processed, so the selection may also be cleared shortly after the
        // step.
        QTRY_VERIFY(!box.findChild<QLineEdit*>()->hasSelectedText());

        // A selection that existed before the step has to go as well.
        box.findChild<QLineEdit*>()->selectAll();
        box.stepDown();
        QCOMPARE(box.value(), 13);
        QTRY_VERIFY(!box.findChild<QLineEdit*>()->hasSelectedText());
    }
};

QTEST_MAIN(TestCustomSpinBox)
#include "tst_customspinbox.moc"
