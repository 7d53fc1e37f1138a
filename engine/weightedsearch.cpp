#include "weightedsearch.h"

#include "scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int maxNotes = 58;              // a (set, target) key must fit 64 bits
constexpr int maxBottomUpNotes = 23;      // two set sizes of 23 notes take about 280 MB
constexpr std::size_t shareBudget = 4u << 20;  // long doubles kept for shares (64 MB)
constexpr std::size_t shareBlockSize = 1u << 16;
constexpr std::size_t knownBudget = 2u << 20;  // remembered node values (128 MB)
constexpr long double infinity = std::numeric_limits<long double>::infinity();
// Sizes whose logarithms sum to more than this could overflow the literal
// products; such scales are left to the literal search.
constexpr long double largestLogSum = 2000;

int lowestNote(std::uint64_t set)
{
    return __builtin_ctzll(set);
}

/// A point a <= known at which holds(a) is true, as low as is cheap to find;
/// holds must be true at known and non-decreasing in a.
template <typename Holds>
long double lowerEnd(long double guess, const long double& known, Holds holds)
{
    if (!(guess < known))
        return known;
    for (int step = 0; step < 4 && !holds(guess); ++step)
        guess = std::nextafter(guess, known);
    return holds(guess) ? guess : known;
}

/// A point a >= known at which holds(a) is true, as high as is cheap to find;
/// holds must be true at known and non-increasing in a.
template <typename Holds>
long double upperEnd(long double guess, const long double& known, Holds holds)
{
    if (!(guess > known))
        return known;
    for (int step = 0; step < 4 && !holds(guess); ++step)
        guess = std::nextafter(guess, known);
    return holds(guess) ? guess : known;
}

/// Where a path weight a, passing a share, first makes the comparison cutoff < a × share
/// true (a guess for lowerEnd). A cutoff of 0 is first exceeded by the smallest subnormal.
long double followGuess(const long double& cutoff, const long double& share)
{
    return std::max(cutoff, std::numeric_limits<long double>::denorm_min()) / share;
}

std::uint64_t nodeKey(const int& target, const std::uint64_t& notes)
{
    return ((notes >> 1) << 6) | static_cast<std::uint64_t>(target);
}

/// The double nearest to value from above (a narrower range is still a valid one).
double doubleAbove(const long double& value)
{
    double rounded = static_cast<double>(value);
    if (rounded < value)
        rounded = std::nextafter(rounded, std::numeric_limits<double>::infinity());
    return rounded;
}

double doubleBelow(const long double& value)
{
    double rounded = static_cast<double>(value);
    if (rounded > value)
        rounded = std::nextafter(rounded, -std::numeric_limits<double>::infinity());
    return rounded;
}

/// floor(log2(value)) for a positive finite value, so 2^result <= value.
int exponentBelow(const long double& value)
{
    return std::ilogb(value);
}

/// Binomial coefficients C(a, b) for a, b <= size, for ranking sets of notes.
std::vector<std::vector<std::uint64_t>> binomials(int size)
{
    std::vector<std::vector<std::uint64_t>> c(size + 1, std::vector<std::uint64_t>(size + 2, 0));
    for (int a = 0; a <= size; ++a) {
        c[a][0] = 1;
        for (int b = 1; b <= a; ++b)
            c[a][b] = c[a - 1][b - 1] + (b <= a - 1 ? c[a - 1][b] : 0);
    }
    return c;
}

} // namespace

WeightedSearch::WeightedSearch(const Scale& scale)
    : count(scale.rowCount() + 1), cutoff(scale.getWeightCutoff())
{
    if (count > maxNotes || std::isnan(cutoff))
        return;
    weight.resize(count * count);
    logSize.resize(count * count);
    long double largestLog = 0;
    for (int a = 0; a < count; ++a) {
        for (int b = 0; b < count; ++b) {
            const Interval interval = scale.getInterval(a, b);
            if (std::isnan(interval.weight) || std::isnan(interval.size))
                return;
            weight[a * count + b] = interval.weight;
            logSize[a * count + b] = std::log(interval.size);
            largestLog = std::max(largestLog, std::fabs(logSize[a * count + b]));
        }
    }
    usable = largestLog * (count + 1) <= largestLogSum;
}

