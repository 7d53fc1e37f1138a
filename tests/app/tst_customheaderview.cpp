/*
 * Tests the header view by itself and inside a shown table: its context menu, the signals that the
 * menu entries and a left click emit, and the painting of marked sections. The checks of the
 * menu's contents need only a bare header without a parent. The others build a HeaderFixture, wait
 * until its view is exposed, and then drive one of its headers through mouse events or through
 * headermenu::choose, which is given a point on the header and the object name of an entry. Those
 * object names therefore tie the tests together: changing one in the header breaks nearly every
 * menu test here.
 */
#include "customheaderview.h"
#include "headermenu.h"

#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

/// A 13 x 13 table whose headers are CustomHeaderViews, as the main window builds it.
class HeaderFixture
{
public:
    HeaderFixture()
        : model(13, 13)
    {
        // The headers installed below take this model over from the view, so they have 13 sections
        // each without a setModel of their own.
        view.setModel(&model);
        horizontal = new CustomHeaderView(Qt::Horizontal, &view);
        vertical = new CustomHeaderView(Qt::Vertical, &view);
        // The view is the parent of both headers and deletes them; the raw pointers kept here are
        // only valid as long as the view lives.
        view.setHorizontalHeader(horizontal);
        view.setVerticalHeader(vertical);
        // Lets a test see the header's own handling of a press (sectionPressed).
        horizontal->setSectionsClickable(true);
        vertical->setSectionsClickable(true);
        view.resize(700, 500);
        view.show();
    }

    // Lets a data-driven test pick its header from the orientation in its row.
    CustomHeaderView* header(Qt::Orientation orientation) const
    {
        return orientation == Qt::Horizontal ? horizontal : vertical;
    }

    // Declared before the view on purpose: members are destroyed in reverse order, so the model
    // outlives the view that reads it.
    QStandardItemModel model;
    QTableView view;
    CustomHeaderView* horizontal;
    CustomHeaderView* vertical;
};

// Qt::Orientation is the type of a data column below, and Qt Test stores and fetches columns by
// their meta-type.
Q_DECLARE_METATYPE(Qt::Orientation)

