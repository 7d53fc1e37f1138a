#include "followalltable.h"

#include "doublerounding.h"
#include "hugepages.h"
#include "interval.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The fewest sets a thread of the pass takes on.
constexpr std::uint64_t minimumRun = 2048;

// Below this the cut paths are not the only difference: products may be clamped.
constexpr long double smallestBoundedCutoff = 1e-4000L;
constexpr int noPath = std::numeric_limits<std::int16_t>::max();
// Rounding along a path of at most 64 steps moves its weight by far less than this.
constexpr long double roundingMargin = 0x1p-40L;

/// Binomial coefficients C(a, b) for a, b <= size, for ranking sets of notes.
std::vector<std::vector<std::uint64_t>> binomials(const int& size)
{
    std::vector<std::vector<std::uint64_t>> c(size + 1, std::vector<std::uint64_t>(size + 2, 0));
    for (int a = 0; a <= size; ++a) {
        c[a][0] = 1;
        for (int b = 1; b <= a; ++b)
            c[a][b] = c[a - 1][b - 1] + (b <= a - 1 ? c[a - 1][b] : 0);
    }
    return c;
}

/// Gosper: the next larger number with the same count of bits.
std::uint64_t nextSameCount(const std::uint64_t& bits)
{
    const std::uint64_t low = bits & -bits;
    const std::uint64_t ripple = bits + low;
    return ripple | (((bits ^ ripple) >> 2) / low);
}

// Node values are loaded through a long double of alignment 1: the x87 loads
// its 10 bytes straight from any address (fldt), where a copy into a local
// would first take two stores the load cannot be forwarded from. The type
// spans sizeof(long double) bytes, so the tables end with room to spare.
typedef long double __attribute__((aligned(1), may_alias)) PackedValue;

long double valueOf(const unsigned char* bytes)
{
    return *reinterpret_cast<const PackedValue*>(bytes);
}

// Stores write the significant bytes only, leaving the floor beside them.
void setValue(unsigned char* bytes, const long double& value)
{
    std::memcpy(bytes, &value, FollowAllTable::valueBytes);
}

/// floor(log2(value)) of a positive normal value, read from its bits.
int binaryExponent(const long double& value)
{
    if constexpr (std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10) {
        // x87 extended: sign and 15 exponent bits after the 64-bit significand.
        std::uint16_t top;
        std::memcpy(&top, reinterpret_cast<const char*>(&value) + 8, sizeof top);
        return (top & 0x7FFF) - 16383;
    }
    return std::ilogb(value);
}


// The places a path can be cut below the node of a note over n notes besides
// note 0: T(1) = 0, T(s) = (s - 1)(1 + T(s - 1)).
long double cutPlaces(const int& n)
{
    long double places = 0;
    for (int size = 1; size <= n; ++size)
        places = (size - 1) * (1 + places);
    return places;
}

long double largestDifference(const ScaleTables& tables)
{
    const int count = tables.count;
    long double largest = 0;
    for (int t = 1; t < count; ++t) {
        for (int m = 1; m < count; ++m)
            largest = std::max(largest, std::fabs(tables.logSize[t * count] - tables.logSize[t * count + m]));
    }
    return largest;
}

using doubleRounding::doubleAbove;

/// The least float at or above value.
float floatAbove(const double& value)
{
    const float rounded = static_cast<float>(value);
    return rounded < value ? std::nextafter(rounded, std::numeric_limits<float>::infinity()) : rounded;
}

// A sum of a few dozen positive doubles, or a power of one, misses by far less than this.
constexpr double tiltMargin = 1 + 0x1p-40;

/// |k(t, m)|, the comma of the triangle 0-m-t, at t * count + m, rounded
/// upwards: beside the difference of the logarithms, a few steps of their size.
std::vector<double> commaSizes(const ScaleTables& tables)
{
    const int count = tables.count;
    std::vector<double> comma(static_cast<std::size_t>(count) * count, 0);
    for (int t = 1; t < count; ++t) {
        for (int m = 1; m < count; ++m) {
            if (m == t)
                continue;
            const long double a = tables.logSize[t * count + m];
            const long double b = tables.logSize[m * count];
            const long double d = tables.logSize[t * count];
            const long double k = std::fabs(a + b - d) + 0x1p-60L * (std::fabs(a) + std::fabs(b) + std::fabs(d));
            comma[t * count + m] = doubleAbove(k);
        }
    }
    return comma;
}