bool WeightedSearch::isUsable() const
{
    return usable;
}

std::vector<long double> WeightedSearch::tune(std::atomic_bool& cancelationRequest,
                                              const std::function<void(int)>& noteDone)
{
    std::vector<long double> ratios;
    ratios.reserve(count);
    for (int note = 0; note < count; ++note) {
        ratios.push_back(tuneNote(note, cancelationRequest));
        noteDone(note);
    }
    return ratios;
}

long double WeightedSearch::tuneNote(const int& note, std::atomic_bool& cancelationRequest)
{
    if (cancelationRequest || note == 0)
        return 1;
    if (cutoff == 0 && count <= maxBottomUpNotes && !bottomUpDone) {
        bottomUpDone = true;
        if (!followsAll(cancelationRequest))
            return 1;
    }
    if (bottomUpDone && bottomUpValid[note])
        return std::exp(bottomUpValue[note]);
    const NoteSet all = (NoteSet(1) << count) - 1;
    const Outcome outcome = visit(note, all, 1, cancelationRequest);
    return cancelationRequest ? 1 : std::exp(outcome.logValue);
}

// One node of the recursion of Scale::traversePath: target is reached over the
// notes of the set with the given path weight.
WeightedSearch::Outcome WeightedSearch::visit(const int& target, const NoteSet& notes, const long double& pathWeight,
                                              std::atomic_bool& cancelationRequest)
{
    if (cancelationRequest)
        return {0, pathWeight, pathWeight};
    Outcome found;
    if (findKnown(target, notes, pathWeight, found)) {
        return found;
    }

    long double scratch[maxNotes];
    const long double* shares = sharesOf(notes, scratch);
    const NoteSet rest = notes & ~(NoteSet(1) << target);
    const long double direct = logSize[target * count];
    const long double smallest = std::numeric_limits<long double>::min();

    Outcome outcome{0, 0, infinity};
    for (NoteSet left = notes; left; left &= left - 1) {
        const int m = lowestNote(left);
        const long double share = shares[m];
        long double logEstimate = direct;
        if (m != 0 && m != target) {
            const long double reach = pathWeight * share;
            const auto follows = [&](const long double& a) { return cutoff < a * share; };
            if (cutoff < reach || std::isnan(reach)) {
                const Outcome below = visit(m, rest, clampPositive(reach), cancelationRequest);
                logEstimate = below.logValue + logSize[target * count + m];
                // Stay followed, and keep the weight passed down inside the range below.
                long double lowest = lowerEnd(followGuess(cutoff, share), pathWeight, follows);
                if (below.lowest > smallest) {
                    lowest = std::max(lowest, lowerEnd(below.lowest / share, pathWeight, [&](const long double& a) {
                                          return clampPositive(a * share) >= below.lowest;
                                      }));
                }
                outcome.lowest = std::max(outcome.lowest, lowest);
                outcome.highest = std::min(outcome.highest,
                                           upperEnd(below.highest / share, pathWeight, [&](const long double& a) {
                                               return clampPositive(a * share) <= below.highest;
                                           }));
            } else {
                // Stay cut.
                outcome.highest = std::min(outcome.highest, upperEnd(cutoff / share, pathWeight, [&](const long double& a) {
                                               return !follows(a);
                                           }));
            }
        }
        outcome.logValue += share * logEstimate;
    }
    if (!cancelationRequest)
        remember(target, notes, outcome);
    return outcome;
}

bool WeightedSearch::findKnown(const int& target, const NoteSet& notes, const long double& pathWeight,
                               Outcome& outcome) const
{
    const std::uint32_t slot = nodeSlots.find(nodeKey(target, notes));
    if (slot == SlotTable::none)
        return false;
    // Only the last range starting at or below the weight can hold it. Comparing
    // with the weight rounded outwards to doubles may miss a range, never finds a wrong one.
    const Known& ranges = known[slot];
    const double below = doubleBelow(pathWeight);
    const auto next = std::upper_bound(ranges.lowest.begin(), ranges.lowest.end(), below);
    if (next == ranges.lowest.begin())
        return false;
    const std::size_t i = static_cast<std::size_t>(next - ranges.lowest.begin()) - 1;
    if (!(ranges.highest[i] >= doubleAbove(pathWeight)))
        return false;
    outcome = {ranges.logValue[i], ranges.lowest[i], ranges.highest[i]};
    return true;
}

