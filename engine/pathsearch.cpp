#include "pathsearch.h"

#include "doublerounding.h"
#include "hugepages.h"
#include "interval.h"
#include "searchmemory.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t budgetRun = 1u << 14; // pieces, arena entries or members a search takes at a time
// Near the end of a budget the runs shrink to this share of what is left:
// each thread holds a run it may not use up, and on many cores full-size
// runs would leave the budget taken while much of it stands empty.
constexpr std::size_t runShareOfRest = 32;
constexpr std::uint64_t hashFactor = 0x9E3779B97F4A7C15ull;
// An estimate of where a decision changes misses by a few long-double steps;
// one this far beyond a range's end is surely outside it.
constexpr long double boundSlack = 0x1p-40L;

/// A run of at least least and at most budgetRun entries from a budget of
/// limit entries of which used are taken: its first entry, or none where
/// fewer than least are left.
std::size_t takeRun(std::atomic<std::size_t>& used, const std::size_t& limit, const std::size_t& least,
                    std::size_t& run)
{
    std::size_t taken = used.load(std::memory_order_relaxed);
    do {
        if (taken > limit || limit - taken < least)
            return std::numeric_limits<std::size_t>::max();
        run = std::max(least, std::min(budgetRun, (limit - taken) / runShareOfRest));
    } while (!used.compare_exchange_weak(taken, taken + run, std::memory_order_relaxed));
    return taken;
}

inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

using doubleRounding::doubleAbove;
using doubleRounding::doubleBelow;
using doubleRounding::nextDown;
using doubleRounding::nextUp;

// A boundary of the path weights a at which a decision holds, found from an
// estimate q of where it changes: a double a step of a double beyond q, far
// more than the few long-double steps by which q can miss, checked by the very
// comparison of the search. Where the check fails, an empty range results.

/// The lowest end: holds must be non-decreasing in a.
template <typename Holds>
double lowerEnd(const long double& q, Holds holds)
{
    const double a = nextUp(doubleAbove(q));
    return holds(static_cast<long double>(a)) ? a : infinity;
}

/// The highest end: holds must be non-increasing in a.
template <typename Holds>
double upperEnd(const long double& q, Holds holds)
{
    const double a = nextDown(doubleBelow(q));
    return holds(static_cast<long double>(a)) ? a : -infinity;
}


} // namespace

PathSearch::Memory::Budget PathSearch::Memory::Budget::within(const ScaleTables& tables, const std::size_t& bytes)
{
    // A member and its node, with a share of the table of sets; a piece, in
    // blocks up to twice its size.
    constexpr std::size_t memberBytes = sizeof(Member) + sizeof(Known) + 16;
    constexpr std::size_t pieceBytes = 2 * (sizeof(double) + sizeof(StoredPiece));
    Budget budget;
    budget.members = bytes / 4 / memberBytes;
    if (tables.count < 40)
        budget.members = std::min(budget.members, (std::size_t(1) << (tables.count - 1)) * tables.count);
    budget.pieces = (bytes - budget.members * memberBytes) / pieceBytes;
    return budget;
}

PathSearch::Memory::Memory(const ScaleTables& tables)
    : Memory(tables, Budget::within(tables, searchMemory::limit()))
{
}