/// Whether the first two steps of the paths below some note leave the
/// tilted bound within the allowed error: a part of the tilted sum, cheap to
/// find before the pass, that the pass's sum can only exceed.
bool firstStepsAllow(const ScaleTables& tables, const double& theta, const long double& allowed)
{
    const int count = tables.count;
    const std::vector<double> comma = commaSizes(tables);
    const ScaleTables::NoteSet all = (ScaleTables::NoteSet(1) << count) - 1;
    long double shares[ScaleTables::maxNotes];
    long double restShares[ScaleTables::maxNotes];
    tables.computeShares(all, shares);
    const long double scale = std::pow(tables.cutoff, static_cast<long double>(theta));
    const long double power = 1 - theta;
    for (int t = 1; t < count; ++t) {
        tables.computeShares(all & ~(ScaleTables::NoteSet(1) << t), restShares);
        long double sum = 0;
        for (int m = 1; m < count; ++m) {
            if (m == t)
                continue;
            sum += std::pow(shares[m], power) * comma[t * count + m];
            for (int next = 1; next < count; ++next) {
                if (next != t && next != m)
                    sum += std::pow(shares[m] * restShares[next < t ? next : next - 1], power)
                           * comma[m * count + next];
            }
        }
        if (scale * sum <= allowed)
            return true;
    }
    return false;
}

// Paths drawn for each note to estimate its sums, and the seed they are drawn
// from: the same decision every run.
constexpr int drawnPaths = 16;
constexpr std::uint64_t drawSeed = 0x5EED;
// How far above the allowed error an estimated bound may lie for a long pass
// still to run: the estimate is good to a factor of a few.
constexpr long double estimateMargin = 30;

} // namespace

long double FollowAllTable::estimatedBound(const ScaleTables& tables, const int& note, const long double& allowed)
{
    return estimatedBound(tables, note, commaSizes(tables),
                          tiltExponent(tables.cutoff, std::max(allowed, allowedError)));
}

long double FollowAllTable::estimatedBound(const ScaleTables& tables, const int& note,
                                           const std::vector<double>& comma, const double& theta)
{
    // Knuth's estimate of a sum over a tree from random paths down it. Each
    // step draws the next note m with probability a_m / Z, where a_m =
    // s_m^(1-theta) is its term in the tilted sum and Z the sum of the terms:
    // the edges of a step then add F * sum(a_m |k(t, m)|), F being the
    // product of the steps' Z so far (a path's weight over its probability),
    // which is the tilted sum's exact share at that depth on average. The
    // plain sum (theta = 1, every term 1) comes from the same paths, its F
    // multiplied by 1 / (a_m / Z) each step.
    const int count = tables.count;
    if (note < 1 || note >= count)
        return 0;
    const long double cutoff = tables.cutoff;
    const long double power = 1 - theta;
    std::uint64_t random = drawSeed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(note);
    const auto uniform = [&random] {
        // xorshift64*: plenty for drawing paths.
        random ^= random >> 12;
        random ^= random << 25;
        random ^= random >> 27;
        return static_cast<long double>((random * 0x2545F4914F6CDD1Dull) >> 11) * 0x1p-53L;
    };
    long double shares[ScaleTables::maxNotes];
    long double terms[ScaleTables::maxNotes];
    long double tilted = 0, plain = 0;
    for (int drawn = 0; drawn < drawnPaths; ++drawn) {
        ScaleTables::NoteSet set = count == 64 ? ~ScaleTables::NoteSet(0) : (ScaleTables::NoteSet(1) << count) - 1;
        int target = note;
        long double tiltedFactor = 1, plainFactor = 1;
        for (;;) {
            tables.computeShares(set, shares);
            long double z = 0, tiltedStep = 0, plainStep = 0;
            int i = 0;
            for (ScaleTables::NoteSet left = set; left; left &= left - 1, ++i) {
                const int m = ScaleTables::lowestNote(left);
                terms[i] = 0;
                if (m == 0 || m == target)
                    continue;
                terms[i] = std::pow(shares[i], power);
                z += terms[i];
                tiltedStep += terms[i] * comma[target * count + m];
                plainStep += comma[target * count + m];
            }
            if (!(z > 0))
                break;
            tilted += tiltedFactor * tiltedStep;
            plain += plainFactor * plainStep;
            // The next note, drawn by its term.
            long double left = uniform() * z;
            int next = -1, member = -1;
            i = 0;
            for (ScaleTables::NoteSet rest = set; rest; rest &= rest - 1, ++i) {
                if (terms[i] > 0) {
                    next = ScaleTables::lowestNote(rest);
                    member = i;
                    if ((left -= terms[i]) < 0)
                        break;
                }
            }
            tiltedFactor *= z;
            plainFactor *= z / terms[member];
            set &= ~(ScaleTables::NoteSet(1) << target);
            target = next;
        }
    }
    tilted /= drawnPaths;
    plain /= drawnPaths;
    return std::min(std::pow(cutoff, static_cast<long double>(theta)) * tilted, cutoff * plain);
}

