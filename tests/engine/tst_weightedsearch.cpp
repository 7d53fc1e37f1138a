// The engine's weighted search against the literal recursion kept in
// referencesearch.cpp: the same decisions at every cutoff, the same values.

#include "followalltable.h"
#include "weights.h"
#include "noteturns.h"
#include "pathsearch.h"
#include "referencesearch.h"
#include "scale.h"
#include "scaletables.h"
#include "searchmemory.h"
#include "searchprogress.h"
#include "testpatterns.h"

#include <QTest>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

Q_DECLARE_METATYPE(long double)
Q_DECLARE_METATYPE(IntervalsPattern)

namespace {

bool sameRatio(long double a, long double b, long double relative)
{
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return true;
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

std::vector<long double> engineTuning(const Scale& scale, std::vector<int>* reports = nullptr)
{
    std::atomic_bool cancel(false);
    return scale.tuneScale(cancel, [reports](int percent) {
        if (reports)
            reports->push_back(percent);
    });
}

IntervalsPattern equalWeightPattern(int notes)
{
    std::mt19937 random(7);
    return randomPattern(random, notes, [](const long double&) { return 1.0L; });
}

/// Notes 0 .. count - 1 of a space, with Benedetti weights as the window makes them.
IntervalsPattern firstNotes(const SizePattern& sizes, const int& count)
{
    const ScaleSpace space(QString(), sizes);
    std::vector<int> notes(count);
    for (int i = 0; i < count; ++i)
        notes[i] = i;
    return weightedIntervals(space, notes, benedettiWeight, 50);
}

/// The weight of a path through a first and a second note, exactly as the
/// literal search computes it when tuning target.
long double secondLevelReach(const Scale& scale, int target, int first, int second)
{
    std::vector<int> all(scale.rowCount() + 1);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    std::vector<int> rest = all;
    rest.erase(rest.begin() + target);
    const long double firstShare = clampPositive((1 / scale.sumProdWeights(all)) * scale.prodWeights(first, all));
    const long double secondShare = clampPositive((1 / scale.sumProdWeights(rest)) * scale.prodWeights(second, rest));
    return clampPositive(1 * firstShare) * secondShare;
}

/// Every path followed, each (target, set) node worked out once by its own
/// recursion, with shares from the Scale's own products: a check of the
/// bottom-up pass written independently of it.
std::vector<long double> followAllTuning(const Scale& scale)
{
    const int count = scale.rowCount() + 1;
    const auto notesOf = [&](std::uint32_t set) {
        std::vector<int> notes;
        for (int note = 0; note < count; ++note) {
            if (set & (1u << note))
                notes.push_back(note);
        }
        return notes;
    };
    std::vector<long double> value(std::size_t(count) << count, std::numeric_limits<long double>::quiet_NaN());
    const std::function<long double(int, std::uint32_t)> nodeValue = [&](int target, std::uint32_t set) {
        long double& known = value[(std::size_t(set) * count) + target];
        if (!std::isnan(known))
            return known;
        const std::vector<int> notes = notesOf(set);
        const long double normaliser = 1 / scale.sumProdWeights(notes);
        long double sum = 0;
        for (const int m : notes) {
            const long double share = clampPositive(normaliser * scale.prodWeights(m, notes));
            const long double estimate = m == 0 || m == target
                                             ? std::log(scale.getInterval(target, 0).size)
                                             : nodeValue(m, set & ~(1u << target))
                                                   + std::log(scale.getInterval(target, m).size);
            sum += share * estimate;
        }
        return known = sum;
    };
    std::vector<long double> ratios(count, 1);
    for (int note = 1; note < count; ++note)
        ratios[note] = std::exp(nodeValue(note, (1u << count) - 1));
    return ratios;
}

/// Nine notes with equal weights, except that note 4's intervals all weigh
/// 1e-30: a path through note 4 weighs at most 1e-240, every other at least 1e-6.
IntervalsPattern oneFaintNote()
{
    std::mt19937 random(11);
    IntervalsPattern pattern = randomPattern(random, 9, [](const long double&) { return 1.0L; });
    for (int r = 0; r < 8; ++r) {
        for (int c = r + 1; c < 9; ++c) {
            if (r == 4 || c == 4)
                pattern[r][c - r - 1].weight = 1e-30L;
        }
    }
    return pattern;
}

/// oneFaintNote with each size put out of tune by up to 2%: the triangles
/// of the notes no longer close, so a cut path changes the value.
IntervalsPattern oneFaintNoteOutOfTune()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> detune(-0.02, 0.02);
    IntervalsPattern pattern = oneFaintNote();
    for (auto& row : pattern) {
        for (Interval& interval : row)
            interval.setSize(interval.size * (1 + static_cast<long double>(detune(random))));
    }
    return pattern;
}

} // namespace