PathSearch::Memory::Memory(const ScaleTables& tables, const Budget& budget)
{
    // Members, nodes and arena places are numbered in 32 bits.
    constexpr std::size_t largest = std::size_t(1) << 31;
    const std::size_t memberBudget = std::min(budget.members, largest);
    std::size_t pieceBudget = std::min(budget.pieces, largest);
    // Every set holds note 0: a small scale needs no more than all its sets.
    const bool small = tables.count < 40;
    const std::size_t allSets = small ? std::size_t(1) << (tables.count - 1) : memberBudget;
    memberLimit = std::min(memberBudget, small ? allSets * tables.count : memberBudget);
    buckets.reset(new SetBucket[std::size_t(1) << bucketBits]);
    members.reset(new Member[memberLimit]);
    known = ZeroedPages<Known>(memberLimit);
    // Blocks at most twice as large as their pieces, and room to spare for
    // those freed while growing. Where the system will not reserve that much
    // (it may refuse reservations past its memory), half as much is tried.
    for (;;) {
        arenaSize = 2 * pieceBudget + 64;
        try {
            lowestArena.reset(new double[arenaSize]);
            pieceArena.reset(new StoredPiece[arenaSize]);
            break;
        } catch (const std::bad_alloc&) {
            lowestArena.reset();
            if (pieceBudget < budgetRun)
                throw;
            pieceBudget /= 2;
        }
    }
    this->pieceBudget = pieceBudget;
    locks = ZeroedPages<Lock>(std::size_t(1) << lockBits);
    adviseHugePages(members.get(), memberLimit * sizeof(Member));
    adviseHugePages(known.get(), memberLimit * sizeof(Known));
    adviseHugePages(lowestArena.get(), arenaSize * sizeof(double));
    adviseHugePages(pieceArena.get(), arenaSize * sizeof(StoredPiece));
}

void PathSearch::Memory::noteFull()
{
    if (!full.load(std::memory_order_relaxed) && !full.exchange(true, std::memory_order_relaxed))
        searchMemory::noteFull();
}

void PathSearch::Memory::lock(std::atomic<bool>& held)
{
    while (held.exchange(true, std::memory_order_acquire)) {
        while (held.load(std::memory_order_relaxed))
            pause();
    }
}

const PathSearch::SetRecord* PathSearch::Memory::find(const SetTable* table, const std::uint64_t& notes,
                                                      const std::uint64_t& hash)
{
    if (!table)
        return nullptr;
    for (std::size_t place = table->home(hash);; place = (place + 1) & table->mask) {
        const SetEntry& entry = table->entries[place];
        const std::uint64_t key = entry.notes.load(std::memory_order_acquire);
        if (key == notes)
            return &entry.record;
        if (key == 0)
            return nullptr;
    }
}

void PathSearch::Memory::add(SetBucket& bucket, const std::uint64_t& notes, const std::uint64_t& hash,
                             const SetRecord& record)
{
    const SetTable* table = bucket.current.load(std::memory_order_relaxed);
    if (!table || 2 * (bucket.used + 1) > table->mask + 1) {
        // A larger table, filled before readers can see it.
        auto larger = std::make_unique<SetTable>();
        const std::size_t size = table ? 2 * (table->mask + 1) : 16;
        larger->mask = size - 1;
        larger->shift = 64 - __builtin_ctzll(size);
        larger->entries.reset(new SetEntry[size]());
        for (std::size_t j = 0; table && j <= table->mask; ++j) {
            const SetEntry& entry = table->entries[j];
            const std::uint64_t key = entry.notes.load(std::memory_order_relaxed);
            if (key == 0)
                continue;
            std::size_t place = larger->home(key * hashFactor);
            while (larger->entries[place].notes.load(std::memory_order_relaxed) != 0)
                place = (place + 1) & larger->mask;
            larger->entries[place].record = entry.record;
            larger->entries[place].notes.store(key, std::memory_order_relaxed);
        }
        table = larger.get();
        bucket.tables.push_back(std::move(larger));
        bucket.current.store(table, std::memory_order_release);
    }
    std::size_t place = table->home(hash);
    while (table->entries[place].notes.load(std::memory_order_relaxed) != 0)
        place = (place + 1) & table->mask;
    table->entries[place].record = record;
    table->entries[place].notes.store(notes, std::memory_order_release);
    ++bucket.used;
}

PathSearch::PathSearch(const ScaleTables& tables, Memory& memory)
    : tables(tables), memory(memory)
{
}

