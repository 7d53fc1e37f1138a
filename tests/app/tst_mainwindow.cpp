/*
 * Shows a real main window and checks it from outside: the widget tree and fixed settings, the
 * starting size, the interval table, and the note and cell selections that clicks, menus and model
 * resets change. Qt Test calls the private slots, and a slot whose name ends in _data supplies the
 * rows for the slot named without that ending. The process-wide setup runs once, then each plain
 * test and each data row gets a newly built window, so a range or selection set on one window is
 * not carried over by that object. User actions are simulated on the header viewports, and results
 * are read back from the selection text, the notes to save, the table's selection model and its
 * delegate.
 */
#include "mainwindow.h"

#include "customheaderview.h"
#include "customspinbox.h"
#include "dbmanager.h"
#include "globals.h"
#include "headermenu.h"
#include "palette.h"
#include "scalespacedelegate.h"
#include "scalespacemodel.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QDial>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <numeric>

class TestMainWindow final : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> window;

    // Looks the child up at any depth by object name and type. The result is null when no child
    // has both, so asking for the wrong class fails just like asking for a missing name. Nothing
    // is cached, because every window brings new widgets and an old pointer would dangle.
    template <typename T = QWidget>
    T* widget(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    QTableView* table() const { return widget<QTableView>("scaleSpaceTable"); }
    ScaleSpaceModel* model() const { return qobject_cast<ScaleSpaceModel*>(table()->model()); }
    // The cast gives null if the table still has a plain QHeaderView on that side;
    // tableOfTwelveEdo checks both sides for this.
    CustomHeaderView* header(Qt::Orientation orientation) const
    {
        return qobject_cast<CustomHeaderView*>(orientation == Qt::Horizontal ? table()->horizontalHeader()
                                                                             : table()->verticalHeader());
    }
    QString selectionText() const { return widget<QPlainTextEdit>("selectionBox")->toPlainText(); }

    // Sections count from 0, while the labels and the selection text count from 1, so
    // clickSection(0) acts on note 1.
    void clickSection(int section, bool control = false)
    {
        CustomHeaderView* columns = header(Qt::Horizontal);
        // A scroll area receives its mouse input through the viewport, so the click goes there and
        // its position is relative to the viewport, not to the header's frame.
        QTest::mouseClick(columns->viewport(), Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier,
                          headermenu::sectionCentre(columns, section));
    }

private slots:
    // Runs once, before any window exists. Keep these calls here rather than in init(), which runs
    // again for each data row.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(globals::appName);
        dbManager::initialise();
        initialisePalette();
    }

    // Runs before each test function and each data row. If the window is not exposed in time the
    // check fails and that test is not run, which matters because the tests click, focus and
    // measure real geometry.
    void init()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Destroys the window after each test, so teardown is exercised every time. Resetting an
    // already empty pointer does nothing, which lets destroyingWithAnOpenEditor destroy the window
    // itself.
    void cleanup() { window.reset(); }

    // Each row describes one widget: its exact class, its text, the layout that directly holds it
    // and its index there. An empty text means the text is not compared. Gaps in the positions
    // belong to items that are not widgets: index 5 of verticalLayout_3 is the spacer, and index 1
    // of verticalLayout_14 is the nested horizontalLayout_3.
    void widgetTree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("focus");
        const int click = Qt::ClickFocus;
        // Must be negative, since Qt::NoFocus is 0 and is a real expectation for selectionBox.
        const int none = -1; // focus policy not fixed by the form
        auto row = [](const char* name, const char* cls, const char* text, const char* layout, int position, int focus) {
            QTest::newRow(name) << name << cls << text << layout << position << focus;
        };
        row("scaleSpaceLabel", "QLabel", "Scale Space", "verticalLayout_8", 0, none);
        row("scaleSpaceCombo", "QComboBox", "", "verticalLayout_8", 1, click);
        row("rangeSpinBoxLabel", "QLabel", "Scale Range", "verticalLayout_7", 0, none);
        row("rangeSpinBox", "CustomSpinBox", "", "verticalLayout_7", 1, click);
        row("label_4", "QLabel", "Interval Table", "verticalLayout_11", 0, none);
        row("sizeRadioButton", "QRadioButton", "Size", "horizontalLayout_4", 0, click);
        row("weightRadioButton", "QRadioButton", "Weight", "horizontalLayout_4", 1, click);
        row("weightFunctionLabel", "QLabel", "Weight Function", "verticalLayout_6", 0, none);
        row("weightFuncCombo", "QComboBox", "", "verticalLayout_6", 1, click);
        row("label_3", "QLabel", "Weight Attenuation", "verticalLayout_5", 0, none);
        row("attenuationSlider", "QSlider", "", "verticalLayout_5", 1, click);
        row("label", "QLabel", "Display Precision", "verticalLayout_3", 0, none);
        row("precisionSpinBox", "CustomSpinBox", "", "verticalLayout_3", 1, click);
        row("label_2", "QLabel", "Display Mode", "verticalLayout_3", 2, none);
        row("ratioRadioButton", "QRadioButton", "Decimal", "verticalLayout_3", 3, click);
        row("centsRadioButton", "QRadioButton", "Cents", "verticalLayout_3", 4, click);
        row("label_6", "QLabel", "File Controls", "verticalLayout_3", 6, none);
        row("saveButton", "QPushButton", "Save", "verticalLayout_3", 7, click);
        row("saveAsButton", "QPushButton", "Save As", "verticalLayout_3", 8, click);
        row("scaleSpaceTable", "QTableView", "", "verticalLayout_2", 0, click);
        row("selectionBox", "QPlainTextEdit", "", "verticalLayout_2", 1, Qt::NoFocus);
        row("cuttoffLabel", "QLabel", "Maker Precision", "verticalLayout_14", 0, none);
        row("cutoffDial", "QDial", "", "horizontalLayout_3", 0, click);
        row("makeButton", "QPushButton", "Make", "verticalLayout_14", 2, click);
        row("clearButton", "QPushButton", "Clear", "verticalLayout_14", 3, click);
        row("cancelButton", "QPushButton", "Cancel", "verticalLayout_14", 4, click);
        row("label_7", "QLabel", "Maker Output", "verticalLayout_14", 5, none);
        row("temperamentBox", "QPlainTextEdit", "", "verticalLayout_14", 6, click);
        row("makeProgressBar", "QProgressBar", "", "verticalLayout_14", 7, none);
    }

    void widgetTree()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, text);
        QFETCH(QString, layout);
        QFETCH(int, position);
        QFETCH(int, focus);
        // Searched as a plain QWidget so that a widget of the wrong class is still found and the
        // class comparison can report what it is.
        QWidget* found = window->findChild<QWidget*>(name);
        QVERIFY(found);
        // The meta-object names the most derived class that declares Q_OBJECT, so a CustomSpinBox
        // replaced by a plain QSpinBox fails here.
        QCOMPARE(QString::fromLatin1(found->metaObject()->className()), className);
        // Layouts do not own widgets. However deeply the layouts are nested, the parent is the
        // widget that carries the outermost one.
        QCOMPARE(found->parentWidget(), window->centralWidget());
        if (!text.isEmpty())
            QCOMPARE(found->property("text").toString(), text);
        auto* owner = window->findChild<QLayout*>(layout);
        QVERIFY(owner);
        // indexOf looks only at the layout's own items and gives -1 for a widget in a nested
        // layout, so this checks the direct holder as well as the order.
        QCOMPARE(owner->indexOf(found), position);
        if (focus >= 0)
            QCOMPARE(int(found->focusPolicy()), focus);
    }

    // Covers the layouts nested in layouts, which widgetTree cannot see. The inner names are
    // listed by index, and an empty name marks an index that is not checked, such as index 0 of
    // verticalLayout_14, where a label sits.
    void layouts_data()
    {
        QTest::addColumn<QString>("outer");
        QTest::addColumn<QStringList>("inner");
        QTest::newRow("central") << "verticalLayout_4" << QStringList{"gridLayout"};
        QTest::newRow("top row") << "horizontalLayout_2"
                                 << QStringList{"verticalLayout_8", "verticalLayout_7", "verticalLayout_10", "verticalLayout_6"};
        QTest::newRow("table mode") << "verticalLayout_10" << QStringList{"verticalLayout_11"};
        QTest::newRow("table mode buttons") << "verticalLayout_11" << QStringList{"", "horizontalLayout_4"};
        QTest::newRow("bottom left") << "verticalLayout" << QStringList{"horizontalLayout_6"};
        QTest::newRow("controls and table") << "horizontalLayout_6" << QStringList{"verticalLayout_3", "verticalLayout_2"};
        QTest::newRow("maker") << "verticalLayout_14" << QStringList{"", "horizontalLayout_3"};
    }

    void layouts()
    {
        QFETCH(QString, outer);
        QFETCH(QStringList, inner);
        auto* layout = window->findChild<QLayout*>(outer);
        QVERIFY(layout);
        for (int i = 0; i < inner.size(); ++i) {
            if (inner[i].isEmpty())
                continue;
            // layout() is null for an item that holds a widget or a spacer, so this must pass
            // before the name is read.
            QVERIFY(layout->itemAt(i)->layout());
            QCOMPARE(layout->itemAt(i)->layout()->objectName(), inner[i]);
        }
    }

    // Checks where spare room goes. Row 1 and column 0 of the grid stretch, and they meet in the
    // cell of "verticalLayout", which leads through horizontalLayout_6 and verticalLayout_2 to the
    // table, so the table takes the growth.
    void gridAndStretches()
    {
        auto* grid = window->findChild<QGridLayout*>("gridLayout");
        QVERIFY(grid);
        // Listed row by row for a grid two columns wide, so the index gives the cell: index 2 is
        // row 2 / 2 = 1, column 2 % 2 = 0. Changing the order changes the expected cells.
        const QStringList cells{"horizontalLayout_2", "verticalLayout_5", "verticalLayout", "verticalLayout_14"};
        for (int i = 0; i < cells.size(); ++i) {
            auto* item = window->findChild<QLayout*>(cells[i]);
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(item), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({i / 2, i % 2, 1, 1}));
        }
        QCOMPARE(grid->rowStretch(1), 1);
        QCOMPARE(grid->columnStretch(0), 1);
        auto* top = window->findChild<QBoxLayout*>("horizontalLayout_2");
        // The first and last groups share the extra width equally; the two in the middle have no
        // stretch factor.
        QCOMPARE(QList<int>({top->stretch(0), top->stretch(1), top->stretch(2), top->stretch(3)}), QList<int>({1, 0, 0, 1}));
        QCOMPARE(top->sizeConstraint(), QLayout::SetMinimumSize);
        QCOMPARE(window->findChild<QBoxLayout*>("verticalLayout")->stretch(0), 1);
        QCOMPARE(window->findChild<QBoxLayout*>("verticalLayout_2")->stretch(0), 1);
        QCOMPARE(window->findChild<QLayout*>("horizontalLayout_6")->contentsMargins().top(), 0);
        QCOMPARE(window->findChild<QLayout*>("verticalLayout_14")->contentsMargins().top(), 0);

        // The spacer sits between the display mode and the file controls.
        QSpacerItem* spacer = window->findChild<QLayout*>("verticalLayout_3")->itemAt(5)->spacerItem();
        // spacerItem() is null for any other kind of item, so a widget inserted above the spacer
        // fails here instead of crashing on the next line.
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(20, 40));
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    }

    // Reads values that hold right after construction, before any input. Some come from the form
    // and some are overridden by the window's own code, so a change in the form alone may not show
    // up here.
    void fixedProperties()
    {
        auto* central = window->centralWidget();
        QCOMPARE(central->objectName(), QStringLiteral("centralwidget"));
        QCOMPARE(central->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(central->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));

        // AlignLeading is the same flag as AlignLeft in Qt, so naming both adds nothing to the
        // value compared.
        for (const char* name : {"scaleSpaceLabel", "rangeSpinBoxLabel", "label_4", "weightFunctionLabel", "label"})
            QCOMPARE(widget<QLabel>(name)->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(widget<QLabel>("label_3")->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        QCOMPARE(widget<QLabel>("cuttoffLabel")->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        QCOMPARE(widget<QLabel>("label_6")->alignment(), Qt::AlignCenter);
        QCOMPARE(widget<QLabel>("label_7")->alignment(), Qt::AlignCenter);

        auto* range = widget<CustomSpinBox>("rangeSpinBox");
        QCOMPARE(range->minimum(), 2);
        QCOMPARE(range->maximum(), 1024); // the form says 999; construction widens it
        QCOMPARE(widget<CustomSpinBox>("precisionSpinBox")->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);

        auto* slider = widget<QSlider>("attenuationSlider");
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 100);
        // The middle of the range 0 to 100, as 500 is for the dial's 0 to 1000.
        QCOMPARE(slider->value(), 50);

        auto* dial = widget<QDial>("cutoffDial");
        QCOMPARE(dial->minimum(), 0);
        QCOMPARE(dial->maximum(), 1000);
        QCOMPARE(dial->value(), 500); // the form says 100; construction centres it
        QCOMPARE(dial->sliderPosition(), 500);
        QCOMPARE(dial->maximumSize(), QSize(100, 100));
        QCOMPARE(dial->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(dial->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(dial->orientation(), Qt::Horizontal);

        QCOMPARE(table()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(table()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(widget<QProgressBar>("makeProgressBar")->value(), 0);

        auto* output = widget<QPlainTextEdit>("temperamentBox");
        QVERIFY(output->isReadOnly());
        QVERIFY(!output->acceptDrops());
        QCOMPARE(output->tabStopDistance(), 80.0);
        QCOMPARE(output->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
        QCOMPARE(output->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(output->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        // Construction fixes the width, 24 pixels wider than the form made it.
        QCOMPARE(output->minimumWidth(), output->maximumWidth());
        // The form's width must have been above zero before the 24 pixels were added; a result of
        // exactly 24 would mean it was not.
        QVERIFY(output->minimumWidth() > 24);
        QCOMPARE(output->minimumHeight(), 0);
        // Qt's default upper limit for a widget's size, so only the width is fixed and the height
        // can grow.
        QCOMPARE(output->maximumHeight(), 16777215);

        QCOMPARE(window->menuBar()->objectName(), QStringLiteral("menubar"));
        QStringList menus;
        // The order matters as well as the texts, and the ampersand that marks each mnemonic is
        // part of the text compared.
        for (const QAction* action : window->menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus, QStringList({"&File", "&Edit", "&Tuning", "&View", "&Help"}));
        QCOMPARE(window->statusBar()->objectName(), QStringLiteral("statusbar"));
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
    }

    // Passes if the window can be destroyed without a crash while text is still waiting in a cell
    // editor.
    void destroyingWithAnOpenEditor()
    {
        // Destroying a shown window closes the table's editor, which hands its text to the
        // model: the scale space behind it must still be there.
        QTableView* view = table();
        view->setCurrentIndex(model()->index(0, 7));
        view->edit(model()->index(0, 7));
        // An opened editor takes the keyboard focus, which is how it is found here. If editing had
        // not started, focus would be on the table or nowhere, and the next check stops the test.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != view);
        // No Enter or Tab follows, so the text is still uncommitted when the window goes.
        QTest::keyClicks(editor, QStringLiteral("3/2"));
        window.reset();
        QVERIFY(!window);
    }

    // The box is for display only, so focus, drops, text interaction and undo are each checked:
    // they are separate settings, and turning one off leaves the others as they were.
    void selectionBoxTakesNoInput()
    {
        auto* box = widget<QPlainTextEdit>("selectionBox");
        QCOMPARE(box->focusPolicy(), Qt::NoFocus);
        QVERIFY(!box->acceptDrops());
        QCOMPARE(box->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(!box->document()->isUndoRedoEnabled());
        QCOMPARE(box->inputMethodHints(), Qt::ImhNone);
        QVERIFY(box->placeholderText().isEmpty());
        // Sized to one line by the window; its stretch factors come from the form.
        QCOMPARE(box->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // One line of text, the margin above and below, and 8 pixels more. With a line height of
        // 16 and a margin of 1 that is 16 + 2 + 8 = 26. The font is read from the box, so the sum
        // follows the platform's font.
        const int expected = QFontMetrics(box->font()).height() + 2 * box->contentsMargins().top() + 8;
        QCOMPARE(box->minimumHeight(), expected);
        QCOMPARE(box->maximumHeight(), expected);
    }

    // Describes the window as it first appears, with the 12edo scale loaded and nothing modified.
    void titleIconAndSize()
    {
        // Qt's marker of unsaved changes sits behind the name and shows nothing while unmodified.
        QCOMPARE(window->windowTitle(), QStringLiteral("12edo[*] - Quendary"));
        QVERIFY(!window->isWindowModified());
        QVERIFY(!window->windowIcon().isNull());
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        // The layout's minimum wins over a small screen's share.
        QCOMPARE(window->size(), initialWindowSize(available).expandedTo(window->minimumSizeHint()));
    }

    // The expected size is two thirds of the available one, each side rounded to the nearest
    // pixel: 1040 gives 693.33 and so 693, while 1366 gives 910.67 and so 911. The tiny row keeps
    // the result from falling to 0, as truncating 0.67 would make it.
    void initialSize_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1920 x 1040") << QSize(1920, 1040) << QSize(1280, 693);
        QTest::newRow("rounds up") << QSize(1366, 769) << QSize(911, 513);
        QTest::newRow("800 x 600") << QSize(800, 600) << QSize(533, 400);
        QTest::newRow("tiny") << QSize(1, 2) << QSize(1, 1);
    }

    void initialSize()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        QCOMPARE(initialWindowSize(available), expected);
    }

    // An image that fails to load has size 0 x 0, so the size check also catches an icon left out
    // of the resources.
    void iconResource()
    {
        const QImage icon(QStringLiteral(":/images/icon.png"));
        QCOMPARE(icon.size(), QSize(911, 851));
        QVERIFY(icon.hasAlphaChannel());
    }

    // Twelve steps and the closing octave make 13 notes, and the table has one row and one column
    // for each. The cell from the first note to the last shows the octave, 2.
    void tableOfTwelveEdo()
    {
        QCOMPARE(model()->rowCount(QModelIndex()), 13);
        QCOMPARE(model()->columnCount(QModelIndex()), 13);
        for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            CustomHeaderView* view = header(orientation);
            // Guards the lines below, since header() gives null for a header of another class.
            QVERIFY(view);
            QCOMPARE(view->parent(), table());
            for (int section = 0; section < 13; ++section) {
                QCOMPARE(model()->headerData(section, orientation, Qt::DisplayRole).toInt(), section + 1);
                QCOMPARE(view->sectionResizeMode(section), QHeaderView::Stretch);
            }
        }
        QCOMPARE(model()->data(model()->index(0, 12), Qt::DisplayRole).toString(), QStringLiteral("2"));

        auto* delegate = window->tableDelegate();
        QVERIFY(delegate);
        QCOMPARE(delegate->parent(), table());
        // Both calls use column 12, so the different answers must come from the row: one cell is
        // in the corner, the other on the diagonal.
        QVERIFY(delegate->itemShouldBeAltColour(0, 12));
        QVERIFY(!delegate->itemShouldBeAltColour(12, 12));
        QVERIFY(table()->hasMouseTracking());
        // The viewport has its own tracking flag and is the widget that receives the mouse moves,
        // so the table's flag alone would not be enough.
        QVERIFY(table()->viewport()->hasMouseTracking());
        QCOMPARE(table()->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // Clicks and expected notes are 0-based sections. A plain click toggles one note. A Ctrl+click
    // acts on every note in range that lies a multiple of 12 away: with range 25, section 16
    // reaches 4 and 16, since 28 is past the end. Whether it adds or removes depends on the
    // clicked note alone, so "4" then "^16" adds 16 and keeps 4, while "^16" then "^4" removes
    // both.
    void headerClicksSelectNotes_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QStringList>("clicks"); // "^" marks a Ctrl+click
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("one click") << 13 << QStringList{"4"} << QList<int>{4};
        QTest::newRow("same section twice") << 13 << QStringList{"4", "4"} << QList<int>{};
        QTest::newRow("sorted") << 13 << QStringList{"7", "2", "4"} << QList<int>{2, 4, 7};
        QTest::newRow("repetitions are separate notes") << 13 << QStringList{"0", "12"} << QList<int>{0, 12};
        QTest::newRow("ctrl adds repetitions in range") << 25 << QStringList{"^16"} << QList<int>{4, 16};
        QTest::newRow("ctrl on selected removes all") << 25 << QStringList{"^16", "^4"} << QList<int>{};
        QTest::newRow("ctrl keeps selected copies") << 25 << QStringList{"4", "^16"} << QList<int>{4, 16};
        QTest::newRow("ctrl removes copies selected one by one") << 25 << QStringList{"4", "16", "^4"} << QList<int>{};
        QTest::newRow("ctrl on note 0 reaches the last section") << 25 << QStringList{"^12"} << QList<int>{0, 12, 24};
        QTest::newRow("ctrl with range 13") << 13 << QStringList{"^0", "3"} << QList<int>{0, 3, 12};
    }

    void headerClicksSelectNotes()
    {
        QFETCH(int, range);
        QFETCH(QStringList, clicks);
        QFETCH(QList<int>, expected);
        // Set before clicking, because a section such as 16 does not exist in the starting table
        // of 13.
        model()->setRange(range);
        // mid() drops the marker before the number is parsed: "^16" becomes section 16 with Ctrl
        // held, and "4" is used whole without it.
        for (const QString& click : clicks)
            clickSection(click.mid(click.startsWith('^') ? 1 : 0).toInt(), click.startsWith('^'));

        QStringList shown;
        for (const int note : expected)
            shown << QString::number(note + 1);
        // The text counts from 1, so notes 4 and 16 read "Selection: 5, 17". With nothing selected
        // the box is empty, without even the prefix.
        QCOMPARE(selectionText(), expected.isEmpty() ? QString() : QStringLiteral("Selection: ") + shown.join(", "));
        const std::vector<int> notes = window->notesToSave();
        if (expected.isEmpty()) {
            QCOMPARE(int(notes.size()), range); // no selection means every note of the range
            QVERIFY(std::is_sorted(notes.begin(), notes.end()) && notes.front() == 0);
        } else {
            QCOMPARE(QList<int>(notes.begin(), notes.end()), expected);
        }
    }

    // Both headers feed one selection. Row section 7 is clicked before column section 0, yet the
    // text reads 1, 8, so it is sorted by note and not by click or header.
    void rowHeaderSelectsToo()
    {
        CustomHeaderView* rows = header(Qt::Vertical);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, headermenu::sectionCentre(rows, 7));
        clickSection(0);
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1, 8"));
    }

    // The menu entries act on the whole range whichever section they are opened on. Section 3 is
    // used for fill and 5 for clear, and neither shows up in the results.
    void fillAndClearFromTheMenus()
    {
        QVERIFY(headermenu::chooseOnSection(header(Qt::Horizontal), 3, "fill"));
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13"));
        // Filled notes are ordinary selected notes, so one click removes note 1 and leaves 12.
        clickSection(0);
        QCOMPARE(selectionText(), QStringLiteral("Selection: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13"));
        QCOMPARE(window->notesToSave().size(), std::size_t(12));

        QVERIFY(headermenu::chooseOnSection(header(Qt::Vertical), 5, "clear"));
        QVERIFY(selectionText().isEmpty());
        // An empty document still has one block; more would mean that clearing left blank lines
        // behind.
        QCOMPARE(widget<QPlainTextEdit>("selectionBox")->document()->blockCount(), 1);
        std::vector<int> all(13);
        std::iota(all.begin(), all.end(), 0);
        QCOMPARE(window->notesToSave(), all);

        // Fill has to follow the current range: 4 notes now, not the 13 filled earlier.
        model()->setRange(4);
        QVERIFY(headermenu::chooseOnSection(header(Qt::Vertical), 1, "fill"));
        QCOMPARE(selectionText(), QStringLiteral("Selection: 1, 2, 3, 4"));
    }

    // A cell can be remembered in three places: the delegate, the selection model and the view's
    // current index. Clearing a Qt selection leaves the current index in place, so each is checked
    // separately.
    void resetSelectionLeavesNoCell()
    {
        table()->setFocus();
        table()->setCurrentIndex(model()->index(3, 4));
        // Retries while events are processed, so the test does not depend on the delegate knowing
        // the cell as soon as the current index is set.
        QTRY_COMPARE(window->tableDelegate()->getLastSelectedIndex(), std::optional<QModelIndex>(model()->index(3, 4)));

        window->resetSelection();
        QVERIFY(!window->tableDelegate()->getLastSelectedIndex());
        QVERIFY(!table()->selectionModel()->hasSelection());
        QVERIFY(!table()->currentIndex().isValid());
    }

    // Follows the order a caller needs: take the selected index and the delegate's remembered one,
    // reset the model, then pass both back. Taken after the reset they would be lost, because the
    // view has dropped its cell by then.
    void postModelResetSelectRestoresCell()
    {
        table()->setFocus();
        const QModelIndex cell = model()->index(5, 9);
        table()->setCurrentIndex(cell);
        QTRY_VERIFY(window->tableDelegate()->getLastSelectedIndex().has_value());
        const QModelIndex first = table()->selectionModel()->selectedIndexes().first();
        const auto remembered = window->tableDelegate()->getLastSelectedIndex();
        // Moves focus away so that the later focus check proves the call brought it back to the
        // table.
        widget<QPushButton>("saveAsButton")->setFocus();

        model()->setPrecision(6); // a reset: the view drops its cell
        QVERIFY(!table()->currentIndex().isValid());
        window->postModelResetSelect(first, remembered);

        // Indexes compare by row, column, internal id and model, so the one made before the reset
        // still matches the same position afterwards.
        QCOMPARE(table()->currentIndex(), cell);
        QVERIFY(table()->selectionModel()->isSelected(cell));
        QCOMPARE(table()->selectionModel()->selectedIndexes().size(), 1);
        QVERIFY(table()->hasFocus());
        // visualRect is in viewport coordinates, so an overlap means at least part of the cell is
        // scrolled into view.
        QVERIFY(table()->viewport()->rect().intersects(table()->visualRect(cell)));
    }

    // The remembered cell can be gone after a reset. With range 8 the last row and column are 7,
    // so the cell at 10, 11 no longer exists, and the result must be no cell at all rather than a
    // nearby one.
    void postModelResetSelectOutsideRange()
    {
        table()->setFocus();
        table()->setCurrentIndex(model()->index(10, 11));
        QTRY_VERIFY(window->tableDelegate()->getLastSelectedIndex().has_value());
        const QModelIndex first = table()->selectionModel()->selectedIndexes().first();
        const auto remembered = window->tableDelegate()->getLastSelectedIndex();

        model()->setRange(8);
        window->postModelResetSelect(first, remembered);
        QVERIFY(!window->tableDelegate()->getLastSelectedIndex());
        QVERIFY(!table()->selectionModel()->hasSelection());
        QVERIFY(!table()->currentIndex().isValid());
    }

    // With nothing to restore, the table still takes the focus from the button, and no cell
    // becomes current.
    void postModelResetSelectInvalidIndex()
    {
        widget<QPushButton>("saveButton")->setFocus();
        window->postModelResetSelect(QModelIndex(), std::nullopt);
        QVERIFY(table()->hasFocus());
        QVERIFY(!table()->currentIndex().isValid());
    }
};

// Supplies a main() that creates the QApplication widgets need and then runs the slots. The class
// is defined in a .cpp file, so the moc output is included below, after the full definition it
// refers to.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
