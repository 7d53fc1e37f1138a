#include "widesearch.h"

#include "interval.h"
#include "scale.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr long double eps = LDBL_EPSILON;
// Sizes whose logarithms sum to more than this could overflow the literal products.
constexpr long double largestLogSum = 2000;
// Below this cutoff a clamped path weight could still exceed it.
constexpr long double smallestCutoff = 1e-4900L;
// Far wider than the error of any approximate product: inside it, a product
// or share may or may not be clamped, and the set is multiplied out exactly.
constexpr long double clampMargin = 1e-6L;

} // namespace

WideSearch::WideSearch(const Scale& scale)
    : scale(scale), count(scale.rowCount() + 1), cutoff(scale.getWeightCutoff()), matrices(std::make_shared<Matrices>())
{
    if (std::isnan(cutoff) || !(cutoff >= smallestCutoff))
        return;
    // Sizes are read from the scale when needed, and the weights too until a
    // path is followed: a 1024-note matrix takes 16 MB.
    long double smallestSize = 1;
    long double largestSize = 1;
    for (int a = 0; a < count; ++a) {
        for (int b = a + 1; b < count; ++b) {
            const Interval interval = scale.getInterval(b, a);
            if (std::isnan(interval.weight) || std::isnan(interval.size) || interval.weight > 1)
                return;
            smallestSize = std::min(smallestSize, interval.size);
            largestSize = std::max(largestSize, interval.size);
        }
    }
    // The other direction of a size is its clamped reciprocal. ilogb rises with
    // the size, so the widest exponent of all sizes is that of the extremes.
    const long double largest = std::max(largestSize, clampPositive(1 / smallestSize));
    const long double smallest = std::min(smallestSize, clampPositive(1 / largestSize));
    const int largestExponent = std::max(std::abs(std::ilogb(largest)), std::abs(std::ilogb(smallest))) + 1;
    usable = largestExponent * std::log(2.0L) * (count + 1) <= largestLogSum;
}

WideSearch::WideSearch(const WideSearch& other)
    : scale(other.scale), count(other.count), cutoff(other.cutoff), usable(other.usable),
      matrices(other.matrices), all(other.all)
{
}

std::unique_ptr<WideSearch> WideSearch::sibling()
{
    allNotes();
    return std::unique_ptr<WideSearch>(new WideSearch(*this));
}

const WideSearch::NoteSet& WideSearch::allNotes()
{
    if (!all) {
        // Made before it is kept: exactShares tells it from the other sets by that.
        auto made = std::make_shared<NoteSet>();
        for (int m = 0; m < count; ++m)
            made->members.push_back(m);
        exactShares(*made);
        all = std::move(made);
    }
    return *all;
}

long double WideSearch::logRatio(const int& note, std::atomic_bool& cancelationRequest)
{
    allNotes();
    position.clear();
    path.clear();
    return visit(note, *all, 1, 0, cancelationRequest);
}

