#include "weightedsearch.h"

#include "noteturns.h"
#include "scale.h"
#include "searchmemory.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int maxNotes = ScaleTables::maxNotes;
constexpr int smallestSharedScale = 8; // below, more threads cost more than they save
// The finest buckets a bounding search racing an exact one tries: 16 to the
// octave. Past that a note the bounds have not certified is seldom worth it.
constexpr int racingBits = 4;
// A bounding search that has lost this many notes in a row to the exact
// search (or found its bounds too wide) searches exactly from then on: where
// the first, deepest notes go to the exact search, the rest seldom go to the bounds.
constexpr int racesLostBeforeSearchingExactly = 2;
// A note is bounded only once its exact search has run this long: a quick
// search then always gives exact notes, the same on every run, rather than
// now and then a certified one where the bounds happened to end first.
constexpr std::chrono::milliseconds exactHeadStart(20);

} // namespace

WeightedSearch::WeightedSearch(const Scale& scale)
    : tables(scale), threads(scale.searchThreads()), allowed(FollowAllTable::allowedFor(scale.tolerance())),
      bounding(allowed > FollowAllTable::allowedError && IntervalSearch::usable(tables))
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
    if (FollowAllTable::worthRunning(tables, allowed)) {
        followAll = std::make_unique<FollowAllTable>(tables, allowed);
        // With cutoff 0 the pass gives nearly every note; otherwise the search after it may take longer.
        const double passShare = tables.cutoff == 0 ? 0.95 : 0.3;
        if (!followAll->compute(cancelationRequest, [&](const double& fraction) {
                if (progress.due())
                    progress.estimate(passShare * fraction);
            }, threads))
            followAll.reset();
        // The notes' estimates go on from where the pass left the bar.
        progress.setStart(passShare);
    }
    if (bounding)
        boundedHalfWidth.assign(count, 0);
    if (count < smallestSharedScale || threads < 2 || allNotesFollowed())
        return tuneInTurn(cancelationRequest, progress);
    if (bounding)
        return tuneRacing(cancelationRequest, progress);

    // Notes are independent: the searches, sharing one memory, take them in turn.
    const int searches = std::min(threads, count - 1);
    PathSearch::Memory memory(tables);
    std::vector<long double> ratios(count, 1);
    const std::vector<int> order = noteOrder();
    NoteTurns turns(count, searches, progress);
    // For each search: the note it is on as its own (0: none), the search
    // helping it with that note (-1: none), and a flag that ends its help
    // with another's note.
    std::vector<std::atomic_int> busy(searches);
    std::vector<std::atomic_int> helper(searches);
    std::vector<std::atomic_bool> stopHelping(searches);
    for (int self = 0; self < searches; ++self) {
        busy[self] = 0;
        helper[self] = -1;
        stopHelping[self] = false;
    }
    // A search ends the help with its note once the note is done (or the
    // search has failed): the help is of no more use.
    const auto release = [&](const int& self) {
        busy[self] = 0;
        const int helping = helper[self].exchange(-1);
        if (helping >= 0)
            stopHelping[helping] = true;
    };
    // Takes on another search's note, one no search helps with yet and this
    // one has not helped with before; the search's number, or -1.
    const auto findNoteToHelp = [&](const int& self, std::vector<bool>& helped, int& note) {
        for (int owner = 0; owner < searches; ++owner) {
            const int candidate = busy[owner];
            if (owner == self || candidate == 0 || helped[candidate])
                continue;
            int none = -1;
            if (!helper[owner].compare_exchange_strong(none, self))
                continue;
            // Read again once registered: the owner ends the help of whatever note it is on now.
            note = busy[owner];
            if (note != 0 && !helped[note])
                return owner;
            int me = self;
            helper[owner].compare_exchange_strong(me, -1);
        }
        return -1;
    };
    const auto work = [&](const int& self) {
        PathSearch search(tables, memory);
        int current = 0; // the note this search is on: its own, or the one it helps with
        search.setTick([&, self] { turns.tick(self, current, search.noteFraction()); });
        for (int turn = turns.nextTurn(); turn < count - 1; turn = turns.nextTurn()) {
            const int note = order[turn];
            busy[self] = note;
            current = note;
            ratios[note] = tuneNote(note, search, cancelationRequest);
            release(self);
            turns.finish(self, note);
        }
        // No note left to take: search another's note too, from its last
        // followed notes, so that the two meet in the middle of each node and
        // the memory they share gives the other what this one works out. The
        // value found here is the other's to give. A note has one helper at
        // most: two searches in one direction would only race for its nodes.
        std::vector<bool> helped(count, false);
        while (!cancelationRequest) {
            stopHelping[self] = false;
            int note = 0;
            const int owner = findNoteToHelp(self, helped, note);
            if (owner < 0)
                break;
            helped[note] = true;
            if (!given(note)) {
                current = note;
                search.setReversed(true);
                search.logRatio(note, stopHelping[self]);
                search.setReversed(false);
            }
            int me = self;
            helper[owner].compare_exchange_strong(me, -1);
        }
        turns.setPartial(self, 0, 0);
    };
    turns.run(work, release);
    return ratios;
}

