// The search of spaces too large for sets of notes to fit a machine word,
// against the literal recursion, on spaces whose sizes do not add up: every
// path then gives its own estimate, so a wrong share shows in the ratios
// (where sizes add up, all paths agree and the shares hardly matter).

#include "referencesearch.h"
#include "scale.h"
#include "testpatterns.h"
#include "widesearch.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

Q_DECLARE_METATYPE(long double)
Q_DECLARE_METATYPE(IntervalsPattern)

namespace {

/// An equal division of the octave with every size put out of tune by up to
/// 2 %, each on its own, weighted by the given source.
template <typename WeightSource>
IntervalsPattern detunedPattern(std::mt19937& random, int notes, WeightSource weightOf)
{
    std::uniform_real_distribution<double> detune(-0.02, 0.02);
    IntervalsPattern pattern(notes - 1);
    for (int r = 0; r + 1 < notes; ++r) {
        for (int c = r + 1; c < notes; ++c) {
            const long double size =
                std::pow(2.0L, static_cast<long double>(c - r) / notes) * (1 + static_cast<long double>(detune(random)));
            pattern[r].emplace_back(size, weightOf(size));
        }
    }
    return pattern;
}

} // namespace

class TestWideSearch final : public QObject
{
    Q_OBJECT

private slots:
    void matchesReference_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<long double>("cutoff");

        std::mt19937 random(4242);
        std::uniform_real_distribution<double> unit(0, 1);
        for (const int notes : {64, 80}) {
            const IntervalsPattern withBenedetti =
                detunedPattern(random, notes, [](const long double& size) { return benedettiWeight(size); });
            const IntervalsPattern withRandom =
                detunedPattern(random, notes, [&](const long double&) { return std::pow(unit(random), 3.0); });
            for (const int dial : {0, 500, 900}) {
                QTest::addRow("%d notes, Benedetti, dial %d", notes, dial)
                    << withBenedetti << dialCutoff(withBenedetti, dial);
                QTest::addRow("%d notes, random weights, dial %d", notes, dial)
                    << withRandom << dialCutoff(withRandom, dial);
            }
            // Nothing followed: the value rests on the full set's shares alone.
            QTest::addRow("%d notes, random weights, cutoff 1", notes) << withRandom << 1.0L;
        }
    }

    void matchesReference()
    {
        QFETCH(IntervalsPattern, pattern);
        QFETCH(long double, cutoff);
        Scale scale(pattern);
        scale.setWeightCutoff(cutoff);
        std::atomic_bool cancel(false);
        const std::vector<long double> fast = scale.tuneScale(cancel, [](int) {});
        const ReferenceTuning reference = referenceWeightedTuning(scale);
        QCOMPARE(fast.size(), reference.ratios.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            const long double a = fast[i];
            const long double b = reference.ratios[i];
            QVERIFY2(std::fabs(a - b) <= 1e-15L * std::max(std::fabs(a), std::fabs(b)),
                     qPrintable(QStringLiteral("note %1: %2 against %3")
                                    .arg(i)
                                    .arg(double(a), 0, 'g', 19)
                                    .arg(double(b), 0, 'g', 19)));
        }
    }

    void progressRisesWithinANoteAndUnwindsAfterIt()
    {
        const IntervalsPattern pattern = benedettiSpacePattern(equalDivisionPattern(80));
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 900));
        WideSearch search(scale);
        QVERIFY(search.isUsable());
        std::vector<double> told;
        search.setTick([&] { told.push_back(search.noteFraction()); });
        std::atomic_bool cancel(false);
        for (const int note : {1, 40, 80}) {
            told.clear();
            search.logRatio(note, cancel);
            QVERIFY2(told.size() >= 3, qPrintable(QStringLiteral("note %1: %2 ticks").arg(note).arg(told.size())));
            for (std::size_t i = 0; i < told.size(); ++i) {
                QVERIFY(told[i] >= 0 && told[i] <= 1);
                QVERIFY(i == 0 || told[i] >= told[i - 1] - 1e-12);
            }
            QVERIFY(told.back() > told.front());
            // Every node entered was left: the next note starts from nothing.
            QCOMPARE(search.noteFraction(), 0.0);
        }
    }
};

QTEST_APPLESS_MAIN(TestWideSearch)
#include "tst_widesearch.moc"