void WeightedSearch::remember(const int& target, const NoteSet& notes, const Outcome& outcome)
{
    if (knownCount >= knownBudget)
        return;
    double lowest = doubleAbove(outcome.lowest);
    double highest = doubleBelow(outcome.highest);
    if (!(lowest <= highest))
        return;
    const std::uint32_t slot = nodeSlots.insert(nodeKey(target, notes));
    if (slot == known.size())
        known.emplace_back();
    Known& ranges = known[slot];
    // Ranges that overlap share a weight at which both hold, so every decision is the same over their union.
    auto first = static_cast<std::size_t>(
        std::upper_bound(ranges.lowest.begin(), ranges.lowest.end(), lowest) - ranges.lowest.begin());
    if (first > 0 && ranges.highest[first - 1] >= lowest)
        --first;
    auto last = first;
    while (last < ranges.lowest.size() && ranges.lowest[last] <= highest) {
        lowest = std::min(lowest, ranges.lowest[last]);
        highest = std::max(highest, ranges.highest[last]);
        ++last;
    }
    knownCount -= last - first;
    ranges.lowest.erase(ranges.lowest.begin() + first, ranges.lowest.begin() + last);
    ranges.highest.erase(ranges.highest.begin() + first, ranges.highest.begin() + last);
    ranges.logValue.erase(ranges.logValue.begin() + first, ranges.logValue.begin() + last);
    ranges.lowest.insert(ranges.lowest.begin() + first, lowest);
    ranges.highest.insert(ranges.highest.begin() + first, highest);
    ranges.logValue.insert(ranges.logValue.begin() + first, outcome.logValue);
    ++knownCount;
}

const long double* WeightedSearch::sharesOf(const NoteSet& notes, long double* scratch)
{
    const std::uint32_t slot = shareSlots.find(notes);
    if (slot != SlotTable::none)
        return sharesBySlot[slot];
    const std::size_t blockSize = count < 20 ? std::min((std::size_t(1) << (count - 1)) * count, shareBlockSize)
                                             : shareBlockSize;
    if (shareBlocks.empty() || shareBlockUsed + count > blockSize) {
        if ((shareBlocks.size() + 1) * blockSize > shareBudget) {
            computeShares(notes, scratch);
            return scratch;
        }
        // Blocks never move, so a parent's shares stay valid while its children add theirs.
        // A small scale gets one block just large enough for all its sets.
        shareBlocks.push_back(std::make_unique<long double[]>(blockSize));
        shareBlockUsed = 0;
    }
    long double* shares = shareBlocks.back().get() + shareBlockUsed;
    shareBlockUsed += count;
    computeShares(notes, shares);
    shareSlots.insert(notes);
    sharesBySlot.push_back(shares);
    return shares;
}

// The shares W of the notes of a set, indexed by note, by the very operations
// of Scale::prodWeights, Scale::sumProdWeights and Scale::traversePath:
// products in ascending note order, clamped; their sum; its reciprocal; the
// clamped share.
void WeightedSearch::computeShares(const NoteSet& notes, long double* shares) const
{
    long double products[maxNotes];
    long double sum = 0;
    for (NoteSet left = notes; left; left &= left - 1) {
        const int m = lowestNote(left);
        long double product = 1;
        for (NoteSet other = notes; other; other &= other - 1)
            product *= weight[m * count + lowestNote(other)];
        products[m] = clampPositive(product);
        sum += products[m];
    }
    const long double normaliser = 1 / sum;
    for (NoteSet left = notes; left; left &= left - 1) {
        const int m = lowestNote(left);
        shares[m] = clampPositive(normaliser * products[m]);
    }
}

