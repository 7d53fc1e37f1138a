#include "searchestimate.h"

#include "followalltable.h"
#include "pathsearch.h"
#include "scale.h"
#include "scaletables.h"
#include "searchmemory.h"
#include "tuningrules.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace searchEstimate {
namespace {

// Measured with quendary-tune --dial 1000 on the built-in 22edo, --range 20,
// 22 and 23, on two cores: 0.66 s, 2.30 s and 5.61 s of processor time for
// 5.0 M, 22.0 M and 46.1 M states, about 120 ns a state, shared by the
// threads. Where the pass cannot run (more notes than it holds) the search
// goes path by path: 24 notes had not finished after 40 s on two threads (96 M
// states, so above 0.8 us of processor time a state); 2 us is taken, a low
// figure for a search that cannot be followed to its end.
constexpr double passSecondsPerState = 120e-9;
constexpr double pathSecondsPerState = 2e-6;
// Path by path every state is kept, with its one value: a member and its node
// (64 bytes with their share of the table of sets) and the first block of
// four pieces (160). Where they do not fit, the search works states out again
// and again: 24 notes on 15 threads filled 12 GB and had reached 2 % after
// two minutes.
constexpr double pathBytesPerState = 224;

// A note stopped before any of its paths was done counts as this share done:
// its estimate is then large but finite.
constexpr double leastShare = 1e-9;
// The longest pass over all sets a probe runs, in probe budgets.
constexpr double passProbes = 4;
// The dial is searched in steps of this many units: the estimate is no finer.
constexpr int dialStep = 10;

/// The processor seconds one thread would take over the notes of tables,
/// searched in turn as the engine does, each probed for at most perNote
/// seconds; notes the pass over all sets holds are left out. longest
/// receives the slowest note's.
double probeNotes(const ScaleTables& tables, const FollowAllTable* followAll, const double& perNote, double& longest)
{
    PathSearch::Memory memory(tables);
    PathSearch search(tables, memory);
    std::atomic_bool stop(false);
    double start = 0;
    double share = 0;
    search.setTick([&] {
        share = search.noteFraction();
        if (threadSeconds() - start > perNote)
            stop = true;
    });
    double sum = 0;
    longest = 0;
    for (int note = 1; note < tables.count; ++note) {
        if (followAll && followAll->holds(note))
            continue;
        stop = false;
        share = 0;
        start = threadSeconds();
        search.logRatio(note, stop);
        const double spent = threadSeconds() - start;
        // Stopped: what was done of it stands for the whole in proportion.
        // (The share grows faster than the time once the memory gives back
        // what it learnt, but a correction for that, fitted over the probe,
        // varied more from run to run than it gained.)
        const double cost = stop ? spent / std::max(share, leastShare) : spent;
        sum += cost;
        longest = std::max(longest, cost);
    }
    return sum;
}

/// The estimate of searchSeconds for a weighted scale on the given threads.
double weightedSeconds(const Scale& scale, const double& budget, const int& threads)
{
    if (scale.rowCount() < 1)
        return 0;
    const int count = scale.rowCount() + 1;
    // Path by path the time a state takes is not known well enough to count
    // on: such a search is probed like any other, unless it cannot end at all.
    if (scale.getWeightCutoff() == 0
        && (passHolds(count) || count > exactReach || std::isinf(followAllSeconds(count, threads))))
        return followAllSeconds(count, threads);
    const ScaleTables tables(scale);
    if (!tables.usable)
        return -1;
    // Where the pass over all sets may give notes, it runs first; a pass of
    // up to a few probes' time runs here too, so that only the notes it
    // leaves are probed. A longer one is taken to give them all: probed
    // without it, the notes it would give look endless.
    double pass = 0;
    std::unique_ptr<FollowAllTable> followAll;
    const long double allowed = FollowAllTable::allowedFor(scale.tolerance());
    if (FollowAllTable::worthRunning(tables, allowed)) {
        pass = followAllSeconds(tables.count, threads);
        if (pass > passProbes * budget)
            return pass;
        followAll = std::make_unique<FollowAllTable>(tables, allowed);
        std::atomic_bool never(false);
        if (!followAll->compute(never, [](const double&) {}, threads))
            followAll.reset();
    }
    double longest = 0;
    const double sum = probeNotes(tables, followAll.get(), budget / (tables.count - 1), longest);
    // The notes are shared out; the slowest is searched by one thread (helped from its other end at the last).
    return pass + std::max(sum / std::max(1, threads), longest);
}

} // namespace

double followAllStates(const int& count)
{
    const int m = count - 1;
    if (m < 1)
        return 0;
    return m * std::ldexp(1.0, m - 1);
}

bool passHolds(const int& count)
{
    return count - 1 <= FollowAllTable::maxNotes - 1;
}

double followAllSeconds(const int& count, const int& threads)
{
    const double states = followAllStates(count);
    if (passHolds(count))
        return states * passSecondsPerState / std::max(1, threads);
    if (states * pathBytesPerState > static_cast<double>(searchMemory::limit()))
        return std::numeric_limits<double>::infinity();
    return states * pathSecondsPerState / std::max(1, threads);
}

int mostNotesWithin(const double& seconds, const int& threads)
{
    int count = 1;
    while (count < exactReach && followAllSeconds(count + 1, threads) <= seconds)
        ++count;
    return count;
}

double searchSeconds(const Scale& scale, const double& budget)
{
    if (scale.unweighted())
        return 0;
    return weightedSeconds(scale, budget, scale.searchThreads());
}

double dialSeconds(const IntervalsPattern& pattern, const int& dial, const int& dialMaximum, const int& threads,
                   const long double& tolerance, const double& budget)
{
    Scale scale(pattern);
    scale.setWeightCutoff(cutoffFromDial(dial, dialMaximum, static_cast<int>(pattern.size()) + 1));
    scale.setTolerance(tolerance);
    return weightedSeconds(scale, budget, threads);
}

int deepestDialWithin(const IntervalsPattern& pattern, const int& below, const int& dialMaximum,
                      const double& seconds, const int& threads, const long double& tolerance)
{
    const auto within = [&](const int& dial) {
        const double estimate = dialSeconds(pattern, dial, dialMaximum, threads, tolerance, probeBudget / 2);
        return estimate >= 0 && estimate <= seconds;
    };
    // The last step within, found by halving.
    int low = -1;                                 // within, or -1
    int high = (std::min(below, dialMaximum + 1) + dialStep - 1) / dialStep; // beyond, or not to be offered
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (within(middle * dialStep))
            low = middle;
        else
            high = middle;
    }
    return low < 0 ? -1 : low * dialStep;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace searchEstimate
