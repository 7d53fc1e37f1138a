/*
 * Checks the tuning search of Scale against results worked out by hand, along with the weight
 * arithmetic it rests on. A test builds an IntervalsPattern, gives it to a Scale, sets the cutoff
 * or the unweighted mode, and then calls tuneScale, directly or through runSearch, which can also
 * collect the progress percentages. The later tests turn to free functions and helpers: the
 * mapping from a dial to a cutoff, the attenuation of weights, and the remembered weights used for
 * a whole space. Test functions share no objects, so they can be run alone; a slot ending in _data
 * supplies the rows for the slot it is named after.
 */
#include "scale.h"
#include "testpatterns.h"
#include "tuningrules.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>

// Lets long double serve as a QTest column type. Row values then need the L suffix, because a
// plain 0.5 is a double and would not match the column's type.
Q_DECLARE_METATYPE(long double)

namespace {

// The tolerance is scaled by the larger magnitude, so one figure suits sizes of any scale. Two
// zeros count as near; a NaN on either side makes the comparison false.
bool near(long double a, long double b, long double relative)
{
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

// Runs a search to its end and returns the tuning. Percentages are appended to reports, so a
// vector used twice must be cleared in between; with a null pointer they are dropped.
std::vector<long double> runSearch(const Scale& scale, std::vector<int>* reports = nullptr)
{
    std::atomic_bool cancel(false);
    return scale.tuneScale(cancel, [reports](int percent) {
        if (reports)
            reports->push_back(percent);
    });
}

// Row r holds the intervals from note r up to each higher note, all of weight 1. The sizes
// contradict each other on purpose: for three notes, going 0 to 1 to 2 gives 2^(3/12) * 1.01,
// while the direct interval is 2^(2/12). Consistent sizes would give the same tuning whatever the
// search did.
IntervalsPattern uniformPattern(int notes)
{
    IntervalsPattern pattern(notes - 1);
    for (int r = 0; r < notes - 1; ++r)
        for (int c = r + 1; c < notes; ++c)
            pattern[r].push_back(Interval(std::pow(2.0L, c / 12.0L) * (1 + 0.01L * r), 1));
    return pattern;
}

} // namespace

class TestScale final : public QObject
{
    Q_OBJECT

private slots:
    void shapeAndIntervals()
    {
        // Two rows of two are not triangular, since the second row should be one shorter. The
        // scale then keeps no rows at all.
        const Scale broken(IntervalsPattern{{Interval(), Interval()}, {Interval(), Interval()}});
        QCOMPARE(broken.rowCount(), 0);

        const Scale scale(workedExamplePattern(0.25L, 0.5L));
        // The upper note comes first. Swapping the notes inverts the size but leaves the weight
        // alone, and a note against itself has size 1 and weight 1, which no row of the pattern
        // stores.
        const Interval up = scale.getInterval(2, 0);
        QCOMPARE(up.size, 1.25L);
        QCOMPARE(up.weight, 0.5L);
        const Interval down = scale.getInterval(0, 2);
        QCOMPARE(down.size, 1 / 1.25L);
        QCOMPARE(down.weight, 0.5L);
        QCOMPARE(scale.getInterval(1, 1).size, 1.0L);
        QCOMPARE(scale.getInterval(1, 1).weight, 1.0L);
    }

    void cutoffIsClamped_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<long double>("stored");
        // Values outside 0 to 1 are moved to the nearer end, not rejected.
        QTest::newRow("negative") << -0.5L << 0.0L;
        QTest::newRow("above one") << 7.0L << 1.0L;
        QTest::newRow("inside") << 0.3L << 0.3L;
    }

    void cutoffIsClamped()
    {
        QFETCH(long double, value);
        QFETCH(long double, stored);
        Scale scale;
        scale.setWeightCutoff(value);
        QCOMPARE(scale.getWeightCutoff(), stored);
    }

