#include "tuninganalysis.h"

#include "scale.h"
#include "tuningtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

NearestRatio nearestRatio(const long double& value, const int& limit)
{
    NearestRatio result;
    if (!(value > 0) || !std::isfinite(value)) {
        result.offsetCents = std::numeric_limits<long double>::quiet_NaN();
        return result;
    }
    const long long bound = std::max(limit, 1);
    // Stern-Brocot descent between 0/1 and 1/0; every step adds one to a term, so it
    // ends after at most 2 * limit steps.
    long long leftP = 0, leftQ = 1, rightP = 1, rightQ = 0;
    while (true) {
        const long long p = leftP + rightP;
        const long long q = leftQ + rightQ;
        if (p > bound || q > bound)
            break;
        const long double scaled = value * static_cast<long double>(q);
        if (scaled == static_cast<long double>(p)) {
            leftP = rightP = p;
            leftQ = rightQ = q;
            break;
        }
        if (scaled < static_cast<long double>(p)) {
            rightP = p;
            rightQ = q;
        } else {
            leftP = p;
            leftQ = q;
        }
    }

    const long double cents = ratioToCents(value);
    bool found = false;
    // 0/1 and 1/0 are the tree's ends, no fractions; between the two neighbours the
    // nearer in cents wins, the lower one on a tie.
    for (const auto& [p, q] : {std::pair(leftP, leftQ), std::pair(rightP, rightQ)}) {
        if (p == 0 || q == 0)
            continue;
        const long double offset = cents - ratioToCents(static_cast<long double>(p) / static_cast<long double>(q));
        if (!found || std::fabs(offset) < std::fabs(result.offsetCents)) {
            result.numerator = p;
            result.denominator = q;
            result.offsetCents = offset;
            found = true;
        }
    }
    return result;
}

NearestRatio simplestRatio(const long double& value, const long double& toleranceCents, const long long& maxTerm)
{
    NearestRatio result;
    result.offsetCents = std::numeric_limits<long double>::quiet_NaN();
    if (!(value > 0) || !std::isfinite(value) || !(toleranceCents >= 0) || !std::isfinite(toleranceCents))
        return result;
    const long double reach = std::exp2(toleranceCents / 1200);
    const long double low = value / reach;
    const long double high = value * reach;

    // Stern-Brocot descent between 0/1 and 1/0, taking each run of steps in one
    // direction at once, so that a value close to an integer or a simple fraction
    // costs a few steps rather than one per term.
    long long leftP = 0, leftQ = 1, rightP = 1, rightQ = 0;
    const auto below = [&low](long long p, long long q) { return static_cast<long double>(p) < low * q; };
    const auto above = [&high](long long p, long long q) { return static_cast<long double>(p) > high * q; };
    while (true) {
        const long long p = leftP + rightP;
        const long long q = leftQ + rightQ;
        if (p > maxTerm || q > maxTerm)
            return result;
        if (below(p, q)) {
            // The most steps k towards the right end that stay below the interval.
            const long double room = low * leftQ - leftP;
            const long double gain = rightP - low * rightQ; // > 0: the right end lies above
            long long k = 1;
            if (gain > 0)
                k = static_cast<long long>(std::clamp<long double>(std::ceil(room / gain) - 1, 1, static_cast<long double>(maxTerm)));
            while (k > 1 && !below(leftP + k * rightP, leftQ + k * rightQ))
                k /= 2;
            leftP += k * rightP;
            leftQ += k * rightQ;
        } else if (above(p, q)) {
            const long double room = rightP - high * rightQ;
            const long double gain = high * leftQ - leftP; // > 0: the left end lies below
            long long k = 1;
            if (gain > 0)
                k = static_cast<long long>(std::clamp<long double>(std::ceil(room / gain) - 1, 1, static_cast<long double>(maxTerm)));
            while (k > 1 && !above(k * leftP + rightP, k * leftQ + rightQ))
                k /= 2;
            rightP += k * leftP;
            rightQ += k * leftQ;
        } else {
            result.numerator = p;
            result.denominator = q;
            result.offsetCents = ratioToCents(value) - ratioToCents(static_cast<long double>(p) / static_cast<long double>(q));
            return result;
        }
        if (leftP > maxTerm || leftQ > maxTerm || rightP > maxTerm || rightQ > maxTerm)
            return result;
    }
}

