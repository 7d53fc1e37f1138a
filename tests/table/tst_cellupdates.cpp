// A change of the whole table reaches each cell when the cell is next read. These
// tests hold that to the values the cells would have had if every change had been
// carried into every cell at once: after any history of changes, a cell read late
// equals, bit for bit, a cell read after each step, and with computed weights it
// equals the cell of a model made afresh with the final settings.

#include "modelfixture.h"

#include "numberformat.h"
#include "scalespace.h"
#include "tuningrules.h"
#include "weights.h"

#include <QTest>
#include <QUndoStack>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// More than two repetitions of the twelve-note space: notes 0 to 29 give pairs within one
// repetition, across one and across two, and cells 12 or 24 apart that hold the repetition itself.
constexpr int startRange = 30;

// Compares the 10 value bytes of an extended long double and leaves out the padding behind them.
// Unlike ==, this tells 0 from -0 and finds a NaN equal to one with the same bits, which matters
// for sizes that do not fit an interval.
bool sameBits(const long double& one, const long double& other)
{
    return std::memcmp(&one, &other, 10) == 0;
}

// The precision of 21 is enough for a 64-bit mantissa, so two values that differ only in their
// last bit still read differently in a failure message.
QString describe(const ScaleSpaceModel::CellCache& cell)
{
    return QStringLiteral("%1 / %2 (%3 / %4)")
        .arg(ldtqs(cell.interval.size, 21, true), ldtqs(cell.interval.weight, 21, true), cell.sizeString,
             cell.weightString);
}

/// The first cell where the two models differ in size, weight or either text, or an empty text.
QString firstDifference(const ScaleSpaceModel& model, const ScaleSpaceModel& reference)
{
    // Tables of different size are told apart first, because cellCache() throws for a cell the
    // smaller one does not have.
    if (model.rowCount() != reference.rowCount())
        return QStringLiteral("%1 rows against %2").arg(model.rowCount()).arg(reference.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            // This read is part of the test: it makes a cell take over the changes still waiting
            // for it. After a full comparison without a difference both models have had every cell
            // read.
            const ScaleSpaceModel::CellCache& cell = model.cellCache(row, column);
            const ScaleSpaceModel::CellCache& expected = reference.cellCache(row, column);
            if (!sameBits(cell.interval.size, expected.interval.size)
                || !sameBits(cell.interval.weight, expected.interval.weight) || cell.sizeString != expected.sizeString
                || cell.weightString != expected.weightString)
                return QStringLiteral("cell (%1, %2): %3, expected %4")
                    .arg(row)
                    .arg(column)
                    .arg(describe(cell), describe(expected));
        }
    }
    // An empty text means that the tables are equal; the callers test for it with isEmpty().
    return QString();
}

// The values are dropped because the read itself is the purpose: it brings each cell up to date
// before the next step comes.
void readEveryCell(const ScaleSpaceModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            model.cellCache(row, column);
    }
}

// Any name other than "uniform" gives the Benedetti weights.
SizeToWeightFunction namedFunction(const QString& name)
{
    return name == "uniform" ? SizeToWeightFunction(uniformWeight) : SizeToWeightFunction(benedettiWeight);
}