// A node of Scale::traversePath: target reached over the notes of set with
// the given path weight, known to within the relative weightError (0: exactly
// the literal search's).
long double WideSearch::visit(const int& target, NoteSet& set, const long double& pathWeight,
                              const long double& weightError, std::atomic_bool& cancelationRequest)
{
    if (cancelationRequest)
        return 0;
    if (++visits % 1024 == 0 && tick)
        tick();

    long double weight = pathWeight;
    long double error = weightError;
    std::vector<int> followed;
    for (bool decided = false; !decided;) {
        decided = true;
        followed.clear();
        const long double margin = error + (set.exact ? 0 : set.shareError) + 4 * eps;
        // Most nodes follow nothing: then even the largest share is cut, and
        // so, rounding being monotone, is every other.
        if (weight * set.largestShare * (1 + margin) <= cutoff)
            break;
        const std::size_t k = set.members.size();
        if (error == 0 && set.exact) {
            // Exact shares and weight: the literal comparison itself.
            for (std::size_t i = 0; i < k; ++i) {
                const int m = set.members[i];
                if (m != 0 && m != target && cutoff < weight * set.share[i])
                    followed.push_back(static_cast<int>(i));
            }
            break;
        }
        // A share above sure is followed, one at most never is not, whatever
        // the errors; the bounds are widened by the roundings of their own
        // two operations. (No error bound comes near 1/2; past it, nothing is sure.)
        const long double sure = margin < 0.5L ? cutoff / (weight * (1 - margin)) * (1 + 4 * eps)
                                               : std::numeric_limits<long double>::infinity();
        const long double never = cutoff / (weight * (1 + margin)) * (1 - 4 * eps);
        for (std::size_t i = 0; i < k; ++i) {
            const long double share = set.share[i];
            if (!(share > never))
                continue;
            const int m = set.members[i];
            if (m == 0 || m == target)
                continue;
            if (share > sure) {
                followed.push_back(static_cast<int>(i));
            } else {
                // Too close to call: redo the node with the literal shares and weight.
                if (!set.exact)
                    exactShares(set);
                if (error != 0) {
                    weight = exactPathWeight();
                    error = 0;
                }
                decided = false;
                break;
            }
        }
    }

    // A note's first node asks for each of its sizes once: the table is for
    // the nodes below, which ask for the same few again and again.
    const bool first = path.empty();
    const long double direct = first ? std::log(scale.getInterval(target, 0).size) : logSize(target, 0);
    if (followed.empty())
        return direct * set.shareSum;

    NoteSet& rest = setWithout(set, target);
    long double passedDown = 0;
    for (const int i : followed)
        passedDown += weight * set.share[i];
    const std::size_t depth = position.enter(static_cast<double>(passedDown), 0);
    long double logValue = direct * set.shareSum;
    for (const int i : followed) {
        const int m = set.members[i];
        const long double reach = weight * set.share[i];
        const long double childError = error == 0 && set.exact ? 0 : error + set.shareError + 2 * eps;
        path.push_back({&set, i});
        position.begin(depth, static_cast<double>(reach));
        const long double below = visit(m, rest, clampPositive(reach), childError, cancelationRequest);
        position.end(depth, static_cast<double>(reach));
        path.pop_back();
        const long double size = first ? std::log(scale.getInterval(target, m).size) : logSize(target, m);
        logValue += set.share[i] * (below + size - direct);
    }
    position.leave();
    return logValue;
}

WideSearch::NoteSet& WideSearch::setWithout(const NoteSet& set, const int& note)
{
    // The set of a node of the path's depth, which its own followed nodes
    // leave alone: theirs lie deeper.
    const std::size_t depth = path.size();
    if (below.size() <= depth)
        below.resize(depth + 1);
    if (!below[depth])
        below[depth] = std::make_unique<NoteSet>();
    NoteSet& made = *below[depth];
    made.removed = set.removed;
    made.removed.insert(std::lower_bound(made.removed.begin(), made.removed.end(), note), note);
    made.members.clear();
    for (const int m : set.members) {
        if (m != note)
            made.members.push_back(m);
    }
    if (!dividedShares(set, note, made) && !approximateShares(made))
        exactShares(made);
    return made;
}