long double PathSearch::logRatio(const int& note, std::atomic_bool& cancelationRequest)
{
    const NoteSet all = tables.count == 64 ? ~NoteSet(0) : (NoteSet(1) << tables.count) - 1;
    Member scratch[ScaleTables::maxNotes];
    const SetRecord record = recordOf(all, scratch);
    position.clear();
    const long double logValue = visit(note, note, all, record, 1, cancelationRequest).logValue;
    published.store(0, std::memory_order_relaxed);
    return logValue;
}

// One node of the recursion of Scale::traversePath: target, member number
// rank of the set, is reached over the notes of the set with the given path
// weight. The decisions come first; then every followed note's node is looked
// up side by side, so that their memory is fetched at once rather than one
// miss after another; only the nodes not yet known are searched.
PathSearch::Piece PathSearch::visit(const int& target, const int& rank, const NoteSet& notes,
                                    const SetRecord& record, const long double& pathWeight,
                                    std::atomic_bool& cancelationRequest)
{
    if (cancelationRequest)
        return {0, 0, 0};
    if (++visits % 1024 == 0) {
        published.store(position.fraction(), std::memory_order_relaxed);
        if (tick)
            tick();
    }

    const long double cutoff = tables.cutoff;
    const long double* logRow = &tables.logSize[target * tables.count];
    const long double direct = logRow[0];
    const NoteSet rest = notes & ~(NoteSet(1) << target);
    Member restScratch[ScaleTables::maxNotes];
    SetRecord restRecord{nullptr, none};

    Child children[ScaleTables::maxNotes];
    int followed = 0;
    int i = 0;
    for (NoteSet left = notes; left; left &= left - 1, ++i) {
        const int m = ScaleTables::lowestNote(left);
        if (m == 0 || m == target)
            continue;
        const long double reach = pathWeight * record.members[i].share;
        if (cutoff < reach || std::isnan(reach)) {
            if (!restRecord.members)
                restRecord = restRecordOf(rest, record, rank, restScratch);
            const int restRank = i < rank ? i : i - 1;
            Child& child = children[followed++];
            child.member = i;
            child.note = m;
            child.rank = restRank;
            // Above a normal cutoff a reach needs no clamping (and a NaN keeps as it is).
            child.weight = cutoff >= LDBL_MIN ? reach : clampPositive(reach);
            child.node = restRecord.firstNode == none ? none : restRecord.firstNode + restRank;
        }
    }
    const bool kept = restRecord.firstNode != none;
    if (kept && followed > 0) {
        std::atomic<bool>& held = memory.nodeLock(restRecord.firstNode);
        Memory::lock(held);
        findAll(children, followed);
        Memory::unlock(held);
    } else {
        for (int j = 0; j < followed; ++j)
            children[j].found = false;
    }
    std::size_t depth = 0;
    int unknown = 0;
    if (followed > 0) {
        double passedDown = 0;
        double known = 0;
        for (int j = 0; j < followed; ++j) {
            passedDown += static_cast<double>(children[j].weight);
            known += children[j].found ? static_cast<double>(children[j].weight) : 0;
            unknown += children[j].found ? 0 : 1;
        }
        depth = position.enter(passedDown, known);
    }
    // The nodes still to be worked out all read the members of the set below.
    if (unknown > 0) {
        const char* first = reinterpret_cast<const char*>(restRecord.members);
        const std::size_t bytes = static_cast<std::size_t>(__builtin_popcountll(rest)) * sizeof(Member);
        for (std::size_t line = 0; line < bytes; line += 64)
            __builtin_prefetch(first + line);
    }
    for (int k = 0; k < followed; ++k) {
        Child& child = children[reversed ? followed - 1 - k : k];
        if (child.found)
            continue;
        position.begin(depth, static_cast<double>(child.weight));
        child.piece = visit(child.note, child.rank, rest, restRecord, child.weight, cancelationRequest);
        position.end(depth, static_cast<double>(child.weight));
    }
    if (followed > 0)
        position.leave();
    // No child's search can reach a sibling's node (its sets lack the sibling's
    // set), so the new values are remembered together, under one lock.
    if (kept && unknown > 0 && !cancelationRequest) {
        std::atomic<bool>& held = memory.nodeLock(restRecord.firstNode);
        Memory::lock(held);
        for (int j = 0; j < followed; ++j) {
            if (!children[j].found)
                remember(children[j].node, children[j].piece);
        }
        Memory::unlock(held);
    }

    Piece piece{0, infinity, 0};
    int next = 0;
    i = 0;
    for (NoteSet left = notes; left; left &= left - 1, ++i) {
        const int m = ScaleTables::lowestNote(left);
        const Member& member = record.members[i];
        const long double share = member.share;
        long double logEstimate = direct;
        if (next < followed && children[next].member == i) {
            const Piece& below = children[next++].piece;
            logEstimate = below.logValue + logRow[m];
            const long double lowestBelow = below.lowest;
            // Stay followed, and keep the weight passed down inside the range below.
            // Where the node below keeps its value down to the lightest weight
            // and the path through m gives the direct estimate to the last bit
            // (the triangle 0-m-target closes, and the roundings agree), cutting
            // the path changes nothing: one piece serves both sides of the cut.
            if (lowestBelow > LDBL_MIN || logEstimate != direct)
                piece.lowest = std::max(piece.lowest, member.followedFrom);
            // A bound that an estimate puts well inside the range so far
            // cannot narrow it: only those near or beyond its ends are checked.
            if (lowestBelow > LDBL_MIN) {
                const long double estimate = lowestBelow / share;
                if (!(estimate < piece.lowest * (1 - boundSlack)))
                    piece.lowest = std::max(piece.lowest, lowerEnd(estimate, [&](const long double& a) {
                                                return clampPositive(a * share) >= lowestBelow;
                                            }));
            }
            const long double highestBelow = below.highest;
            if (below.highest < infinity) {
                const long double estimate = highestBelow / share;
                if (!(estimate > piece.highest * (1 + boundSlack)))
                    piece.highest = std::min(piece.highest, upperEnd(estimate, [&](const long double& a) {
                                                 return clampPositive(a * share) <= highestBelow;
                                             }));
            }
        } else if (m != 0 && m != target) {
            // Stay cut.
            piece.highest = std::min(piece.highest, member.cutUpTo);
        }
        piece.logValue += share * logEstimate;
    }
    return piece;
}