    void weightProducts()
    {
        const Scale scale(workedExamplePattern(1.0L / 72, 1.0L / 20));
        // An empty list gives 0 and not the usual empty product of 1, so a sum over no notes is 0
        // as well. A list of one note sums to 1 even for note 4, which lies outside this
        // three-note scale.
        QCOMPARE(scale.prodWeights(3, {}), 0.0L);
        QCOMPARE(scale.sumProdWeights({}), 0.0L);
        QCOMPARE(scale.sumProdWeights({4}), 1.0L);
        // The product runs over the weights from the given note to each listed note, its own
        // counting as 1. Note 0 meets 1/72 and 1/20, giving 1/1440; note 1 meets 1/72 twice,
        // giving 1/5184.
        QCOMPARE(scale.prodWeights(0, {0, 1, 2}), 1.0L / 1440);
        QCOMPARE(scale.prodWeights(1, {0, 1, 2}), 1.0L / 5184);
        // A listed note counts each time it occurs.
        QCOMPARE(scale.prodWeights(0, {1, 1}), 1.0L / (72 * 72));
        const Scale ones(uniformPattern(5));
        QCOMPARE(ones.sumProdWeights({0, 1, 2, 3, 4}), 5.0L);
        // Products are clamped before they are summed.
        const Scale tiny(IntervalsPattern{{Interval(1.5L, LDBL_MIN), Interval(2, LDBL_MIN)}, {Interval(1.5L, 1)}});
        // LDBL_MIN squared underflows to 0, and the clamp lifts it back to LDBL_MIN. A product of
        // a non-empty list thus stays above zero here.
        QCOMPARE(tiny.prodWeights(0, {0, 1, 2}), LDBL_MIN);
    }

    // The steps build on one another: each starts from the weights and sizes the one before left
    // in the same scale, so their order matters.
    void weightTransformations()
    {
        Scale scale(workedExamplePattern(0.5L, 0.25L));
        // setWeights divides by the largest weight given. Here that is 0.5, so 0.5, 0.25 and 0.125
        // become 1, 0.5 and 0.25.
        scale.setWeights({{0.5L, 0.25L}, {0.125L}});
        QCOMPARE(scale.getWeights(), std::vector<std::vector<long double>>({{1, 0.5L}, {0.25L}}));

        scale.setWeights({{0.5L}}); // wrong row count: ignored, but still normalised
        QCOMPARE(scale.getWeights(), std::vector<std::vector<long double>>({{1, 0.5L}, {0.25L}}));

        scale.expandWeights(1);
        QCOMPARE(scale.getWeights(), std::vector<std::vector<long double>>({{1, 1}, {1}}));

        // A weight of 0 is stored as LDBL_MIN. The result also shows that applyWeightFunction does
        // not normalise, since equal weights would then have become 1.
        scale.applyWeightFunction([](const long double&) { return 0.0L; });
        QCOMPARE(scale.getWeights(), std::vector<std::vector<long double>>({{LDBL_MIN, LDBL_MIN}, {LDBL_MIN}}));

        scale.setSizes({{1.5L, 3}, {2}});
        QCOMPARE(scale.getSizes(), std::vector<std::vector<long double>>({{1.5L, 3}, {2}}));
        // Three rows do not fit a scale of two, so the sizes set just before must survive.
        scale.setSizes({{1, 1, 1}, {1, 1}, {1}});
        QCOMPARE(scale.getSizes(), std::vector<std::vector<long double>>({{1.5L, 3}, {2}}));

        // The weights are worked out from the current sizes: 3/2 gives 1/6, 3/1 gives 1/3 and 2/1
        // gives 1/2. Normalising then divides by 1/2, the largest.
        scale.applyWeightFunction(benedettiWeight);
        QCOMPARE(scale.getWeights(), std::vector<std::vector<long double>>({{1.0L / 6, 1.0L / 3}, {0.5L}}));
        scale.normaliseWeights();
        QCOMPARE(scale.getWeights(), std::vector<std::vector<long double>>({{1.0L / 3, 2.0L / 3}, {1}}));
    }

