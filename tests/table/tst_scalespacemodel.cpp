/*
 * Checks the table a ScaleSpaceModel makes of a ScaleSpace: the texts it shows, the typed text it
 * accepts, and what each setting recomputes. The cells keep sizes, weights and texts from when
 * they were computed, so several tests change the space without telling the model and read from
 * the texts which parts were taken from it again. Numbers leave through the cell texts and the
 * value accessors, and come in through setData() or makeDataValue(). Each test builds its own
 * model, so none depends on another having run.
 */
#include "modelfixture.h"

#include "scalespace.h"
#include "weights.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <stdexcept>


class TestScaleSpaceModel final : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOneFullRepetition()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);

        // Twelve notes and the repetition of the first one: notes 0 to 12.
        QCOMPARE(model.rowCount(), 13);
        QCOMPARE(model.columnCount(), 13);
        // A table has no child rows, so a valid index as parent gives 0.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.getRange(), 13);
        QCOMPARE(model.getPrecision(), 4);
        QCOMPARE(model.getDisplayMode(), ScaleSpaceModel::Decimal);
        QCOMPARE(model.getIntervalMode(), ScaleSpaceModel::Size);
        QCOMPARE(model.getWeightMode(), ScaleSpaceModel::Function);

        // Row r, column c: the interval from note r up to note c.
        QCOMPARE(shown(model, 0, 7), QString("1.5"));
        // The same pair read downwards is the inverse: 1 / 1.5, shown with four digits.
        QCOMPARE(shown(model, 7, 0), QString("0.6667"));
        QCOMPARE(shown(model, 0, 12), QString("2"));
        QCOMPARE(shown(model, 12, 0), QString("0.5"));
        QCOMPARE(shown(model, 8, 1), QString("0.6667"));
        QCOMPARE(shown(model, 5, 5), QString("1"));
        // Until a weight function is set every weight is 1.
        QCOMPARE(model.cellCache(0, 7).weightString, QString("1.0000e+00"));
        // Every row repeats row 0, so six steps up from note 3 is 45/32 as from note 0.
        QCOMPARE(model.interval(3, 9).size, 45.0L / 32);
    }

    void defaultConstructedModelIsEmpty()
    {
        ScaleSpaceModel model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.getRange(), 0);
        // Without rows index(0, 0) is invalid, and data() answers with an invalid variant.
        QVERIFY(!model.data(model.index(0, 0)).isValid());
        // With no scale space at all, cells beyond the table are unisons.
        QCOMPARE(model.interval(2, 5).size, 1.0L);
        QCOMPARE(model.makeValue(2, 5), QString("1"));
        QCOMPARE(model.currentValue(5, 2), 1.0L);

        ScaleSpace space("just", twelveNotePattern());
        // The range is remembered although there is nothing to show yet. When the space arrives
        // the table gets these 4 rows and not the 13 of a full repetition.
        model.setRange(4);
        QCOMPARE(model.rowCount(), 0);
        model.setScaleSpace(&space);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(shown(model, 0, 3), QString("1.2"));
    }

    void dataAnswersOnlyTheDisplayRole()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        const QModelIndex fifth = model.index(0, 7);

        QCOMPARE(model.data(fifth, Qt::DisplayRole), QVariant(QString("1.5")));
        // The cell is editable, yet the edit role gives no value: the model hands out its text for
        // display only.
        QVERIFY(!model.data(fifth, Qt::EditRole).isValid());
        QVERIFY(!model.data(fifth, Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());

        QVERIFY(model.flags(fifth).testFlag(Qt::ItemIsEditable));
        // The diagonal carries the editable flag like other cells; the refusal of a typed unison
        // comes later, in makeDataValue().
        QVERIFY(model.flags(model.index(4, 4)).testFlag(Qt::ItemIsEditable));
        QVERIFY(model.flags(fifth).testFlag(Qt::ItemIsEnabled));
    }

    void cellTexts_data()
    {
        QTest::addColumn<int>("displayMode");
        QTest::addColumn<int>("intervalMode");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("attenuation");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        const int decimal = ScaleSpaceModel::Decimal, cents = ScaleSpaceModel::Cents;
        const int size = ScaleSpaceModel::Size, weight = ScaleSpaceModel::Weight;
        // In general notation the precision counts significant digits, so 16/15 becomes 1.067. In
        // the scientific rows it counts the digits after the point.
        QTest::newRow("ratio, general notation") << decimal << size << 4 << 50 << 0 << 1 << "1.067";
        QTest::newRow("ratio, precision 6") << decimal << size << 6 << 50 << 0 << 1 << "1.06667";
        // 1200 * log2(3/2) is 701.955, rounded to four digits after the point.
        QTest::newRow("cents, scientific") << cents << size << 4 << 50 << 0 << 7 << "7.0196e+02";
        QTest::newRow("cents downwards") << cents << size << 4 << 50 << 7 << 0 << "-7.0196e+02";
        QTest::newRow("cents of the diagonal") << cents << size << 4 << 50 << 3 << 3 << "0.0000e+00";
        // The Benedetti weight of a fraction in lowest terms is 1 over the product of its two
        // numbers: 3/2 gives 1/6, the octave 2/1 gives 1/2 and the unison 1.
        QTest::newRow("Benedetti weight") << decimal << weight << 4 << 50 << 0 << 7 << "1.6667e-01";
        QTest::newRow("weight is symmetric") << decimal << weight << 4 << 50 << 7 << 0 << "1.6667e-01";
        QTest::newRow("weight across a repetition") << decimal << weight << 4 << 50 << 0 << 12 << "5.0000e-01";
        QTest::newRow("weight of the diagonal") << decimal << weight << 4 << 50 << 6 << 6 << "1.0000e+00";
        QTest::newRow("weight unaffected by cents") << cents << weight << 4 << 50 << 0 << 7 << "1.6667e-01";
        // The exponent is 10 at attenuation 0, 1 at 50 and 0.1 at 100. Here (1/6)^10 is
        // 1.6538e-08; in the next row (1/6)^0.1 is 0.83596, so a high attenuation draws the
        // weights together towards 1.
        QTest::newRow("attenuation 0 raises to 10") << decimal << weight << 4 << 0 << 0 << 7 << "1.6538e-08";
        QTest::newRow("attenuation 100 raises to 0.1") << decimal << weight << 4 << 100 << 0 << 7 << "8.3596e-01";
        // 16/15 weighs 1/240, which is 0.004167.
        QTest::newRow("weight, precision 2") << decimal << weight << 2 << 50 << 0 << 1 << "4.17e-03";
    }

    void cellTexts()
    {
        QFETCH(int, displayMode);
        QFETCH(int, intervalMode);
        QFETCH(int, precision);
        QFETCH(int, attenuation);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, expected);

        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);
        // The modes travel through the test table as int and become enum values again here.
        model.setDisplayMode(static_cast<ScaleSpaceModel::DisplayMode>(displayMode));
        model.setIntervalMode(static_cast<ScaleSpaceModel::IntervalMode>(intervalMode));
        model.setPrecision(precision);
        model.setAttenuation(attenuation);

        QCOMPARE(shown(model, row, column), expected);
        // The cell computed afresh, ignoring the cache, reads the same.
        QCOMPARE(model.calculateValue(row, column), expected);
    }

    void cellsBeyondTheRangeAreComputed()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);

        // Note 19 is the fifth one repetition up: 3/2 * 2.
        QCOMPARE(model.interval(0, 19).size, 3.0L);
        // The function sees the whole interval and not its part within one repetition: 3/1 weighs
        // 1/3, while the fifth below it weighs 1/6.
        QCOMPARE(model.interval(0, 19).weight, benedettiWeight(3));
        QCOMPARE(model.sizeValue(0, 19), 3.0L);
        QCOMPARE(model.weightValue(0, 19), benedettiWeight(3));
        QCOMPARE(model.makeValue(0, 19), QString("3"));
        QCOMPARE(model.makeValue(19, 0), QString("0.3333"));
        // Going from note 19 to note 12 is seven steps down, the inverse of 3/2.
        QCOMPARE(model.currentValue(19, 12), 2.0L / 3);

        model.setDisplayMode(ScaleSpaceModel::Cents);
        model.setAttenuation(0);
        model.setIntervalMode(ScaleSpaceModel::Weight);
        // sizeValue() follows the display mode even while the table shows weights; currentValue()
        // in the next line follows the interval mode and returns the weight.
        QCOMPARE(model.sizeValue(0, 19), 1200 * std::log2(3.0L));
        // At attenuation 0 the weight of 1/3 is raised to the power 10: 1/59049, about 1.6935e-05.
        QCOMPARE(model.currentValue(0, 19), std::pow(1.0L / 3, 10.0L));
        QCOMPARE(model.makeValue(0, 19), QString("1.6935e-05"));

        // cellCache() hands out stored cells only, so it throws where interval() and makeValue()
        // compute a value. The last index inside is 12, in both directions.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.cellCache(0, 19));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.cellCache(13, 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.cellCache(-1, 2));
    }

    void settingsRebuildOnlyWhatDependsOnThem_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("weightText");
        // The texts of cell (0, 7) after its pair was changed to 5/4 behind the model's back.
        QTest::newRow("precision re-formats the cached values") << "precision" << "1.5" << "1.666667e-01";
        QTest::newRow("display mode re-formats the sizes") << "cents" << "7.0196e+02" << "1.6667e-01";
        // The weight comes from the changed pair, (1/20)^10 = 9.7656e-14, while the size text
        // keeps the old 1.5. Size and weight of a cell can thus belong to different states of the
        // space until a reset.
        QTest::newRow("attenuation re-weights from the space") << "attenuation" << "1.5" << "9.7656e-14";
        QTest::newRow("weight function re-weights from the space") << "uniform" << "1.5" << "1.0000e+00";
        QTest::newRow("interval mode rebuilds nothing") << "weight" << "1.5" << "1.6667e-01";
        // 5/4 weighs 1/20, so both texts show the changed pair.
        QTest::newRow("reset recomputes everything") << "reset" << "1.25" << "5.0000e-02";
    }

    void settingsRebuildOnlyWhatDependsOnThem()
    {
        QFETCH(QString, setting);
        QFETCH(QString, sizeText);
        QFETCH(QString, weightText);

        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);
        // The space takes the upper note first: 7 and 0 mean the interval from note 0 up to note
        // 7, cell (0, 7).
        space.setIntervalSize(7, 0, 1.25L);
        // Nothing has told the model yet: data() is a lookup of the cached text.
        QCOMPARE(shown(model, 0, 7), QString("1.5"));

        // The spy starts after the setup, so it counts the resets of the tested setting alone.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        if (setting == "precision")
            model.setPrecision(6);
        else if (setting == "cents")
            model.setDisplayMode(ScaleSpaceModel::Cents);
        else if (setting == "attenuation")
            model.setAttenuation(0);
        else if (setting == "uniform")
            model.setWeightFunction(uniformWeight);
        else if (setting == "weight")
            model.setIntervalMode(ScaleSpaceModel::Weight);
        else
            model.reset();

        // Each of these settings announces one reset, even the interval mode, which recomputes no
        // cell but changes the text each one shows.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.cellCache(0, 7).sizeString, sizeText);
        QCOMPARE(model.cellCache(0, 7).weightString, weightText);
    }

    void unchangedSettingsDoNothing()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);
        // The changed pair shows whether a cell was recomputed: an untouched cell still reads 1.5
        // and 1/6, a new one would have 5/4 and 1/20.
        space.setIntervalSize(7, 0, 1.25L);

        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy arbitrary(&model, &ScaleSpaceModel::weightModeArbitrary);
        // These are the values the model starts with, so each call asks for what is already there.
        model.setRange(13);
        model.setPrecision(4);
        model.setDisplayMode(ScaleSpaceModel::Decimal);
        model.setIntervalMode(ScaleSpaceModel::Size);
        model.setAttenuation(50);
        model.setWeightMode(ScaleSpaceModel::Function);

        QCOMPARE(aboutToReset.count(), 0);
        QCOMPARE(arbitrary.count(), 0);
        // A rebuild would have read the changed pair.
        QCOMPARE(model.cellCache(0, 7).sizeString, QString("1.5"));
        QCOMPARE(model.cellCache(0, 7).weightString, QString("1.6667e-01"));

        // The weight function has no "unchanged": the same one re-weights.
        model.setWeightFunction(benedettiWeight);
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(model.cellCache(0, 7).weightString, QString("5.0000e-02"));
    }

    void shrinkingAndGrowingKeepsTheInnerSquare()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        // The model has computed its 13 x 13 cells before this change, so they still hold 3/2.
        space.setIntervalSize(7, 0, 1.25L);

        // Notes 0 to 7 stay, which just keeps both cells of the changed pair. Cells outside are
        // dropped and have to be computed again when the table grows.
        model.setRange(8);
        QCOMPARE(model.rowCount(), 8);
        model.setRange(20);
        QCOMPARE(model.rowCount(), 20);

        // Kept from before the change of the space:
        QCOMPARE(shown(model, 0, 7), QString("1.5"));
        QCOMPARE(shown(model, 7, 0), QString("0.6667"));
        // Outside the 8 x 8 square, so computed from the changed space:
        QCOMPARE(shown(model, 12, 7), QString("0.625"));
        // Note 19 is note 7 one repetition up: 1.25 * 2.
        QCOMPARE(shown(model, 0, 19), QString("2.5"));
        QCOMPARE(shown(model, 19, 12), QString("0.8"));
        // A cell of an unchanged pair is computed like any other.
        QCOMPARE(shown(model, 8, 3), QString("0.75"));
        QCOMPARE(shown(model, 19, 19), QString("1"));
    }

    void growingInArbitraryModeKeepsTypedWeights()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);
        model.setIntervalMode(ScaleSpaceModel::Weight);
        // Typing a weight switches the model to Arbitrary, where no function fills the cells added
        // later.
        QVERIFY(model.setData(model.index(2, 5), "0.25", Qt::EditRole));

        model.setRange(30);
        // One typed weight holds for both directions of its pair.
        QCOMPARE(model.weightValue(2, 5), 0.25L);
        QCOMPARE(model.weightValue(5, 2), 0.25L);
        // Weights the function gave before the switch stay in the cells: 3/2 still weighs 1/6.
        QCOMPARE(model.weightValue(0, 7), 1.0L / 6);
        // Notes 17 and 20 lie beyond the old 13, so these cells are new and start at 1.
        QCOMPARE(model.weightValue(2, 17), 1.0L);
        QCOMPARE(model.weightValue(20, 3), 1.0L);
        QCOMPARE(shown(model, 29, 0), QString("1.0000e+00"));

        // A reset recomputes every cell: all weights become 1, the mode stays.
        model.reset();
        QCOMPARE(model.getWeightMode(), ScaleSpaceModel::Arbitrary);
        QCOMPARE(model.weightValue(2, 5), 1.0L);
        QCOMPARE(model.weightValue(0, 7), 1.0L);
    }

    void attenuationRoundTrip_data()
    {
        QTest::addColumn<bool>("arbitrary");
        QTest::newRow("typed weights") << true;
        QTest::newRow("function weights") << false;
    }

    // Takes the attenuation from 50 over 0 and 75 back to 50. Typed weights have no function to be
    // computed from again, so they must come back from the attenuated values; function weights are
    // held to the same result.
    void attenuationRoundTrip()
    {
        QFETCH(bool, arbitrary);
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);
        model.setIntervalMode(ScaleSpaceModel::Weight);
        // 5/4 weighs 1/20, the start value of the cell when nothing is typed.
        const long double typed = arbitrary ? 0.3L : benedettiWeight(5.0L / 4);
        if (arbitrary)
            QVERIFY(model.setData(model.index(0, 4), "0.3", Qt::EditRole));

        model.setAttenuation(0);
        // Raising to one power and back may round, so these are compared within the relative
        // tolerance of qFuzzyCompare() and not bit for bit.
        QVERIFY(qFuzzyCompare(double(model.weightValue(0, 4)), double(std::pow(typed, 10.0L))));
        QVERIFY(qFuzzyCompare(double(model.weightValue(0, 7)), double(std::pow(1.0L / 6, 10.0L))));
        model.setAttenuation(75);
        // The step from 75 has to undo the combined effect of both earlier ones. If each step took
        // the weights as unattenuated, the powers would multiply and the start value would be
        // lost.
        model.setAttenuation(50);
        QVERIFY(qFuzzyCompare(double(model.weightValue(0, 4)), double(typed)));
        QVERIFY(qFuzzyCompare(double(model.weightValue(4, 0)), double(typed)));
        QVERIFY(qFuzzyCompare(double(model.weightValue(0, 7)), 1.0 / 6));
        QCOMPARE(shown(model, 0, 7), QString("1.6667e-01"));
        QCOMPARE(model.getWeightMode(), arbitrary ? ScaleSpaceModel::Arbitrary : ScaleSpaceModel::Function);
    }

    void weightModeSwitches()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);
        QSignalSpy arbitrary(&model, &ScaleSpaceModel::weightModeArbitrary);
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);

        // Picking "Arbitrary" keeps the weights shown and does not reset.
        model.setWeightMode(ScaleSpaceModel::Arbitrary);
        // The second call asks for the current mode and must not send the signal again.
        model.setWeightMode(ScaleSpaceModel::Arbitrary);
        QCOMPARE(arbitrary.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.weightValue(0, 7), 1.0L / 6);
        // Cells computed from now on get weight 1.
        QCOMPARE(model.interval(0, 19).weight, 1.0L);

        model.setIntervalMode(ScaleSpaceModel::Weight);
        QVERIFY(model.setData(model.index(0, 7), "0.5", Qt::EditRole));
        // The model was Arbitrary before the edit, so typing a weight announces nothing.
        QCOMPARE(arbitrary.count(), 1);

        // A weight function brings back computed weights, silently.
        model.setWeightFunction(uniformWeight);
        QCOMPARE(model.getWeightMode(), ScaleSpaceModel::Function);
        QCOMPARE(arbitrary.count(), 1);
        // The typed 0.5 is gone: setting a function computes every weight anew.
        QCOMPARE(model.weightValue(0, 7), 1.0L);
        QCOMPARE(shown(model, 0, 7), QString("1.0000e+00"));
    }

    void emptySpaceShowsAnEmptyTable()
    {
        ScaleSpace space;
        ScaleSpaceModel model(&space);
        QCOMPARE(model.rowCount(), 0);

        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setWeightFunction(benedettiWeight);
        // The wanted range is kept apart from the number of rows: getRange() says 20 while the
        // table has none.
        model.setRange(20);
        model.setPrecision(6);
        model.setDisplayMode(ScaleSpaceModel::Cents);
        model.setAttenuation(10);
        model.reset();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(model.getRange(), 20);
        QVERIFY(!model.index(0, 1).isValid());
        // index() is invalid in a table without rows, so the edit is refused and no dataChanged
        // may follow.
        QVERIFY(!model.setData(model.index(0, 1), "3/2", Qt::EditRole));
        QCOMPARE(changes.count(), 0);
        // Accessors beyond the table stay safe with nothing to compute from.
        QCOMPARE(model.interval(0, 3).size, 1.0L);
        // The value is a unison, 0 cents, written with the precision of 6 and the display mode set
        // above.
        QCOMPARE(model.makeValue(0, 3), QString("0.000000e+00"));

        // A space with notes brings the table back at the range asked for.
        space.setSizePattern(twelveNotePattern());
        // The space does not tell the model about its new notes; the reset makes it read them.
        model.reset();
        QCOMPARE(model.rowCount(), 20);
        // The settings made while the table was empty apply now: the size is 3, and 1200 * log2(3)
        // is 1901.955 cents.
        QCOMPARE(shown(model, 0, 19), QString("1.901955e+03"));

        // Emptied again under a shown table: the next reset empties the table.
        space.setSizePattern({});
        // The range grows while the table still shows cells of a space that no longer has notes,
        // so growing must cope with nothing to compute from.
        model.setRange(25);
        model.reset();
        QCOMPARE(model.rowCount(), 0);
        model.setScaleSpace(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void defaultText_data()
    {
        QTest::addColumn<int>("intervalMode");
        QTest::addColumn<int>("displayMode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decimal size") << int(ScaleSpaceModel::Size) << int(ScaleSpaceModel::Decimal) << "1";
        // The unison, ratio 1, is 0 in cents. Weights have no cents, so the display mode leaves
        // their default at 1.
        QTest::newRow("size in cents") << int(ScaleSpaceModel::Size) << int(ScaleSpaceModel::Cents) << "0";
        QTest::newRow("weight") << int(ScaleSpaceModel::Weight) << int(ScaleSpaceModel::Decimal) << "1";
        QTest::newRow("weight in a cents table") << int(ScaleSpaceModel::Weight) << int(ScaleSpaceModel::Cents) << "1";
    }

    void defaultText()
    {
        QFETCH(int, intervalMode);
        QFETCH(int, displayMode);
        QFETCH(QString, expected);
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setIntervalMode(static_cast<ScaleSpaceModel::IntervalMode>(intervalMode));
        model.setDisplayMode(static_cast<ScaleSpaceModel::DisplayMode>(displayMode));
        QCOMPARE(model.defaultText(), expected);
    }

    // Rows hold the typed text, whether it counts as a number, and the value handed back. In cents
    // mode a size is converted to a ratio, and refused text gives 1 in each mode.
    void makeDataValue_data()
    {
        QTest::addColumn<int>("intervalMode");
        QTest::addColumn<int>("displayMode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<long double>("expected");
        const int size = ScaleSpaceModel::Size, weight = ScaleSpaceModel::Weight;
        const int decimal = ScaleSpaceModel::Decimal, cents = ScaleSpaceModel::Cents;

        QTest::newRow("fraction") << size << decimal << "3/2" << true << 1.5L;
        QTest::newRow("fraction with spaces around") << size << decimal << "  3/2  " << true << 1.5L;
        QTest::newRow("mixed number") << size << decimal << "1 1/2" << true << 1.5L;
        QTest::newRow("negative integer") << size << decimal << "-5" << true << -5.0L;
        // 1.1 has no exact binary form, so a value parsed as double and widened afterwards would
        // differ from 1.1L.
        QTest::newRow("decimal at long double precision") << size << decimal << "1.1" << true << 1.1L;
        QTest::newRow("exponent") << size << decimal << "1e3" << true << 1000.0L;
        QTest::newRow("integer read as a fraction") << size << decimal << "12" << true << 12.0L;
        QTest::newRow("whole part beyond 32 bits") << size << decimal << "99999999999" << true << 0.0L;
        // Cents become a ratio by 2^(cents / 1200): 1200 gives 2, -1200 gives 1/2 and 0 gives 1.
        QTest::newRow("octave in cents") << size << cents << "1200" << true << 2.0L;
        QTest::newRow("octave down in cents") << size << cents << "-1200" << true << 0.5L;
        QTest::newRow("unison in cents") << size << cents << "0" << true << 1.0L;
        // The fraction is read first and then converted: 3/2 means 1.5 cents here and not a fifth.
        QTest::newRow("fraction of a cent") << size << cents << "3/2" << true << std::pow(2.0L, 1.5L / 1200);
        // The display mode concerns sizes only, so a typed weight of 0.5 stays 0.5.
        QTest::newRow("weight is not converted") << weight << cents << "0.5" << true << 0.5L;
        QTest::newRow("weight fraction") << weight << decimal << "1/4" << true << 0.25L;

        QTest::newRow("empty") << size << decimal << "" << false << 1.0L;
        QTest::newRow("blank") << size << decimal << "   " << false << 1.0L;
        QTest::newRow("words") << size << decimal << "fifth" << false << 1.0L;
        // Spaces are accepted around a number and between the whole part and its fraction, but not
        // around the slash.
        QTest::newRow("spaced slash") << size << decimal << "3 / 2" << false << 1.0L;
        QTest::newRow("decimal comma") << size << decimal << "1,5" << false << 1.0L;
        // A division by zero is refused as text and never reaches the cell as an infinite value.
        QTest::newRow("zero denominator") << size << decimal << "1/0" << false << 1.0L;
        QTest::newRow("mixed zero denominator") << size << decimal << "2 1/0" << false << 1.0L;
        QTest::newRow("zero denominator as a weight") << weight << decimal << "1/0" << false << 1.0L;
        QTest::newRow("zero denominator in cents") << size << cents << "-3 1/0" << false << 1.0L;
    }

    void makeDataValue()
    {
        QFETCH(int, intervalMode);
        QFETCH(int, displayMode);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(long double, expected);

        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setIntervalMode(static_cast<ScaleSpaceModel::IntervalMode>(intervalMode));
        model.setDisplayMode(static_cast<ScaleSpaceModel::DisplayMode>(displayMode));

        // The flag starts with the wrong answer, so the test fails if makeDataValue() leaves it
        // unset.
        bool ok = !accepted;
        const long double value = model.makeDataValue(model.index(0, 7), text, Qt::EditRole, ok);
        QCOMPARE(ok, accepted);
        QCOMPARE(value, expected);
    }

    void makeDataValueInCentsIsLongDouble()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        model.setDisplayMode(ScaleSpaceModel::Cents);
        bool ok = false;
        const long double fifth = model.makeDataValue(model.index(0, 7), "702", Qt::EditRole, ok);
        QVERIFY(ok);
        QVERIFY(std::fabs(fifth - 1.5000389892858181L) < 1e-15L);
        // Typed text and a plain number must pass through the same conversion, as the two results
        // are compared without tolerance.
        QCOMPARE(model.forceEditValueRatio(702), fifth);
    }

    void makeDataValueRefusesWhatIsNoEdit_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        // The interval of a note with itself stays a unison, so a cell on the diagonal takes no
        // value.
        QTest::newRow("diagonal") << 4 << 4 << QVariant("3/2") << int(Qt::EditRole);
        QTest::newRow("display role") << 0 << 7 << QVariant("3/2") << int(Qt::DisplayRole);
        // index(-1, -1) gives an invalid index, as a view has when no cell is current.
        QTest::newRow("invalid index") << -1 << -1 << QVariant("3/2") << int(Qt::EditRole);
        QTest::newRow("no value") << 0 << 7 << QVariant() << int(Qt::EditRole);
        // A QSize has no conversion to text, unlike a number held in a variant.
        QTest::newRow("not text") << 0 << 7 << QVariant(QSize(3, 2)) << int(Qt::EditRole);
    }

    void makeDataValueRefusesWhatIsNoEdit()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, role);
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        // Starts as true, so a refusal that forgets to clear the flag is noticed.
        bool ok = true;
        QCOMPARE(model.makeDataValue(model.index(row, column), value, role, ok), 1.0L);
        QVERIFY(!ok);
    }

    void forceEditValueRatio()
    {
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpaceModel model(&space);
        // In decimal mode the number is already a ratio and passes through unchanged.
        QCOMPARE(model.forceEditValueRatio(702), 702.0L);
        model.setDisplayMode(ScaleSpaceModel::Cents);
        // 2400 cents are two octaves: 2^(2400 / 1200) = 4.
        QCOMPARE(model.forceEditValueRatio(2400), 4.0L);
        QCOMPARE(model.forceEditValueRatio(-1200), 0.5L);
    }
};

QTEST_APPLESS_MAIN(TestScaleSpaceModel)
#include "tst_scalespacemodel.moc"
