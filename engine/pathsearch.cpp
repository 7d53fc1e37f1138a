#include "pathsearch.h"

#include "interval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t shareBudget = 2u << 20; // long doubles of shares, and as many nodes (80 MB)
constexpr std::size_t pieceBudget = 3u << 20; // remembered node values (96 MB)
constexpr double infinity = std::numeric_limits<double>::infinity();

/// The double nearest to value from above (a narrower range is still a valid one).
double doubleAbove(const long double& value)
{
    double rounded = static_cast<double>(value);
    if (rounded < value)
        rounded = std::nextafter(rounded, infinity);
    return rounded;
}

double doubleBelow(const long double& value)
{
    double rounded = static_cast<double>(value);
    if (rounded > value)
        rounded = std::nextafter(rounded, -infinity);
    return rounded;
}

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

PathSearch::PathSearch(const ScaleTables& tables)
    : tables(tables)
{
    // A small scale needs no more than all its sets.
    const std::size_t allSets = tables.count < 40 ? (std::size_t(1) << (tables.count - 1)) * tables.count : shareBudget;
    shareLimit = std::min(shareBudget, allSets);
    shares.reserve(shareLimit);
}

long double PathSearch::logRatio(const int& note, std::atomic_bool& cancelationRequest)
{
    const NoteSet all = tables.count == 64 ? ~NoteSet(0) : (NoteSet(1) << tables.count) - 1;
    long double scratch[ScaleTables::maxNotes];
    const SetRecord record = recordOf(all, scratch);
    return visit(note, note, all, record, 1, cancelationRequest).logValue;
}

// One node of the recursion of Scale::traversePath: target, member number
// rank of the set, is reached over the notes of the set with the given path weight.
PathSearch::Piece PathSearch::visit(const int& target, const int& rank, const NoteSet& notes,
                                    const SetRecord& record, const long double& pathWeight,
                                    std::atomic_bool& cancelationRequest)
{
    if (cancelationRequest)
        return {0, 0, 0};
    const std::uint32_t node = record.firstNode == SlotTable::none ? SlotTable::none : record.firstNode + rank;
    Piece found;
    if (node != SlotTable::none && find(node, pathWeight, found))
        return found;

    const long double cutoff = tables.cutoff;
    const long double* logRow = &tables.logSize[target * tables.count];
    const long double direct = logRow[0];
    const NoteSet rest = notes & ~(NoteSet(1) << target);
    long double restScratch[ScaleTables::maxNotes];
    SetRecord restRecord{nullptr, SlotTable::none};

    Piece piece{0, infinity, 0};
    int i = 0;
    for (NoteSet left = notes; left; left &= left - 1, ++i) {
        const int m = ScaleTables::lowestNote(left);
        const long double share = record.shares[i];
        long double logEstimate = direct;
        if (m != 0 && m != target) {
            const long double reach = pathWeight * share;
            if (cutoff < reach || std::isnan(reach)) {
                if (!restRecord.shares)
                    restRecord = recordOf(rest, restScratch);
                const Piece below = visit(m, i < rank ? i : i - 1, rest, restRecord, clampPositive(reach),
                                          cancelationRequest);
                logEstimate = below.logValue + logRow[m];
                // Stay followed, and keep the weight passed down inside the range below.
                const long double threshold = std::max(cutoff, std::numeric_limits<long double>::denorm_min());
                piece.lowest = std::max(piece.lowest, lowerEnd(threshold / share, [&](const long double& a) {
                                            return cutoff < a * share;
                                        }));
                const long double lowestBelow = below.lowest;
                if (lowestBelow > LDBL_MIN) {
                    piece.lowest = std::max(piece.lowest, lowerEnd(lowestBelow / share, [&](const long double& a) {
                                                return clampPositive(a * share) >= lowestBelow;
                                            }));
                }
                const long double highestBelow = below.highest;
                if (below.highest < infinity) {
                    piece.highest = std::min(piece.highest, upperEnd(highestBelow / share, [&](const long double& a) {
                                                 return clampPositive(a * share) <= highestBelow;
                                             }));
                }
            } else {
                // Stay cut.
                piece.highest = std::min(piece.highest, upperEnd(cutoff / share, [&](const long double& a) {
                                             return !(cutoff < a * share);
                                         }));
            }
        }
        piece.logValue += share * logEstimate;
    }
    if (node != SlotTable::none && !cancelationRequest)
        remember(node, piece);
    return piece;
}

PathSearch::SetRecord PathSearch::recordOf(const NoteSet& notes, long double* scratch)
{
    const std::uint32_t slot = setSlots.find(notes);
    if (slot != SlotTable::none)
        return records[slot];
    const std::size_t size = static_cast<std::size_t>(__builtin_popcountll(notes));
    if (shares.size() + size > shareLimit) {
        // Over budget: the shares serve this visit only.
        tables.computeShares(notes, scratch);
        return {scratch, SlotTable::none};
    }
    const std::size_t firstShare = shares.size();
    shares.resize(firstShare + size); // within the reserve: earlier shares stay put
    tables.computeShares(notes, &shares[firstShare]);
    const SetRecord record{&shares[firstShare], static_cast<std::uint32_t>(pieces.size())};
    pieces.resize(pieces.size() + size);
    setSlots.insert(notes);
    records.push_back(record);
    return record;
}

bool PathSearch::find(const std::uint32_t& node, const long double& pathWeight, Piece& piece) const
{
    // Only the last range starting at or below the weight can hold it.
    const std::vector<Piece>& ranges = pieces[node];
    const auto next = std::upper_bound(ranges.begin(), ranges.end(), pathWeight,
                                       [](const long double& weight, const Piece& p) { return weight < p.lowest; });
    if (next == ranges.begin() || !(pathWeight <= std::prev(next)->highest))
        return false;
    piece = *std::prev(next);
    return true;
}

void PathSearch::remember(const std::uint32_t& node, Piece piece)
{
    if (pieceCount >= pieceBudget || !(piece.lowest <= piece.highest) || piece.lowest == infinity)
        return;
    std::vector<Piece>& ranges = pieces[node];
    // Ranges that overlap share a weight at which both hold, so every decision is the same over their union.
    auto first = static_cast<std::size_t>(
        std::upper_bound(ranges.begin(), ranges.end(), piece.lowest,
                         [](const double& weight, const Piece& p) { return weight < p.lowest; })
        - ranges.begin());
    if (first > 0 && ranges[first - 1].highest >= piece.lowest)
        --first;
    auto last = first;
    while (last < ranges.size() && ranges[last].lowest <= piece.highest) {
        piece.lowest = std::min(piece.lowest, ranges[last].lowest);
        piece.highest = std::max(piece.highest, ranges[last].highest);
        ++last;
    }
    pieceCount -= last - first;
    ranges.erase(ranges.begin() + first, ranges.begin() + last);
    ranges.insert(ranges.begin() + first, piece);
    ++pieceCount;
}
