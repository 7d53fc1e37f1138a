#include "pathsearch.h"

#include "hugepages.h"
#include "interval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t memberBudget = 4u << 20; // members of sets, and as many nodes (240 MB)
constexpr std::size_t pieceBudget = 6u << 20; // remembered node values (240 MB; their blocks at most twice that)
constexpr double infinity = std::numeric_limits<double>::infinity();

double nextUp(const double& value)
{
    if (!(value > 0) || value == infinity)
        return std::nextafter(value, infinity);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ++bits;
    double next;
    std::memcpy(&next, &bits, sizeof next);
    return next;
}

double nextDown(const double& value)
{
    if (!(value > 0) || value == infinity)
        return std::nextafter(value, -infinity);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    --bits;
    double next;
    std::memcpy(&next, &bits, sizeof next);
    return next;
}

/// The double nearest to value from above (a narrower range is still a valid one).
double doubleAbove(const long double& value)
{
    const double rounded = static_cast<double>(value);
    return rounded < value ? nextUp(rounded) : rounded;
}

double doubleBelow(const long double& value)
{
    const double rounded = static_cast<double>(value);
    return rounded > value ? nextDown(rounded) : rounded;
}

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

PathSearch::PathSearch(const ScaleTables& tables, const int& searches)
    : tables(tables), pieceLimit(pieceBudget / searches)
{
    // A small scale needs no more than all its sets.
    const std::size_t allSets = tables.count < 40 ? (std::size_t(1) << (tables.count - 1)) * tables.count : memberBudget;
    memberLimit = std::min(memberBudget / searches, allSets);
    members.reserve(memberLimit);
    known.reserve(memberLimit);
    // Blocks at most twice as large as their pieces, and room to spare for
    // those freed while growing.
    arenaSize = 2 * pieceLimit + 64;
    lowestArena.reset(new double[arenaSize]);
    pieceArena.reset(new Piece[arenaSize]);
    adviseHugePages(members.data(), members.capacity() * sizeof(Member));
    adviseHugePages(known.data(), known.capacity() * sizeof(Known));
    adviseHugePages(lowestArena.get(), arenaSize * sizeof(double));
    adviseHugePages(pieceArena.get(), arenaSize * sizeof(Piece));
}