// A set's record: found, or worked out and published. Where two threads
// work out the same set at once, the first to publish it wins and the other's
// members go unused.
PathSearch::SetRecord PathSearch::recordOf(const NoteSet& notes, Member* scratch)
{
    Memory& m = memory;
    const std::uint64_t hash = notes * hashFactor;
    Memory::SetBucket& bucket = m.buckets[hash >> (64 - Memory::bucketBits)];
    if (const SetRecord* found = Memory::find(bucket.current.load(std::memory_order_acquire), notes, hash))
        return *found;

    // Members in runs taken from the shared budget, contiguous within a set.
    const std::size_t size = static_cast<std::size_t>(__builtin_popcountll(notes));
    if (memberNext + size > memberEnd) {
        std::size_t run = 0;
        const std::size_t first = takeRun(m.memberCount, m.memberLimit, size, run);
        if (first == std::numeric_limits<std::size_t>::max()) {
            // Over budget: the members serve this visit only.
            m.noteFull();
            computeMembers(notes, scratch);
            return {scratch, none};
        }
        memberNext = first;
        memberEnd = first + run;
    }
    const std::size_t first = memberNext;
    computeMembers(notes, &m.members[first]);

    Memory::lock(bucket.held);
    SetRecord record{&m.members[first], static_cast<std::uint32_t>(first)};
    if (const SetRecord* found = Memory::find(bucket.current.load(std::memory_order_relaxed), notes, hash))
        record = *found;
    else
        Memory::add(bucket, notes, hash, record);
    Memory::unlock(bucket.held);
    if (record.firstNode == first)
        memberNext += size;
    return record;
}