FollowAllTable::FollowAllTable(const ScaleTables& tables, const long double& allowed)
    : tables(tables), allowed(std::max(allowed, allowedError)), n(tables.count - 1),
      choose(binomials(std::max(n, 0))), theta(tiltExponent(tables.cutoff, this->allowed)), comma(commaSizes(tables))
{
}

long double FollowAllTable::allowedFor(const long double& relativeTolerance)
{
    if (!(relativeTolerance > 0))
        return allowedError;
    // A log difference d moves a ratio by a factor within 1 +- expm1(d).
    return std::max(allowedError, std::log1p(relativeTolerance) - allowedError);
}

double FollowAllTable::tiltExponent(const long double& cutoff, const long double& allowed)
{
    if (!(cutoff > 0 && cutoff < 1))
        return 1;
    const double chosen = static_cast<double>(std::log(allowed / tiltHeadroom) / std::log(cutoff));
    return std::clamp(chosen, 0.0, 1.0);
}

long double FollowAllTable::tiltedBound(const int& note) const
{
    if (fullTilt.empty() || std::isinf(fullTilt[note]))
        return std::numeric_limits<long double>::infinity();
    const long double cutoff = tables.cutoff * (1 + roundingMargin);
    return std::min(std::pow(cutoff, static_cast<long double>(theta)) * fullTilt[note], cutoff * fullCommas[note])
           * (1 + roundingMargin);
}

bool FollowAllTable::mayHold(const ScaleTables& tables, const long double& allowedGiven)
{
    const long double allowed = std::max(allowedGiven, allowedError);
    const int n = tables.count - 1;
    if (n < 1 || n > maxNotes - 1)
        return false;
    const long double cutoff = tables.cutoff;
    if (cutoff == 0)
        return true;
    // Every path followed: with even shares the lightest path weighs about
    // 1 / (n + 1)!, and less with uneven ones; above that the pass would
    // seldom give a note, and the search does better without it.
    long double lightest = 1;
    for (int size = 2; size <= n + 1; ++size)
        lightest /= size;
    if (cutoff < lightest)
        return true;
    // The light paths' bounds, the coarse one with B at its least.
    if (!(cutoff >= smallestBoundedCutoff))
        return false;
    if (cutoff * largestDifference(tables) * cutPlaces(n) <= allowed)
        return true;
    if (!firstStepsAllow(tables, tiltExponent(cutoff, allowed), allowed) && !firstStepsAllow(tables, 1, allowed))
        return false;
    // The first steps are a small part of the sums where the paths are many:
    // 22edo passed them from dial 930, its pass held a note only from 978,
    // and the pass takes seconds there. A long pass is run only where an
    // estimate of the whole sums lets some note hold.
    if (n <= cheapPassNotes)
        return true;
    const std::vector<double> comma = commaSizes(tables);
    const double theta = tiltExponent(cutoff, allowed);
    for (int note = 1; note <= n; ++note) {
        if (estimatedBound(tables, note, comma, theta) <= allowed * estimateMargin)
            return true;
    }
    return false;
}