    void workedExample_data()
    {
        QTest::addColumn<bool>("unweighted");
        QTest::addColumn<bool>("benedetti");
        QTest::addColumn<long double>("cutoff");
        QTest::addColumn<long double>("second");
        QTest::addColumn<long double>("third");

        // With equal weights each note is the geometric mean of three paths. Note 1 gets 9/8 twice
        // and 10/9 once, so t1 is the cube root of 1.40625; note 2 gets 5/4 twice and 81/64 once.
        const long double t1 = 1.1203511866L, t2 = 1.2551867814L;
        QTest::newRow("unweighted") << true << false << 0.0L << t1 << t2;
        QTest::newRow("unweighted ignores cutoff") << true << true << 0.9L << t1 << t2;
        QTest::newRow("equal weights, no cutoff") << false << false << 0.0L << t1 << t2;
        QTest::newRow("equal weights, between 1/6 and 1/3") << false << false << 0.2L << t1 << t2;
        // The products 1/1440, 1/5184 and 1/1440 give the notes 0, 1 and 2 shares of 18/41, 5/41
        // and 18/41. The detour to note 2 runs over note 1, with share 5/41, and the detour to
        // note 1 runs over note 2, with share 18/41. A cutoff of 0.3 therefore drops only the
        // first, leaving 5/4 for note 2, and 0.5 drops both, leaving the direct sizes.
        QTest::newRow("Benedetti, below 5/41") << false << true << 0.0L << 1.1188811876L << 1.2518951120L;
        QTest::newRow("Benedetti, between 5/41 and 18/41") << false << true << 0.3L << 1.1188811876L << 1.25L;
        QTest::newRow("Benedetti, above 18/41") << false << true << 0.5L << 1.125L << 1.25L;
        QTest::newRow("cutoff 1") << false << true << 1.0L << 1.125L << 1.25L;
    }

    void workedExample()
    {
        QFETCH(bool, unweighted);
        QFETCH(bool, benedetti);
        QFETCH(long double, cutoff);
        QFETCH(long double, second);
        QFETCH(long double, third);

        Scale scale(benedetti ? workedExamplePattern(1.0L / 72, 1.0L / 20) : workedExamplePattern(1, 1));
        scale.setWeightCutoff(cutoff);
        scale.setUnweighted(unweighted);
        const std::vector<long double> tuning = runSearch(scale);
        QCOMPARE(tuning.size(), std::size_t(3));
        // The lowest note is the reference and must be exactly 1. The others are compared with
        // constants of ten decimals, hence the looser tolerance.
        QCOMPARE(tuning[0], 1.0L);
        QVERIFY2(near(tuning[1], second, 1e-10L), qPrintable(QString::number(double(tuning[1]), 'g', 17)));
        QVERIFY2(near(tuning[2], third, 1e-10L), qPrintable(QString::number(double(tuning[2]), 'g', 17)));
    }

    void workedExampleClosedForm()
    {
        // The Benedetti case with no cutoff against its closed form, to full precision.
        Scale scale(workedExamplePattern(1.0L / 72, 1.0L / 20));
        const std::vector<long double> tuning = runSearch(scale);
        // The exponents are the summed shares of the paths with the same size. For note 1, 9/8
        // collects 18/41 + 5/41 = 23/41; for note 2, 5/4 collects 18/41 twice.
        const long double t1 = std::pow(9.0L / 8, 23.0L / 41) * std::pow(10.0L / 9, 18.0L / 41);
        const long double t2 = std::pow(5.0L / 4, 36.0L / 41) * std::pow(81.0L / 64, 5.0L / 41);
        // A tolerance of 1e-17 is finer than a double can resolve, so it depends on a long double
        // with more precision than that.
        QVERIFY(near(tuning[1], t1, 1e-17L));
        QVERIFY(near(tuning[2], t2, 1e-17L));
    }

