#include "scalespacedelegate.h"

#include "scalespace.h"
#include "globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <vector>

namespace {

/// An equal space of n notes; the delegate only looks at the note count.
ScaleSpace* makeSpace(int n)
{
    std::vector<std::vector<long double>> pattern(n);
    for (int row = 0; row < n; ++row)
        for (int k = 1; k <= n - row; ++k)
            pattern[row].push_back(1.0L + k / static_cast<long double>(n));
    return new ScaleSpace(QStringLiteral("test"), pattern);
}

/// Records every cell it paints and whether that paint drew the frame.
class RecordingDelegate final : public ScaleSpaceDelegate
{
public:
    using ScaleSpaceDelegate::ScaleSpaceDelegate;

    struct Paint
    {
        int row;
        int column;
        bool framed;
    };

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool focused = option.state.testFlag(QStyle::State_Selected) && option.state.testFlag(QStyle::State_HasFocus);
        paints.push_back({index.row(), index.column(), focused || getLastSelectedIndex() == index});
        ScaleSpaceDelegate::paint(painter, option, index);
    }

    int paintsOf(int row, int column) const
    {
        return static_cast<int>(std::count_if(paints.begin(), paints.end(),
                                              [&](const Paint& p) { return p.row == row && p.column == column; }));
    }

    /// Whether the most recent paint of the cell drew the frame; false when it was never painted.
    bool lastPaintFramed(int row, int column) const
    {
        for (auto it = paints.rbegin(); it != paints.rend(); ++it)
            if (it->row == row && it->column == column)
                return it->framed;
        return false;
    }

    mutable std::vector<Paint> paints;
};

/// A shown 13 x 13 table over a 12-note space, painted by a RecordingDelegate.
class TableFixture
{
public:
    TableFixture()
        : space(makeSpace(12)), model(13, 13)
    {
        view.setModel(&model);
        delegate = new RecordingDelegate(space.get(), &view);
        view.setItemDelegate(delegate);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.resize(900, 600);
    }

    bool showFocused()
    {
        view.show();
        QApplication::setActiveWindow(&view);
        view.setFocus(Qt::OtherFocusReason);
        return QTest::qWaitForWindowActive(&view) && view.hasFocus();
    }

    std::unique_ptr<ScaleSpace> space;
    QStandardItemModel model;
    QTableView view;
    RecordingDelegate* delegate;
};

constexpr QRgb sentinel = qRgb(1, 2, 3);

/// Paints one cell of a 13 x 13 model into a 60 x 40 image; the cell occupies (10, 10) to (49, 29).
QImage paintCell(const ScaleSpaceDelegate& delegate, const QModelIndex& index, QStyle::State state)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(sentinel);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(10, 10, 40, 20);
    option.state = QStyle::State_Enabled | state;
    option.palette = QGuiApplication::palette();
    delegate.paint(&painter, option, index);
    return image;
}

QColor paletteColour(QPalette::ColorRole role)
{
    return QGuiApplication::palette().color(role);
}

} // namespace

