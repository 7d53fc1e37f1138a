#include "weightedsearch.h"

#include "noteturns.h"
#include "scale.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

constexpr int maxNotes = ScaleTables::maxNotes;
constexpr int smallestSharedScale = 8;    // below, a second thread costs more than it saves

} // namespace

WeightedSearch::WeightedSearch(const Scale& scale)
    : tables(scale)
{
    if (tables.count > maxNotes) {
        wide = std::make_unique<WideSearch>(scale);
        if (!wide->isUsable())
            wide.reset();
    }
}

bool WeightedSearch::isUsable() const
{
    return tables.usable || wide;
}

std::vector<long double> WeightedSearch::tune(std::atomic_bool& cancelationRequest, SearchProgress& progress)
{
    if (wide)
        return tuneWide(cancelationRequest, progress);
    const int count = tables.count;
    if (FollowAllTable::mayHold(tables)) {
        followAll = std::make_unique<FollowAllTable>(tables);
        // With cutoff 0 the pass gives nearly every note; otherwise the search after it may take longer.
        const double passShare = tables.cutoff == 0 ? 0.95 : 0.3;
        if (!followAll->compute(cancelationRequest, [&](const double& fraction) {
                if (progress.due())
                    progress.estimate(passShare * fraction);
            }))
            followAll.reset();
        // The notes' estimates go on from where the pass left the bar.
        progress.setStart(passShare);
    }
    if (count < smallestSharedScale || std::thread::hardware_concurrency() < 2 || allNotesFollowed())
        return tuneInTurn(cancelationRequest, progress);

    // Notes are independent: two searches, sharing one memory, take them in turn.
    PathSearch::Memory memory(tables);
    std::vector<long double> ratios(count, 1);
    const std::vector<int> order = noteOrder();
    NoteTurns turns(count, progress);
    // The note each search is on (0: none), and for each a flag that ends
    // the other's help with it.
    std::atomic_int busy[2] = {{0}, {0}};
    std::atomic_bool stopHelping[2] = {{false}, {false}};
    const auto work = [&](PathSearch& search, const int& self) {
        int current = 0; // the note this search is on: its own, or the one it helps with
        search.setTick([&, self] { turns.tick(self, current, search.noteFraction()); });
        for (int turn = turns.nextTurn(); turn < count - 1; turn = turns.nextTurn()) {
            const int note = order[turn];
            busy[self] = note;
            current = note;
            ratios[note] = tuneNote(note, search, cancelationRequest);
            busy[self] = 0;
            stopHelping[1 - self] = true;
            turns.finish(self, note);
        }
        // No note left to take: search the other's note too, from its last
        // followed notes, so that the two meet in the middle of each node and
        // the memory they share gives the other what this one works out.
        // The value found here is the other's to give.
        stopHelping[self] = false;
        const int note = busy[1 - self];
        if (note != 0 && !cancelationRequest && !(followAll && followAll->holds(note))) {
            current = note;
            search.setReversed(true);
            search.logRatio(note, stopHelping[self]);
            search.setReversed(false);
        }
        turns.setPartial(self, 0, 0);
    };
    turns.run(
        [&] {
            PathSearch search(tables, memory);
            work(search, 1);
        },
        // The helper is not there to end the other's help with its note.
        [&] { stopHelping[0] = true; },
        [&] {
            PathSearch search(tables, memory);
            work(search, 0);
        });
    return ratios;
}

// Notes are independent: two searches take them in turn. Each set of notes
// lives only as long as the node that made it, so the two share nothing but
// the matrices and the set of all notes.
std::vector<long double> WeightedSearch::tuneWide(std::atomic_bool& cancelationRequest, SearchProgress& progress)
{
    const int count = tables.count;
    std::vector<long double> ratios(count, 1);
    NoteTurns turns(count, progress);
    const auto work = [&](WideSearch& search, const int& self) {
        int current = 0;
        search.setTick([&, self] { turns.tick(self, current, search.noteFraction()); });
        for (int note = turns.nextTurn() + 1; note < count; note = turns.nextTurn() + 1) {
            current = note;
            if (!cancelationRequest) {
                const long double logRatio = search.logRatio(note, cancelationRequest);
                ratios[note] = cancelationRequest ? 1 : std::exp(logRatio);
            }
            turns.finish(self, note);
        }
    };
    if (std::thread::hardware_concurrency() < 2) {
        work(*wide, 0);
        return ratios;
    }
    std::unique_ptr<WideSearch> second = wide->sibling();
    turns.run([&] { work(*second, 1); }, [] {}, [&] { work(*wide, 0); });
    return ratios;
}

std::vector<long double> WeightedSearch::tuneInTurn(std::atomic_bool& cancelationRequest, SearchProgress& progress)
{
    PathSearch::Memory memory(tables);
    PathSearch search(tables, memory);
    std::vector<long double> ratios;
    ratios.reserve(tables.count);
    int note = 0;
    search.setTick([&] {
        if (progress.due())
            progress.estimate((note - 1 + search.noteFraction()) / (tables.count - 1));
    });
    for (; note < tables.count; ++note) {
        ratios.push_back(tuneNote(note, search, cancelationRequest));
        progress.noteDone(note);
    }
    return ratios;
}

long double WeightedSearch::tuneNote(const int& note, PathSearch& search, std::atomic_bool& cancelationRequest)
{
    if (cancelationRequest || note == 0)
        return 1;
    if (followAll && followAll->holds(note))
        return std::exp(followAll->logValue(note));
    const long double logRatio = search.logRatio(note, cancelationRequest);
    return cancelationRequest ? 1 : std::exp(logRatio);
}

// The notes 1 .. count - 1 in the order the two searches take them. Paths
// run deepest where shares are even. Taking a note out of the set can even
// them out (in an equal division, the octave: its large weight with note 0
// keeps the shares of every set that holds it uneven), and then that note's
// search can take longer than all the others together. The note that leaves
// the most even shares behind, measured by the sum of their squares, goes
// first, so that the other search works through the rest meanwhile instead
// of the two ending with one search alone on it.
std::vector<int> WeightedSearch::noteOrder() const
{
    const int count = tables.count;
    const ScaleTables::NoteSet all = (ScaleTables::NoteSet(1) << count) - 1;
    int deepest = 1;
    long double leastConcentration = 2;
    long double shares[ScaleTables::maxNotes];
    for (int note = 1; note < count; ++note) {
        tables.computeShares(all & ~(ScaleTables::NoteSet(1) << note), shares);
        long double concentration = 0;
        for (int i = 0; i < count - 1; ++i)
            concentration += shares[i] * shares[i];
        if (concentration < leastConcentration) {
            leastConcentration = concentration;
            deepest = note;
        }
    }
    std::vector<int> order{deepest};
    for (int note = 1; note < count; ++note) {
        if (note != deepest)
            order.push_back(note);
    }
    return order;
}

bool WeightedSearch::allNotesFollowed() const
{
    if (!followAll)
        return false;
    for (int note = 1; note < tables.count; ++note) {
        if (!followAll->holds(note))
            return false;
    }
    return true;
}