/// One step of a history, written as words: "attenuation 40", "function uniform",
/// "size 3 16 3/2" (typed into the size table), "weight 2 5 0.5" (typed into the
/// weight table), "precision 6", "cents", "decimal", "range 20", "reset", "arbitrary",
/// "space 7 0 1.25" (a pair size changed behind the model's back, as the window
/// does before it resets), "read 3 4" (one cell read, as a repaint would), "undo" and
/// "redo" (through the model's undo stack).
void apply(ScaleSpaceModel& model, ScaleSpace& space, const QString& step)
{
    const QStringList words = step.split(' ');
    const QString& what = words.at(0);
    if (what == "undo" || what == "redo") {
        // The stack is found as a child of the model, which is how startModel() attaches it. For a
        // model without one the check below fails.
        QUndoStack* stack = model.findChild<QUndoStack*>();
        // QVERIFY returns from this function only: the failure is recorded for the running test,
        // and the caller goes on with its next step.
        QVERIFY(stack && (what == "undo" ? stack->canUndo() : stack->canRedo()));
        if (what == "undo")
            stack->undo();
        else
            stack->redo();
    } else if (what == "attenuation") {
        model.setAttenuation(words.at(1).toInt());
    } else if (what == "function") {
        model.setWeightFunction(namedFunction(words.at(1)));
    } else if (what == "size" || what == "weight") {
        // The mode decides which table the typed text goes into, so it has to be set before
        // setData(). It stays set after the step.
        model.setIntervalMode(what == "size" ? ScaleSpaceModel::Size : ScaleSpaceModel::Weight);
        // Row and column are the notes the interval goes from and to. An edit the model refuses
        // fails the test, so a history cannot quietly lose a step.
        QVERIFY(model.setData(model.index(words.at(1).toInt(), words.at(2).toInt()), words.at(3), Qt::EditRole));
    } else if (what == "precision") {
        model.setPrecision(words.at(1).toInt());
    } else if (what == "cents" || what == "decimal") {
        model.setDisplayMode(what == "cents" ? ScaleSpaceModel::Cents : ScaleSpaceModel::Decimal);
    } else if (what == "range") {
        model.setRange(words.at(1).toInt());
    } else if (what == "reset") {
        model.reset();
    } else if (what == "arbitrary") {
        model.setWeightMode(ScaleSpaceModel::Arbitrary);
    } else if (what == "space") {
        // The notes come in the opposite order to the "size" step: "space 7 0 1.25" changes the
        // interval from note 0 up to note 7, which is cell (0, 7). No call to the model follows,
        // so its cells keep the old size for now.
        space.setIntervalSize(words.at(1).toInt(), words.at(2).toInt(), words.at(3).toDouble());
    } else if (what == "read") {
        model.cellCache(words.at(1).toInt(), words.at(2).toInt());
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

/// A model over the space with the Benedetti weights, and an undo stack of its own.
std::unique_ptr<ScaleSpaceModel> startModel(ScaleSpace& space, int range = startRange)
{
    // The model keeps using the space it is given, so the space must outlive it. The tests declare
    // their spaces first, which destroys the models before them.
    auto model = std::make_unique<ScaleSpaceModel>(&space);
    // The model is the parent of the stack and deletes it; the stack also becomes reachable for
    // apply() through findChild().
    model->setUndoStack(new QUndoStack(model.get()));
    model->setWeightFunction(benedettiWeight);
    // The range is set last, so the cells gained beyond the first 13 notes are made with the
    // Benedetti function already in place.
    model->setRange(range);
    return model;
}

void applyAll(ScaleSpaceModel& model, ScaleSpace& space, const QStringList& steps)
{
    for (const QString& step : steps)
        apply(model, space, step);
}

} // namespace

// Models that are compared never share a ScaleSpace: a typed size is written into the space, so an
// edit in one model would otherwise change what the other one computes from.
class TestCellUpdates final : public QObject
{
    Q_OBJECT

private slots:
    void lateReadsEqualReadsAfterEachStep_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Attenuation starts at 50, where weights keep their value. The history takes two small
        // steps, then both ends: 0 raises weights to the power 10, 100 to the power 0.1.
        QTest::newRow("attenuation steps") << QStringList{"attenuation 49", "attenuation 48", "attenuation 0",
                                                          "attenuation 100"};
        QTest::newRow("weight functions") << QStringList{"function uniform", "attenuation 20", "function benedetti"};
        // A weight below 1 is stored for its pair and leaves the other weights alone, but later
        // attenuation steps change it too. The second value for (2, 5) is typed between two such
        // steps.
        QTest::newRow("typed weights below 1") << QStringList{"weight 2 5 0.5", "weight 17 3 0.01", "attenuation 30",
                                                              "weight 2 5 0.25", "attenuation 70"};
        // A weight above 1 becomes 1 and divides all others: typing 4 at (0, 7) turns the 0.5 at
        // (2, 5) into 0.125. The last two steps type into the same pair from its two sides, since
        // (13, 29) and (29, 13) share one weight.
        QTest::newRow("typed weights of 1 and more")
            << QStringList{"weight 2 5 0.5", "weight 0 7 4", "attenuation 40", "weight 13 29 1", "weight 29 13 2.5"};
        QTest::newRow("typed weights, then a function again")
            << QStringList{"weight 1 2 3", "attenuation 10", "function uniform", "weight 4 20 0.125"};
        // Cell (0, 12) holds the repetition itself, so typing 2.01 there moves every interval that
        // reaches into another repetition. The other sizes belong to pairs of notes, of which (3,
        // 16) and (16, 3) are one pair seen upwards and downwards.
        QTest::newRow("typed sizes") << QStringList{"size 3 16 3/2", "attenuation 45", "size 16 3 0.7",
                                                     "size 0 12 2.01", "weight 0 12 0.5", "size 5 9 1.2"};
        QTest::newRow("typed sizes with typed weights")
            << QStringList{"weight 2 5 2", "size 2 17 1.3", "attenuation 60", "size 0 24 4.2", "attenuation 40"};
        // Pair (4, 1) of the space is cell (1, 4), the cell the weight of -3 is typed into. The
        // reset after each "space" step makes the cells take over the new size.
        QTest::newRow("sizes that do not fit an interval")
            // Typing such sizes is refused, so they are put into the space directly.
            << QStringList{"space 4 1 0", "reset", "weight 1 4 -3", "attenuation 20", "precision 6",
                           "space 4 1 -0.5", "reset", "attenuation 100"};
        // Precision and display mode change texts only, so here they are mixed with steps that
        // change the weights under those texts.
        QTest::newRow("texts") << QStringList{"precision 7", "cents", "attenuation 30", "weight 3 4 0.3",
                                              "decimal", "precision 2", "attenuation 31"};
        // Shrinking to 12 drops the cells of notes 12 to 29. The typed weight then makes the mode
        // Arbitrary, so the cells gained by growing again start with weight 1 and are divided by
        // nothing typed earlier.
        QTest::newRow("range changes between") << QStringList{"attenuation 40", "range 12", "weight 3 8 2",
                                                              "range 27", "attenuation 41", "range 30"};
        // Notes 0 to 9 keep their Benedetti weights through the shrinking, while the cells grown
        // afterwards have weight 1. The final reset sets all weights to 1.
        QTest::newRow("picked arbitrary, then grown")
            << QStringList{"arbitrary", "range 10", "attenuation 20", "range 30", "attenuation 50", "reset"};
        // A late read must not pick up the changed space too early. After "space 7 0 1.25" cell
        // (0, 7) keeps size 1.5, the cells grown to range 40 are computed with 1.25, and
        // attenuation 41 takes its weights from the changed space although the old sizes stay.
        QTest::newRow("space changed behind the model's back")
            << QStringList{"attenuation 40", "space 7 0 1.25", "precision 5", "range 40", "attenuation 41",
                           "size 2 9 1.1", "space 3 1 1.1", "attenuation 60", "cents"};
        // The reads leave cells behind by different numbers of steps: (3, 4) is read early and
        // again late, (20, 21) once in the middle, and most cells not until the comparison.
        QTest::newRow("cells read between the steps")
            << QStringList{"attenuation 40", "read 3 4", "weight 3 4 5", "read 20 21", "attenuation 42",
                           "read 0 29", "precision 3", "read 3 4", "attenuation 41"};
        // The three edits are undone and redone across a precision change that is no entry of the
        // undo stack. Counting the edits in force after each undo or redo gives 2, 1, 2, 3, 2, 1,
        // 0, 1, so only the 0.5 at (2, 5) is left at the end.
        QTest::newRow("undone weights of 1 and more")
            << QStringList{"weight 2 5 0.5", "weight 0 7 4", "read 3 4", "weight 13 29 2.5", "undo", "read 29 13",
                           "undo", "redo", "precision 6", "redo", "undo", "undo", "undo", "redo"};
        // Notes 0 and 12 and notes 5 and 17 are a repetition apart, so both sizes change the
        // repetition after weights were typed. Of the four edits, three, two, three, two and then
        // one remain in force.
        QTest::newRow("undone repetitions over typed weights")
            << QStringList{"weight 2 5 0.5", "weight 1 9 3", "size 0 12 2.01", "read 0 12", "cents",
                           "size 5 17 2.02", "undo", "read 4 5", "undo", "redo", "undo", "undo"};
        // The cells of notes 12 to 29 are dropped and made anew between the edits and their undo,
        // and cut again to 20 before the second undo. Undoing therefore meets cells that did not
        // exist when the edit was made.
        QTest::newRow("undone after the range moved")
            << QStringList{"weight 2 5 0.5", "weight 0 7 4", "range 12", "read 3 4", "range 30", "undo", "redo",
                           "range 20", "undo", "range 30"};
    }

    void lateReadsEqualReadsAfterEachStep()
    {
        QFETCH(QStringList, steps);
        ScaleSpace lateSpace("just", twelveNotePattern());
        ScaleSpace eachSpace("just", twelveNotePattern());
        auto late = startModel(lateSpace);
        auto each = startModel(eachSpace);
        // The reference model starts with no cell waiting, so each step below acts on a table that
        // is fully up to date.
        readEveryCell(*each);
        for (const QString& step : steps) {
            apply(*late, lateSpace, step);
            apply(*each, eachSpace, step);
            readEveryCell(*each);
        }
        // In histories without "read" steps this is the first time the cells of the late model are
        // read after the steps began.
        const QString difference = firstDifference(*late, *each);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // No cell shows the weight mode, so it is compared separately.
        QCOMPARE(late->getWeightMode(), each->getWeightMode());
    }

    // Undo puts back every size, weight and text the edit or the change of the weighting
    // changed, bit for bit, whether or not the cells were read in between; redo makes it
    // again exactly.
    void undoRestoresEveryCell_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("between");
        // Weights typed before, between and after attenuation steps: the 0.5 has been raised to a
        // power and divided by the 3 typed later, so undo cannot get it back from the typed text
        // alone.
        const QStringList typed{"weight 2 5 0.5", "attenuation 30", "weight 17 3 0.01", "weight 1 9 3",
                                "attenuation 45"};
        // "read every cell" is no step that apply() knows; the test itself turns it into
        // readEveryCell().
        const QStringList everyCell{"read every cell"};
        // Undo is tried on cells that never saw the edit, on a table where two cells did, and on
        // one where all did.
        for (const QStringList& between : {QStringList(), QStringList{"read 2 3", "read 29 0"}, everyCell}) {
            const QString reads = between.isEmpty() ? "nothing read" : between == everyCell ? "all read" : "two read";
            // The first typed weight also changes the mode from Function to Arbitrary, and undo
            // has to take that back as well.
            QTest::addRow("first weight of 4, %s", qPrintable(reads)) << QStringList() << "weight 3 16 4" << between;
            QTest::addRow("weight of 4 over typed weights, %s", qPrintable(reads)) << typed << "weight 3 16 4"
                                                                                 << between;
            // At 1 the typed weight meets the limit exactly, and dividing the other weights by it
            // leaves them as they are.
            QTest::addRow("weight of 1 over typed weights, %s", qPrintable(reads)) << typed << "weight 16 3 1"
                                                                                 << between;
            QTest::addRow("repetition over typed weights, %s", qPrintable(reads)) << typed << "size 0 24 4.1"
                                                                                << between;
            QTest::addRow("pair size over typed weights, %s", qPrintable(reads)) << typed << "size 1 9 1.3"
                                                                               << between;
        }
        QTest::newRow("repetition after an attenuation step")
            << QStringList{"weight 2 5 0.5", "attenuation 30"} << "size 0 24 4.1" << everyCell;
        // These change the weighting and not a single cell. Over typed weights the mode is
        // Arbitrary beforehand; after the attenuation step alone it is Function.
        for (const char* change : {"attenuation 20", "function uniform", "arbitrary"}) {
            QTest::addRow("%s over typed weights", change) << typed << change << QStringList{"read 1 2"};
            QTest::addRow("%s, all read", change) << QStringList{"attenuation 40"} << change << everyCell;
        }
        // Cell (4, 5) is read before the weight of 2 divides it and again after the 4 does. The
        // "cents" step changes the texts between the edit and its undo, so undo must not bring
        // back decimal size texts.
        QTest::newRow("weight of 4 over a weight of 2")
            << QStringList{"weight 2 5 0.5", "read 4 5", "weight 1 9 2", "precision 6"} << "weight 3 16 4"
            << QStringList{"read 4 5", "cents"};
    }

    void undoRestoresEveryCell()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, edit);
        QFETCH(QStringList, between);
        // Three tables share the history: the first takes the edit, its undo and its redo, the
        // second never sees the edit, and the third sees it once and is never undone.
        ScaleSpace space("just", twelveNotePattern());
        ScaleSpace beforeSpace("just", twelveNotePattern());
        ScaleSpace afterSpace("just", twelveNotePattern());
        auto model = startModel(space);
        auto beforeModel = startModel(beforeSpace);
        auto afterModel = startModel(afterSpace);
        applyAll(*model, space, before);
        applyAll(*beforeModel, beforeSpace, before);
        applyAll(*afterModel, afterSpace, before);
        // Edits go through the undo stack; changes of the weighting keep what they replaced.
        const bool weighting = !edit.startsWith("size") && !edit.startsWith("weight");
        // Each redo() of a weighting change fills the record again, and undo() restores from the
        // latest one. The record has to stay outside the two lambdas for that.
        ScaleSpaceModel::WeightingRecord record;
        auto* stack = model->findChild<QUndoStack*>();
        // The first call makes an edit, as nothing has been undone yet and canRedo() is false.
        // Later calls follow an undo and go through the stack. A weighting change is made anew
        // each time.
        const auto redo = [&] {
            if (weighting)
                record = model->changeWeighting([&] { apply(*model, space, edit); });
            else if (stack->canRedo())
                stack->redo();
            else
                apply(*model, space, edit);
        };
        const auto undo = [&] {
            if (weighting)
                model->restoreWeighting(record);
            else
                stack->undo();
        };
        redo();
        apply(*afterModel, afterSpace, edit);
        const auto readBetween = [&] {
            for (const QString& step : between) {
                if (step == "read every cell")
                    readEveryCell(*model);
                else
                    apply(*model, space, step);
            }
        };
        // A step between that is not a read changes the other tables the same way.
        for (const QString& step : between) {
            // The test also covers "read every cell". The reference tables skip reads because
            // firstDifference() reads all their cells anyway.
            if (!step.startsWith("read")) {
                apply(*beforeModel, beforeSpace, step);
                apply(*afterModel, afterSpace, step);
            }
        }
        readBetween();
        undo();
        // The comparison reads every cell, so the redo and the second undo start from a table that
        // is up to date, whatever was read between.
        QString difference = firstDifference(*model, *beforeModel);
        QVERIFY2(difference.isEmpty(), qPrintable("undo: " + difference));
        QCOMPARE(model->getWeightMode(), beforeModel->getWeightMode());
        redo();
        difference = firstDifference(*model, *afterModel);
        QVERIFY2(difference.isEmpty(), qPrintable("redo: " + difference));
        // Repeating "cents" here does nothing, because the model is already in that mode.
        readBetween();
        undo();
        difference = firstDifference(*model, *beforeModel);
        QVERIFY2(difference.isEmpty(), qPrintable("second undo: " + difference));
        // The texts put back stay right when they are formatted again.
        for (const QString& step : {"cents", "precision 5"}) {
            apply(*model, space, step);
            apply(*beforeModel, beforeSpace, step);
            difference = firstDifference(*model, *beforeModel);
            QVERIFY2(difference.isEmpty(), qPrintable(step + ": " + difference));
        }
    }

    // Each history has to end in Function mode: a fresh model knows the final function,
    // attenuation and sizes, but no typed weight. The last two columns name that final function
    // and attenuation.
    void computedWeightsEqualAFreshModel_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("attenuation");
        QTest::newRow("attenuation steps") << QStringList{"attenuation 51", "attenuation 52", "attenuation 37"}
                                           << "benedetti" << 37;
        QTest::newRow("function and back") << QStringList{"function uniform", "attenuation 3", "function benedetti"}
                                           << "benedetti" << 3;
        // Picking a function discards the typed weights and their division by 4, but keeps the
        // attenuation of 80.
        QTest::newRow("typed weights dropped by a function")
            << QStringList{"weight 2 5 0.5", "weight 0 7 4", "attenuation 80", "function uniform"} << "uniform" << 80;
        QTest::newRow("typed sizes") << QStringList{"size 3 16 3/2", "attenuation 45", "size 0 12 2.01",
                                                     "size 4 11 1.7", "attenuation 46"}
                                     << "benedetti" << 46;
        // Only 5 x 5 cells exist while the attenuation and the size change, so the cells grown
        // afterwards must be computed with both.
        QTest::newRow("range grown after changes")
            << QStringList{"range 5", "attenuation 90", "size 1 3 1.2", "range 30"} << "benedetti" << 90;
    }

    void computedWeightsEqualAFreshModel()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, function);
        QFETCH(int, attenuation);
        ScaleSpace space("just", twelveNotePattern());
        auto model = startModel(space);
        for (const QString& step : steps)
            apply(*model, space, step);

        // The copied pattern already holds the typed sizes, so the fresh model computes from them
        // without any edit.
        ScaleSpace freshSpace("fresh", space.getSizePattern());
        ScaleSpaceModel fresh(&freshSpace);
        fresh.setRange(model->getRange());
        fresh.setWeightFunction(namedFunction(function));
        fresh.setAttenuation(attenuation);
        const QString difference = firstDifference(*model, fresh);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // And the fresh model's cells are the engine's values for the space.
        for (const auto& [row, column] : {std::pair{0, 7}, {16, 3}, {29, 0}, {12, 24}}) {
            const long double size = freshSpace.getIntervalSize(column, row);
            QVERIFY(sameBits(fresh.interval(row, column).size, size));
            QVERIFY(sameBits(fresh.interval(row, column).weight,
                             attenuatedWeight(namedFunction(function), size, attenuation)));
        }
    }

    void modelWithoutCellsTakesEverySetting()
    {
        ScaleSpace empty;
        // The cast gives the list one element type; a plain nullptr beside &empty would leave it
        // undeduced.
        for (ScaleSpace* space : {static_cast<ScaleSpace*>(nullptr), &empty}) {
            ScaleSpaceModel model;
            model.setScaleSpace(space);
            model.setWeightFunction(benedettiWeight);
            model.setAttenuation(20);
            model.setPrecision(6);
            model.setDisplayMode(ScaleSpaceModel::Cents);
            model.setRange(40);
            model.setWeightMode(ScaleSpaceModel::Arbitrary);
            model.setAttenuation(30);
            QCOMPARE(model.rowCount(), 0);
            // The range of 40 is stored, but without notes there is no cell to hand out.
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, model.cellCache(0, 0));
        }
    }

    void largeTableFollowsWholeTableChanges()
    {
        // A 22-note space over 1024 notes: the cells far from the corner see each change.
        ScaleSpace space("22", twentyTwoNotePattern());
        ScaleSpaceModel model(&space);
        model.setWeightFunction(benedettiWeight);
        model.setRange(1024);
        model.setIntervalMode(ScaleSpaceModel::Weight);
        // Notes 977 and 1000 are 23 apart, a repetition and one note, and the cell lies near the
        // far corner.
        const long double size = space.getIntervalSize(1000, 977);
        QCOMPARE(model.interval(977, 1000).size, size);

        model.setAttenuation(0);
        QCOMPARE(model.weightValue(977, 1000), attenuatedWeight(benedettiWeight, size, 0));
        QVERIFY(model.setData(model.index(3, 16), "4", Qt::EditRole));
        // The typed 4 becomes 1 and every other weight is divided by 4, even this far from the
        // edited cell.
        QCOMPARE(model.weightValue(977, 1000), attenuatedWeight(benedettiWeight, size, 0) / 4);
        QCOMPARE(shown(model, 977, 1000), model.weightText(attenuatedWeight(benedettiWeight, size, 0) / 4));
        QCOMPARE(model.weightValue(16, 3), 1.0L);

        model.setWeightFunction(uniformWeight);
        QCOMPARE(shown(model, 1023, 0), QString("1.0000e+00"));
        model.setIntervalMode(ScaleSpaceModel::Size);
        // Note 22 is note 0 one repetition up, so this edit stretches the repetition to 2.01.
        QVERIFY(model.setData(model.index(0, 22), "2.01", Qt::EditRole));
        QCOMPARE(model.interval(977, 1000).size, space.getIntervalSize(1000, 977));
        // 1012 is 46 x 22, so this cell lies 46 repetitions above note 0 and carries the new
        // repetition in its size.
        QCOMPARE(shown(model, 0, 1012), ldtqs(space.getIntervalSize(1012, 0), 4, false));
    }

    void largeTableUndoesAWeightOverTypedWeights()
    {
        ScaleSpace space("22", twentyTwoNotePattern());
        auto model = startModel(space, 1024);
        model->setIntervalMode(ScaleSpaceModel::Weight);
        auto* stack = model->findChild<QUndoStack*>();
        QVERIFY(model->setData(model->index(5, 30), "0.5", Qt::EditRole));
        QCOMPARE(model->getWeightMode(), ScaleSpaceModel::Arbitrary);
        // Attenuation is still at its start value of 50. This is the weight cell (977, 1000) must
        // return to after the undo.
        const long double function = attenuatedWeight(benedettiWeight, space.getIntervalSize(1000, 977), 50);
        const QString seen = shown(*model, 977, 1000); // read once, as a repaint would

        QVERIFY(model->setData(model->index(3, 16), "4", Qt::EditRole));
        QVERIFY(sameBits(model->weightValue(977, 1000), function / 4));
        stack->undo();
        QVERIFY(sameBits(model->weightValue(977, 1000), function));
        QCOMPARE(shown(*model, 977, 1000), seen);
        // Cells first read after the undo have their weights from before the edit too.
        const long double unread = attenuatedWeight(benedettiWeight, space.getIntervalSize(1010, 1000), 50);
        QVERIFY(sameBits(model->weightValue(1000, 1010), unread));
        QCOMPARE(shown(*model, 30, 5), model->weightText(0.5));
        QCOMPARE(shown(*model, 16, 3), model->weightText(attenuatedWeight(benedettiWeight, space.getIntervalSize(3, 16), 50)));

        stack->redo();
        QVERIFY(sameBits(model->weightValue(977, 1000), function / 4));
        // Cell (1000, 1010) was first read after the undo, and the redo must divide it like the
        // cells read earlier.
        QVERIFY(sameBits(model->weightValue(1000, 1010), unread / 4));
        QCOMPARE(shown(*model, 30, 5), model->weightText(0.5L / 4));
        // The typed 4 is 1 once more, and the earlier 0.5 shows as 0.125 in the line above.
        QCOMPARE(shown(*model, 16, 3), model->weightText(1));
        stack->undo();
        // The second undo takes back the 0.5 as well. That was the first typed weight, so the mode
        // returns to Function and cell (30, 5) to its computed weight.
        stack->undo();
        QCOMPARE(model->getWeightMode(), ScaleSpaceModel::Function);
        QVERIFY(sameBits(model->weightValue(30, 5),
                         attenuatedWeight(benedettiWeight, space.getIntervalSize(5, 30), 50)));
    }
};

QTEST_APPLESS_MAIN(TestCellUpdates)
#include "tst_cellupdates.moc"