bool FollowAllTable::worthRunning(const ScaleTables& tables, const long double& allowed)
{
    return mayHold(tables)
           || (allowed > allowedError && tables.count - 1 <= cheapPassNotes && mayHold(tables, allowed));
}

bool FollowAllTable::compute(std::atomic_bool& cancelationRequest, const std::function<void(double)>& progress,
                             const int& threads)
{
    if (n < 1 || n > maxNotes - 1)
        return false;
    // Below the bounded cutoffs a note holds only with every path followed
    // (heldBound): the sums would only cost memory and time.
    if (tables.cutoff < smallestBoundedCutoff)
        return computeLevels<PlainNode>(cancelationRequest, progress, threads);
    return computeLevels<Node>(cancelationRequest, progress, threads);
}

template <typename NodeType>
bool FollowAllTable::computeLevels(std::atomic_bool& cancelationRequest, const std::function<void(double)>& progress,
                                   const int& threads)
{
    totalWork = 0;
    for (int size = 1; size <= n; ++size)
        totalWork += static_cast<double>(choose[n][size] * size * size);
    workDone = 0;

    std::size_t mostNodes = 0, mostProducts = 0;
    for (int size = 1; size <= n; ++size) {
        mostNodes = std::max<std::size_t>(mostNodes, choose[n][size] * size);
        mostProducts = std::max<std::size_t>(mostProducts, choose[n][size] * (size + 1));
    }
    Level previous, level;
    previous.allocate(mostNodes, sizeof(NodeType), mostProducts);
    level.allocate(mostNodes, sizeof(NodeType), mostProducts);
    std::vector<std::thread> helpers;
    std::vector<std::exception_ptr> failures;
    std::vector<long double> largest;
    for (int size = 1; size <= n; ++size) {
        // The sets of a size split in runs of ranks, one per thread; a thread
        // costs more than a run of fewer sets saves.
        const std::uint64_t sets = choose[n][size];
        const std::uint64_t runs = std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, sets / minimumRun));
        const auto runStart = [&](const std::uint64_t& run) { return sets * run / runs; };
        helpers.clear();
        failures.assign(runs, nullptr);
        largest.assign(runs, 0);
        for (std::uint64_t run = 1; run < runs; ++run) {
            const auto computeRun = [&, run](const std::function<void(double)>& report) {
                try {
                    largest[run] = computeRanks<NodeType>(size, runStart(run), runStart(run + 1), previous, level,
                                                cancelationRequest, report);
                } catch (...) {
                    failures[run] = std::current_exception();
                }
            };
            try {
                helpers.emplace_back(computeRun, std::function<void(double)>());
            } catch (const std::system_error&) {
                computeRun(progress);
            }
        }
        largest[0] = computeRanks<NodeType>(size, 0, runStart(1), previous, level, cancelationRequest, progress);
        for (std::thread& helper : helpers)
            helper.join();
        for (const std::exception_ptr& failure : failures) {
            if (failure)
                std::rethrow_exception(failure);
        }
        if (cancelationRequest)
            return false;
        largestLogValue = std::max(largestLogValue, *std::max_element(largest.begin(), largest.end()));
        std::swap(previous, level);
    }

    // One set of size n remains: all notes; member p is note p + 1.
    full.assign(n + 1, 0);
    fullFloor.assign(n + 1, noPath);
    // Without sums no bound is known: endless.
    fullTilt.assign(n + 1, NodeType::hasSums ? 0 : std::numeric_limits<double>::infinity());
    fullCommas = fullTilt;
    const NodeType* top = reinterpret_cast<const NodeType*>(previous.node.get());
    for (int p = 0; p < n; ++p) {
        full[p + 1] = valueOf(top[p].value);
        fullFloor[p + 1] = top[p].floor;
        if constexpr (NodeType::hasSums) {
            fullTilt[p + 1] = top[p].tilt;
            fullCommas[p + 1] = top[p].commas;
        }
    }
    // B of the light paths' bound: the largest change a cut can make to an estimate.
    cutDifference = largestDifference(tables) + largestLogValue;

    return true;
}