    void cutoffOneKeepsDirectSizes()
    {
        IntervalsPattern pattern = uniformPattern(6);
        // Uneven weights for the pairs 0 to 3 and 1 to 5 make sure the result does not depend on
        // all weights being alike.
        pattern[0][2].setWeight(0.001L);
        pattern[1][3].setWeight(0.3L);
        Scale scale(pattern);
        scale.setWeightCutoff(1);
        const std::vector<long double> tuning = runSearch(scale);
        for (int i = 1; i < 6; ++i)
            QVERIFY(near(tuning[i], scale.getInterval(i, 0).size, 1e-17L));
    }

    void unweightedMatchesEqualWeights()
    {
        // With equal weights and the cutoff in [1/((n+1)n), 1/(n+1)) both searches agree.
        Scale weighted(uniformPattern(6));
        // There are six notes, so n is 5 and this is 1/(6 * 5), the lower end of the range, which
        // is included.
        weighted.setWeightCutoff(1.0L / 30);
        Scale unweighted(uniformPattern(6));
        unweighted.setUnweighted();
        const std::vector<long double> a = runSearch(weighted);
        const std::vector<long double> b = runSearch(unweighted);
        QCOMPARE(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            QVERIFY(near(a[i], b[i], 1e-16L));
    }

    void singleNote()
    {
        // A default Scale has a single note. Both searches must still return the reference note
        // and finish with a report of 100.
        for (const bool unweighted : {false, true}) {
            Scale scale;
            scale.setUnweighted(unweighted);
            std::vector<int> reports;
            QCOMPARE(runSearch(scale, &reports), std::vector<long double>({1.0L}));
            QCOMPARE(reports.back(), 100);
        }
    }

    void progressReports()
    {
        Scale scale(uniformPattern(5));
        std::vector<int> reports;
        runSearch(scale, &reports);
        // Five notes report i/4 as a percentage, then 100 twice more. Four notes report i/3, cut
        // to whole numbers, so 66.7 appears as 66.
        QCOMPARE(reports, std::vector<int>({0, 25, 50, 75, 100, 100, 100}));

        Scale four(uniformPattern(4));
        reports.clear();
        runSearch(four, &reports);
        QCOMPARE(reports, std::vector<int>({0, 33, 66, 100, 100, 100}));
    }

    // A cancel before the start gives an empty list after a single report of 0. A cancel during
    // the search, tested next, gives a list of full length instead, so an empty list alone does
    // not tell callers whether a search was cancelled.
    void cancelledBeforeStart()
    {
        Scale scale(uniformPattern(5));
        std::atomic_bool cancel(true);
        std::vector<int> reports;
        const auto tuning = scale.tuneScale(cancel, [&reports](int p) { reports.push_back(p); });
        QVERIFY(tuning.empty());
        QCOMPARE(reports, std::vector<int>({0}));
    }

    void cancelledDuringSearch()
    {
        Scale scale(uniformPattern(8));
        std::atomic_bool cancel(false);
        std::vector<int> reports;
        // Cancel once the third note is done: the list stays complete, later notes are 1.
        const auto tuning = scale.tuneScale(cancel, [&](int p) {
            reports.push_back(p);
            if (reports.size() == 3)
                cancel = true;
        });
        QCOMPARE(tuning.size(), std::size_t(8));
        for (std::size_t i = 3; i < tuning.size(); ++i)
            QCOMPARE(tuning[i], 1.0L);
        // The last two reports, which are 100 in a completed run, are 0 after a cancel.
        QCOMPARE(reports.back(), 0);
        QCOMPARE(reports.at(reports.size() - 2), 0);
    }

    void unweightedReportsOnlyTheEnd()
    {
        Scale scale(uniformPattern(5));
        scale.setUnweighted();
        std::vector<int> reports;
        const auto tuning = runSearch(scale, &reports);
        QCOMPARE(tuning.size(), std::size_t(5));
        QCOMPARE(reports, std::vector<int>({100}));
    }

    void cutoffFromDial_data()
    {
        QTest::addColumn<long double>("dial");
        QTest::addColumn<int>("notes");
        QTest::addColumn<long double>("expected");
        QTest::addColumn<long double>("tolerance");
        // The scale is far from linear: half way between 1/12 and 0 would be about 0.042. The ends
        // have no tolerance, so 1/notes and 0 must come out exactly.
        QTest::newRow("middle, 12 notes") << 500.0L << 12 << 1.46e-6L << 0.01e-6L;
        QTest::newRow("bottom, 12 notes") << 0.0L << 12 << 1.0L / 12 << 0.0L;
        QTest::newRow("bottom, 13 notes") << 0.0L << 13 << 1.0L / 13 << 0.0L;
        QTest::newRow("top") << 1000.0L << 12 << 0.0L << 0.0L;
    }

    void cutoffFromDial()
    {
        QFETCH(long double, dial);
        QFETCH(int, notes);
        QFETCH(long double, expected);
        QFETCH(long double, tolerance);
        // The leading colons are needed because this test slot has the same name and would hide
        // the free function.
        const long double cutoff = ::cutoffFromDial(dial, 1000, notes);
        QVERIFY2(std::fabs(cutoff - expected) <= tolerance, qPrintable(QString::number(double(cutoff), 'g', 17)));
    }

    void attenuation()
    {
        // The exponent is applied to the plain weight. At 50 it is 1 and 1/6 stays as it is; at 0
        // it is 10, so the weight 1/2 of an octave becomes 1/1024.
        QCOMPARE(attenuationExponent(50), 1.0L);
        QCOMPARE(attenuationExponent(0), 10.0L);
        QVERIFY(near(attenuationExponent(100), 0.1L, 1e-18L));
        QCOMPARE(attenuatedWeight(benedettiWeight, 1.5L, 50), 1.0L / 6);
        QVERIFY(near(attenuatedWeight(benedettiWeight, 2.0L, 0), 1.0L / 1024, 1e-18L));
    }

    // The remembered weights must be those worked out one at a time, even for
    // sizes that differ only in their last bit, for -0 against 0, for NaN, and
    // for sizes that have to share the few slots and evict each other.
    void attenuatedWeightsRememberExactSizes()
    {
        const long double fifth = 1.5L;
        const long double above = std::nextafter(fifth, 2.0L);
        const long double below = std::nextafter(fifth, 1.0L);
        const long double nan = std::numeric_limits<long double>::quiet_NaN();
        const long double infinity = std::numeric_limits<long double>::infinity();
        std::vector<long double> sizes{fifth, above, below, 0.0L, -0.0L, nan, infinity, 1e-300L};
        // Filling starts one step past above, so that size is not entered twice. The added sizes
        // are neighbouring long doubles, each one last bit from the next.
        for (long double size = above; sizes.size() < 500;)
            sizes.push_back(size = std::nextafter(size, 2.0L));
        // Each function tells apart what a careless key would merge: every bit, the sign of 0.
        const std::vector<std::pair<const char*, SizeToWeightFunction>> functions{
            {"size itself", [](const long double& size) { return size; }},
            {"sign", [](const long double& size) { return std::signbit(size) ? 0.25L : 0.5L; }},
            {"benedetti", benedettiWeight}};
        for (const auto& [name, function] : functions) {
            for (const int attenuation : {50, 20}) {
                // A new object for each pair, because the weights it remembers hold for one
                // function and one attenuation.
                AttenuatedWeights weights(function, attenuation, 1);
                // Each size is asked for again a step and two steps later, while
                // newer sizes may have pushed it along its set.
                for (int pass = 0; pass < 2; ++pass) {
                    for (std::size_t k = 0; k < 3 * sizes.size(); ++k) {
                        const std::size_t step = k / 3;
                        // The remainder of k is how many steps to look back. For k = 15, 16, 17
                        // the sizes asked for are numbers 5, 4 and 3. The check keeps the unsigned
                        // subtraction from wrapping at the first steps.
                        const long double size = sizes[step >= k % 3 ? step - k % 3 : step];
                        const long double expected = attenuatedWeight(function, size, attenuation);
                        const long double got = weights(size);
                        // Equality is exact, since a remembered weight must be the very value
                        // worked out afresh. NaN is unequal to itself and needs its own test.
                        QVERIFY2(got == expected || (std::isnan(got) && std::isnan(expected)),
                                 qPrintable(QStringLiteral("%1, attenuation %2, pass %3, size %4")
                                                .arg(QLatin1String(name))
                                                .arg(attenuation)
                                                .arg(pass)
                                                .arg(double(size), 0, 'g', 20)));
                    }
                }
            }
        }
        // The fixture really holds sizes a double cannot tell apart.
        QCOMPARE(double(above), double(fifth));
    }

    // A space laid out as a Scala file gives it: each size a quotient of two
    // pitches, so equal steps differ in their last bits from row to row.
    void weightedIntervalsMatchOneAtATime_data()
    {
        QTest::addColumn<bool>("reciprocal");
        QTest::addColumn<int>("attenuation");
        QTest::newRow("benedetti, middle") << false << 50;
        QTest::newRow("benedetti, strongest") << false << 0;
        QTest::newRow("reciprocal, middle") << true << 50;
        QTest::newRow("reciprocal, 70") << true << 70;
    }

    void weightedIntervalsMatchOneAtATime()
    {
        QFETCH(bool, reciprocal);
        QFETCH(int, attenuation);
        constexpr int steps = 120;
        std::vector<long double> pitch(steps + 1);
        for (int k = 0; k <= steps; ++k)
            pitch[k] = std::pow(2.0L, static_cast<long double>(k) / steps);
        // Row i has the sizes from pitch i up to the octave, so the rows shrink from 120 entries
        // to 1 and form the triangle ScaleSpace requires.
        SizePattern sizes(steps);
        for (int i = 0; i < steps; ++i)
            for (int j = i + 1; j <= steps; ++j)
                sizes[i].push_back(pitch[j] / pitch[i]);
        const ScaleSpace space(QString(), sizes);
        const SizeToWeightFunction function =
            reciprocal ? SizeToWeightFunction([](const long double& size) { return 1 / size; }) : benedettiWeight;
        std::vector<int> notes(steps + 1);
        for (int k = 0; k <= steps; ++k)
            notes[k] = steps - k; // any order: the pattern is of the sorted notes
        const IntervalsPattern pattern = weightedIntervals(space, notes, function, attenuation);
        QCOMPARE(pattern.size(), std::size_t(steps));
        int lastBitApart = 0;
        for (int r = 0; r < steps; ++r) {
            for (int c = r + 1; c <= steps; ++c) {
                const Interval& got = pattern[r][c - r - 1];
                const long double size = space.getIntervalSize(c, r);
                QCOMPARE(got.size, clampPositive(size));
                QCOMPARE(got.weight, clampPositive(attenuatedWeight(function, size, attenuation)));
                // Compares with the same number of steps starting one note lower: both notes move
                // down by one, so the column stays c - r - 1.
                if (r > 0 && got.size != pattern[r - 1][c - r - 1].size)
                    ++lastBitApart;
            }
        }
        // Without sizes that nearly coincide, the comparison above would say little about telling
        // them apart.
        QVERIFY(lastBitApart > 0);
    }
};

// The tests need no application object or event loop. The moc output is included because the
// Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestScale)
#include "tst_scale.moc"
