/*
 * Holds the tuning tables to exact long double values: one test builds a pattern from a list of
 * steps, the others read the built-in patterns and check their count, order, names and sizes. In
 * an equal pattern row r keeps the steps of row 0 without the last r, so row 0 alone determines
 * the rest. The test of the built-ins uses this by rebuilding each pattern from its first row.
 */
#include "dbutils.h"
#include "storagetesthelpers.h"

#include <QTest>

#include <cmath>

class TestDbUtils final : public QObject
{
    Q_OBJECT

private slots:
    void makeEqualTuningFromSizeArray_data()
    {
        QTest::addColumn<std::vector<long double>>("steps");
        QTest::addColumn<SizePattern>("expected");
        QTest::newRow("empty") << std::vector<long double>{} << SizePattern{};
        QTest::newRow("one step") << std::vector<long double>{2.0L} << SizePattern{{2.0L}};
        QTest::newRow("three steps") << std::vector<long double>{1.25L, 1.5L, 2.0L}
                                     << SizePattern{{1.25L, 1.5L, 2.0L}, {1.25L, 1.5L}, {1.25L}};
    }

    void makeEqualTuningFromSizeArray()
    {
        QFETCH(std::vector<long double>, steps);
        QFETCH(SizePattern, expected);
        QVERIFY(sameBits(dbUtils::makeEqualTuningFromSizeArray(steps), expected));
    }

    void builtInsAreEqualDivisions()
    {
        const auto builtIns = dbUtils::initialPatterns();
        QCOMPARE(builtIns.size(), std::size_t(7));
        const QList<std::size_t> noteCounts{5, 7, 12, 15, 17, 19, 22};
        for (std::size_t i = 0; i < builtIns.size(); ++i) {
            const auto& [name, pattern] = builtIns[i];
            QCOMPARE(name, settings::scaleSpaceNames.at(static_cast<int>(i)));
            QCOMPARE(pattern.size(), noteCounts.at(static_cast<int>(i)));
            const std::vector<long double>& steps = pattern.front();
            QCOMPARE(steps.back(), 2.0L);
            // With the last step at 2, the rising order also keeps every earlier step below the
            // octave.
            for (std::size_t k = 1; k < steps.size(); ++k)
                QVERIFY2(steps[k - 1] < steps[k], qPrintable(name));
            QVERIFY(sameBits(pattern, dbUtils::makeEqualTuningFromSizeArray(steps)));
        }
    }

    void twelveNoteSpace()
    {
        const SizePattern pattern = dbUtils::initialPatterns().at(2).second;
        QCOMPARE(pattern.size(), std::size_t(12));
        QVERIFY(sameBits({pattern[0]}, {{16.0L / 15, 9.0L / 8, 6.0L / 5, 5.0L / 4, 4.0L / 3, 45.0L / 32, 3.0L / 2,
                                         8.0L / 5, 5.0L / 3, 9.0L / 5, 15.0L / 8, 2.0L}}));
        // Row 5 has lost its last five steps: 12 - 5 leaves 7, ending at 3/2.
        QVERIFY(sameBits({pattern[5]},
                         {{16.0L / 15, 9.0L / 8, 6.0L / 5, 5.0L / 4, 4.0L / 3, 45.0L / 32, 3.0L / 2}}));
        QVERIFY(sameBits({pattern[11]}, {{16.0L / 15}}));
    }

    void equalTemperedStepsAreExtended_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("division");
        // Column c holds step c + 1, so column 13 is step 14 of 15, the last one below the octave.
        QTest::newRow("15edo, one step") << 3 << 0 << 1 << 15;
        QTest::newRow("15edo, 14 steps") << 3 << 13 << 14 << 15;
        QTest::newRow("22edo, one step") << 6 << 0 << 1 << 22;
        QTest::newRow("22edo, 21 steps") << 6 << 20 << 21 << 22;
    }

    void equalTemperedStepsAreExtended()
    {
        QFETCH(int, space);
        QFETCH(int, column);
        QFETCH(int, steps);
        QFETCH(int, division);
        const long double size = dbUtils::initialPatterns().at(space).second.at(0).at(column);
        // The cast comes before the division: 14 / 15 between ints would be 0, and the expected
        // size 1.
        const long double extended = powl(2.0L, static_cast<long double>(steps) / division);
        // The x87 extended format has 10 bytes of value; the rest of the variable's storage is
        // padding with no fixed content, so it must stay out of the comparison.
        QVERIFY(std::memcmp(&size, &extended, 10) == 0);
        // A value computed in double would lose the last bits.
        QVERIFY(size != static_cast<long double>(std::pow(2.0, static_cast<double>(steps) / division)));
    }
};

QTEST_APPLESS_MAIN(TestDbUtils)
#include "tst_dbutils.moc"
