#include "customspinbox.h"

#include <QLineEdit>
#include <QTest>

class TestCustomSpinBox final : public QObject
{
    Q_OBJECT

private slots:
    void lineEditTakesNoInput()
    {
        CustomSpinBox box(nullptr);
        QVERIFY(box.findChild<QLineEdit*>()->isReadOnly());
        QCOMPARE(box.findChild<QLineEdit*>()->focusPolicy(), Qt::NoFocus);

        box.setRange(2, 999);
        box.setValue(13);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLineEdit* edit = box.findChild<QLineEdit*>();
        edit->deselect();

        // Clicks and double clicks on the number are swallowed: nothing gets selected.
        QTest::mouseDClick(edit, Qt::LeftButton);
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(!edit->hasSelectedText());
        QTest::keyClicks(&box, "5");
        QCOMPARE(box.value(), 13);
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
        QTRY_VERIFY(!box.findChild<QLineEdit*>()->hasSelectedText());

        box.findChild<QLineEdit*>()->selectAll();
        box.stepDown();
        QCOMPARE(box.value(), 13);
        QTRY_VERIFY(!box.findChild<QLineEdit*>()->hasSelectedText());
    }
};

QTEST_MAIN(TestCustomSpinBox)
#include "tst_customspinbox.moc"
