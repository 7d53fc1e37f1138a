#include "madetuning.h"
#include "scale.h"
#include "testpatterns.h"
#include "tuninganalysis.h"
#include "tuningtext.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <numeric>

Q_DECLARE_METATYPE(long double)

namespace {

/// A finished tuning of the notes 0..n of an intervals pattern, tuned by the real search.
MadeTuning searched(const IntervalsPattern& intervals, const long double& cutoff, const bool& unweighted)
{
    MadeTuning made;
    made.notes.resize(intervals.size() + 1);
    std::iota(made.notes.begin(), made.notes.end(), 0);
    made.intervals = intervals;
    made.unweighted = unweighted;
    made.cutoff = cutoff;
    Scale scale(intervals);
    scale.setWeightCutoff(cutoff);
    scale.setUnweighted(unweighted);
    std::atomic_bool cancel(false);
    made.ratios = scale.tuneScale(cancel, [](int) {});
    return made;
}

/// The n-step equal division of the octave as a size pattern.
SizePattern equalDivision(int n)
{
    std::vector<long double> steps;
    for (int k = 1; k <= n; ++k)
        steps.push_back(std::pow(2.0L, k / static_cast<long double>(n)));
    return equalPattern(steps);
}

/// The brute-force nearest fraction in cents, for checking the tree descent.
NearestRatio nearestByTrial(const long double& value, const int& limit)
{
    NearestRatio best;
    bool found = false;
    for (long long q = 1; q <= limit; ++q) {
        for (long long p = 1; p <= limit; ++p) {
            const long double offset = ratioToCents(value) - ratioToCents(static_cast<long double>(p) / q);
            if (!found || std::fabs(offset) < std::fabs(best.offsetCents)) {
                best = {p, q, offset};
                found = true;
            }
        }
    }
    return best;
}

// The syntonic comma 81/80, by which three steps of 9/8, 10/9 ... miss 5/4.
const long double comma = 1200 * std::log2(81.0L / 80);

} // namespace

class TestTuningAnalysis final : public QObject
{
    Q_OBJECT

private slots:
    // Three notes 9/8, 5/4 and 9/8 apart: whatever the search does, the three wishes
    // cannot all hold, and the errors are shares of the comma 81/80.
    void workedExample_data()
    {
        QTest::addColumn<bool>("unweighted");
        QTest::addColumn<long double>("lowWeight");  // the search's weight of both 9/8 steps
        QTest::addColumn<long double>("shareLow");   // error of each 9/8 step, in commas
        QTest::addColumn<long double>("shareThird"); // error of the 5/4, in commas

        // Without weights each note is the mean of three paths: every interval misses
        // by a third of the comma, the steps flat and the third sharp.
        QTest::newRow("unweighted") << true << 1.0L << -1.0L / 3 << 1.0L / 3;
        // Benedetti weights 1/72 and 1/20 give note shares 18/41, 5/41 and 18/41:
        // t1 = (9/8)^(23/41) (10/9)^(18/41), t2 = (5/4)^(36/41) (81/64)^(5/41) = t1^2.
        QTest::newRow("Benedetti, cutoff 0") << false << (1.0L / 72) / (1.0L / 20) << -18.0L / 41 << 5.0L / 41;
    }