// The certified search on several threads: half of them take the notes in
// turn and search them exactly, sharing one memory, while the other half
// bound the notes under way (IntervalSearch). Neither is quickest
// everywhere: the bounds are several times quicker where the exact search's
// node values hold over narrow ranges of path weights (17edo from dial 900),
// the exact search up to twice as quick where they hold widely. Whichever
// ends first gives the note and stops the other. A note is bounded only
// once its exact search has had a head start (exactHeadStart), so quick
// notes are always exact. A bounding search that keeps
// losing joins the exact ones, so that there the certified search costs
// little more than the exact one.
std::vector<long double> WeightedSearch::tuneRacing(std::atomic_bool& cancelationRequest, SearchProgress& progress)
{
    const int count = tables.count;
    const int searches = std::min(threads, 2 * (count - 1));
    const int exactSearches = (searches + 1) / 2;
    PathSearch::Memory memory(tables, exactBudget());
    std::vector<long double> ratios(count, 1);
    const std::vector<int> order = noteOrder();
    NoteTurns turns(count, searches, progress);
    // For each search: whether it searches exactly, the note it searches
    // exactly (0: none) and the search bounding that note (-1: none). For
    // each note: a flag that stops both searches of it, and who gave it (0:
    // not yet, 1: the exact search, 2: its bounds).
    std::vector<std::atomic_bool> exact(searches);
    std::vector<std::atomic_int> busy(searches);
    std::vector<std::atomic_int> bounder(searches);
    std::vector<std::atomic_bool> stop(count);
    std::vector<std::atomic_int> givenBy(count);
    std::vector<long double> boundedLog(count, 0);
    std::vector<long double> halfWidths(count, 0);
    // When each search began its note, in steady-clock ticks.
    std::vector<std::atomic<std::chrono::steady_clock::rep>> busySince(searches);
    for (int self = 0; self < searches; ++self) {
        exact[self] = self < exactSearches;
        busy[self] = 0;
        bounder[self] = -1;
        busySince[self] = 0;
    }
    for (int note = 0; note < count; ++note) {
        stop[note] = false;
        givenBy[note] = 0;
    }
    std::atomic_int exactLeft{exactSearches};
    const auto searchExactly = [&](const int& self) {
        PathSearch search(tables, memory);
        int current = 0;
        search.setTick([&, self] {
            if (cancelationRequest)
                stop[current] = true;
            turns.tick(self, current, search.noteFraction());
        });
        for (int turn = turns.nextTurn(); turn < count - 1; turn = turns.nextTurn()) {
            const int note = order[turn];
            current = note;
            busySince[self] = std::chrono::steady_clock::now().time_since_epoch().count();
            busy[self] = note;
            if (given(note)) {
                ratios[note] = tuneNote(note, search, cancelationRequest);
            } else if (!cancelationRequest) {
                const long double logRatio = search.logRatio(note, stop[note]);
                int open = 0;
                if (!cancelationRequest && !stop[note] && givenBy[note].compare_exchange_strong(open, 1))
                    ratios[note] = std::exp(logRatio);
            }
            // The bounding of the note ends, and is waited for: its value may be the one to give.
            stop[note] = true;
            busy[self] = 0;
            while (bounder[self] != -1)
                std::this_thread::yield();
            if (givenBy[note] == 2 && !cancelationRequest) {
                ratios[note] = std::exp(boundedLog[note]);
                boundedHalfWidth[note] = halfWidths[note];
            }
            turns.finish(self, note);
        }
        --exactLeft;
    };
    const auto headStartOver = [&](const int& candidate) {
        const auto since = std::chrono::steady_clock::duration(busySince[candidate]);
        return std::chrono::steady_clock::now().time_since_epoch() - since >= exactHeadStart;
    };
    const auto bound = [&](const int& self) {
        int current = 0;
        PathSearch search(tables, memory);
        search.setTick([&] {
            if (cancelationRequest)
                stop[current] = true;
        });
        NoteBounds bounds(*this, searches - exactSearches, racingBits, [&](const double&) {
            if (cancelationRequest)
                stop[current] = true;
        });
        std::vector<bool> bounded(count, false);
        int lost = 0;
        while (!cancelationRequest && exactLeft > 0) {
            if (lost == racesLostBeforeSearchingExactly) {
                exact[self] = true;
                ++exactLeft;
                searchExactly(self);
                return;
            }
            // A note under way not bounded yet, its exact search's partner first.
            int owner = -1;
            int note = 0;
            for (int k = 0; k < searches && owner < 0; ++k) {
                const int candidate = (self - exactSearches + k) % searches;
                const int under = busy[candidate];
                if (under == 0 || bounded[under] || !headStartOver(candidate))
                    continue;
                int none = -1;
                if (!bounder[candidate].compare_exchange_strong(none, self))
                    continue;
                // Read again once registered: the exact search waits for this one to let go of its note.
                note = busy[candidate];
                if (note != 0 && !bounded[note] && headStartOver(candidate))
                    owner = candidate;
                else
                    bounder[candidate] = -1;
            }
            if (owner < 0) {
                // Between an exact search's notes: a moment, not a spinning core.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            bounded[note] = true;
            current = note;
            long double logRatio = 0;
            long double halfWidth = 0;
            if (given(note)) {
                // Nothing to search.
            } else if (bounds.logRatio(note, logRatio, halfWidth, stop[note])) {
                boundedLog[note] = logRatio;
                halfWidths[note] = halfWidth;
                int open = 0;
                if (givenBy[note].compare_exchange_strong(open, 2))
                    stop[note] = true;
            } else if (!stop[note]) {
                // The bounds are too wide: help the exact search instead, from
                // its note's other end, as the exact search on several threads does.
                search.setReversed(true);
                search.logRatio(note, stop[note]);
                search.setReversed(false);
            }
            // Given by the bounds, or lost: to the exact search, or by bounds too wide.
            if (!given(note))
                lost = givenBy[note] == 2 ? 0 : lost + 1;
            bounder[owner] = -1;
        }
    };
    turns.run(
        [&](const int& self) {
            if (self < exactSearches)
                searchExactly(self);
            else
                bound(self);
        },
        [&](const int& self) {
            // A failed search lets go of what others wait for.
            if (exact[self]) {
                busy[self] = 0;
                --exactLeft;
            }
            for (int owner = 0; owner < exactSearches; ++owner) {
                int me = self;
                bounder[owner].compare_exchange_strong(me, -1);
            }
        });
    return ratios;
}

// Notes are independent: the searches take them in turn. Each set of notes
// lives only as long as the node that made it, so they share nothing but
// the matrices and the set of all notes.
std::vector<long double> WeightedSearch::tuneWide(std::atomic_bool& cancelationRequest, SearchProgress& progress)
{
    const int count = tables.count;
    const int searches = std::max(1, std::min(threads, count - 1));
    std::vector<long double> ratios(count, 1);
    NoteTurns turns(count, searches, progress);
    std::vector<std::unique_ptr<WideSearch>> siblings(searches);
    for (int self = 1; self < searches; ++self)
        siblings[self] = wide->sibling();
    const auto work = [&](const int& self) {
        WideSearch& search = self == 0 ? *wide : *siblings[self];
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
    turns.run(work, [](int) {});
    return ratios;
}

std::vector<long double> WeightedSearch::tuneInTurn(std::atomic_bool& cancelationRequest, SearchProgress& progress)
{
    PathSearch::Memory memory(tables, exactBudget());
    PathSearch search(tables, memory);
    std::vector<long double> ratios;
    ratios.reserve(tables.count);
    int note = 0;
    const auto estimate = [&](const double& fraction) {
        if (progress.due())
            progress.estimate((note - 1 + fraction) / (tables.count - 1));
    };
    search.setTick([&] { estimate(search.noteFraction()); });
    // With no exact search alongside, finer buckets would cost more than they could save.
    NoteBounds bounds(*this, 1, NoteBounds::firstBits, estimate);
    for (; note < tables.count; ++note) {
        // On one thread the bounds go first: where the exact search is quick they are too.
        long double logRatio = 0;
        long double halfWidth = 0;
        if (bounding && note > 0 && !given(note) && bounds.logRatio(note, logRatio, halfWidth, cancelationRequest)) {
            boundedHalfWidth[note] = halfWidth;
            ratios.push_back(std::exp(logRatio));
        } else {
            ratios.push_back(tuneNote(note, search, cancelationRequest));
        }
        progress.noteDone(note);
    }
    return ratios;
}

PathSearch::Memory::Budget WeightedSearch::exactBudget() const
{
    // The bounds and the exact search live side by side: together within the limit.
    const std::size_t limit = searchMemory::limit();
    return PathSearch::Memory::Budget::within(tables, bounding ? limit / 2 : limit);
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

// The notes 1 .. count - 1 in the order the searches take them. Paths
// run deepest where shares are even. Taking a note out of the set can even
// them out (in an equal division, the octave: its large weight with note 0
// keeps the shares of every set that holds it uneven), and then that note's
// search can take longer than all the others together. The note that leaves
// the most even shares behind, measured by the sum of their squares, goes
// first, so that the other searches work through the rest meanwhile instead
// of all ending with one search alone on it.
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
    for (int note = 1; note < tables.count; ++note) {
        if (!given(note))
            return false;
    }
    return true;
}

// Whether the pass gives a note, so that no search is needed.
bool WeightedSearch::given(const int& note) const
{
    return followAll && followAll->holds(note);
}

WeightedSearch::NoteBounds::NoteBounds(WeightedSearch& owner, const int& searches, const int& mostBits,
                                       std::function<void(double)> progress)
    : owner(owner), searches(searches), mostBits(mostBits), progress(std::move(progress))
{
}

WeightedSearch::NoteBounds::~NoteBounds() = default;

// The note's bounds from an interval search, with finer buckets while they
// are too far apart and a few more bits should do; true when they certify it.
bool WeightedSearch::NoteBounds::logRatio(const int& note, long double& logRatio, long double& halfWidth,
                                          std::atomic_bool& cancelationRequest)
{
    for (;;) {
        if (search && search->isFull())
            return false;
        if (!search) {
            // Half of the search memory, the other half left for the exact search of what is not certified.
            search = std::make_unique<IntervalSearch>(owner.tables, bits, searchMemory::limit() / 2 / searches);
            search->setTick([this] { progress(search->noteFraction()); });
        }
        const IntervalSearch::Bounds bounds = search->logRatio(note, cancelationRequest);
        if (search->isFull() && !toldFull) {
            toldFull = true;
            searchMemory::noteFull();
        }
        if (cancelationRequest)
            return false;
        const long double half = (bounds.highest - bounds.lowest) / 2;
        if (half <= owner.allowed) {
            logRatio = bounds.lowest + half;
            // Half of the distance bounds the middle's, but the middle is rounded too.
            halfWidth = half + std::fabs(logRatio) * LDBL_EPSILON;
            return true;
        }
        const int finer = IntervalSearch::bitsFor(bits, half, owner.allowed);
        if (finer > mostBits)
            return false;
        bits = finer;
        search.reset();
    }
}

long double WeightedSearch::certifiedBound() const
{
    // Within the exact search's own allowedError a value counts as exact.
    long double largest = 0;
    for (int note = 1; note < tables.count; ++note) {
        if (followAll && followAll->holds(note))
            largest = std::max(largest, followAll->heldBound(note));
        else if (!boundedHalfWidth.empty())
            largest = std::max(largest, boundedHalfWidth[note]);
    }
    return largest > FollowAllTable::allowedError ? std::expm1(largest + FollowAllTable::allowedError) : 0;
}