class TestWeightedSearch final : public QObject
{
    Q_OBJECT

private slots:
    void referenceIsTheLiteralSearch_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<quint64>("pathCalls");
        QTest::newRow("12edo, dial 500") << benedettiSpacePattern(twelveNotePattern()) << quint64(53250);
        QTest::newRow("22edo, dial 500") << benedettiSpacePattern(twentyTwoNotePattern()) << quint64(25334);
    }

    void referenceIsTheLiteralSearch()
    {
        // The yardstick visits as many nodes as the measured literal search, and
        // agrees bit for bit with the engine's own literal recursion.
        QFETCH(IntervalsPattern, pattern);
        QFETCH(quint64, pathCalls);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 500));
        const ReferenceTuning reference = referenceWeightedTuning(scale);
        QCOMPARE(reference.pathCalls, pathCalls);
        std::atomic_bool cancel(false);
        for (int i = 0; i <= scale.rowCount(); ++i)
            QCOMPARE(reference.ratios[i], scale.tuneNote(i, cancel));
    }

    void matchesReference_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<long double>("cutoff");

        const IntervalsPattern benedetti = workedExamplePattern(1.0L / 72, 1.0L / 20);
        QTest::newRow("worked example, below 5/41") << benedetti << 0.0L;
        QTest::newRow("worked example, between 5/41 and 18/41") << benedetti << 0.3L;
        QTest::newRow("worked example, above 18/41") << benedetti << 0.5L;
        QTest::newRow("worked example, equal weights") << workedExamplePattern(1, 1) << 0.2L;
        QTest::newRow("one note") << IntervalsPattern() << 0.0L;

        for (const int dial : {0, 500, 800, 1000}) {
            const IntervalsPattern equal = equalWeightPattern(7);
            QTest::addRow("equal weights, 7 notes, dial %d", dial) << equal << dialCutoff(equal, dial);
        }
        const IntervalsPattern nineNotes = benedettiSpacePattern(
            equalPattern({16.0L / 15, 9.0L / 8, 6.0L / 5, 5.0L / 4, 4.0L / 3, 45.0L / 32, 3.0L / 2, 8.0L / 5}));
        for (const int dial : {300, 600, 800, 950, 990, 999, 1000})
            QTest::addRow("Benedetti, 9 notes, dial %d", dial) << nineNotes << dialCutoff(nineNotes, dial);
        // The paths through the faint note are cut; below 3.5e-20 they are too light to count.
        for (const long double cutoff : {1e-19L, 1e-21L, 1e-200L})
            QTest::addRow("faint note, cutoff %Lg", cutoff) << oneFaintNote() << cutoff;
        const IntervalsPattern twelve = benedettiSpacePattern(twelveNotePattern());
        QTest::newRow("12edo, dial 500") << twelve << dialCutoff(twelve, 500);
        QTest::newRow("12edo, dial 600") << twelve << dialCutoff(twelve, 600);
        const IntervalsPattern twentyTwo = benedettiSpacePattern(twentyTwoNotePattern());
        QTest::newRow("22edo, dial 500") << twentyTwo << dialCutoff(twentyTwo, 500);

        // Typed weights spread over twelve orders of magnitude.
        std::mt19937 random(2024);
        std::uniform_real_distribution<double> exponent(-12, 0);
        const IntervalsPattern typed =
            randomPattern(random, 8, [&](const long double&) { return std::pow(10.0L, exponent(random)); });
        for (const int dial : {200, 500, 800, 1000})
            QTest::addRow("typed weights, 8 notes, dial %d", dial) << typed << dialCutoff(typed, dial);

        // Two notes whose shares are so small that, with no cutoff, a path through
        // both underflows to 0 and is cut: the values then come from the search
        // below the bottom-up pass (the cut paths themselves weigh too little to show).
        IntervalsPattern tiny = equalWeightPattern(7);
        for (auto& row : tiny)
            for (auto& interval : row)
                interval.setWeight(0.5L);
        for (int note : {2, 4}) {
            for (int other = 0; other < 7; ++other) {
                if (other < note)
                    tiny[other][note - other - 1].setWeight(1e-800L);
                else if (other > note)
                    tiny[note][other - note - 1].setWeight(1e-800L);
            }
        }
        QTest::newRow("underflowing paths, no cutoff") << tiny << 0.0L;

        // Random spaces with Benedetti and with random weights at several dials.
        std::mt19937 spaces(99);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int notes = 2; notes <= 10; ++notes) {
            const IntervalsPattern withBenedetti =
                randomPattern(spaces, notes, [](const long double& size) { return benedettiWeight(size); });
            const IntervalsPattern withRandom =
                randomPattern(spaces, notes, [&](const long double&) { return 1e-3L + unit(spaces); });
            for (const int dial : {0, 400, 700, 900, 1000}) {
                QTest::addRow("random space, %d notes, Benedetti, dial %d", notes, dial)
                    << withBenedetti << dialCutoff(withBenedetti, dial);
                QTest::addRow("random space, %d notes, random weights, dial %d", notes, dial)
                    << withRandom << dialCutoff(withRandom, dial);
            }
        }

        // Cutoffs where nearly every decision is close to another: long paths,
        // many weights just either side of the cutoff.
        std::mt19937 dense(31);
        for (const int notes : {8, 10, 12, 14}) {
            const IntervalsPattern withBenedetti =
                randomPattern(dense, notes, [](const long double& size) { return benedettiWeight(size); });
            const IntervalsPattern spread =
                randomPattern(dense, notes, [&](const long double&) { return std::pow(10.0L, -12 * unit(dense)); });
            // Kept to what the literal search finishes in a second or two.
            for (const long double cutoff : {1e-9L, 1e-15L, 1e-22L, 1e-30L}) {
                if (notes == 8 || (notes == 12 && cutoff == 1e-9L))
                    QTest::addRow("dense decisions, %d notes, Benedetti, cutoff %.0Le", notes, cutoff)
                        << withBenedetti << cutoff;
                if (notes <= 10 || cutoff > 1e-30L)
                    QTest::addRow("dense decisions, %d notes, spread weights, cutoff %.0Le", notes, cutoff)
                        << spread << cutoff;
            }
        }

        // Spaces too large for sets of notes to fit a machine word.
        std::mt19937 large(17);
        for (const int notes : {60, 90, 120}) {
            const IntervalsPattern withBenedetti =
                randomPattern(large, notes, [](const long double& size) { return benedettiWeight(size); });
            const IntervalsPattern withRandom =
                randomPattern(large, notes, [&](const long double&) { return std::pow(unit(large), 3.0); });
            for (const int dial : {0, 500, 900}) {
                QTest::addRow("large space, %d notes, Benedetti, dial %d", notes, dial)
                    << withBenedetti << dialCutoff(withBenedetti, dial);
                QTest::addRow("large space, %d notes, random weights, dial %d", notes, dial)
                    << withRandom << dialCutoff(withRandom, dial);
            }
        }
        // Cutoffs exactly at the weight of a second-level path in a large space,
        // and one step either side: decisions closer than any running sum can
        // tell. Notes 1, 2 and 3 weigh far more than the rest, so that few paths
        // reach the cutoff and the literal search stays quick.
        {
            IntervalsPattern wide = randomPattern(large, 64, [&](const long double&) { return 0.05L + unit(large) / 4; });
            for (int r = 0; r < 63; ++r)
                for (int c = r + 1; c < 64; ++c)
                    if ((r >= 1 && r <= 3) || (c >= 1 && c <= 3))
                        wide[r][c - r - 1].setWeight(0.9L + unit(large) / 10);
            const Scale wideScale(wide);
            for (const auto& [target, first, second] : {std::tuple{5, 2, 1}, std::tuple{63, 3, 2}}) {
                const long double reach = secondLevelReach(wideScale, target, first, second);
                QTest::addRow("large space, tie at path %d-%d-%d", target, first, second) << wide << reach;
                QTest::addRow("large space, just below path %d-%d-%d", target, first, second)
                    << wide << std::nextafter(reach, 0.0L);
                QTest::addRow("large space, just above path %d-%d-%d", target, first, second)
                    << wide << std::nextafter(reach, 1.0L);
            }
        }
        // Products of 70 weights, some far below the range of long double and
        // clamped to its smallest value, so that some shares tie; others not.
        {
            std::vector<long double> depth(70);
            for (long double& d : depth)
                d = 30 + 100 * unit(large);
            IntervalsPattern clamped = randomPattern(large, 70, [](const long double&) { return 1.0L; });
            for (int r = 0; r < 69; ++r)
                for (int c = r + 1; c < 70; ++c)
                    clamped[r][c - r - 1].setWeight(std::pow(10.0L, -(depth[r] + depth[c])));
            for (const int dial : {0, 300, 500})
                QTest::addRow("large space, clamped products, dial %d", dial) << clamped << dialCutoff(clamped, dial);
        }
        // Products of 64 weights scaled so that about half the full set's lie
        // below the range of long double and half above: removing notes lifts
        // products across the edge of the clamped range.
        {
            std::vector<long double> depth(64);
            for (long double& d : depth)
                d = unit(large);
            std::vector<long double> rowDepth(64, 0);
            for (int a = 0; a < 64; ++a)
                for (int b = 0; b < 64; ++b)
                    if (a != b)
                        rowDepth[a] += depth[a] + depth[b];
            std::vector<long double> sorted = rowDepth;
            std::nth_element(sorted.begin(), sorted.begin() + 32, sorted.end());
            const long double scale = -std::log10(std::numeric_limits<long double>::min()) / sorted[32];
            IntervalsPattern edge = randomPattern(large, 64, [](const long double&) { return 1.0L; });
            for (int r = 0; r < 63; ++r)
                for (int c = r + 1; c < 64; ++c)
                    edge[r][c - r - 1].setWeight(std::pow(10.0L, -scale * (depth[r] + depth[c])));
            for (const int dial : {0, 300, 500})
                QTest::addRow("large space, products at the clamped edge, dial %d", dial)
                    << edge << dialCutoff(edge, dial);
        }

        // Inputs the engine leaves to the literal recursion.
        IntervalsPattern withNaN = equalWeightPattern(5);
        withNaN[1][1].setWeight(std::nanl(""));
        QTest::newRow("NaN weight") << withNaN << 0.0L;
        IntervalsPattern huge = equalWeightPattern(5);
        huge[0][3].setSize(1e3000L);
        huge[1][2].setSize(1e-3000L);
        QTest::newRow("sizes near the limits") << huge << 0.001L;

        // Cutoffs exactly at the weight of a second-level path, and one step either side.
        std::mt19937 ties(5);
        const IntervalsPattern tied =
            randomPattern(ties, 7, [&](const long double&) { return 0.05L + unit(ties); });
        const Scale tiedScale(tied);
        for (const auto& [target, first, second] : {std::tuple{3, 1, 2}, std::tuple{6, 5, 4}, std::tuple{1, 6, 2}}) {
            const long double reach = secondLevelReach(tiedScale, target, first, second);
            QTest::addRow("tie at path %d-%d-%d", target, first, second) << tied << reach;
            QTest::addRow("just below path %d-%d-%d", target, first, second) << tied << std::nextafter(reach, 0.0L);
            QTest::addRow("just above path %d-%d-%d", target, first, second) << tied << std::nextafter(reach, 1.0L);
        }
    }

    void matchesReference()
    {
        QFETCH(IntervalsPattern, pattern);
        QFETCH(long double, cutoff);
        Scale scale(pattern);
        scale.setWeightCutoff(cutoff);
        const std::vector<long double> fast = engineTuning(scale);
        const ReferenceTuning reference = referenceWeightedTuning(scale);
        QCOMPARE(fast.size(), reference.ratios.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            QVERIFY2(sameRatio(fast[i], reference.ratios[i], 1e-15L),
                     qPrintable(QStringLiteral("note %1: %2 against %3")
                                    .arg(i)
                                    .arg(double(fast[i]), 0, 'g', 19)
                                    .arg(double(reference.ratios[i]), 0, 'g', 19)));
        }
    }

    void sameTuningWithAnyThreadCount_data() { matchesReference_data(); }

    void sameTuningWithAnyThreadCount()
    {
        // However many searches share the notes, the memory and the help with
        // the last notes, each node's value depends only on the decisions
        // below it: the tuning is the same to the last bit.
        QFETCH(IntervalsPattern, pattern);
        QFETCH(long double, cutoff);
        Scale scale(pattern);
        scale.setWeightCutoff(cutoff);
        scale.setSearchThreads(1);
        const std::vector<long double> alone = engineTuning(scale);
        for (const int threads : {2, 3, 8}) {
            scale.setSearchThreads(threads);
            const std::vector<long double> shared = engineTuning(scale);
            QCOMPARE(shared.size(), alone.size());
            for (std::size_t i = 0; i < alone.size(); ++i) {
                const bool same = (shared[i] == alone[i] && std::signbit(shared[i]) == std::signbit(alone[i]))
                                  || (std::isnan(shared[i]) && std::isnan(alone[i]));
                QVERIFY2(same, qPrintable(QStringLiteral("%1 threads, note %2: %3 against %4")
                                              .arg(threads)
                                              .arg(i)
                                              .arg(double(shared[i]), 0, 'g', 19)
                                              .arg(double(alone[i]), 0, 'g', 19)));
            }
        }
    }

    void equalWeightsAtDialZeroFollowNoPath()
    {
        // The cutoff 1/N equals every share exactly: the tie keeps every direct size.
        for (const int notes : {5, 13, 64}) {
            const IntervalsPattern pattern = equalWeightPattern(notes);
            Scale scale(pattern);
            scale.setWeightCutoff(dialCutoff(pattern, 0));
            const std::vector<long double> tuning = engineTuning(scale);
            for (int i = 1; i < notes; ++i)
                QVERIFY(sameRatio(tuning[i], scale.getInterval(i, 0).size, 1e-17L));
        }
    }

    void sharedSearchesRepeatTheirTuningExactly()
    {
        // Two threads share what they learn and help with each other's last
        // note: a node's value depends only on the decisions below it, so
        // however the work falls between them the tuning is the same to the
        // last bit. A value torn or mixed up between the threads would not be.
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 800));
        const std::vector<long double> first = engineTuning(scale);
        QCOMPARE(first.size(), std::size_t(13));
        for (int run = 0; run < 3; ++run) {
            const std::vector<long double> again = engineTuning(scale);
            QVERIFY(again == first);
        }
    }

    void searchesShortOfMemoryRepeatTheirValuesExactly_data()
    {
        QTest::addColumn<int>("dial");
        QTest::addColumn<qulonglong>("members");
        QTest::addColumn<qulonglong>("pieces");
        // At dial 700, 12edo takes two runs of 16,384 member places and keeps
        // about 260,000 pieces.
        QTest::addRow("no room for members") << 700 << 1000ull << 1000000ull;
        QTest::addRow("members run out") << 700 << 20000ull << 1000000ull;
        QTest::addRow("pieces run out") << 700 << 100000ull << 60000ull;
    }

    void searchesShortOfMemoryRepeatTheirValuesExactly()
    {
        // Past its budget the memory keeps no more sets or values and the
        // search works them out again: the values must stay the same to the
        // last bit, also with two searches sharing the memory that ran out.
        QFETCH(int, dial);
        QFETCH(qulonglong, members);
        QFETCH(qulonglong, pieces);
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        const ScaleTables tables(scale);
        QVERIFY(tables.usable);
        std::atomic_bool cancel(false);
        std::vector<long double> expected(tables.count, 0);
        {
            PathSearch::Memory memory(tables);
            PathSearch search(tables, memory);
            for (int note = 1; note < tables.count; ++note)
                expected[note] = search.logRatio(note, cancel);
            QVERIFY(!memory.isFull());
        }
        PathSearch::Memory::Budget budget;
        budget.members = members;
        budget.pieces = pieces;
        PathSearch::Memory memory(tables, budget);
        std::vector<long double> shared(tables.count, 0);
        const auto searchEvery = [&](const int& first) {
            PathSearch search(tables, memory);
            for (int note = first; note < tables.count; note += 2)
                shared[note] = search.logRatio(note, cancel);
        };
        std::thread helper(searchEvery, 2);
        searchEvery(1);
        helper.join();
        for (int note = 1; note < tables.count; ++note)
            QVERIFY2(shared[note] == expected[note], qPrintable(QStringLiteral("note %1").arg(note)));
        QVERIFY(memory.isFull());
    }

    void valuesKeptAcrossAnIdleCutMatchValuesWorkedOut_data()
    {
        QTest::addColumn<unsigned>("seed");
        // Random spaces close every triangle, so many paths give the direct
        // estimate nearly or exactly: in these, a piece that served both sides
        // of a cut whose path changes the value in the last bits only would show.
        QTest::newRow("seed 2") << 2u;
        QTest::newRow("seed 136") << 136u;
    }

    void valuesKeptAcrossAnIdleCutMatchValuesWorkedOut()
    {
        // A kept value is reused over a range of path weights that may span a
        // cut which changes nothing: it must be what working the node out anew
        // (a memory with no room for values) gives, to the last bit.
        QFETCH(unsigned, seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        const IntervalsPattern pattern =
            randomPattern(random, 10, [&](const long double&) { return 1e-3L + unit(random); });
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 500));
        const ScaleTables tables(scale);
        QVERIFY(tables.usable);
        std::atomic_bool cancel(false);
        PathSearch::Memory memory(tables);
        PathSearch search(tables, memory);
        PathSearch::Memory::Budget noPieces;
        noPieces.pieces = 0;
        PathSearch::Memory bare(tables, noPieces);
        PathSearch anew(tables, bare);
        for (int note = 1; note < tables.count; ++note) {
            const long double kept = search.logRatio(note, cancel);
            QVERIFY2(kept == anew.logRatio(note, cancel), qPrintable(QStringLiteral("note %1").arg(note)));
        }
        QVERIFY(bare.isFull());
    }

    void budgetFitsTheBytesGiven_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<qulonglong>("bytes");
        QTest::newRow("12edo, 1 MB") << benedettiSpacePattern(twelveNotePattern()) << (1ull << 20);
        QTest::newRow("12edo, 1 GB") << benedettiSpacePattern(twelveNotePattern()) << (1ull << 30);
        QTest::newRow("22edo, 64 MB") << benedettiSpacePattern(twentyTwoNotePattern()) << (64ull << 20);
        QTest::newRow("22edo, 12 GB") << benedettiSpacePattern(twentyTwoNotePattern()) << (12ull << 30);
    }

    void budgetFitsTheBytesGiven()
    {
        // Pieces take 64 bytes at most (blocks up to twice their size), a
        // member with its node and its set's place 64: together within the
        // bytes, and most of them for pieces where the scale has few sets.
        QFETCH(IntervalsPattern, pattern);
        QFETCH(qulonglong, bytes);
        const Scale scale(pattern);
        const ScaleTables tables(scale);
        const PathSearch::Memory::Budget budget = PathSearch::Memory::Budget::within(tables, bytes);
        QVERIFY(budget.members * 64 + budget.pieces * 64 <= bytes);
        QVERIFY(budget.pieces * 64 >= bytes / 2);
        QVERIFY(budget.members * 64 >= std::min<qulonglong>(bytes / 8, (1ull << (tables.count - 1)) * tables.count * 64));
    }

    void progressComesInNoteOrderOnTheCallingThread_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<int>("dial");
        // Large enough for the notes to be shared out between two threads.
        QTest::newRow("12edo, dial 650") << benedettiSpacePattern(twelveNotePattern()) << 650;
        QTest::newRow("22edo, dial 600") << benedettiSpacePattern(twentyTwoNotePattern()) << 600;
        // Too many notes for sets to fit a word: the two threads of the wide search.
        QTest::newRow("80-note equal division, dial 700") << benedettiSpacePattern(equalDivisionPattern(80)) << 700;
    }

    void progressComesInNoteOrderOnTheCallingThread()
    {
        QFETCH(IntervalsPattern, pattern);
        QFETCH(int, dial);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        const int n = scale.rowCount();

        std::vector<int> reports;
        bool everyReportHere = true;
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic_bool cancel(false);
        scale.tuneScale(cancel, [&](int percent) {
            reports.push_back(percent);
            everyReportHere = everyReportHere && std::this_thread::get_id() == caller;
        });
        QVERIFY(everyReportHere);
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        // The last note, the weighted search and tuneScale each report 100; nothing before them does.
        QVERIFY(reports.size() >= 3);
        QCOMPARE(std::count(reports.begin(), reports.end(), 100), 3);
        QCOMPARE(reports.back(), 100);
        // Each note's value is reported, unless an estimate during a slow note was already past it.
        int highestEstimate = -1;
        for (const int percent : reports) {
            if (percent < 100)
                highestEstimate = std::max(highestEstimate, percent);
        }
        for (int i = 0; i < n; ++i) {
            const int percent = static_cast<int>(static_cast<float>(i) * 100.0f / static_cast<float>(n));
            QVERIFY2(std::find(reports.begin(), reports.end(), percent) != reports.end() || percent < highestEstimate,
                     qPrintable(QStringLiteral("note %1: %2 %").arg(i).arg(percent)));
        }
    }

    void fineProgressRisesAndOnlyTheEndIsWhole_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<int>("dial");
        // The pass over all sets, the notes shared by two searches, and the wide search.
        QTest::newRow("12edo, dial 1000") << benedettiSpacePattern(twelveNotePattern()) << 1000;
        QTest::newRow("12edo, dial 650") << benedettiSpacePattern(twelveNotePattern()) << 650;
        QTest::newRow("80-note equal division, dial 700") << benedettiSpacePattern(equalDivisionPattern(80)) << 700;
    }

    void fineProgressRisesAndOnlyTheEndIsWhole()
    {
        QFETCH(IntervalsPattern, pattern);
        QFETCH(int, dial);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        // Slowed down so that even a quick search lasts long enough for several reports.
        SearchProgress::setPauseForTests([] { std::this_thread::sleep_for(std::chrono::milliseconds(25)); });
        std::vector<double> fine;
        std::vector<int> percents;
        bool everyReportHere = true;
        const std::thread::id caller = std::this_thread::get_id();
        scale.setFineProgress([&](double fraction) {
            fine.push_back(fraction);
            everyReportHere = everyReportHere && std::this_thread::get_id() == caller;
        });
        std::atomic_bool cancel(false);
        const std::vector<long double> ratios = scale.tuneScale(cancel, [&](int percent) { percents.push_back(percent); });
        SearchProgress::setPauseForTests({});

        QCOMPARE(static_cast<int>(ratios.size()), scale.rowCount() + 1);
        QVERIFY(everyReportHere);
        QVERIFY2(fine.size() >= 3, qPrintable(QStringLiteral("%1 fine reports").arg(fine.size())));
        QCOMPARE(fine.back(), 1.0);
        for (std::size_t i = 0; i + 1 < fine.size(); ++i) {
            QVERIFY2(fine[i] > 0 && fine[i] < 1, qPrintable(QString::number(fine[i])));
            if (i > 0)
                QVERIFY2(fine[i] > fine[i - 1], qPrintable(QStringLiteral("report %1 fell or stood").arg(i)));
        }
        // Finer than whole percentages: not every report is a whole percent.
        QVERIFY(std::any_of(fine.begin(), fine.end() - 1,
                            [](const double& f) { return std::abs(f * 100 - std::round(f * 100)) > 1e-9; }));
        // The whole percentages stay as they were: 100 only at the end.
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(percents.back(), 100);
    }

    void fineProgressNeverStallsWithAnyThreadCount_data()
    {
        // Only the calling thread is slowed: the other threads' share of the
        // work goes at full speed, so more threads need a deeper search.
        QTest::addColumn<int>("threads");
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<int>("dial");
        const IntervalsPattern twelve = benedettiSpacePattern(twelveNotePattern());
        QTest::newRow("1 thread") << 1 << twelve << 900;
        QTest::newRow("2 threads") << 2 << twelve << 900;
        QTest::newRow("8 threads") << 8 << benedettiSpacePattern(twentyTwoNotePattern()) << 950;
    }

    void fineProgressNeverStallsWithAnyThreadCount()
    {
        // The search is slowed by the progress's test hook, which sleeps
        // 1 ms each time the calling thread asks whether an estimate is due
        // (after every 1024 nodes): the sleeps are the clock. Five hundred
        // of them are half a second at least, however loaded the machine:
        // the value shown must rise within them, every time, and reach 1
        // only at the end. (Sleeping longer would stretch the search's own
        // pauses, as at the start of each note, past what they take unslowed.)
        QFETCH(int, threads);
        QFETCH(IntervalsPattern, pattern);
        QFETCH(int, dial);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        scale.setSearchThreads(threads);
        std::atomic_int pauses(0);
        SearchProgress::setPauseForTests([&] {
            ++pauses;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        constexpr int halfASecond = 500;
        std::vector<double> fine;
        std::vector<int> pausesBefore;
        scale.setFineProgress([&](double fraction) {
            fine.push_back(fraction);
            pausesBefore.push_back(pauses);
        });
        std::atomic_bool cancel(false);
        std::vector<int> percents;
        const std::vector<long double> ratios = scale.tuneScale(cancel, [&](int percent) { percents.push_back(percent); });
        SearchProgress::setPauseForTests({});

        QCOMPARE(ratios.size(), pattern.size() + 1);
        QVERIFY2(pauses >= halfASecond / 5, qPrintable(QStringLiteral("%1 pauses: too short a search to tell").arg(pauses)));
        QVERIFY(fine.size() >= 2);
        QCOMPARE(fine.back(), 1.0);
        QVERIFY2(pausesBefore.front() <= halfASecond, qPrintable(QString::number(pausesBefore.front())));
        for (std::size_t i = 1; i < fine.size(); ++i) {
            QVERIFY2(fine[i] > fine[i - 1], qPrintable(QStringLiteral("report %1 fell or stood").arg(i)));
            QVERIFY2(pausesBefore[i] - pausesBefore[i - 1] <= halfASecond,
                     qPrintable(QStringLiteral("no rise over %1 pauses before %2")
                                    .arg(pausesBefore[i] - pausesBefore[i - 1])
                                    .arg(fine[i])));
            if (i + 1 < fine.size())
                QVERIFY(fine[i] < 1);
        }
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(std::count(percents.begin(), percents.end(), 100), 3); // the last note, the search, tuneScale
        QCOMPARE(percents.back(), 100);
    }

    void cancelledSearchNeverTellsTheEnd()
    {
        Scale scale(benedettiSpacePattern(twelveNotePattern()));
        scale.setWeightCutoff(0);
        std::atomic_bool cancel(false);
        std::vector<double> fine;
        SearchProgress::setPauseForTests([] { std::this_thread::sleep_for(std::chrono::milliseconds(25)); });
        scale.setFineProgress([&](double fraction) {
            fine.push_back(fraction);
            cancel = true;
        });
        scale.tuneScale(cancel, [](int) {});
        SearchProgress::setPauseForTests({});
        QCOMPARE(fine.size(), std::size_t(1));
        QVERIFY(fine.front() < 1);
    }

    void estimatesNeverFallNorReachTheEnd()
    {
        // n = 4: notes report 0, 25, 50, 75, 100; estimates in between only add rises.
        std::vector<int> reports;
        std::atomic_bool cancel(false);
        SearchProgress progress([&reports](int percent) { reports.push_back(percent); }, 4, cancel);
        progress.noteDone(0);
        progress.estimate(0.1);   // 10
        progress.estimate(0.05);  // lower: dropped
        progress.noteDone(1);     // 25
        progress.estimate(0.3);   // 30
        progress.estimate(0.3);   // no rise: dropped
        progress.estimate(0.6);   // past the next note's 50
        progress.noteDone(2);     // 50 < 60: dropped
        progress.estimate(1.0);   // capped below the end
        progress.estimate(std::nan(""));
        progress.noteDone(3);     // 75: dropped
        progress.noteDone(4);     // the end
        QCOMPARE(reports, (std::vector<int>{0, 10, 25, 30, 60, 99, 100}));

        // After a first pass that took a quarter, the rest's estimates lie beyond it.
        reports.clear();
        SearchProgress afterPass([&reports](int percent) { reports.push_back(percent); }, 4, cancel);
        afterPass.noteDone(0);
        afterPass.estimate(0.125); // 12, the pass's own
        afterPass.setStart(0.25);
        afterPass.estimate(0);     // 25
        afterPass.estimate(0.5);   // 62
        afterPass.noteDone(1);     // 25: dropped
        afterPass.estimate(1.0);   // capped below the end
        afterPass.noteDone(4);
        QCOMPARE(reports, (std::vector<int>{0, 12, 25, 62, 99, 100}));

        // Notes skipped after a cancellation report nothing, not even their rise to 100.
        reports.clear();
        SearchProgress cancelled([&reports](int percent) { reports.push_back(percent); }, 4, cancel);
        cancelled.noteDone(0);
        cancel = true;
        cancelled.noteDone(1);
        cancelled.estimate(0.5);
        cancelled.noteDone(4);
        QCOMPARE(reports, std::vector<int>{0});
    }

    void estimatesAddTheNotesUnderWay()
    {
        // Notes 1 .. 4, told by the calling thread while the helper moves the
        // shares. Two searches on one note count for that note at most, and a
        // note once done no longer counts through a share left behind.
        std::mutex reportsMutex;
        std::vector<int> reports;
        const auto reported = [&](const int& percent) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < giveUp) {
                {
                    std::lock_guard<std::mutex> lock(reportsMutex);
                    if (std::find(reports.begin(), reports.end(), percent) != reports.end())
                        return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            return false;
        };
        std::atomic_bool cancel(false);
        SearchProgress progress(
            [&](int percent) {
                std::lock_guard<std::mutex> lock(reportsMutex);
                reports.push_back(percent);
            },
            4, cancel);
        NoteTurns turns(5, 2, progress);
        bool steps[4] = {false, false, false, false};
        turns.run(
            [&](const int& self) {
                if (self == 0)
                    return;
                turns.setPartial(0, 2, 0.5);
                turns.setPartial(1, 3, 0.25);
                steps[0] = reported(18);      // (0.5 + 0.25) / 4
                turns.setPartial(1, 2, 0.75); // both on note 2: 1 note, not 1.25
                steps[1] = reported(25);
                turns.finish(1, 2);           // note 0's share of note 2 is left behind
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                {
                    std::lock_guard<std::mutex> lock(reportsMutex);
                    steps[2] = reports.back() == 25; // not (1 + 0.5) / 4
                }
                turns.setPartial(1, 3, 0.5);
                steps[3] = reported(37);      // (1 + 0.5) / 4
                for (const int note : {1, 3, 4})
                    turns.finish(1, note);
            },
            [](int) {});
        QVERIFY(steps[0] && steps[1] && steps[2] && steps[3]);
        // Then the last notes finish at once: what is told of them depends on timing.
        QVERIFY(reports.size() >= 5);
        QCOMPARE(std::vector<int>(reports.begin(), reports.begin() + 4), (std::vector<int>{0, 18, 25, 37}));
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        QCOMPARE(reports.back(), 100);
    }

    void followAllPassMatchesItsRecursion()
    {
        // Sixteen notes (the built-in 15edo): the larger set sizes are shared
        // out between two threads. Both sides add the same terms in long
        // double, so they agree far closer than the search's tolerance.
        const long double step = std::pow(2.0L, 1.0L / 15);
        Scale scale(benedettiSpacePattern(equalPattern({step, 11.0L / 10, 8.0L / 7, 6.0L / 5, 5.0L / 4, 4.0L / 3,
                                                        11.0L / 8, 13.0L / 9, 3.0L / 2, 8.0L / 5, 5.0L / 3, 7.0L / 4,
                                                        11.0L / 6, 2 / step, 2})));
        scale.setWeightCutoff(0);
        const std::vector<long double> fast = engineTuning(scale);
        const std::vector<long double> followed = followAllTuning(scale);
        QCOMPARE(fast.size(), std::size_t(16));
        QCOMPARE(followed.size(), std::size_t(16));
        for (std::size_t i = 0; i < fast.size(); ++i) {
            QVERIFY2(sameRatio(fast[i], followed[i], 1e-17L),
                     qPrintable(QStringLiteral("note %1: %2 against %3")
                                    .arg(i)
                                    .arg(double(fast[i]), 0, 'g', 19)
                                    .arg(double(followed[i]), 0, 'g', 19)));
        }
    }

    void passValuesDoNotDependOnItsBounds()
    {
        // With cutoff 0 the pass keeps no sums for the bounds, which no note
        // needs there; at a tiny cutoff that still follows every path it
        // keeps them. The values are worked out alike: the same to the last bit.
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        const auto pass = [&](const long double& cutoff) {
            Scale scale(pattern);
            scale.setWeightCutoff(cutoff);
            const ScaleTables tables(scale);
            auto table = std::make_unique<FollowAllTable>(tables);
            std::atomic_bool cancel(false);
            if (!table->compute(cancel, {}, 2))
                table.reset();
            // Every path is followed: each note holds, needing no bound, whether or not one is known.
            std::vector<long double> values;
            for (int note = 1; table && note < tables.count; ++note)
                values.push_back(table->heldBound(note) == 0 ? table->logValue(note) : -1);
            return values;
        };
        const std::vector<long double> plain = pass(0);
        QCOMPARE(plain.size(), std::size_t(12));
        QVERIFY(std::none_of(plain.begin(), plain.end(), [](const long double& v) { return v == -1; }));
        QCOMPARE(pass(1e-3000L), plain);
    }

    void lightPathsLetTheFollowedValueStand_data()
    {
        QTest::addColumn<long double>("cutoff");
        QTest::addColumn<bool>("holds");
        // Every path of nine notes followed, sizes up to 2% out of tune: the
        // coarse bound of the light paths is 13699 places times a difference
        // of about 1, against 5e-16; the tilted one the cutoff times the sum of
        // the commas, about 2e2.
        QTest::newRow("paths through the faint note count") << 1e-10L << false;
        QTest::newRow("too light by the tilted bound only") << 1e-19L << true;
        QTest::newRow("too light by both bounds") << 1e-21L << true;
        QTest::newRow("no path is cut") << 1e-300L << true;
    }

    void lightPathsLetTheFollowedValueStand()
    {
        QFETCH(long double, cutoff);
        QFETCH(bool, holds);
        Scale scale(oneFaintNoteOutOfTune());
        scale.setWeightCutoff(cutoff);
        const ScaleTables tables(scale);
        QVERIFY(FollowAllTable::mayHold(tables));
        FollowAllTable table(tables);
        std::atomic_bool cancel(false);
        QVERIFY(table.compute(cancel, {}));
        // Note 4's own paths never pass through it: all are followed.
        for (int note = 1; note < tables.count; ++note)
            QCOMPARE(table.holds(note), note == 4 || holds);
    }

    void passIsTheSameOnAnyThreads_data()
    {
        QTest::addColumn<int>("dial");
        QTest::newRow("every path followed") << 1000;
        QTest::newRow("dial 990") << 990;
    }

    void passIsTheSameOnAnyThreads()
    {
        // 17 notes: the larger set sizes have enough sets to be shared out
        // between up to eight threads, in runs of unequal lengths.
        QFETCH(int, dial);
        const IntervalsPattern pattern = firstNotes(twentyTwoNotePattern(), 17);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        const ScaleTables tables(scale);
        QVERIFY(tables.usable);
        std::atomic_bool cancel(false);
        FollowAllTable alone(tables);
        QVERIFY(alone.compute(cancel, {}, 1));
        for (const int threads : {2, 3, 8}) {
            FollowAllTable shared(tables);
            QVERIFY(shared.compute(cancel, {}, threads));
            for (int note = 1; note < tables.count; ++note) {
                const QString where = QStringLiteral("%1 threads, note %2").arg(threads).arg(note);
                QVERIFY2(shared.logValue(note) == alone.logValue(note), qPrintable(where));
                QVERIFY2(shared.tiltedBound(note) == alone.tiltedBound(note), qPrintable(where));
                QVERIFY2(shared.holds(note) == alone.holds(note), qPrintable(where));
            }
        }
    }

    void tiltedBoundCoversTheCutPaths_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<long double>("cutoff");
        QTest::addColumn<bool>("cutsMatter");
        const IntervalsPattern twentyTwo = firstNotes(twentyTwoNotePattern(), 14);
        // Up to dial 900 the cut paths move some value by more than 1e-15.
        for (const int dial : {800, 900, 950, 970, 980, 990})
            QTest::addRow("22edo notes 0-13, dial %d", dial) << twentyTwo << dialCutoff(twentyTwo, dial) << (dial < 900);
        const IntervalsPattern twelve = benedettiSpacePattern(twelveNotePattern());
        for (const int dial : {700, 900, 950, 960})
            QTest::addRow("12edo, dial %d", dial) << twelve << dialCutoff(twelve, dial) << (dial <= 900);
    }

    void tiltedBoundCoversTheCutPaths()
    {
        // The change the cut paths make to each note's value, between the
        // pass with every path followed and the exact search, never exceeds
        // the tilted bound; where the bound lets the pass stand, the two agree
        // within the allowed error. Both sides round, by far less than 1e-17.
        QFETCH(IntervalsPattern, pattern);
        QFETCH(long double, cutoff);
        QFETCH(bool, cutsMatter);
        Scale scale(pattern);
        scale.setWeightCutoff(cutoff);
        const ScaleTables tables(scale);
        QVERIFY(tables.usable);
        FollowAllTable table(tables);
        std::atomic_bool cancel(false);
        QVERIFY(table.compute(cancel, {}));
        PathSearch::Memory memory(tables);
        PathSearch search(tables, memory);
        long double largestDifference = 0;
        for (int note = 1; note < tables.count; ++note) {
            const long double difference = std::fabs(table.logValue(note) - search.logRatio(note, cancel));
            const long double bound = table.tiltedBound(note);
            largestDifference = std::max(largestDifference, difference);
            QVERIFY2(difference <= bound + 1e-17L,
                     qPrintable(QStringLiteral("note %1: %2 past the bound %3")
                                    .arg(note)
                                    .arg(double(difference), 0, 'g', 6)
                                    .arg(double(bound), 0, 'g', 6)));
            if (table.holds(note))
                QVERIFY(difference <= FollowAllTable::allowedError + 1e-17L);
        }
        // Where the cut paths matter, the bound is put to the test.
        QCOMPARE(largestDifference > 1e-15L, cutsMatter);
    }

    void manyThreadsFitTheSetsOfASmallScale()
    {
        // 13 notes have 4096 sets, room for all of which is kept. Each thread
        // takes its members in runs, some of which it leaves unused: on
        // sixteen threads full-size runs took the room before the sets were
        // all in, and the search worked sets out again and again.
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, 800));
        scale.setSearchThreads(16);
        const std::uint64_t before = searchMemory::timesFull();
        const std::vector<long double> ratios = engineTuning(scale);
        QCOMPARE(searchMemory::timesFull(), before);
        Scale alone(pattern);
        alone.setWeightCutoff(dialCutoff(pattern, 800));
        alone.setSearchThreads(1);
        QCOMPARE(ratios, engineTuning(alone));
    }

    void certifiedSearchKeepsWithinTheMemoryLimit_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("1 thread: bounds first") << 1;
        QTest::newRow("2 threads: racing") << 2;
    }

    void certifiedSearchKeepsWithinTheMemoryLimit()
    {
        // The bounds take half of the search's memory, so the exact search
        // beside them has the other half: together they stay within the
        // limit. 12edo at dial 900 keeps about 100 MB of values: within a
        // 160 MB limit, not within half of it; at 1e-12 the bounds leave the
        // notes to the exact search, and keep within their half.
        QFETCH(int, threads);
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        const std::size_t machineLimit = searchMemory::limit();
        const auto filledWithin = [&](const std::size_t& limit, const long double& tolerance) {
            searchMemory::setLimit(limit);
            Scale scale(pattern);
            scale.setWeightCutoff(dialCutoff(pattern, 900));
            scale.setSearchThreads(threads);
            scale.setTolerance(tolerance);
            const std::uint64_t before = searchMemory::timesFull();
            engineTuning(scale);
            return searchMemory::timesFull() > before;
        };
        const std::size_t limit = 160u << 20;
        const bool exactFilled = filledWithin(limit, 0);
        const bool exactFilledHalf = filledWithin(limit / 2, 0);
        const bool certifiedFilled = filledWithin(limit, 1e-12L);
        searchMemory::setLimit(machineLimit);
        QVERIFY(!exactFilled);
        QVERIFY(exactFilledHalf);
        QVERIFY(certifiedFilled);
    }

    void quickCertifiedSearchIsExact_data()
    {
        QTest::addColumn<int>("threads");
        for (const int threads : {2, 3, 8})
            QTest::addRow("%d threads", threads) << threads;
    }

    void quickCertifiedSearchIsExact()
    {
        // 12edo at dial 500 takes a few milliseconds: the exact search gives
        // every note before the bounds may race it, on every run. (Without the
        // head start the bounds now and then won a note, about one run in
        // twenty on 8 threads, and the output showed six digits, not all.)
        QFETCH(int, threads);
        const IntervalsPattern pattern = benedettiSpacePattern(twelveNotePattern());
        Scale exact(pattern);
        exact.setWeightCutoff(dialCutoff(pattern, 500));
        const std::vector<long double> expected = engineTuning(exact);
        for (int run = 0; run < 30; ++run) {
            Scale scale(pattern);
            scale.setWeightCutoff(dialCutoff(pattern, 500));
            scale.setSearchThreads(threads);
            scale.setTolerance(1e-6L);
            long double bound = -1;
            scale.setBoundReport([&](const long double& reported) { bound = reported; });
            QCOMPARE(engineTuning(scale), expected);
            QCOMPARE(bound, 0.0L);
        }
    }

    void certifiedTuningLiesWithinItsBound_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<int>("dial");
        QTest::addColumn<long double>("tolerance");
        QTest::addColumn<int>("threads");
        // Whether a note is surely given within a bound rather than exactly:
        // by the pass, or on one thread by the bounds, which go first there.
        // On more threads the bounds race the exact search, and either may win.
        QTest::addColumn<bool>("certified");
        const IntervalsPattern twelve = benedettiSpacePattern(twelveNotePattern());
        // 12edo: the pass certifies 1e-6 from dial 800, 1e-9 from about 880, 1e-12 from about 920;
        // octave-wide buckets bound every note within about 1e-9 from dial 850.
        const struct
        {
            int dial;
            long double tolerance;
            int threads;
            bool certified;
        } rows[] = {{850, 1e-6L, 2, true},  {850, 1e-9L, 2, false},  {850, 1e-9L, 1, true},
                    {900, 1e-6L, 2, true},  {900, 1e-9L, 2, true},   {900, 1e-12L, 2, false},
                    {900, 1e-12L, 1, false}, {920, 1e-12L, 2, true}, {800, 1e-9L, 3, false}};
        for (const auto& row : rows)
            QTest::addRow("12edo, dial %d, %g, %d threads", row.dial, double(row.tolerance), row.threads)
                << twelve << row.dial << row.tolerance << row.threads << row.certified;
    }

    void certifiedTuningLiesWithinItsBound()
    {
        // Every ratio of the certified search lies within the bound it states of
        // the exact search's, and the bound within the tolerance asked for,
        // whichever search gave each note.
        QFETCH(IntervalsPattern, pattern);
        QFETCH(int, dial);
        QFETCH(long double, tolerance);
        QFETCH(int, threads);
        QFETCH(bool, certified);
        Scale exact(pattern);
        exact.setWeightCutoff(dialCutoff(pattern, dial));
        long double exactBound = -1;
        exact.setBoundReport([&](const long double& bound) { exactBound = bound; });
        const std::vector<long double> reference = engineTuning(exact);
        QCOMPARE(exactBound, 0.0L);

        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        scale.setTolerance(tolerance);
        scale.setSearchThreads(threads);
        long double bound = -1;
        scale.setBoundReport([&](const long double& reported) { bound = reported; });
        const std::vector<long double> tuning = engineTuning(scale);
        QCOMPARE(tuning.size(), reference.size());
        QVERIFY(bound >= 0 && bound <= tolerance * (1 + 1e-12L));
        if (certified)
            QVERIFY(bound > 0);
        for (std::size_t note = 0; note < tuning.size(); ++note) {
            const long double difference = std::fabs(tuning[note] / reference[note] - 1);
            QVERIFY2(difference <= bound + 1e-15L, qPrintable(QStringLiteral("note %1: %2 past the bound %3")
                                                                   .arg(note)
                                                                   .arg(double(difference), 0, 'g', 6)
                                                                   .arg(double(bound), 0, 'g', 6)));
        }
    }

    void passRunsToCertifyOnlyWhereQuick_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<int>("dial");
        QTest::addColumn<long double>("tolerance");
        QTest::addColumn<bool>("runs");
        const IntervalsPattern twelve = benedettiSpacePattern(twelveNotePattern());
        const IntervalsPattern twentyTwo = benedettiSpacePattern(twentyTwoNotePattern());
        QTest::newRow("12edo, dial 900, 1e-9: a quick pass certifies") << twelve << 900 << 1e-9L << true;
        // 22 notes besides note 0: a pass of seconds, where the exact search takes a fraction of one.
        QTest::newRow("22edo, dial 850, exact: paths followed") << twentyTwo << 850 << 0.0L << false;
        QTest::newRow("22edo, dial 850, 1e-9: too long a pass") << twentyTwo << 850 << 1e-9L << false;
        QTest::newRow("22edo, dial 990, exact: the pass gives notes") << twentyTwo << 990 << 0.0L << true;
        QTest::newRow("22edo, dial 990, 1e-9: as the exact search") << twentyTwo << 990 << 1e-9L << true;
    }

    void passRunsToCertifyOnlyWhereQuick()
    {
        // A certified search is never slower than the exact one for the pass:
        // where the exact search would leave it out, it runs only if it is quick.
        QFETCH(IntervalsPattern, pattern);
        QFETCH(int, dial);
        QFETCH(long double, tolerance);
        QFETCH(bool, runs);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        const ScaleTables tables(scale);
        QVERIFY(tables.usable);
        QCOMPARE(FollowAllTable::worthRunning(tables, FollowAllTable::allowedFor(tolerance)), runs);
    }

    void longPassRunsOnlyWhereANoteMayHold_data()
    {
        QTest::addColumn<int>("dial");
        QTest::addColumn<bool>("someNoteHolds");
        // 22 notes besides note 0: the pass takes seconds. Its first steps
        // let it run from dial 930, though no note holds below 978.
        QTest::newRow("dial 950: no note holds") << 950 << false;
        QTest::newRow("dial 970: no note holds") << 970 << false;
        QTest::newRow("dial 980: some notes hold") << 980 << true;
    }

    void longPassRunsOnlyWhereANoteMayHold()
    {
        // What the pass then finds decides: it must run where a note holds,
        // and should not where none does. The estimate of its bounds before
        // it must never lie far above them, or a pass that gives notes would
        // be left out.
        QFETCH(int, dial);
        QFETCH(bool, someNoteHolds);
        const IntervalsPattern pattern = benedettiSpacePattern(twentyTwoNotePattern());
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        const ScaleTables tables(scale);
        FollowAllTable pass(tables);
        std::atomic_bool cancel(false);
        QVERIFY(pass.compute(cancel, {}, 4));
        int held = 0;
        for (int note = 1; note < tables.count; ++note) {
            held += pass.holds(note) ? 1 : 0;
            const long double estimate = FollowAllTable::estimatedBound(tables, note);
            QVERIFY2(estimate > 0 && estimate <= 10 * pass.tiltedBound(note),
                     qPrintable(QStringLiteral("note %1: estimated %2, bound %3")
                                    .arg(note)
                                    .arg(static_cast<double>(estimate))
                                    .arg(static_cast<double>(pass.tiltedBound(note)))));
        }
        QCOMPARE(held > 0, someNoteHolds);
        QCOMPARE(FollowAllTable::mayHold(tables), someNoteHolds);
    }

    void cancelStopsADeepSearch_data()
    {
        QTest::addColumn<IntervalsPattern>("pattern");
        QTest::addColumn<int>("dial");
        QTest::addColumn<long double>("tolerance");
        QTest::addColumn<int>("threads"); // 0: the machine's
        const IntervalsPattern twentyTwo = benedettiSpacePattern(twentyTwoNotePattern());
        QTest::newRow("22edo, no cutoff") << twentyTwo << 1000 << 0.0L << 0;
        QTest::newRow("22edo, dial 960") << twentyTwo << 960 << 0.0L << 0;
        // The wide search, both of its threads busy.
        QTest::newRow("80-note equal division, dial 950")
            << benedettiSpacePattern(equalDivisionPattern(80)) << 950 << 0.0L << 0;
        // Certified: exact searches and bounds racing for the notes, and the bounds alone first.
        QTest::newRow("22edo, dial 960, certified, 3 threads") << twentyTwo << 960 << 1e-9L << 3;
        QTest::newRow("22edo, dial 960, certified, 1 thread") << twentyTwo << 960 << 1e-9L << 1;
    }

    void cancelStopsADeepSearch()
    {
        // Each search runs for far longer than it is given here unless Cancel
        // reaches it. It is cancelled once its progress has risen above 0 (without
        // a cutoff, inside the first note: the pass over all sets gives every note).
        QFETCH(IntervalsPattern, pattern);
        QFETCH(int, dial);
        QFETCH(long double, tolerance);
        QFETCH(int, threads);
        Scale scale(pattern);
        scale.setWeightCutoff(dialCutoff(pattern, dial));
        scale.setTolerance(tolerance);
        scale.setSearchThreads(threads);
        std::atomic_bool cancel(false);
        std::mutex reportsMutex;
        std::vector<int> reports;
        const auto reportsSoFar = [&] {
            std::lock_guard<std::mutex> lock(reportsMutex);
            return reports;
        };
        auto search = std::async(std::launch::async, [&] {
            return scale.tuneScale(cancel, [&](int percent) {
                std::lock_guard<std::mutex> lock(reportsMutex);
                reports.push_back(percent);
            });
        });
        const auto risen = [&] {
            const std::vector<int> now = reportsSoFar();
            return std::any_of(now.begin(), now.end(), [](int percent) { return percent > 0; });
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!risen() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::size_t reportedBeforeCancel = reportsSoFar().size();
        cancel = true;
        QCOMPARE(search.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const std::vector<long double> tuning = search.get();
        QCOMPARE(tuning.size(), pattern.size() + 1);
        QCOMPARE(tuning.back(), 1.0L);

        const std::vector<int> all = reportsSoFar();
        QCOMPARE(all.back(), 0);
        QVERIFY(std::none_of(all.begin(), all.end(), [](int percent) { return percent == 100; }));
        const std::vector<int> beforeCancel(all.begin(), all.begin() + reportedBeforeCancel);
        QVERIFY(std::is_sorted(beforeCancel.begin(), beforeCancel.end()));
        QVERIFY(std::any_of(beforeCancel.begin(), beforeCancel.end(), [](int percent) { return percent > 0; }));
    }
};

QTEST_APPLESS_MAIN(TestWeightedSearch)
#include "tst_weightedsearch.moc"