class TestScaleSpaceDelegate final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::All, QPalette::Highlight, settings::highlight);
        QApplication::setPalette(palette);
        // The background colours must be told apart for the block test to mean anything.
        QVERIFY(paletteColour(QPalette::Mid) != paletteColour(QPalette::Midlight));
    }

    void alternateBlocks_data()
    {
        QTest::addColumn<int>("notes");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("alternate");
        QTest::newRow("12: first block") << 12 << 0 << 0 << false;
        QTest::newRow("12: last of first block") << 12 << 11 << 11 << false;
        QTest::newRow("12: row 0, column 12") << 12 << 0 << 12 << true;
        QTest::newRow("12: row 11, column 12") << 12 << 11 << 12 << true;
        QTest::newRow("12: row 12, column 0") << 12 << 12 << 0 << true;
        QTest::newRow("12: row 12, column 11") << 12 << 12 << 11 << true;
        QTest::newRow("12: row 12, column 12") << 12 << 12 << 12 << false;
        QTest::newRow("12: second and third repetition") << 12 << 13 << 30 << true;
        QTest::newRow("12: first and third repetition") << 12 << 5 << 30 << false;
        QTest::newRow("5: row 4, column 5") << 5 << 4 << 5 << true;
        QTest::newRow("1: neighbours alternate") << 1 << 3 << 4 << true;
        QTest::newRow("1: every other note") << 1 << 2 << 4 << false;
    }

    void alternateBlocks()
    {
        QFETCH(int, notes);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, alternate);
        std::unique_ptr<ScaleSpace> space(makeSpace(notes));
        const ScaleSpaceDelegate delegate(space.get(), nullptr);
        QCOMPARE(delegate.itemShouldBeAltColour(row, column), alternate);
    }

    void spaceWithoutNotesHasOneBlock()
    {
        ScaleSpace empty;
        const ScaleSpaceDelegate delegate(&empty, nullptr);
        QVERIFY(!delegate.itemShouldBeAltColour(0, 12));
        QVERIFY(!delegate.itemShouldBeAltColour(7, 0));
    }

    void noteCountFollowsTheSpace()
    {
        std::unique_ptr<ScaleSpace> space(makeSpace(12));
        const ScaleSpaceDelegate delegate(space.get(), nullptr);
        QVERIFY(delegate.itemShouldBeAltColour(0, 12));
        std::unique_ptr<ScaleSpace> larger(makeSpace(13));
        space->setSizePattern(larger->getSizePattern());
        QVERIFY(!delegate.itemShouldBeAltColour(0, 12));
        QVERIFY(delegate.itemShouldBeAltColour(0, 13));
    }

    void backgroundColours_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<int>("role");
        QTest::newRow("diagonal block") << 3 << 5 << false << int(QPalette::Midlight);
        QTest::newRow("off-diagonal block") << 3 << 12 << false << int(QPalette::Mid);
        QTest::newRow("lower off-diagonal block") << 12 << 0 << false << int(QPalette::Mid);
        QTest::newRow("second diagonal block") << 12 << 12 << false << int(QPalette::Midlight);
        QTest::newRow("hovered diagonal block") << 3 << 5 << true << int(QPalette::Mid);
        QTest::newRow("hovered off-diagonal block") << 3 << 12 << true << int(QPalette::Midlight);
    }

    void backgroundColours()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, hovered);
        QFETCH(int, role);
        std::unique_ptr<ScaleSpace> space(makeSpace(12));
        QStandardItemModel model(13, 13);
        const ScaleSpaceDelegate delegate(space.get(), nullptr);

        const QImage image = paintCell(delegate, model.index(row, column), hovered ? QStyle::State_MouseOver : QStyle::State_None);
        const QColor expected = paletteColour(QPalette::ColorRole(role));
        for (const QPoint at : {QPoint(10, 10), QPoint(30, 20), QPoint(49, 29)})
            QCOMPARE(image.pixel(at), expected.rgb());
        QCOMPARE(image.pixel(9, 9), sentinel); // nothing painted outside the cell
        QVERIFY(!delegate.getLastSelectedIndex());
    }

    void frameInsideCell()
    {
        std::unique_ptr<ScaleSpace> space(makeSpace(12));
        QStandardItemModel model(13, 13);
        const ScaleSpaceDelegate delegate(space.get(), nullptr);
        const QModelIndex index = model.index(2, 3);

        const QImage image = paintCell(delegate, index, QStyle::State_Selected | QStyle::State_HasFocus);
        const QRgb orange = QColor(settings::highlight).rgb();
        const QRgb background = paletteColour(QPalette::Midlight).rgb();
        // A 2-wide line centred on the cell shrunk by 1: the two outermost pixels of each side.
        for (const QPoint at : {QPoint(10, 20), QPoint(11, 20), QPoint(48, 20), QPoint(49, 20), QPoint(30, 10),
                                QPoint(30, 11), QPoint(30, 28), QPoint(30, 29), QPoint(10, 10), QPoint(49, 29)})
            QCOMPARE(image.pixel(at), orange);
        for (const QPoint at : {QPoint(12, 20), QPoint(47, 20), QPoint(30, 12), QPoint(30, 27)})
            QCOMPARE(image.pixel(at), background);
        for (const QPoint at : {QPoint(9, 20), QPoint(50, 20), QPoint(30, 9), QPoint(30, 30)})
            QCOMPARE(image.pixel(at), sentinel);
        QCOMPARE(delegate.getLastSelectedIndex(), std::optional<QModelIndex>(index));
    }

    void frameRules_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("framed");
        QTest::newRow("selected with focus") << int(QStyle::State_Selected | QStyle::State_HasFocus) << false << true;
        QTest::newRow("selected without focus") << int(QStyle::State_Selected) << false << false;
        QTest::newRow("focus without selection") << int(QStyle::State_HasFocus) << false << false;
        QTest::newRow("selected without focus, remembered") << int(QStyle::State_Selected) << true << true;
        QTest::newRow("plain, remembered") << int(QStyle::State_None) << true << true;
    }

    void frameRules()
    {
        QFETCH(int, state);
        QFETCH(bool, remembered);
        QFETCH(bool, framed);
        std::unique_ptr<ScaleSpace> space(makeSpace(12));
        QStandardItemModel model(13, 13);
        const ScaleSpaceDelegate delegate(space.get(), nullptr);
        const QModelIndex index = model.index(4, 4);
        if (remembered)
            delegate.setLastSelectedIndex(index);

        const QImage image = paintCell(delegate, index, QStyle::State(state));
        QCOMPARE(image.pixel(10, 20) == QColor(settings::highlight).rgb(), framed);
        QCOMPARE(delegate.getLastSelectedIndex().has_value(), framed);
    }

    void clearedIndexFramesNothing()
    {
        std::unique_ptr<ScaleSpace> space(makeSpace(12));
        QStandardItemModel model(13, 13);
        const ScaleSpaceDelegate delegate(space.get(), nullptr);
        const QModelIndex index = model.index(1, 1);
        paintCell(delegate, index, QStyle::State_Selected | QStyle::State_HasFocus);
        QCOMPARE(delegate.getLastSelectedIndex(), std::optional<QModelIndex>(index));

        delegate.setLastSelectedIndex(std::nullopt);
        QVERIFY(!delegate.getLastSelectedIndex());
        QCOMPARE(paintCell(delegate, index, QStyle::State_Selected).pixel(10, 20), paletteColour(QPalette::Midlight).rgb());
        QCOMPARE(paintCell(delegate, index, QStyle::State_None).pixel(10, 20), paletteColour(QPalette::Midlight).rgb());
    }

    void invalidIndexPaintsNothing()
    {
        std::unique_ptr<ScaleSpace> space(makeSpace(12));
        const ScaleSpaceDelegate delegate(space.get(), nullptr);
        const QImage image = paintCell(delegate, QModelIndex(), QStyle::State_Selected | QStyle::State_HasFocus);
        QCOMPARE(image.pixel(30, 20), sentinel);
        QVERIFY(!delegate.getLastSelectedIndex());
    }

    // An idle window must not repaint its framed cell over and over.
    void idleFramedCellIsNotRepainted()
    {
        TableFixture fixture;
        QVERIFY(fixture.showFocused());
        const QModelIndex cell = fixture.model.index(3, 4);
        fixture.view.setCurrentIndex(cell);
        QTRY_VERIFY(fixture.delegate->lastPaintFramed(3, 4));

        QTest::qWait(50); // let the paints of the selection change settle
        fixture.delegate->paints.clear();
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(500);
        QVERIFY(timer.elapsed() >= 500);
        QCOMPARE(fixture.delegate->paintsOf(3, 4), 0);
        QCOMPARE(int(fixture.delegate->paints.size()), 0);
        QCOMPARE(fixture.delegate->getLastSelectedIndex(), std::optional<QModelIndex>(cell));
    }

    // The view paints the old cell first when the selection moves forward, so it is
    // framed once more; it must lose the frame on a later pass without any user action.
    void previousFrameIsRemoved_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("forward") << QPoint(2, 2) << QPoint(5, 7);
        QTest::newRow("backward") << QPoint(5, 7) << QPoint(2, 2);
        QTest::newRow("same row") << QPoint(6, 1) << QPoint(6, 2);
    }

    void previousFrameIsRemoved()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        TableFixture fixture;
        QVERIFY(fixture.showFocused());
        fixture.view.setCurrentIndex(fixture.model.index(from.x(), from.y()));
        QTRY_VERIFY(fixture.delegate->lastPaintFramed(from.x(), from.y()));

        fixture.view.setCurrentIndex(fixture.model.index(to.x(), to.y()));
        QTRY_VERIFY(fixture.delegate->lastPaintFramed(to.x(), to.y()));
        QTRY_VERIFY(fixture.delegate->paintsOf(from.x(), from.y()) > 0
                    && !fixture.delegate->lastPaintFramed(from.x(), from.y()));
        QCOMPARE(fixture.delegate->getLastSelectedIndex(),
                 std::optional<QModelIndex>(fixture.model.index(to.x(), to.y())));
    }

    void clearingRepaintsTheFramedCell()
    {
        TableFixture fixture;
        QVERIFY(fixture.showFocused());
        fixture.view.setCurrentIndex(fixture.model.index(1, 1));
        QTRY_VERIFY(fixture.delegate->lastPaintFramed(1, 1));
        fixture.view.clearFocus(); // a selected cell without focus keeps its frame only while remembered
        QTest::qWait(20);

        fixture.delegate->paints.clear();
        fixture.delegate->setLastSelectedIndex(std::nullopt);
        QTRY_VERIFY(fixture.delegate->paintsOf(1, 1) > 0);
        QVERIFY(!fixture.delegate->lastPaintFramed(1, 1));
    }
};

QTEST_MAIN(TestScaleSpaceDelegate)
#include "tst_scalespacedelegate.moc"