long double PathSearch::logRatio(const int& note, std::atomic_bool& cancelationRequest)
{
    const NoteSet all = tables.count == 64 ? ~NoteSet(0) : (NoteSet(1) << tables.count) - 1;
    Member scratch[ScaleTables::maxNotes];
    const SetRecord record = recordOf(all, scratch);
    resolved = 0;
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
        published.store(resolved, std::memory_order_relaxed);
        if (tick)
            tick();
    }

    const long double cutoff = tables.cutoff;
    const long double* logRow = &tables.logSize[target * tables.count];
    const long double direct = logRow[0];
    const NoteSet rest = notes & ~(NoteSet(1) << target);
    Member restScratch[ScaleTables::maxNotes];
    SetRecord restRecord{nullptr, SlotTable::none};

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
                restRecord = recordOf(rest, restScratch);
            const int restRank = i < rank ? i : i - 1;
            Child& child = children[followed++];
            child.member = i;
            child.note = m;
            child.rank = restRank;
            child.weight = clampPositive(reach);
            child.node = restRecord.firstNode == SlotTable::none ? SlotTable::none : restRecord.firstNode + restRank;
        }
    }
    findAll(children, followed);
    // Progress: the paths ended here, and those below a known node, are settled.
    long double settledHere = 1;
    for (int j = 0; j < followed; ++j)
        settledHere -= record.members[children[j].member].share;
    resolved += static_cast<double>(pathWeight * settledHere);
    for (int j = 0; j < followed; ++j) {
        Child& child = children[j];
        if (child.found) {
            resolved += static_cast<double>(child.weight);
            continue;
        }
        child.piece = visit(child.note, child.rank, rest, restRecord, child.weight, cancelationRequest);
        if (child.node != SlotTable::none && !cancelationRequest)
            remember(child.node, child.piece);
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
            // Stay followed, and keep the weight passed down inside the range below.
            piece.lowest = std::max(piece.lowest, member.followedFrom);
            const long double lowestBelow = below.lowest;
            if (lowestBelow > LDBL_MIN) {
                piece.lowest = std::max(piece.lowest, lowerEnd(lowestBelow * member.inverse, [&](const long double& a) {
                                            return clampPositive(a * share) >= lowestBelow;
                                        }));
            }
            const long double highestBelow = below.highest;
            if (below.highest < infinity) {
                piece.highest = std::min(piece.highest, upperEnd(highestBelow * member.inverse, [&](const long double& a) {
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

PathSearch::SetRecord PathSearch::recordOf(const NoteSet& notes, Member* scratch)
{
    const std::uint32_t slot = setSlots.find(notes);
    if (slot != SlotTable::none)
        return records[slot];
    const std::size_t size = static_cast<std::size_t>(__builtin_popcountll(notes));
    if (members.size() + size > memberLimit) {
        // Over budget: the members serve this visit only.
        computeMembers(notes, scratch);
        return {scratch, SlotTable::none};
    }
    const std::size_t first = members.size();
    members.resize(first + size); // within the reserve: earlier members stay put
    computeMembers(notes, &members[first]);
    const SetRecord record{&members[first], static_cast<std::uint32_t>(known.size())};
    known.resize(known.size() + size);
    setSlots.insert(notes);
    records.push_back(record);
    return record;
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
        members[i] = {share, 1 / share,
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
    for (int j = 0; j < count; ++j) {
        children[j].found = false;
        if (children[j].node != SlotTable::none)
            __builtin_prefetch(&known[children[j].node]);
    }
    bool searching = false;
    for (int j = 0; j < count; ++j) {
        size[j] = 0;
        if (children[j].node == SlotTable::none)
            continue;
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
        const Piece& piece = pieceArena[known[children[j].node].offset + after[j] - 1];
        if (doubleAbove(children[j].weight) <= piece.highest) {
            children[j].piece = piece;
            children[j].found = true;
        }
    }
}

void PathSearch::remember(const std::uint32_t& node, Piece piece)
{
    if (pieceCount >= pieceLimit || !(piece.lowest <= piece.highest) || piece.lowest == infinity)
        return;
    Known& ranges = known[node];
    double* lowest = &lowestArena[ranges.offset];
    Piece* pieces = &pieceArena[ranges.offset];
    // Ranges that overlap share a weight at which both hold, so every decision is the same over their union.
    const std::size_t size = ranges.size;
    std::size_t first = findStart(lowest, size, piece.lowest);
    if (first > 0 && pieces[first - 1].highest >= piece.lowest)
        --first;
    std::size_t last = first;
    while (last < size && pieces[last].lowest <= piece.highest) {
        piece.lowest = std::min(piece.lowest, pieces[last].lowest);
        piece.highest = std::max(piece.highest, pieces[last].highest);
        ++last;
    }
    if (last == first && size == (ranges.sizeClass ? std::size_t(1) << ranges.sizeClass : 0)) {
        if (!growBlock(ranges))
            return;
        lowest = &lowestArena[ranges.offset];
        pieces = &pieceArena[ranges.offset];
    }
    // The pieces from last on move to just after the new one.
    std::memmove(lowest + first + 1, lowest + last, (size - last) * sizeof(double));
    std::memmove(pieces + first + 1, pieces + last, (size - last) * sizeof(Piece));
    lowest[first] = piece.lowest;
    pieces[first] = piece;
    ranges.size = static_cast<std::uint32_t>(size - (last - first) + 1);
    pieceCount += 1 - (last - first);
}

// Moves a full block to one twice its size; false if the arenas are full.
bool PathSearch::growBlock(Known& ranges)
{
    const std::uint32_t sizeClass = ranges.sizeClass ? ranges.sizeClass + 1 : 2;
    const std::size_t capacity = std::size_t(1) << sizeClass;
    std::uint32_t offset;
    if (!freeBlocks[sizeClass].empty()) {
        offset = freeBlocks[sizeClass].back();
        freeBlocks[sizeClass].pop_back();
    } else {
        if (arenaUsed + capacity > arenaSize)
            return false;
        offset = static_cast<std::uint32_t>(arenaUsed);
        arenaUsed += capacity;
    }
    std::memcpy(&lowestArena[offset], &lowestArena[ranges.offset], ranges.size * sizeof(double));
    std::memcpy(&pieceArena[offset], &pieceArena[ranges.offset], ranges.size * sizeof(Piece));
    if (ranges.sizeClass)
        freeBlocks[ranges.sizeClass].push_back(ranges.offset);
    ranges.offset = offset;
    ranges.sizeClass = sizeClass;
    return true;
}