class TestCustomHeaderView final : public QObject
{
    Q_OBJECT

private slots:
    void menuEntries()
    {
        CustomHeaderView header(Qt::Horizontal, nullptr);
        auto* menu = header.findChild<QMenu*>();
        QVERIFY(menu);
        // The header must be the parent: findChild reaches the menu only that way, and the menu is
        // then deleted along with the header.
        QCOMPARE(menu->parent(), &header);
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 5);
        const QStringList texts{"Insert After", "Insert Before", "Delete", "Fill Selection", "Clear Selection"};
        // Paired by index with the texts above and with the menu's own order, so moving an entry
        // means changing both lists.
        const QStringList names{"addAfter", "addBefore", "delNote", "fill", "clear"};
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->text(), texts[i]);
            QCOMPARE(actions[i]->objectName(), names[i]);
            QVERIFY(actions[i]->isEnabled());
        }
    }

    // expectDisabled names the one entry that should end up disabled. It is empty where all five
    // should stay enabled, since no entry has an empty object name.
    void enableAction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("expectDisabled");
        QTest::newRow("disable delete") << "delNote" << false << "delNote";
        QTest::newRow("disable fill") << "fill" << false << "fill";
        QTest::newRow("unknown name") << "nothing" << false << "";
        QTest::newRow("enable delete") << "delNote" << true << "";
    }

    void enableAction()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(QString, expectDisabled);
        CustomHeaderView header(Qt::Vertical, nullptr);
        header.enableAction(name, enabled);
        // One comparison covers both sides: after disabling "fill", that entry must be off and the
        // other four on. An unknown name must leave all of them on.
        for (const QAction* action : header.findChild<QMenu*>()->actions())
            QCOMPARE(action->isEnabled(), action->objectName() != expectDisabled);
    }

    void enableActionDefaultsToEnabling()
    {
        CustomHeaderView header(Qt::Vertical, nullptr);
        // Disabled first, because entries start enabled and the call without a second argument
        // would otherwise have nothing to change.
        header.enableAction("delNote", false);
        header.enableAction("delNote");
        QVERIFY(header.findChild<QMenu*>()->findChild<QAction*>("delNote")->isEnabled());
    }

    // Each entry runs on both headers, always chosen on section 4. The signal is kept as SIGNAL()
    // text so that signals with different parameters fit in one column.
    void menuEmitsForSection_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("arguments");
        for (auto orientation : {Qt::Horizontal, Qt::Vertical}) {
            const char* side = orientation == Qt::Horizontal ? "horizontal " : "vertical ";
            // Inserting after section 4 means inserting at 4 + 1 = 5, and the flag is false.
            QTest::addRow("%sinsert after", side) << orientation << "addAfter" << QByteArray(SIGNAL(addNote(int, bool)))
                                                 << QVariantList{5, false};
            // Inserting before keeps the section's own index, 4, and the flag is true.
            QTest::addRow("%sinsert before", side) << orientation << "addBefore" << QByteArray(SIGNAL(addNote(int, bool)))
                                                  << QVariantList{4, true};
            QTest::addRow("%sdelete", side) << orientation << "delNote" << QByteArray(SIGNAL(deleteNote(int)))
                                           << QVariantList{4};
            QTest::addRow("%sfill", side) << orientation << "fill" << QByteArray(SIGNAL(fillSelection()))
                                         << QVariantList{};
            QTest::addRow("%sclear", side) << orientation << "clear" << QByteArray(SIGNAL(clearSelection()))
                                          << QVariantList{};
        }
    }

    void menuEmitsForSection()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(QString, entry);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, arguments);
        HeaderFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        CustomHeaderView* header = fixture.header(orientation);

        // Watches the expected signal by its text; the four spies below watch every signal a menu
        // entry can emit.
        QSignalSpy chosen(header, signal.constData());
        QSignalSpy added(header, &CustomHeaderView::addNote);
        QSignalSpy deleted(header, &CustomHeaderView::deleteNote);
        QSignalSpy filled(header, &CustomHeaderView::fillSelection);
        QSignalSpy cleared(header, &CustomHeaderView::clearSelection);

        QVERIFY(headermenu::choose(header, headermenu::sectionCentre(header, 4), entry));
        QCOMPARE(chosen.count(), 1);
        // A spy records each emission as a list of its arguments, so a signal without parameters
        // is compared with an empty list.
        QCOMPARE(chosen.first(), arguments);
        // The expected signal already accounts for one emission, so a sum of 1 proves that no
        // other signal came with it.
        QCOMPARE(added.count() + deleted.count() + filled.count() + cleared.count(), 1);
    }

    void dismissedMenuEmitsNothing()
    {
        HeaderFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        QSignalSpy added(fixture.horizontal, &CustomHeaderView::addNote);
        QSignalSpy deleted(fixture.horizontal, &CustomHeaderView::deleteNote);
        // No entry is named here, yet choose is still expected to return true; what must not
        // follow is a signal that would change the table.
        QVERIFY(headermenu::choose(fixture.horizontal, headermenu::sectionCentre(fixture.horizontal, 2), QString()));
        QCOMPARE(added.count() + deleted.count(), 0);
    }

    void noMenuOutsideSections()
    {
        HeaderFixture fixture;
        fixture.model.setRowCount(3); // leaves room below the last row section
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        // Ten pixels past the end of the last row, section 2. With rows 30 pixels high, for
        // instance, that is 60 + 30 + 10 = 100.
        const int below = fixture.vertical->sectionViewportPosition(2) + fixture.vertical->sectionSize(2) + 10;
        // These two checks guard the test itself: the point has to lie on the header and still
        // belong to no section.
        QVERIFY(below < fixture.vertical->height());
        QVERIFY(fixture.vertical->logicalIndexAt(below) < 0);

        QSignalSpy added(fixture.vertical, &CustomHeaderView::addNote);
        QVERIFY(!headermenu::choose(fixture.vertical, QPoint(5, below), "addAfter"));
        QCOMPARE(added.count(), 0);
    }

    void leftClickReportsSection_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<int>("section");
        // Sections 0 and 12 are the first and the last of the 13 columns.
        QTest::newRow("column 0") << Qt::Horizontal << 0;
        QTest::newRow("column 12") << Qt::Horizontal << 12;
        QTest::newRow("row 4") << Qt::Vertical << 4;
    }

    void leftClickReportsSection()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(int, section);
        HeaderFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        CustomHeaderView* header = fixture.header(orientation);
        QSignalSpy clicked(header, &CustomHeaderView::leftClicked);
        QSignalSpy pressed(header, &QHeaderView::sectionPressed);

        const QPoint at = headermenu::sectionCentre(header, section);
        // Sent to the viewport, since that is the widget which receives the mouse in a scroll area
        // such as a header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toInt(), section);
        // The header still handles the press itself.
        QCOMPARE(pressed.count(), 1);

        // The count stays at the 1 left by the left click, so a right click must not report a
        // section.
        QTest::mouseClick(header->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(clicked.count(), 1);
    }

    /// A marked section is drawn differently (bold on a tint); the others and an
    /// unmarked section look as before.
    void markedSectionsAreDrawnApart_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::newRow("horizontal") << Qt::Horizontal;
        QTest::newRow("vertical") << Qt::Vertical;
    }

    void markedSectionsAreDrawnApart()
    {
        QFETCH(Qt::Orientation, orientation);
        HeaderFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.view));
        CustomHeaderView* header = fixture.header(orientation);
        // Grabs just one section: its own extent along the header and the header's full thickness
        // across it.
        auto sectionImage = [header](int section) {
            const int start = header->sectionViewportPosition(section);
            const QRect rect = header->orientation() == Qt::Horizontal
                                   ? QRect(start, 0, header->sectionSize(section), header->height())
                                   : QRect(0, start, header->width(), header->sectionSize(section));
            return header->viewport()->grab(rect).toImage();
        };
        // Set before the plain images are taken, so that the later differences come from the marks
        // and not from the palette. Orange has no blue at all, so mixing it in lowers a
        // background's blue value.
        QPalette orange = header->palette();
        orange.setColor(QPalette::Highlight, QColor(255, 128, 0));
        header->setPalette(orange);
        const QImage plain1 = sectionImage(1);
        const QImage plain3 = sectionImage(3);
        // Everything below compares images, which means something only if two grabs of an
        // unchanged section are identical.
        QCOMPARE(sectionImage(2), sectionImage(2)); // grabbing is repeatable

        header->setMarkedSections({3, 1});
        // Given as 3, 1 and returned in ascending order. The extra parentheses keep the comma in
        // the braces from splitting the macro's arguments.
        QCOMPARE(header->markedSections(), (std::vector<int>{1, 3}));
        QVERIFY(sectionImage(1) != plain1);
        QVERIFY(sectionImage(3) != plain3);
        // The tint, away from the number: some of the (orange) highlight colour, so less blue.
        const QImage marked = sectionImage(1);
        QVERIFY2(marked.pixelColor(3, 3).blue() < plain1.pixelColor(3, 3).blue(),
                 qPrintable(marked.pixelColor(3, 3).name() + " " + plain1.pixelColor(3, 3).name()));

        // A new list replaces the old one: section 1 must return to its plain look exactly, while
        // 3 stays marked.
        header->setMarkedSections({3});
        QCOMPARE(sectionImage(1), plain1);
        QVERIFY(sectionImage(3) != plain3);
        header->setMarkedSections({});
        QCOMPARE(sectionImage(3), plain3);
    }
};

// Supplies main(), which runs the private slots. The generated moc code is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCustomHeaderView)
#include "tst_customheaderview.moc"