    void workedExample()
    {
        QFETCH(bool, unweighted);
        QFETCH(long double, lowWeight);
        QFETCH(long double, shareLow);
        QFETCH(long double, shareThird);

        MadeTuning made = searched(workedExamplePattern(1.0L / 72, 1.0L / 20), 0, unweighted);
        made.notes = {0, 2, 4};
        const TuningAnalysis analysis = analyseTuning(made);

        QCOMPARE(analysis.pairs.size(), std::size_t(3));
        const long double errors[] = {shareLow * comma, shareThird * comma, shareLow * comma};
        const long double targets[] = {9.0L / 8, 5.0L / 4, 9.0L / 8};
        const long double weights[] = {lowWeight, 1, lowWeight};
        const int ends[][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (int i = 0; i < 3; ++i) {
            const PairError& pair = analysis.pairs[static_cast<std::size_t>(i)];
            QCOMPARE(pair.low, ends[i][0]);
            QCOMPARE(pair.high, ends[i][1]);
            QCOMPARE(pair.target, targets[i]);
            QVERIFY(std::fabs(pair.tuned - made.ratios[ends[i][1]] / made.ratios[ends[i][0]]) < 1e-15L);
            QVERIFY2(std::fabs(pair.errorCents - errors[i]) < 1e-9L, qPrintable(QString::number(double(pair.errorCents))));
            QVERIFY(std::fabs(pair.weight - weights[i]) < 1e-15L);
        }

        const long double rms = std::sqrt((2 * lowWeight * errors[0] * errors[0] + errors[1] * errors[1])
                                          / (2 * lowWeight + 1));
        QVERIFY(std::fabs(analysis.weightedRmsCents - rms) < 1e-9L);
        const long double largest = std::max(std::fabs(errors[0]), std::fabs(errors[1]));
        QVERIFY(std::fabs(analysis.maxAbsErrorCents - largest) < 1e-9L);
        const long double mean = (2 * std::fabs(errors[0]) + std::fabs(errors[1])) / 3;
        QVERIFY(std::fabs(analysis.meanAbsErrorCents - mean) < 1e-9L);
        // Both steps miss by the same amount, so either may be named; the third is smaller
        // (weighted) or as large (unweighted), but never larger.
        QVERIFY(analysis.maxErrorPair >= 0 && analysis.maxErrorPair < 3);
        QVERIFY(std::fabs(std::fabs(analysis.pairs[std::size_t(analysis.maxErrorPair)].errorCents) - largest) < 1e-9L);
        if (!unweighted)
            QVERIFY(analysis.maxErrorPair != 1);

        // The notes, against the space's own 9/8 and 5/4 above the lowest note.
        QCOMPARE(analysis.notes.size(), std::size_t(3));
        QCOMPARE(analysis.notes[1].note, 2);
        QCOMPARE(analysis.notes[2].note, 4);
        QCOMPARE(analysis.notes[0].tunedCents, 0.0L);
        QCOMPARE(analysis.notes[0].differenceCents, 0.0L);
        QVERIFY(std::fabs(analysis.notes[1].spaceCents - 1200 * std::log2(9.0L / 8)) < 1e-12L);
        QVERIFY(std::fabs(analysis.notes[2].spaceCents - 1200 * std::log2(5.0L / 4)) < 1e-12L);
        QVERIFY(std::fabs(analysis.notes[1].differenceCents - errors[0]) < 1e-9L);
        QVERIFY(std::fabs(analysis.notes[2].differenceCents - errors[1]) < 1e-9L);
        QVERIFY(std::fabs(analysis.notes[1].tunedCents - analysis.notes[1].spaceCents
                          - analysis.notes[1].differenceCents) < 1e-12L);
    }

    // A space whose every chain of intervals agrees is tuned to itself: nothing is lost.
    void equalDivisionLosesNothing_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("unweighted");
        QTest::addColumn<int>("dial");

        QTest::newRow("12edo, Benedetti, dial 500") << 12 << false << 500;
        QTest::newRow("7edo, uniform") << 7 << true << 500;
        QTest::newRow("5edo, Benedetti, dial 1000") << 5 << false << 1000;
    }