// With cutoff 0, the value of every (target, set) node as if every path were
// followed, computed bottom-up over the sets of notes 1 .. n, one size at a
// time, so that only two sizes are held at once. Alongside, a power of two
// 2^k at or below the weight of every path below the node (the product of the
// shares along it, before rounding): where 2^k lies well inside the normal
// range, the rounded weights the literal search computes stay above 0 and are
// never clamped, so it follows every path. Returns false if cancelled.
bool WeightedSearch::followsAll(std::atomic_bool& cancelationRequest)
{
    const int n = count - 1;
    bottomUpValue.assign(count, 0);
    bottomUpValid.assign(count, false);
    const auto choose = binomials(n);
    constexpr int noPath = std::numeric_limits<std::int16_t>::max();
    std::vector<long double> previousValue, value;
    std::vector<std::int16_t> previousFloor, floors;

    long double shares[maxNotes];
    int shareExponent[maxNotes];
    int members[maxNotes];
    std::uint64_t prefix[maxNotes + 1];
    std::uint64_t suffix[maxNotes + 1];
    for (int size = 1; size <= n; ++size) {
        const std::uint64_t sets = choose[n][size];
        // Free the size before last first, so that at most two sizes are ever held.
        std::vector<long double>().swap(value);
        std::vector<std::int16_t>().swap(floors);
        value.resize(sets * size);
        floors.resize(sets * size);
        // Sets of a size in increasing order of their bits: the colex order, ranked by binomials.
        std::uint64_t bits = (std::uint64_t(1) << size) - 1;
        for (std::uint64_t rank = 0; rank < sets; ++rank) {
            if (cancelationRequest)
                return false;
            const NoteSet notes = (bits << 1) | 1;
            computeShares(notes, shares);
            int k = 0;
            for (std::uint64_t left = bits; left; left &= left - 1) {
                members[k] = lowestNote(left);
                shareExponent[members[k] + 1] = exponentBelow(shares[members[k] + 1]);
                ++k;
            }
            // The rank of the set without member p: members before p keep their place, those after move down one.
            prefix[0] = 0;
            for (int i = 0; i < size; ++i)
                prefix[i + 1] = prefix[i] + choose[members[i]][i + 1];
            suffix[size] = 0;
            for (int i = size - 1; i >= 0; --i)
                suffix[i] = suffix[i + 1] + choose[members[i]][i];

            for (int p = 0; p < size; ++p) {
                const int target = members[p] + 1;
                const std::uint64_t restRank = prefix[p] + suffix[p + 1];
                const long double direct = logSize[target * count];
                long double logValue = 0;
                int lowest = noPath;
                int position = -1; // position of m among the notes of the set without the target
                for (NoteSet left = notes; left; left &= left - 1) {
                    const int m = lowestNote(left);
                    long double logEstimate = direct;
                    if (m != 0 && m != target) {
                        ++position;
                        const std::size_t below = restRank * (size - 1) + position;
                        logEstimate = previousValue[below] + logSize[target * count + m];
                        lowest = std::min(lowest, shareExponent[m] + std::min(0, int(previousFloor[below])));
                    }
                    logValue += shares[m] * logEstimate;
                }
                value[rank * size + p] = logValue;
                // Below the normal range is below it however far: clamping there keeps the verdict.
                floors[rank * size + p] = static_cast<std::int16_t>(std::max(lowest, -32000));
            }
            // Gosper: the next larger number with the same count of bits.
            const std::uint64_t low = bits & -bits;
            const std::uint64_t ripple = bits + low;
            bits = ripple | (((bits ^ ripple) >> 2) / low);
        }
        previousValue.swap(value);
        previousFloor.swap(floors);
    }

    // One set of size n remains: all notes; member p is note p + 1. Rounding
    // along a path of at most n steps moves its weight by far less than the
    // margin of 2^-40 allowed here.
    const int normalFloor = std::numeric_limits<long double>::min_exponent + 2;
    for (int p = 0; p < n; ++p) {
        const long double weightFloor = std::ldexp(1.0L, std::max<int>(previousFloor[p], -20000)) * (1 - 0x1p-40L);
        bottomUpValue[p + 1] = previousValue[p];
        bottomUpValid[p + 1] = previousFloor[p] >= normalFloor && cutoff < weightFloor;
    }
    return true;
}
