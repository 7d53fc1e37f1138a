// The dials from which the pass with every path followed gives the notes of
// each built-in space (all notes, Benedetti weights, attenuation 50) instead
// of the search: the lowest dial, to a tenth, from which every note holds,
// and from which some note does. A plain program: one pass per dial tried.
//
//   bench_certified_dials [--from DIAL] [space ...]

#include "dbutils.h"
#include "followalltable.h"
#include "scale.h"
#include "scalespace.h"
#include "scaletables.h"
#include "tuningrules.h"
#include "weights.h"

#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

/// How many notes the pass gives at a dial, and how long it took.
int notesHeld(const IntervalsPattern& pattern, const long double& dial, double& seconds)
{
    Scale scale(pattern);
    scale.setWeightCutoff(cutoffFromDial(dial, 1000, scale.rowCount() + 1));
    const ScaleTables tables(scale);
    if (!FollowAllTable::mayHold(tables))
        return 0;
    FollowAllTable table(tables);
    std::atomic_bool cancel(false);
    const auto start = std::chrono::steady_clock::now();
    table.compute(cancel, {}, static_cast<int>(std::thread::hardware_concurrency()));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int held = 0;
    for (int note = 1; note < tables.count; ++note)
        held += table.holds(note) ? 1 : 0;
    return held;
}

/// The lowest dial in tenths at or above which count(dial) >= wanted, by bisection (count rises with the dial).
long double lowestDial(const IntervalsPattern& pattern, const int& wanted, const int& from, double& seconds)
{
    int low = from, high = 10000; // in tenths: below low assumed not to hold, high always holds
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (notesHeld(pattern, middle / 10.0L, seconds) >= wanted)
            high = middle;
        else
            low = middle;
    }
    return high / 10.0L;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList wanted;
    int from = 0;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--from" && i + 1 < argc)
            from = static_cast<int>(std::lround(10 * std::atof(argv[++i])));
        else
            wanted << QString::fromLocal8Bit(argv[i]);
    }
    std::printf("| space | some note from dial | every note from dial | pass (s) |\n|---|---|---|---|\n");
    for (const auto& [name, sizes] : dbUtils::initialPatterns()) {
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        const ScaleSpace space(name, sizes);
        std::vector<int> notes;
        for (int note = 0; note <= space.noteCount(); ++note)
            notes.push_back(note);
        const IntervalsPattern pattern = weightedIntervals(space, notes, benedettiWeight, 50);
        if (static_cast<int>(pattern.size()) + 1 > FollowAllTable::maxNotes)
            continue;
        double seconds = 0;
        const long double some = lowestDial(pattern, 1, from, seconds);
        const long double every = lowestDial(pattern, static_cast<int>(pattern.size()), from, seconds);
        std::printf("| %s | %.1Lf | %.1Lf | %.2f |\n", qPrintable(name), some, every, seconds);
        std::fflush(stdout);
    }
    return 0;
}