    void equalDivisionLosesNothing()
    {
        QFETCH(int, steps);
        QFETCH(bool, unweighted);
        QFETCH(int, dial);

        const IntervalsPattern intervals = benedettiSpacePattern(equalDivision(steps));
        const TuningAnalysis analysis = analyseTuning(searched(intervals, dialCutoff(intervals, dial), unweighted));
        QCOMPARE(analysis.pairs.size(), std::size_t(steps * (steps + 1) / 2));
        QCOMPARE(analysis.notes.size(), std::size_t(steps + 1));
        for (const PairError& pair : analysis.pairs)
            QVERIFY2(std::fabs(pair.errorCents) < 1e-9L, qPrintable(QString::number(double(pair.errorCents))));
        for (const NoteDeviation& note : analysis.notes)
            QVERIFY(std::fabs(note.differenceCents) < 1e-9L);
        QVERIFY(analysis.weightedRmsCents < 1e-9L);
        QVERIFY(analysis.maxAbsErrorCents < 1e-9L);
        QVERIFY(analysis.meanAbsErrorCents < 1e-9L);
        // The octave is the pair from the lowest to the highest note.
        const PairError& octave = analysis.pairs[std::size_t(steps - 1)];
        QCOMPARE(octave.high, steps);
        QCOMPARE(octave.target, 2.0L);
    }

    void weightsAreTheSearchs()
    {
        // The table's weights are divided by the largest; the unweighted search counts all alike.
        const IntervalsPattern intervals = {{Interval(1.5L, 0.25L), Interval(2, 0.5L)}, {Interval(4.0L / 3, 0.125L)}};
        MadeTuning made = searched(intervals, 0, false);
        TuningAnalysis analysis = analyseTuning(made);
        QCOMPARE(analysis.pairs[0].weight, 0.5L);
        QCOMPARE(analysis.pairs[1].weight, 1.0L);
        QCOMPARE(analysis.pairs[2].weight, 0.25L);

        made.unweighted = true;
        analysis = analyseTuning(made);
        for (const PairError& pair : analysis.pairs)
            QCOMPARE(pair.weight, 1.0L);
    }

    void nearestRatios_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<int>("limit");
        QTest::addColumn<long long>("numerator");
        QTest::addColumn<long long>("denominator");
        QTest::addColumn<long double>("offset");
        QTest::addColumn<long double>("tolerance");