// The sets of one size with ranks in [firstRank, endRank), in colex order.
template <typename NodeType>
long double FollowAllTable::computeRanks(const int& size, const std::uint64_t& firstRank,
                                         const std::uint64_t& endRank, const Level& previous, Level& level,
                                         std::atomic_bool& cancelationRequest,
                                         const std::function<void(double)>& progress)
{
    const int count = tables.count;
    const long double* weight = tables.weight.data();
    const std::vector<long double>& logSize = tables.logSize;
    long double shares[ScaleTables::maxNotes];
    [[maybe_unused]] double tiltShare[ScaleTables::maxNotes];
    [[maybe_unused]] const double tiltPower = 1 - theta;
    int shareExponent[ScaleTables::maxNotes];
    int notes[ScaleTables::maxNotes]; // note 0, then the set's notes in ascending order
    std::uint64_t prefix[ScaleTables::maxNotes + 1];
    std::uint64_t suffix[ScaleTables::maxNotes + 1];
    std::uint64_t restRank[ScaleTables::maxNotes];
    const std::uint64_t setWork = static_cast<std::uint64_t>(size) * size;
    std::uint64_t unreported = 0;
    long double largest = 0;
    notes[0] = 0;
    // Plain pointers: the stores into this size cannot touch the size below.
    const NodeType* __restrict previousNode = reinterpret_cast<const NodeType*>(previous.node.get());
    const unsigned char* __restrict previousProduct = previous.product.get();
    NodeType* __restrict node = reinterpret_cast<NodeType*>(level.node.get());

    std::uint64_t bits = setOfRank(firstRank, size);
    for (std::uint64_t rank = firstRank; rank < endRank; ++rank, bits = nextSameCount(bits)) {
        if ((rank & 255) == 0) {
            if (cancelationRequest)
                return largest;
            workDone += unreported * setWork;
            unreported = 0;
            if (progress)
                progress(static_cast<double>(workDone) / totalWork);
        }
        ++unreported;
        int k = 1;
        for (std::uint64_t left = bits; left; left &= left - 1)
            notes[k++] = ScaleTables::lowestNote(left) + 1;
        // The rank of the set without member p: members before p keep their place, those after move down one.
        prefix[0] = 0;
        for (int i = 0; i < size; ++i)
            prefix[i + 1] = prefix[i] + choose[notes[i + 1] - 1][i + 1];
        suffix[size] = 0;
        for (int i = size - 1; i >= 0; --i)
            suffix[i] = suffix[i + 1] + choose[notes[i + 1] - 1][i];
        // The rows below lie far apart: ask for them all before the shares are worked out.
        for (int p = 0; p < size; ++p) {
            restRank[p] = prefix[p] + suffix[p + 1];
            if (size > 1) {
                const char* row = reinterpret_cast<const char*>(&previousNode[restRank[p] * (size - 1)]);
                const std::size_t bytes = (size - 1) * sizeof(NodeType);
                for (std::size_t line = 0; line < bytes; line += 64)
                    __builtin_prefetch(row + line);
                __builtin_prefetch(row + bytes - 1);
            }
        }

        // Products in ascending order of the other note, as ScaleTables::computeShares
        // takes them: the set without its highest note has done all but the last factor.
        long double products[ScaleTables::maxNotes];
        const int highest = notes[size];
        const long double* highestRow = &weight[highest * count];
        if (size == 1) {
            products[0] = weight[0] * weight[highest];
        } else {
            const unsigned char* before = &previousProduct[prefix[size - 1] * size * valueBytes];
            for (int i = 0; i < size; ++i)
                products[i] = valueOf(before + i * valueBytes) * weight[notes[i] * count + highest];
        }
        long double last = 1;
        for (int i = 0; i <= size; ++i)
            last *= highestRow[notes[i]];
        products[size] = last;
        unsigned char* kept = &level.product[rank * (size + 1) * valueBytes];
        for (int i = 0; i <= size; ++i)
            setValue(kept + i * valueBytes, products[i]);
        long double sum = 0;
        for (int i = 0; i <= size; ++i) {
            shares[i] = clampPositive(products[i]);
            sum += shares[i];
        }
        const long double normaliser = 1 / sum;
        for (int i = 0; i <= size; ++i) {
            shares[i] = clampPositive(normaliser * shares[i]);
            shareExponent[i] = binaryExponent(shares[i]);
        }
        // s^(1 - theta), rounded upwards (a share below the doubles' range as if it were at its foot).
        if constexpr (NodeType::hasSums) {
            for (int i = 1; i <= size; ++i) {
                const double share = std::max(doubleAbove(shares[i]), DBL_MIN);
                tiltShare[i] = tiltPower == 0 ? 1 : std::exp2(tiltPower * std::log2(share)) * tiltMargin;
            }
        }

        for (int p = 0; p < size; ++p) {
            const int target = notes[p + 1];
            const long double* logRow = &logSize[target * count];
            const long double direct = logRow[0];
            const std::size_t rowStart = restRank[p] * (size - 1);
            const double* commaRow = &comma[target * count];
            long double logValue = (shares[0] + shares[p + 1]) * direct;
            [[maybe_unused]] double tilt = 0;
            [[maybe_unused]] double commas = 0;
            int lowest = noPath;
            int position = 0; // position of m among the notes of the set without the target
            for (int i = 1; i <= size; ++i) {
                if (i == p + 1)
                    continue;
                const NodeType& below = previousNode[rowStart + position++];
                logValue += shares[i] * (valueOf(below.value) + logRow[notes[i]]);
                if constexpr (NodeType::hasSums) {
                    tilt += tiltShare[i] * (commaRow[notes[i]] + below.tilt);
                    commas += commaRow[notes[i]] + below.commas;
                }
                lowest = std::min(lowest, shareExponent[i] + std::min(0, int(below.floor)));
            }
            largest = std::max(largest, std::fabs(logValue));
            NodeType& written = node[rank * size + p];
            setValue(written.value, logValue);
            if constexpr (NodeType::hasSums) {
                written.tilt = floatAbove(tilt * tiltMargin);
                written.commas = floatAbove(commas * tiltMargin);
            }
            // Below the normal range is below it however far: clamping there keeps the verdict.
            written.floor = static_cast<std::int16_t>(std::max(lowest, -32000));
        }
    }
    workDone += unreported * setWork;
    return largest;
}