// The record of the set of a node less its target, kept with the node.
PathSearch::SetRecord PathSearch::restRecordOf(const NoteSet& rest, const SetRecord& record, const int& rank,
                                               Member* scratch)
{
    if (record.firstNode == none)
        return recordOf(rest, scratch);
    std::atomic<std::uint32_t>& kept = memory.known[record.firstNode + rank].restPlusOne;
    // Acquire: the set's members are written before its number is.
    if (const std::uint32_t plusOne = kept.load(std::memory_order_acquire))
        return {&memory.members[plusOne - 1], plusOne - 1};
    const SetRecord found = recordOf(rest, scratch);
    if (found.firstNode != none)
        kept.store(found.firstNode + 1, std::memory_order_release);
    return found;
}

void PathSearch::computeMembers(const NoteSet& notes, Member* members) const
{
    long double shares[ScaleTables::maxNotes];
    tables.computeShares(notes, shares);
    const long double cutoff = tables.cutoff;
    // A cutoff of 0 is first exceeded by the smallest subnormal.
    const long double threshold = std::max(cutoff, std::numeric_limits<long double>::denorm_min());
    const int size = __builtin_popcountll(notes);
    for (int i = 0; i < size; ++i) {
        const long double share = shares[i];
        members[i] = {share,
                      lowerEnd(threshold / share, [&](const long double& a) { return cutoff < a * share; }),
                      upperEnd(cutoff / share, [&](const long double& a) { return !(cutoff < a * share); })};
    }
}

// The number of ranges whose lower end is at or below weight.
std::size_t PathSearch::findStart(const double* lowest, std::size_t size, const double& weight) const
{
    if (size == 0)
        return 0;
    const double* base = lowest;
    while (size > 1) {
        const std::size_t half = size / 2;
        base = base[half] <= weight ? base + half : base;
        size -= half;
    }
    return static_cast<std::size_t>(base - lowest) + (*base <= weight ? 1 : 0);
}

// The binary searches of all children advance a step at a time together.
// Only the last range starting at or below a weight can hold it. The weight
// rounded outwards to doubles compares with the doubles of the ranges as the
// weight itself does.
void PathSearch::findAll(Child* children, const int& count) const
{
    const double* base[ScaleTables::maxNotes];
    std::size_t size[ScaleTables::maxNotes];
    double weight[ScaleTables::maxNotes];
    const Known* known = memory.known.get();
    const double* lowestArena = memory.lowestArena.get();
    const StoredPiece* pieceArena = memory.pieceArena.get();
    for (int j = 0; j < count; ++j) {
        children[j].found = false;
        __builtin_prefetch(&known[children[j].node]);
    }
    bool searching = false;
    for (int j = 0; j < count; ++j) {
        const Known& ranges = known[children[j].node];
        base[j] = &lowestArena[ranges.offset];
        size[j] = ranges.size;
        weight[j] = doubleBelow(children[j].weight);
        if (size[j] > 1) {
            __builtin_prefetch(base[j] + size[j] / 2);
            searching = true;
        }
    }
    while (searching) {
        searching = false;
        for (int j = 0; j < count; ++j) {
            if (size[j] <= 1)
                continue;
            const std::size_t half = size[j] / 2;
            base[j] = base[j][half] <= weight[j] ? base[j] + half : base[j];
            size[j] -= half;
            if (size[j] > 1) {
                __builtin_prefetch(base[j] + size[j] / 2);
                searching = true;
            }
        }
    }
    std::size_t after[ScaleTables::maxNotes];
    for (int j = 0; j < count; ++j) {
        after[j] = 0;
        if (size[j] == 0)
            continue;
        const Known& ranges = known[children[j].node];
        after[j] = static_cast<std::size_t>(base[j] - &lowestArena[ranges.offset]) + (*base[j] <= weight[j] ? 1 : 0);
        if (after[j] > 0)
            __builtin_prefetch(&pieceArena[ranges.offset + after[j] - 1]);
    }
    for (int j = 0; j < count; ++j) {
        if (after[j] == 0)
            continue;
        const std::size_t index = known[children[j].node].offset + after[j] - 1;
        const StoredPiece& piece = pieceArena[index];
        // At or below a double as the weight's double above it is.
        if (children[j].weight <= piece.highest) {
            children[j].piece = {lowestArena[index], piece.highest, piece.logValue};
            children[j].found = true;
        }
    }
}