        QTest::newRow("5/4 exactly") << 1.25L << 128 << 5LL << 4LL << 0.0L << 1e-12L;
        QTest::newRow("equal fifth") << std::pow(2.0L, 7.0L / 12) << 128 << 3LL << 2LL << -1.955L << 5e-4L;
        // 400 cents: with terms up to 128 the fraction 63/50 lies within a cent; with
        // terms up to 8 only 5/4 is near, 13.7 cents below.
        QTest::newRow("equal third") << std::pow(2.0L, 4.0L / 12) << 128 << 63LL << 50LL << -0.1085L << 1e-4L;
        QTest::newRow("equal third, limit 8") << std::pow(2.0L, 4.0L / 12) << 8 << 5LL << 4LL << 13.686L << 5e-4L;
        QTest::newRow("above the limit") << 1000.0L << 128 << 128LL << 1LL << 1200 * std::log2(1000.0L / 128) << 1e-9L;
        QTest::newRow("below 1/limit") << 0.001L << 128 << 1LL << 128LL << 1200 * std::log2(0.128L) << 1e-9L;
        QTest::newRow("unison") << 1.0L << 128 << 1LL << 1LL << 0.0L << 0.0L;
        QTest::newRow("limit 1") << 1.9L << 1 << 1LL << 1LL << 1200 * std::log2(1.9L) << 1e-9L;
    }

    void nearestRatios()
    {
        QFETCH(long double, value);
        QFETCH(int, limit);
        QFETCH(long long, numerator);
        QFETCH(long long, denominator);
        QFETCH(long double, offset);
        QFETCH(long double, tolerance);

        const NearestRatio ratio = nearestRatio(value, limit);
        QCOMPARE(ratio.numerator, numerator);
        QCOMPARE(ratio.denominator, denominator);
        QVERIFY2(std::fabs(ratio.offsetCents - offset) <= tolerance, qPrintable(QString::number(double(ratio.offsetCents))));
    }

    // The tree descent finds what trying every fraction finds.
    void nearestRatiosMatchTrial()
    {
        for (const int limit : {2, 8, 31, 128}) {
            for (int cents = -1250; cents <= 3700; cents += 37) {
                const long double value = std::pow(2.0L, cents / 1200.0L);
                const NearestRatio found = nearestRatio(value, limit);
                const NearestRatio tried = nearestByTrial(value, limit);
                const QByteArray where = QByteArray::number(cents) + " cents, limit " + QByteArray::number(limit);
                QVERIFY2(found.numerator <= limit && found.denominator <= limit, where);
                QVERIFY2(std::fabs(std::fabs(found.offsetCents) - std::fabs(tried.offsetCents)) < 1e-12L, where);
            }
        }
    }

    void simplestRatios_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<long double>("toleranceCents");
        QTest::addColumn<long long>("numerator");
        QTest::addColumn<long long>("denominator");
        QTest::addColumn<long double>("offset");

        const auto cents = [](const long double& c) { return std::exp2(c / 1200); };
        QTest::newRow("5/4 exactly") << 1.25L << 10.0L << 5LL << 4LL << 0.0L;
        QTest::newRow("equal fifth") << std::pow(2.0L, 7.0L / 12) << 10.0L << 3LL << 2LL << -1.955L;
        QTest::newRow("wide third") << cents(391.69L) << 10.0L << 5LL << 4LL << 5.376L;
        // The equal third lies 13.7 cents above 5/4: beyond ten cents, the simplest
        // fraction near it is 19/15; at fifteen cents it is 5/4 again.
        QTest::newRow("equal third") << std::pow(2.0L, 4.0L / 12) << 10.0L << 19LL << 15LL << -9.244L;
        QTest::newRow("equal third, 15 cents") << std::pow(2.0L, 4.0L / 12) << 15.0L << 5LL << 4LL << 13.686L;
        QTest::newRow("unison") << 1.0L << 10.0L << 1LL << 1LL << 0.0L;
        QTest::newRow("an octave and a fifth") << 3.0L * cents(4) << 10.0L << 3LL << 1LL << 4.0L;
        QTest::newRow("below the unison") << 2.0L / 3 << 10.0L << 2LL << 3LL << 0.0L;
        QTest::newRow("no tolerance, 81/80") << 81.0L / 80 << 0.0L << 81LL << 80LL << 0.0L;
        // A syntonic comma from 1/1 is beyond 20 cents; within 25 it is the unison.
        QTest::newRow("comma, 20 cents") << 81.0L / 80 << 20.0L << 43LL << 42LL << -19.231L;
        QTest::newRow("comma, 25 cents") << 81.0L / 80 << 25.0L << 1LL << 1LL << 21.506L;
        QTest::newRow("high value") << 1000.5L << 0.0L << 2001LL << 2LL << 0.0L;
        QTest::newRow("tiny value") << 1.0L / 3000 << 0.0L << 1LL << 3000LL << 0.0L;
    }

    void simplestRatios()
    {
        QFETCH(long double, value);
        QFETCH(long double, toleranceCents);
        QFETCH(long long, numerator);
        QFETCH(long long, denominator);
        QFETCH(long double, offset);

        const NearestRatio ratio = simplestRatio(value, toleranceCents);
        QCOMPARE(ratio.numerator, numerator);
        QCOMPARE(ratio.denominator, denominator);
        QVERIFY2(std::fabs(ratio.offsetCents - offset) <= 1e-3L, qPrintable(QString::number(double(ratio.offsetCents))));
    }

    // No fraction of smaller height lies within the tolerance: what trying every
    // fraction with denominators up to 1000 finds.
    void simplestRatiosMatchTrial()
    {
        for (const long double tolerance : {1.0L, 5.0L, 10.0L, 30.0L}) {
            for (int cents = -1250; cents <= 3700; cents += 37) {
                const long double value = std::exp2(cents / 1200.0L);
                const NearestRatio found = simplestRatio(value, tolerance);
                const QByteArray where = QByteArray::number(cents) + " cents, tolerance " + QByteArray::number(double(tolerance));
                QVERIFY2(std::fabs(found.offsetCents) <= tolerance + 1e-9L, where);
                long long least = 0;
                for (long long q = 1; q <= 1000; ++q) {
                    const auto lowest = static_cast<long long>(q * value * std::exp2(-tolerance / 1200));
                    for (long long p = std::max(1LL, lowest - 1); p <= lowest + q; ++p) {
                        const long double offset = cents - ratioToCents(static_cast<long double>(p) / q);
                        if (std::fabs(offset) <= tolerance && (least == 0 || p * q < least))
                            least = p * q;
                    }
                }
                QVERIFY2(least > 0, where);
                QCOMPARE(found.numerator * found.denominator, least);
            }
        }
    }

    void exactFractions_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<bool>("isFraction");
        QTest::addColumn<long long>("numerator");
        QTest::addColumn<long long>("denominator");

        QTest::newRow("16/15") << 16.0L / 15 << true << 16LL << 15LL;
        QTest::newRow("45/32") << 45.0L / 32 << true << 45LL << 32LL;
        QTest::newRow("two") << 2.0L << true << 2LL << 1LL;
        // A fifth above a minor third, worked out the way the table does it.
        QTest::newRow("product") << (6.0L / 5) * (3.0L / 2) / (9.0L / 8) << true << 8LL << 5LL;
        QTest::newRow("equal semitone") << std::pow(2.0L, 1.0L / 12) << false << 0LL << 0LL;
        QTest::newRow("decimal near 16/15") << 1.0666667L << false << 0LL << 0LL;
        QTest::newRow("zero") << 0.0L << false << 0LL << 0LL;
        QTest::newRow("infinity") << std::numeric_limits<long double>::infinity() << false << 0LL << 0LL;
    }

    void exactFractions()
    {
        QFETCH(long double, value);
        QFETCH(bool, isFraction);
        QFETCH(long long, numerator);
        QFETCH(long long, denominator);
        NearestRatio fraction;
        QCOMPARE(exactFraction(value, fraction), isFraction);
        if (isFraction) {
            QCOMPARE(fraction.numerator, numerator);
            QCOMPARE(fraction.denominator, denominator);
        }
    }

    void badInput()
    {
        QVERIFY(std::isnan(simplestRatio(0, 10).offsetCents));
        QVERIFY(std::isnan(simplestRatio(1.5L, -1).offsetCents));
        QVERIFY(std::isnan(simplestRatio(1.5L, std::numeric_limits<long double>::quiet_NaN()).offsetCents));
        // An irrational size with no tolerance has no fraction within the term limit.
        QVERIFY(std::isnan(simplestRatio(std::sqrt(2.0L), 0, 1000).offsetCents));

        QVERIFY(std::isnan(nearestRatio(0).offsetCents));
        QVERIFY(std::isnan(nearestRatio(-1.5L).offsetCents));
        QVERIFY(std::isnan(nearestRatio(std::numeric_limits<long double>::infinity()).offsetCents));

        // A single note has no pairs; ratios that do not fit the intervals give nothing.
        MadeTuning single;
        single.notes = {3};
        single.ratios = {1};
        const TuningAnalysis one = analyseTuning(single);
        QCOMPARE(one.notes.size(), std::size_t(1));
        QCOMPARE(one.notes[0].note, 3);
        QVERIFY(one.pairs.empty());
        QCOMPARE(one.maxErrorPair, -1);
        QCOMPARE(one.weightedRmsCents, 0.0L);

        MadeTuning mismatched = searched(workedExamplePattern(1, 1), 0, false);
        mismatched.ratios.pop_back();
        const TuningAnalysis none = analyseTuning(mismatched);
        QVERIFY(none.notes.empty() && none.pairs.empty());
        QVERIFY(analyseTuning(MadeTuning()).notes.empty());
    }
};

QTEST_APPLESS_MAIN(TestTuningAnalysis)
#include "tst_tuninganalysis.moc"