// The products of set, the parent's without note, from the parent's products
// by one division each, and the shares from them. False, leaving no products,
// where the parent's are unknown or a product or share lies too near the
// clamped range to tell which side it falls on.
bool WideSearch::dividedShares(const NoteSet& parent, const int& note, NoteSet& set)
{
    if (parent.product.empty())
        return false;
    const std::size_t k = parent.members.size() - 1;
    const std::size_t skipped = static_cast<std::size_t>(
        std::lower_bound(parent.members.begin(), parent.members.end(), note) - parent.members.begin());
    // w(m, note) read along note's row: the matrix is symmetric.
    const long double* row = &weights()[static_cast<std::size_t>(note) * count];
    set.product.resize(k);
    // Plain pointers and local sums: stores through the vectors would
    // otherwise make every sum go through memory.
    const long double* __restrict from = parent.product.data();
    const int* __restrict members = parent.members.data();
    long double* __restrict to = set.product.data();
    long double sum = 0;
    long double smallest = 1;
    long double largest = 0;
    for (std::size_t j = 0; j <= k; ++j) {
        if (j == skipped)
            continue;
        const long double p = from[j] / row[members[j]];
        to[j < skipped ? j : j - 1] = p;
        sum += p;
        smallest = std::min(smallest, p);
        largest = std::max(largest, p);
    }
    set.productError = parent.productError + 2 * eps;

    // Rounding is monotone: the smallest and largest shares are those of the
    // smallest and largest products.
    const long double floor = std::numeric_limits<long double>::min() / clampMargin;
    const long double normaliser = 1 / sum;
    if (!(smallest > floor) || !(normaliser * smallest > floor)) {
        set.product.clear();
        return false;
    }
    set.share.resize(k);
    long double* __restrict share = set.share.data();
    long double shareSum = 0;
    for (std::size_t i = 0; i < k; ++i) {
        share[i] = normaliser * to[i];
        shareSum += share[i];
    }
    set.shareSum = shareSum;
    set.largestShare = normaliser * largest;
    // Products, their sum and the quotient against the literal roundings of
    // up to k factors, k terms and two operations.
    set.shareError = 2 * set.productError + 4 * (k + 4) * eps;
    set.exact = false;
    return true;
}

// The shares from the logarithms of the products: each a running sum over all
// notes less the removed ones. False where a product or share lies too near
// the clamped range to tell which side it falls on.
bool WideSearch::approximateShares(NoteSet& set)
{
    const Matrices& logs = logWeights();
    const std::vector<long double>& logWeight = logs.logWeight;
    const long double smallest = std::numeric_limits<long double>::min();
    const long double logSmallest = std::log(smallest);
    const std::size_t k = set.members.size();
    set.share.resize(k);
    long double sum = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const int m = set.members[i];
        long double logProduct = logs.rowLogSum[m];
        for (const int r : set.removed)
            logProduct -= logWeight[m * count + r];
        if (std::fabs(logProduct - logSmallest) <= clampMargin)
            return false;
        // Weights of at most 1: a product that ends below the range was clamped.
        set.share[i] = logProduct < logSmallest ? smallest : std::exp(logProduct);
        sum += set.share[i];
    }
    set.shareSum = 0;
    set.largestShare = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const long double share = set.share[i] / sum;
        if (std::fabs(share - smallest) <= clampMargin * smallest)
            return false;
        set.share[i] = std::max(share, smallest);
        set.shareSum += set.share[i];
        set.largestShare = std::max(set.largestShare, set.share[i]);
    }
    set.product.clear();
    set.shareError = logs.logShareError;
    set.exact = false;
    return true;
}

// The shares by the very operations of Scale::prodWeights, Scale::sumProdWeights
// and Scale::traversePath, over the members in ascending order.
void WideSearch::exactShares(NoteSet& set)
{
    const std::size_t k = set.members.size();
    std::vector<long double>& product = set.product;
    product.assign(k, 1);
    if (!all) {
        allProducts(product);
    } else {
        // Every member's product advances one factor per other note, in ascending
        // order of that note: the same roundings as one product at a time.
        // w(members[i], members[j]) read along members[j]'s row: the matrix is symmetric.
        const long double* matrix = weights();
        for (std::size_t j = 0; j < k; ++j) {
            const long double* row = &matrix[static_cast<std::size_t>(set.members[j]) * count];
            for (std::size_t i = 0; i < k; ++i)
                product[i] *= row[set.members[i]];
        }
    }
    // Kept for the children's divisions only when none is near the clamped range.
    const long double floor = std::numeric_limits<long double>::min() / clampMargin;
    bool unclamped = true;
    long double sum = 0;
    for (std::size_t i = 0; i < k; ++i) {
        unclamped = unclamped && product[i] > floor;
        product[i] = clampPositive(product[i]);
        sum += product[i];
    }
    const long double normaliser = 1 / sum;
    set.share.resize(k);
    set.shareSum = 0;
    set.largestShare = 0;
    for (std::size_t i = 0; i < k; ++i) {
        set.share[i] = clampPositive(normaliser * product[i]);
        set.shareSum += set.share[i];
        set.largestShare = std::max(set.largestShare, set.share[i]);
    }
    if (unclamped)
        set.productError = 2 * (k + 1) * eps;
    else
        set.product.clear();
    set.shareError = 0;
    set.exact = true;
}

