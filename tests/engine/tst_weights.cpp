#include "weights.h"

#include <QTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(long double)

class TestWeights final : public QObject
{
    Q_OBJECT

private slots:
    void benedetti_data()
    {
        QTest::addColumn<long double>("size");
        QTest::addColumn<long double>("expected");
        const long double inf = std::numeric_limits<long double>::infinity();
        QTest::newRow("unison") << 1.0L << 1.0L;
        QTest::newRow("octave") << 2.0L << 0.5L;
        QTest::newRow("octave down") << 0.5L << 0.5L;
        QTest::newRow("fifth") << 1.5L << 1.0L / 6;
        QTest::newRow("negative fifth") << -1.5L << 1.0L / 6;
        QTest::newRow("major third") << 1.25L << 1.0L / 20;
        QTest::newRow("whole tone") << 9.0L / 8 << 1.0L / 72;
        QTest::newRow("semitone") << 16.0L / 15 << 1.0L / 240;
        QTest::newRow("ten million") << 1e7L << 1e-7L;
        QTest::newRow("zero") << 0.0L << 0.0L;
        QTest::newRow("+inf") << inf << 0.0L;
        QTest::newRow("-inf") << -inf << 0.0L;
        QTest::newRow("NaN") << std::numeric_limits<long double>::quiet_NaN() << 0.0L;
        QTest::newRow("1e-20") << 1e-20L << 0.0L;
        QTest::newRow("1e-7") << 1e-7L << 0.0L;
        QTest::newRow("2^64") << 0x1p64L << 0.0L;
        QTest::newRow("2^63") << 0x1p63L << 0.0L;
    }

    void benedetti()
    {
        QFETCH(long double, size);
        QFETCH(long double, expected);
        QCOMPARE(benedettiWeight(size), expected);
    }

    void benedettiCapsDenominators()
    {
        // The next convergent of 2^(1/12) after 720009/679598 has a denominator above one million.
        const long double semitone = std::pow(2.0L, 1.0L / 12);
        QCOMPARE(benedettiWeight(semitone), 1 / (720009.0L * 679598.0L));
        QVERIFY(std::fabs(benedettiWeight(semitone) - 2.0437e-12L) < 1e-16L);
        // Just above the one-million bound for small sizes the weight vanishes; just below it does not.
        QCOMPARE(benedettiWeight(1 / 1000001.5L), 0.0L);
        QCOMPARE(benedettiWeight(1.0L / 999999), 1.0L / 999999);
    }

    void uniform()
    {
        for (const long double size : {0.0L, -3.0L, 1.5L, std::numeric_limits<long double>::quiet_NaN()})
            QCOMPARE(uniformWeight(size), 1.0L);
    }

    void weightFunctionsMap()
    {
        const WeightFunctionsMap map = populateWeightFunctionsMap();
        QCOMPARE(map.size(), std::size_t(2));
        QCOMPARE(map[0].first, QString("Benedetti"));
        QCOMPARE(map[1].first, QString("Uniform"));
        QCOMPARE(map[0].second(1.5L), 1.0L / 6);
        QCOMPARE(map[1].second(1.5L), 1.0L);
    }
};

QTEST_APPLESS_MAIN(TestWeights)
#include "tst_weights.moc"
