/*
 * Tests how a ScaleSpace stores, answers and edits the interval sizes of a repeating set of notes.
 * A space of n notes is a triangle of n rows whose last column leads to the repetition of note 0;
 * queries fold notes from other repetitions into it, while edits insert or drop a row and a
 * column. Edits report through sizeChanged, which carries the row count plus one, and through
 * spaceTooSmall when the space shrinks to one note or grows from one. A signal spy counts only
 * what is emitted after it is created, so the tests set it up before the edit they watch.
 */
#include "interval.h"
#include "scalespace.h"
#include "testpatterns.h"

#include <QSignalSpy>
#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(SizePattern)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(long double)

namespace {

bool near(long double a, long double b, long double relative = 1e-15L)
{
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

// Rows (a, b, R), (c, d), (e) with distinct values so every move is visible.
const long double a = 1.1L, b = 1.3L, R = 2.0L, c = 1.2L, d = 1.7L, e = 1.4L;
// Row 0 leads from note 0 to notes 1 and 2 and to the repetition R, row 1 from note 1 to note 2
// and the repetition, row 2 from note 2 to the repetition.
SizePattern threeNotes()
{
    return {{a, b, R}, {c, d}, {e}};
}

} // namespace

class TestScaleSpace final : public QObject
{
    Q_OBJECT

private slots:
    // Sizes and weights are kept between LDBL_MIN and LDBL_MAX, so zero, negative and infinite
    // input become finite positive numbers. NaN passes through the clamp unchanged, and callers
    // still have to reckon with it.
    void intervalClamps()
    {
        const Interval low(0, -3);
        QCOMPARE(low.size, LDBL_MIN);
        QCOMPARE(low.weight, LDBL_MIN);
        const Interval high(std::numeric_limits<long double>::infinity(), 1);
        QCOMPARE(high.size, LDBL_MAX);
        Interval nan;
        nan.setInterval(std::numeric_limits<long double>::quiet_NaN(), 0.5L);
        QVERIFY(std::isnan(nan.size));
        QCOMPARE(nan.weight, 0.5L);
        QCOMPARE(Interval().size, 1.0L);
        QCOMPARE(Interval().weight, 1.0L);
    }

    void getIntervalSize_data()
    {
        QTest::addColumn<int>("i");
        QTest::addColumn<int>("j");
        QTest::addColumn<long double>("expected");
        QTest::newRow("fifth") << 7 << 0 << 1.5L;
        QTest::newRow("fifth down") << 0 << 7 << 2.0L / 3;
        QTest::newRow("octave") << 12 << 0 << 2.0L;
        // 19 is note 7 one repetition up, so 1.5 * 2 = 3. In the same way -5 is note 7 one
        // repetition down, 1.5 / 2 = 0.75.
        QTest::newRow("twelfth") << 19 << 0 << 3.0L;
        QTest::newRow("below note 0") << -5 << 0 << 0.75L;
        QTest::newRow("from note 1") << 8 << 1 << 1.5L;
        QTest::newRow("unison") << 5 << 5 << 1.0L;
        QTest::newRow("two octaves below") << -24 << 0 << 0.25L;
    }

    void getIntervalSize()
    {
        QFETCH(int, i);
        QFETCH(int, j);
        QFETCH(long double, expected);
        const ScaleSpace space("12edo", twelveNotePattern());
        QVERIFY2(near(space.getIntervalSize(i, j), expected), qPrintable(QString::number(double(space.getIntervalSize(i, j)))));
    }

    void intervalArithmeticIsConsistent()
    {
        const ScaleSpace space("12edo", twelveNotePattern());
        // The two ranges reach more than two repetitions to either side of note 0 and put either
        // note on top. Each pair must invert when swapped and double when its first note rises by
        // 12.
        for (int i = -26; i <= 26; i += 3) {
            for (int j = -25; j <= 25; j += 4) {
                QVERIFY(near(space.getIntervalSize(i, j), 1 / space.getIntervalSize(j, i), 1e-17L));
                QVERIFY(near(space.getIntervalSize(i + 12, j), 2 * space.getIntervalSize(i, j), 1e-17L));
            }
        }
        QCOMPARE(space.getIntervalSize(3, 3), 1.0L);
    }