// The products of the set of all notes straight from the scale's intervals,
// for a search that may never need the matrix. Each product still takes its
// factors in ascending order of the other note: first those below it, a row
// of stored intervals at a time, then those above it, along its own row. The
// factor 1 of a note to itself changes nothing.
void WideSearch::allProducts(std::vector<long double>& product) const
{
    for (int j = 0; j < count; ++j) {
        for (int i = j + 1; i < count; ++i)
            product[i] *= scale.getInterval(i, j).weight;
    }
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j)
            product[i] *= scale.getInterval(j, i).weight;
    }
}

// w(a, b) at a * count + b, made on first use. An interval weighs the same
// both ways, so each stored interval fills w(a, b) and w(b, a); a note to
// itself weighs 1.
const long double* WideSearch::weights()
{
    std::vector<long double>& weight = matrices->weight;
    std::call_once(matrices->weightsMade, [&] {
        weight.resize(static_cast<std::size_t>(count) * count);
        for (int a = 0; a < count; ++a) {
            weight[static_cast<std::size_t>(a) * count + a] = 1;
            for (int b = a + 1; b < count; ++b) {
                const long double w = scale.getInterval(b, a).weight;
                weight[static_cast<std::size_t>(a) * count + b] = w;
                weight[static_cast<std::size_t>(b) * count + a] = w;
            }
        }
    });
    return weight.data();
}

// The weight of the current path as the literal search computes it, from the
// literal shares of every set along it.
long double WideSearch::exactPathWeight()
{
    long double weight = 1;
    for (const Step& step : path) {
        if (!step.set->exact)
            exactShares(*step.set);
        weight = clampPositive(weight * step.set->share[step.member]);
    }
    return weight;
}

long double WideSearch::logSize(const int& a, const int& b)
{
    if (!logSizes.get()) {
        const std::size_t cells = static_cast<std::size_t>(count) * count;
        logSizes = ZeroedPages<long double>(cells);
        logSizeTaken = ZeroedPages<std::uint64_t>(cells / 64 + 1);
    }
    // By b, then a: every node asks for its direct size, s(target, 0), and
    // those lie together, so that a search that follows few paths touches few pages.
    const std::size_t cell = static_cast<std::size_t>(b) * count + a;
    std::uint64_t& taken = logSizeTaken[cell / 64];
    const std::uint64_t bit = std::uint64_t(1) << (cell % 64);
    if (!(taken & bit)) {
        logSizes[cell] = std::log(scale.getInterval(a, b).size);
        taken |= bit;
    }
    return logSizes[cell];
}

// log w(a, b) at a * count + b and their sums by row, made on first use.
const WideSearch::Matrices& WideSearch::logWeights()
{
    const long double* matrix = weights();
    Matrices& logs = *matrices;
    std::call_once(logs.logsMade, [&] {
        logs.logWeight.resize(static_cast<std::size_t>(count) * count);
        logs.rowLogSum.assign(count, 0);
        long double largestRow = 0;
        for (int a = 0; a < count; ++a) {
            long double sum = 0;
            long double magnitude = 0;
            for (int b = 0; b < count; ++b) {
                const long double logW = std::log(matrix[a * count + b]);
                logs.logWeight[a * count + b] = logW;
                sum += logW;
                magnitude += std::fabs(logW);
            }
            logs.rowLogSum[a] = sum;
            largestRow = std::max(largestRow, magnitude);
        }
        // The running sums err by at most a rounding of their largest partial sum
        // per term; the literal products by a rounding per factor; the shares twice that.
        logs.logShareError = 4 * (count + 8) * eps * (largestRow + 1);
    });
    return logs;
}