bool exactFraction(const long double& value, NearestRatio& fraction, const long long& maxTerm)
{
    if (!(value > 0) || !std::isfinite(value))
        return false;
    // A size worked out from typed fractions carries a few rounding errors of the
    // extended type; a decimal that merely comes near a fraction is far outside this.
    const long double slack = 64 * std::numeric_limits<long double>::epsilon() * value;
    // The convergents of the continued fraction are the best approximations there are.
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    long double rest = value;
    for (int step = 0; step < 64; ++step) {
        const long double whole = std::floor(rest);
        if (whole > static_cast<long double>(maxTerm))
            return false;
        const auto a = static_cast<long long>(whole);
        const long long p = a * p1 + p0;
        const long long q = a * q1 + q0;
        if (p > maxTerm || q > maxTerm)
            return false;
        if (std::fabs(static_cast<long double>(p) / static_cast<long double>(q) - value) <= slack) {
            fraction.numerator = p;
            fraction.denominator = q;
            fraction.offsetCents = 0;
            return true;
        }
        p0 = p1;
        q0 = q1;
        p1 = p;
        q1 = q;
        const long double part = rest - whole;
        if (!(part > 0))
            return false;
        rest = 1 / part;
    }
    return false;
}

TuningAnalysis analyseTuning(const MadeTuning& made, const int& ratioLimit, const long double& ratioToleranceCents)
{
    TuningAnalysis analysis;
    analysis.ratioLimit = ratioLimit;
    analysis.ratioToleranceCents = ratioToleranceCents;
    const std::size_t count = made.ratios.size();
    if (count == 0 || made.notes.size() != count || made.intervals.size() != count - 1
        || !isTriangular(made.intervals))
        return analysis;

    // The search divides the weights by the largest one, or ignores them.
    Scale scale(made.intervals);
    scale.normaliseWeights();
    const auto position = [](std::size_t index) { return static_cast<int>(index); };

    for (std::size_t j = 0; j < count; ++j) {
        NoteDeviation deviation;
        deviation.note = made.notes[j];
        deviation.tunedCents = ratioToCents(made.ratios[j]);
        deviation.spaceCents = j == 0 ? 0 : ratioToCents(made.intervals[0][j - 1].size);
        deviation.differenceCents = deviation.tunedCents - deviation.spaceCents;
        deviation.simplest = simplestRatio(made.ratios[j], ratioToleranceCents, ratioLimit);
        deviation.nearest = nearestRatio(made.ratios[j], ratioLimit);
        analysis.notes.push_back(deviation);
    }

    long double weightSum = 0;
    long double weightedSquares = 0;
    long double absoluteSum = 0;
    analysis.pairs.reserve(count * (count - 1) / 2);
    for (std::size_t a = 0; a + 1 < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            PairError pair;
            pair.low = position(a);
            pair.high = position(b);
            const Interval interval = scale.getInterval(position(b), position(a));
            pair.target = interval.size;
            pair.tuned = made.ratios[b] / made.ratios[a];
            pair.errorCents = ratioToCents(pair.tuned / pair.target);
            pair.weight = made.unweighted ? 1 : interval.weight;

            const long double size = std::fabs(pair.errorCents);
            weightSum += pair.weight;
            weightedSquares += pair.weight * pair.errorCents * pair.errorCents;
            absoluteSum += size;
            if (analysis.maxErrorPair < 0 || size > analysis.maxAbsErrorCents) {
                analysis.maxAbsErrorCents = size;
                analysis.maxErrorPair = static_cast<int>(analysis.pairs.size());
            }
            analysis.pairs.push_back(pair);
        }
    }
    if (!analysis.pairs.empty()) {
        analysis.weightedRmsCents = std::sqrt(weightedSquares / weightSum);
        analysis.meanAbsErrorCents = absoluteSum / static_cast<long double>(analysis.pairs.size());
    }
    return analysis;
}
