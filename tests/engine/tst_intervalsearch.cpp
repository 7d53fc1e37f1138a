// The bounds of the certified search: they hold the exact search's value to
// the last bit, they are narrow enough to be worth having, and finer buckets
// narrow them.

#include "intervalsearch.h"
#include "pathsearch.h"
#include "scale.h"
#include "scaletables.h"
#include "testpatterns.h"
#include "weights.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <random>

Q_DECLARE_METATYPE(IntervalsPattern)

namespace {

/// A random space of the given notes with Benedetti weights.
IntervalsPattern randomBenedettiPattern(const unsigned& seed, const int& notes)
{
    std::mt19937 random(seed);
    return randomPattern(random, notes, [](const long double& size) { return benedettiWeight(size); });
}

/// Half the distance of a note's bounds, summed over the notes.
long double summedHalfWidths(const ScaleTables& tables, const int& bits)
{
    std::atomic_bool cancel(false);
    IntervalSearch search(tables, bits, std::size_t(256) << 20);
    long double sum = 0;
    for (int note = 1; note < tables.count; ++note) {
        const IntervalSearch::Bounds bounds = search.logRatio(note, cancel);
        sum += (bounds.highest - bounds.lowest) / 2;
    }
    return sum;
}

} // namespace

class TestIntervalSearch : public QObject
{
    Q_OBJECT

private slots:
    void boundsHoldTheExactValue_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<int>("dial");
        QTest::addColumn<int>("bits");
        QTest::addColumn<std::size_t>("bytes");
        QTest::addColumn<double>("widest"); // the half-width no note's bounds may exceed
        const IntervalsPattern twelve = benedettiSpacePattern(twelveNotePattern());
        const std::size_t plenty = std::size_t(256) << 20;
        for (const int dial : {800, 850, 900, 950}) {
            // Finer buckets at the deepest dial fill more memory than a test should take.
            for (const int bits : {-8, -2, 0, 2}) {
                if (dial < 950 || bits < 2)
                    QTest::addRow("12edo, dial %d, %d bits", dial, bits)
                        << twelve << dial << bits << plenty << (bits < 0 ? (bits < -4 ? 1.0 : 1e-4) : 1e-6);
            }
        }
        QTest::newRow("22edo, dial 850") << benedettiSpacePattern(twentyTwoNotePattern()) << 850 << 0 << plenty
                                         << 1e-6;
        for (const unsigned seed : {3u, 17u, 42u})
            QTest::addRow("10 random notes, seed %u, dial 850", seed)
                << randomBenedettiPattern(seed, 10) << 850 << 0 << plenty << 1e-6;
    }

    void boundsHoldTheExactValue()
    {
        // The bounds are the exact search's sums by the same operations, so
        // its value lies within them exactly, not merely within a rounding.
        QFETCH(IntervalsPattern, pattern);
        QFETCH(int, dial);
        QFETCH(int, bits);
        QFETCH(std::size_t, bytes);
        QFETCH(double, widest);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        const ScaleTables tables(scale);
        QVERIFY(IntervalSearch::usable(tables));
        std::atomic_bool cancel(false);
        PathSearch::Memory memory(tables);
        PathSearch exact(tables, memory);
        IntervalSearch bounded(tables, bits, bytes);
        for (int note = 1; note < tables.count; ++note) {
            const long double value = exact.logRatio(note, cancel);
            const IntervalSearch::Bounds bounds = bounded.logRatio(note, cancel);
            QVERIFY2(bounds.lowest <= value && value <= bounds.highest,
                     qPrintable(QStringLiteral("note %1: %2 outside [%3, %4]")
                                    .arg(note)
                                    .arg(double(value), 0, 'g', 19)
                                    .arg(double(bounds.lowest), 0, 'g', 19)
                                    .arg(double(bounds.highest), 0, 'g', 19)));
            QVERIFY2((bounds.highest - bounds.lowest) / 2 <= widest,
                     qPrintable(QStringLiteral("note %1: half-width %2")
                                    .arg(note)
                                    .arg(double((bounds.highest - bounds.lowest) / 2), 0, 'g', 6)));
        }
        QVERIFY(!bounded.isFull());
    }

    void fullMemoryGivesUp()
    {
        // Without room the search would work its buckets out again and again:
        // it gives up at once, with bounds that certify nothing.
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 900));
        const ScaleTables tables(scale);
        IntervalSearch bounded(tables, 0, 0);
        std::atomic_bool cancel(false);
        const IntervalSearch::Bounds bounds = bounded.logRatio(12, cancel);
        QVERIFY(bounded.isFull());
        QVERIFY(std::isinf(bounds.lowest) && bounds.lowest < 0);
        QVERIFY(std::isinf(bounds.highest) && bounds.highest > 0);
    }

    void finerBucketsNarrowTheBounds()
    {
        // At a dial where decisions are left open, the bounds close in as the
        // buckets shrink: what bitsFor relies on.
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 850));
        const ScaleTables tables(scale);
        const long double coarse = summedHalfWidths(tables, -3);
        const long double octave = summedHalfWidths(tables, 0);
        const long double fine = summedHalfWidths(tables, 2);
        QVERIFY2(coarse > octave && octave > fine && fine > 0,
                 qPrintable(QStringLiteral("%1, %2, %3").arg(double(coarse)).arg(double(octave)).arg(double(fine))));
    }

    void bitsForAsksForWhatTheWidthNeeds_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("times"); // the half-width, in allowed errors
        QTest::addColumn<int>("expected");
        QTest::newRow("within: unchanged") << 0 << 0.1 << 0;
        QTest::newRow("at the allowed: unchanged") << 2 << 1.0 << 2;
        QTest::newRow("8 times too wide: 3 bits and one more") << 0 << 8.0 << 4;
        QTest::newRow("just too wide: one bit and one more") << -3 << 1.1 << -1;
        QTest::newRow("hopeless: past the finest") << 0 << 1e9 << IntervalSearch::maxBucketBits + 1;
    }

    void bitsForAsksForWhatTheWidthNeeds()
    {
        QFETCH(int, bits);
        QFETCH(double, times);
        QFETCH(int, expected);
        const long double allowed = 1e-9L;
        QCOMPARE(IntervalSearch::bitsFor(bits, times * allowed, allowed), expected);
    }

    void cancelledSearchKeepsWhatItKnew()
    {
        // A search stopped part-way (another search gave the note first) must
        // not remember what it left unfinished: its next note's bounds hold.
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 900));
        const ScaleTables tables(scale);
        IntervalSearch bounded(tables, 0, std::size_t(64) << 20);
        std::atomic_bool stop(false);
        int ticks = 0;
        bounded.setTick([&] {
            if (++ticks == 3)
                stop = true;
        });
        bounded.logRatio(12, stop);
        QVERIFY(stop);
        bounded.setTick({});
        std::atomic_bool cancel(false);
        PathSearch::Memory memory(tables);
        PathSearch exact(tables, memory);
        for (const int note : {12, 7, 5}) {
            const long double value = exact.logRatio(note, cancel);
            const IntervalSearch::Bounds bounds = bounded.logRatio(note, cancel);
            QVERIFY2(bounds.lowest <= value && value <= bounds.highest, qPrintable(QString::number(note)));
        }
    }
};

QTEST_GUILESS_MAIN(TestIntervalSearch)
#include "tst_intervalsearch.moc"