    void baseNotesAndRepetition()
    {
        const ScaleSpace space("12edo", twelveNotePattern());
        // The base note is never negative, unlike the result of % in C++, which would give -1
        // here.
        QCOMPARE(space.getBaseNote(-1), 11);
        QCOMPARE(space.getBaseNote(12), 0);
        QCOMPARE(space.getBaseNote(19), 7);
        // Repetitions multiply: three octaves are 2^3 = 8, and one downwards is 1/2.
        QCOMPARE(space.repetitionIntervalSize(3), 8.0L);
        QCOMPARE(space.repetitionIntervalSize(-1), 0.5L);
    }

    void constructorRejectsNonTriangular()
    {
        // The second row should hold one size. The pattern is dropped as a whole and the space
        // stays empty, but the name is kept.
        const ScaleSpace space("bad", {{1.5L, 2}, {1.5L, 2}});
        QVERIFY(space.getSizePattern().empty());
        QCOMPARE(space.getName(), QString("bad"));
    }

    void setSizePatternSignalsEvenWhenRejected()
    {
        ScaleSpace space("three", threeNotes());
        QSignalSpy spy(&space, &ScaleSpace::sizeChanged);
        // The third row is one too long, so the old pattern stays. The signal is sent all the
        // same, with 4 for the three rows that remain, so receiving it does not prove that
        // anything changed.
        space.setSizePattern({{1, 2, 3}, {1, 2}, {1, 2}});
        QCOMPARE(space.getSizePattern(), threeNotes());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 4);