void FollowAllTable::Level::allocate(const std::size_t& nodes, const std::size_t& nodeBytes,
                                     const std::size_t& products)
{
    // Left unfilled: every entry is written before it is read. (new[] of
    // bytes is aligned for any type, so the nodes may be either kind.)
    node.reset(new unsigned char[(nodes + 1) * nodeBytes]);
    product.reset(new unsigned char[products * valueBytes + sizeof(long double)]);
    adviseHugePages(node.get(), nodes * nodeBytes);
    adviseHugePages(product.get(), products * valueBytes);
}

std::uint64_t FollowAllTable::setOfRank(std::uint64_t rank, const int& size) const
{
    std::uint64_t bits = 0;
    int top = n - 1;
    for (int i = size; i >= 1; --i) {
        while (choose[top][i] > rank)
            --top;
        bits |= std::uint64_t(1) << top;
        rank -= choose[top][i];
        --top;
    }
    return bits;
}

bool FollowAllTable::holds(const int& note) const
{
    return heldBound(note) <= allowed;
}

long double FollowAllTable::heldBound(const int& note) const
{
    const std::int16_t floor = fullFloor[note];
    // Every path followed: its weight stays above the cutoff and normal (no path: nothing to follow).
    const int normalFloor = std::numeric_limits<long double>::min_exponent + 2;
    const long double cutoff = tables.cutoff;
    if (floor == noPath
        || (floor >= normalFloor && cutoff < std::ldexp(1.0L, std::max<int>(floor, -20000)) * (1 - roundingMargin)))
        return 0;
    // The light paths' bounds.
    if (cutoff < smallestBoundedCutoff)
        return std::numeric_limits<long double>::infinity();
    const long double coarse = std::isfinite(cutDifference) ? cutoff * cutDifference * cutPlaces(n) * (1 + roundingMargin)
                                                            : std::numeric_limits<long double>::infinity();
    return std::min(coarse, tiltedBound(note));
}