// Called with the lock of the node's set held.
void PathSearch::remember(const std::uint32_t& node, Piece piece)
{
    Memory& m = memory;
    if (!(piece.lowest <= piece.highest) || piece.lowest == infinity)
        return;
    Known& ranges = m.known[node];
    double* lowest = &m.lowestArena[ranges.offset];
    StoredPiece* pieces = &m.pieceArena[ranges.offset];
    // Ranges that overlap share a weight at which both hold, so the value is the same over their union.
    const std::size_t size = ranges.size;
    std::size_t first = findStart(lowest, size, piece.lowest);
    if (first > 0 && pieces[first - 1].highest >= piece.lowest)
        --first;
    std::size_t last = first;
    while (last < size && lowest[last] <= piece.highest) {
        piece.lowest = std::min(piece.lowest, lowest[last]);
        piece.highest = std::max(piece.highest, pieces[last].highest);
        ++last;
    }
    // Only a piece that merges with none counts against the budget: a merged
    // one takes the place of those it covers.
    if (last == first) {
        if (piecesLeft == 0) {
            std::size_t run = 0;
            if (takeRun(m.piecesUsed, m.pieceBudget, 1, run) == std::numeric_limits<std::size_t>::max()) {
                m.noteFull();
                return;
            }
            piecesLeft = run;
        }
        if (size == (ranges.sizeClass ? std::size_t(1) << ranges.sizeClass : 0)) {
            if (!growBlock(ranges)) {
                m.noteFull();
                return;
            }
            lowest = &m.lowestArena[ranges.offset];
            pieces = &m.pieceArena[ranges.offset];
        }
    }
    // The pieces from last on move to just after the new one.
    std::memmove(lowest + first + 1, lowest + last, (size - last) * sizeof(double));
    std::memmove(pieces + first + 1, pieces + last, (size - last) * sizeof(StoredPiece));
    lowest[first] = piece.lowest;
    pieces[first] = {piece.highest, piece.logValue};
    ranges.size = static_cast<std::uint32_t>(size - (last - first) + 1);
    // Merged pieces are given back.
    piecesLeft += (last - first) - 1;
}

// Moves a full block to one twice its size; false if the arenas are full.
// A block given up is kept for this search: no other thread can be reading
// it, as it belonged to a node whose lock is held.
bool PathSearch::growBlock(Known& ranges)
{
    Memory& m = memory;
    const std::uint32_t sizeClass = ranges.sizeClass ? ranges.sizeClass + 1 : 2;
    const std::size_t capacity = std::size_t(1) << sizeClass;
    std::uint32_t offset;
    if (!freeBlocks[sizeClass].empty()) {
        offset = freeBlocks[sizeClass].back();
        freeBlocks[sizeClass].pop_back();
    } else {
        if (arenaNext + capacity > arenaEnd) {
            // A new run; what is left of the old one goes unused.
            std::size_t run = 0;
            const std::size_t first = takeRun(m.arenaUsed, m.arenaSize, capacity, run);
            if (first == std::numeric_limits<std::size_t>::max())
                return false;
            arenaNext = first;
            arenaEnd = first + run;
        }
        offset = static_cast<std::uint32_t>(arenaNext);
        arenaNext += capacity;
    }
    std::memcpy(&m.lowestArena[offset], &m.lowestArena[ranges.offset], ranges.size * sizeof(double));
    std::memcpy(&m.pieceArena[offset], &m.pieceArena[ranges.offset], ranges.size * sizeof(StoredPiece));
    if (ranges.sizeClass)
        freeBlocks[ranges.sizeClass].push_back(ranges.offset);
    ranges.offset = offset;
    ranges.sizeClass = sizeClass;
    return true;
}
