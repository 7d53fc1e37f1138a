#include "intervalsearch.h"

#include "doublerounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t chunkSize = 1u << 16; // entries of shares or buckets taken from the system at a time
constexpr std::uint64_t hashFactor = 0x9E3779B97F4A7C15ull;

std::uint64_t bitsOf(const double& value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double doubleOf(const std::uint64_t& bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The buckets are found from doubles at or beyond the long doubles.
using doubleRounding::doubleAbove;
using doubleRounding::doubleBelow;

} // namespace

IntervalSearch::IntervalSearch(const ScaleTables& tables, const int& bits, const std::size_t& bytes)
    : tables(tables),
      shift(52 - std::clamp(bits, minBucketBits, maxBucketBits)),
      firstBucket(static_cast<int>(bitsOf(doubleBelow(tables.cutoff)) >> shift)),
      buckets(static_cast<int>(bitsOf(1.0) >> shift) - firstBucket + 1),
      budget(bytes)
{
    setKeys.assign(1024, 0);
    setRecords.resize(1024);
}

IntervalSearch::~IntervalSearch() = default;

bool IntervalSearch::usable(const ScaleTables& tables)
{
    // Buckets are of doubles: every followed path's weight, above the cutoff, must be a normal one.
    return tables.usable && tables.count <= ScaleTables::maxNotes && tables.cutoff >= DBL_MIN && tables.cutoff < 1;
}

int IntervalSearch::bitsFor(const int& bits, const long double& halfWidth, const long double& allowed)
{
    if (!(halfWidth > allowed))
        return bits;
    // One bit more than the ratio asks for: the shrinking is not quite linear.
    const long double more = std::ceil(std::log2(halfWidth / allowed)) + 1;
    return static_cast<int>(std::min<long double>(bits + more, maxBucketBits + 1));
}

// The bucket of a path weight, counted from the cutoff's.
int IntervalSearch::bucketOf(const double& weight) const
{
    return static_cast<int>(bitsOf(weight) >> shift) - firstBucket;
}

double IntervalSearch::bucketStart(const int& bucket) const
{
    return doubleOf(static_cast<std::uint64_t>(bucket + firstBucket) << shift);
}

IntervalSearch::Bounds IntervalSearch::logRatio(const int& note, std::atomic_bool& cancelationRequest)
{
    const NoteSet all = tables.count == 64 ? ~NoteSet(0) : (NoteSet(1) << tables.count) - 1;
    long double scratch[ScaleTables::maxNotes];
    position.clear();
    const Bounds bounds = visit(note, all, recordOf(all, scratch).shares, 1, 1, cancelationRequest);
    published.store(0, std::memory_order_relaxed);
    return bounds;
}

// Room for size more entries in chunks that never move; nullptr past the budget.
template <typename T>
T* IntervalSearch::take(std::vector<std::unique_ptr<T[]>>& chunks, std::size_t& used, const std::size_t& size)
{
    if (size > chunkSize)
        return nullptr;
    if (chunks.empty() || used + size > chunkSize) {
        if (taken + chunkSize * sizeof(T) > budget)
            return nullptr;
        chunks.emplace_back(new T[chunkSize]);
        taken += chunkSize * sizeof(T);
        used = 0;
    }
    T* room = &chunks.back()[used];
    used += size;
    return room;
}

// A set's record, found or made; over the budget its shares go to scratch
// and its nodes are not kept.
IntervalSearch::SetRecord IntervalSearch::recordOf(const NoteSet& notes, long double* scratch)
{
    std::size_t mask = setKeys.size() - 1;
    std::size_t place = (notes * hashFactor) >> 20 & mask;
    for (; setKeys[place] != 0; place = (place + 1) & mask) {
        if (setKeys[place] == notes)
            return setRecords[place];
    }
    const std::size_t size = static_cast<std::size_t>(__builtin_popcountll(notes));
    long double* shares = full ? nullptr : take(shareChunks, sharesUsed, size);
    if (!shares || taken + (2 * size + 4) * sizeof(void*) > budget) {
        full = true;
        tables.computeShares(notes, scratch);
        return {scratch, none};
    }
    tables.computeShares(notes, shares);
    const SetRecord record{shares, static_cast<std::uint32_t>(nodes.size())};
    nodes.resize(nodes.size() + size);
    taken += size * sizeof(Node) + sizeof(NoteSet) + sizeof(SetRecord);
    if (2 * (setCount + 1) > setKeys.size()) {
        // Twice as many places, every set placed again.
        std::vector<NoteSet> keys(2 * setKeys.size(), 0);
        std::vector<SetRecord> records(keys.size());
        mask = keys.size() - 1;
        for (std::size_t j = 0; j < setKeys.size(); ++j) {
            if (setKeys[j] == 0)
                continue;
            std::size_t to = (setKeys[j] * hashFactor) >> 20 & mask;
            while (keys[to] != 0)
                to = (to + 1) & mask;
            keys[to] = setKeys[j];
            records[to] = setRecords[j];
        }
        setKeys.swap(keys);
        setRecords.swap(records);
        for (place = (notes * hashFactor) >> 20 & mask; setKeys[place] != 0; place = (place + 1) & mask) {
        }
    }
    setKeys[place] = notes;
    setRecords[place] = record;
    ++setCount;
    return record;
}

// The bounds of the node (target, notes) over the path weights [lowest,
// highest]: the exact search's sum, done on both bounds of every estimate.
IntervalSearch::Bounds IntervalSearch::visit(const int& target, const NoteSet& notes, const long double* shares,
                                             const long double& lowest, const long double& highest,
                                             std::atomic_bool& cancelationRequest)
{
    if (cancelationRequest)
        return {0, 0};
    // Without room the same buckets would be worked out again and again, far
    // slower than the exact search: a search whose memory is full gives up.
    if (full)
        return {-std::numeric_limits<long double>::infinity(), std::numeric_limits<long double>::infinity()};
    if (++visits % 1024 == 0) {
        published.store(position.fraction(), std::memory_order_relaxed);
        if (tick)
            tick();
    }
    const long double cutoff = tables.cutoff;
    const long double* logRow = &tables.logSize[target * tables.count];
    const long double direct = logRow[0];
    const NoteSet rest = notes & ~(NoteSet(1) << target);

    // The path weights passed to the followed notes, for the position only.
    double passedDown = 0;
    int i = 0;
    for (NoteSet left = notes; left; left &= left - 1, ++i) {
        const int m = ScaleTables::lowestNote(left);
        if (m != 0 && m != target && cutoff < highest * shares[i])
            passedDown += static_cast<double>(highest * shares[i]);
    }
    long double restScratch[ScaleTables::maxNotes];
    SetRecord restRecord{nullptr, none};
    std::size_t depth = 0;
    if (passedDown > 0) {
        restRecord = recordOf(rest, restScratch);
        depth = position.enter(passedDown, 0);
    }

    Bounds bounds{0, 0};
    i = 0;
    for (NoteSet left = notes; left; left &= left - 1, ++i) {
        const int m = ScaleTables::lowestNote(left);
        const long double share = shares[i];
        long double low = direct;
        long double high = direct;
        // The search follows m where cutoff < pathWeight * share; the product
        // is monotone in the path weight, so the ends of the range decide.
        const long double highestReach = highest * share;
        if (m != 0 && m != target && cutoff < highestReach) {
            const long double lowestReach = lowest * share;
            const bool alwaysFollowed = cutoff < lowestReach;
            // A path weight that follows m passes down more than the cutoff.
            const double from = doubleBelow(alwaysFollowed ? lowestReach : cutoff);
            const int rank = __builtin_popcountll(rest & ((NoteSet(1) << m) - 1));
            position.begin(depth, static_cast<double>(highestReach));
            const Bounds below = bucketsOf(m, rest, restRecord, rank, from, doubleAbove(highestReach),
                                           cancelationRequest);
            position.end(depth, static_cast<double>(highestReach));
            const long double followedLow = below.lowest + logRow[m];
            const long double followedHigh = below.highest + logRow[m];
            low = alwaysFollowed ? followedLow : std::min(direct, followedLow);
            high = alwaysFollowed ? followedHigh : std::max(direct, followedHigh);
        }
        bounds.lowest += share * low;
        bounds.highest += share * high;
    }
    if (passedDown > 0)
        position.leave();
    return bounds;
}

// The bounds of the node (target, notes), member rank of the set, over every
// bucket that meets the path weights [lowest, highest], each worked out once
// and remembered where there is room. An unknown bucket's highest bound is a NaN.
IntervalSearch::Bounds IntervalSearch::bucketsOf(const int& target, const NoteSet& notes, const SetRecord& record,
                                                 const int& rank, const double& lowest, const double& highest,
                                                 std::atomic_bool& cancelationRequest)
{
    const int from = std::max(0, bucketOf(lowest));
    const int to = std::min(bucketOf(highest), buckets - 1);
    Kept* known = nullptr;
    int first = 0;
    if (record.firstNode != none && from <= to) {
        Node& node = nodes[record.firstNode + static_cast<std::uint32_t>(rank)];
        known = bucketsAround(node, from, to);
        first = node.first;
    }
    constexpr long double endless = std::numeric_limits<long double>::infinity();
    Bounds hull{endless, -endless};
    for (int bucket = from; bucket <= std::max(to, bucketOf(highest)); ++bucket) {
        Kept* kept = known && bucket <= to ? &known[bucket - first] : nullptr;
        Bounds bounds;
        if (kept && !std::isnan(kept->highest)) {
            bounds = {kept->lowest, kept->highest};
        } else {
            bounds = visit(target, notes, record.shares, bucketStart(bucket), bucketStart(bucket + 1),
                           cancelationRequest);
            if (cancelationRequest)
                return {0, 0};
            if (kept)
                *kept = {doubleBelow(bounds.lowest), doubleAbove(bounds.highest)};
        }
        hull.lowest = std::min(hull.lowest, bounds.lowest);
        hull.highest = std::max(hull.highest, bounds.highest);
    }
    return hull;
}

// The node's buckets with room for from .. to, moved to a larger run where
// they must grow (the old run is left: at most as much again as is in use);
// nullptr once the budget is spent.
IntervalSearch::Kept* IntervalSearch::bucketsAround(Node& node, const int& from, const int& to)
{
    if (node.buckets && from >= node.first && to < node.first + node.size)
        return node.buckets;
    if (full)
        return nullptr;
    const int first = node.buckets ? std::min(node.first, from) : std::max(0, from - 1);
    const int end = node.buckets ? std::max(node.first + node.size, to + 1) : to + 3;
    const int size = std::min(std::max(end - first, 2 * node.size), buckets - first);
    Kept* run = take(bucketChunks, bucketsUsed, static_cast<std::size_t>(size));
    if (!run) {
        full = true;
        return nullptr;
    }
    std::fill(run, run + size, Kept{0, std::numeric_limits<double>::quiet_NaN()});
    if (node.buckets)
        std::copy(node.buckets, node.buckets + node.size, run + (node.first - first));
    node = {run, first, size};
    return run;
}