        // An empty pattern is accepted, unlike a malformed one. The signal then carries 1, and the
        // repetition size becomes 0.
        space.setSizePattern({});
        QVERIFY(space.getSizePattern().empty());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), 1);
        QCOMPARE(space.repetitionIntervalSize(5), 0.0L);
    }

    void emptySpaceIsSafe()
    {
        ScaleSpace space;
        // With no rows there is no repetition to fold notes into, so sizes fall back to 1 and base
        // notes to 0. Adding and removing do nothing and send no signal; a first note can only
        // come from setSizePattern.
        QCOMPARE(space.getIntervalSize(3, -2), 1.0L);
        QCOMPARE(space.getBaseNote(-7), 0);
        space.setIntervalSize(1, 0, 3);
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        QSignalSpy small(&space, &ScaleSpace::spaceTooSmall);
        space.addNote(0, {});
        space.removeNote(0);
        QVERIFY(space.getSizePattern().empty());
        QCOMPARE(sizes.count(), 0);
        QCOMPARE(small.count(), 0);
        QVERIFY(space.makeSubSizePattern({0, 1}) == SizePattern({{1.0L}}));
    }

    void setIntervalSize()
    {
        ScaleSpace space("12edo", twelveNotePattern());
        // The highest upper note allowed is the repetition itself, so this changes the size of the
        // repetition from 2 to 3.
        space.setIntervalSize(12, 0, 3);
        QCOMPARE(space.getIntervalSize(12, 0), 3.0L);
        // Taken after the accepted change, so the four calls below must leave that change in place
        // too.
        const SizePattern before = space.getSizePattern();
        space.setIntervalSize(4, 4, 9);   // unison
        space.setIntervalSize(13, 0, 9);  // past the repetition
        space.setIntervalSize(5, -1, 9);  // negative lower note
        space.setIntervalSize(14, 12, 9); // lower note past the space
        QCOMPARE(space.getSizePattern(), before);
    }

    void addNote_data()
    {
        QTest::addColumn<int>("note");
        QTest::addColumn<SizePattern>("expected");
        // Sizes not supplied become 1. The new note takes position 1, the old notes 1 and 2 move
        // up, and the old sizes between them are kept.
        QTest::newRow("inside") << 1 << SizePattern{{1, a, b, R}, {1, 1, 1}, {c, d}, {e}};
        // The new note becomes note 0. Its row is filled with 1 except for the last column, which
        // keeps R so that the space still repeats at the same size.
        QTest::newRow("below note 0") << 0 << SizePattern{{1, 1, 1, R}, {a, b, R}, {c, d}, {e}};
        QTest::newRow("before repetition") << 3 << SizePattern{{a, b, 1, R}, {c, 1, d}, {1, e}, {1}};
        // A positive multiple of 3 means the place just below the repetition, not position 0.
        // Other notes are folded, so 4 acts like 1.
        QTest::newRow("multiple of n") << 6 << SizePattern{{a, b, 1, R}, {c, 1, d}, {1, e}, {1}};
        QTest::newRow("one repetition up") << 4 << SizePattern{{1, a, b, R}, {1, 1, 1}, {c, d}, {e}};
    }

    void addNote()
    {
        QFETCH(int, note);
        QFETCH(SizePattern, expected);
        ScaleSpace space("three", threeNotes());
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        QSignalSpy small(&space, &ScaleSpace::spaceTooSmall);
        space.addNote(note, {});
        QCOMPARE(space.getSizePattern(), expected);
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.at(0).at(0).toInt(), 5);
        QCOMPARE(small.count(), 0);
    }

    void addNoteUsesGivenSizes()
    {
        ScaleSpace space("three", threeNotes());
        // One size is given for each old note and one for the repetition, measured from the new
        // note. Sizes to lower notes are below 1 and are stored inverted: 0.5 becomes 2 in row 0,
        // and 0.8 becomes 1.25 in row 1.
        space.addNote(2, {0.5L, 0.8L, 1.25L, 1.6L});
        // Rows 0 and 1 get the inverse of the sizes below; the new row the sizes above.
        QCOMPARE(space.getSizePattern(),
                 SizePattern({{a, 2, b, R}, {1.25L, c, d}, {1.25L, 1.6L}, {e}}));
        // The right length is used unchanged at position 0 too.
        ScaleSpace other("three", threeNotes());
        // All four sizes lie above the new note 0, so none is inverted. The last one, 3, replaces
        // R as its repetition.
        other.addNote(0, {1.1L, 1.2L, 1.3L, 3.0L});
        QCOMPARE(other.getSizePattern().front(), std::vector<long double>({1.1L, 1.2L, 1.3L, 3.0L}));
    }

    void addNoteToOneNoteSpace()
    {
        ScaleSpace space("one", {{2}});
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        QSignalSpy small(&space, &ScaleSpace::spaceTooSmall);
        space.addNote(1, {});
        QCOMPARE(small.count(), 1);
        // False tells that the space has stopped being too small. Removing down to one note sends
        // true.
        QCOMPARE(small.at(0).at(0).toBool(), false);
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.at(0).at(0).toInt(), 3);
        QCOMPARE(space.getSizePattern(), SizePattern({{1, 2}, {1}}));
    }

    void removeInnerNote()
    {
        ScaleSpace space("12edo", twelveNotePattern());
        const ScaleSpace original("12edo", twelveNotePattern());
        space.removeNote(3);
        const SizePattern pattern = space.getSizePattern();
        QCOMPARE(pattern.size(), std::size_t(11));
        QVERIFY(isTriangular(pattern));
        // Old note 4 is note 3 now; every remaining interval keeps its size.
        const int oldOf[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Removal only drops entries, so the sizes can be compared exactly. New note 11 is the
        // repetition and stands for old note 12.
        for (int i = 0; i <= 11; ++i)
            for (int j = 0; j < i; ++j)
                QCOMPARE(space.getIntervalSize(i, j), original.getIntervalSize(oldOf[i], oldOf[j]));
    }

    void removeNoteZero_data()
    {
        QTest::addColumn<int>("note");
        QTest::newRow("note 0") << 0;
        QTest::newRow("its repetition") << 12;
    }

    void removeNoteZero()
    {
        QFETCH(int, note);
        ScaleSpace space("12edo", twelveNotePattern());
        const ScaleSpace original("12edo", twelveNotePattern());
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        space.removeNote(note);
        QCOMPARE(space.getSizePattern().size(), std::size_t(11));
        // Old note 1 is the new note 0, so the new repetition, note 11, is old note 13, which is
        // note 1 an octave up. Those sizes have to be worked out anew, hence the tolerance.
        for (int i = 0; i <= 11; ++i)
            for (int j = 0; j < i; ++j)
                QVERIFY(near(space.getIntervalSize(i, j), original.getIntervalSize(i < 11 ? i + 1 : 13, j + 1)));
        QCOMPARE(space.getIntervalSize(11, 0), 2.0L);
        // Removing note 0 signals twice, and the second signal carries the final count: 11 rows
        // plus one.
        QCOMPARE(sizes.count(), 2);
        QCOMPARE(sizes.at(1).at(0).toInt(), 12);
    }

    void removeToOneNote()
    {
        ScaleSpace space("two", {{1.5L, 2}, {4.0L / 3}});
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        QSignalSpy small(&space, &ScaleSpace::spaceTooSmall);
        // Dropping note 1 leaves only the repetition of note 0. This one removal sends both
        // signals.
        space.removeNote(1);
        QCOMPARE(space.getSizePattern(), SizePattern({{2}}));
        QCOMPARE(small.count(), 1);
        QCOMPARE(small.at(0).at(0).toBool(), true);
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(sizes.at(0).at(0).toInt(), 2);
    }

    void removeLastNoteEmptiesSpace()
    {
        ScaleSpace space("one", {{2}});
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        space.removeNote(0);
        QVERIFY(space.getSizePattern().empty());
        // The last note is also note 0, so two signals are sent here too, both with 1 for an empty
        // space.
        QCOMPARE(sizes.count(), 2);
        QCOMPARE(sizes.at(0).at(0).toInt(), 1);
        QCOMPARE(sizes.at(1).at(0).toInt(), 1);
    }

    void negativeNotesAreIgnoredByEditing()
    {
        ScaleSpace space("three", threeNotes());
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        // Queries accept negative notes, but edits ignore them, and they send no signal, unlike a
        // rejected setSizePattern.
        space.addNote(-1, {});
        space.removeNote(-2);
        QCOMPARE(space.getSizePattern(), threeNotes());
        QCOMPARE(sizes.count(), 0);
    }

    void makeSubSizePattern_data()
    {
        QTest::addColumn<std::vector<int>>("notes");
        QTest::addColumn<SizePattern>("expected");
        // One note has no interval to another, so the pattern has no rows.
        QTest::newRow("one note") << std::vector<int>{5} << SizePattern{};
        QTest::newRow("octave") << std::vector<int>{12, 0} << SizePattern{{2}};
        // The notes are sorted first, to 0, 4, 7, 12. Row 0 is then 5/4, 3/2 and 2, row 1 is 6/5
        // and 8/5, and row 2 is 4/3.
        QTest::newRow("major triad with octave")
            << std::vector<int>{7, 0, 12, 4}
            << SizePattern{{1.25L, 1.5L, 2}, {1.2L, 1.6L}, {4.0L / 3}};
        // The notes are 12 apart although neither is a multiple of 12, so their interval is one
        // whole repetition.
        QTest::newRow("across repetitions") << std::vector<int>{-5, 7} << SizePattern{{2}};
    }

    void makeSubSizePattern()
    {
        QFETCH(std::vector<int>, notes);
        QFETCH(SizePattern, expected);
        ScaleSpace space("12edo", twelveNotePattern());
        QSignalSpy sizes(&space, &ScaleSpace::sizeChanged);
        const SizePattern result = space.makeSubSizePattern(notes);
        QCOMPARE(result.size(), expected.size());
        for (std::size_t r = 0; r < result.size(); ++r) {
            // The row lengths are compared before the values, so that the index k is valid in both
            // patterns.
            QCOMPARE(result[r].size(), expected[r].size());
            for (std::size_t k = 0; k < result[r].size(); ++k)
                QVERIFY(near(result[r][k], expected[r][k]));
        }
        // An empty list stands for the whole space. As with any other list, the space itself is
        // left unchanged and no signal is sent.
        QCOMPARE(space.makeSubSizePattern({}), twelveNotePattern());
        QCOMPARE(sizes.count(), 0);
    }
};

QTEST_APPLESS_MAIN(TestScaleSpace)
#include "tst_scalespace.moc"
