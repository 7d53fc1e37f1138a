#include "scaletables.h"

#include "scale.h"

#include <cmath>

namespace {

// Sizes whose logarithms sum to more than this could overflow the literal
// products; such scales are left to the literal search.
constexpr long double largestLogSum = 2000;

} // namespace

ScaleTables::ScaleTables(const Scale& scale)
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

void ScaleTables::computeShares(const NoteSet& notes, long double* shares) const
{
    // Each member's product takes one factor per note of the set, in
    // ascending order of that note, as Scale::prodWeights does. Four products
    // advance side by side and stay in registers: extended values are slow to
    // store and load again.
    int members[maxNotes];
    int size = 0;
    for (NoteSet left = notes; left; left &= left - 1)
        members[size++] = lowestNote(left);
    int next = 0;
    for (; next + 4 <= size; next += 4) {
        const long double* row0 = &weight[members[next] * count];
        const long double* row1 = &weight[members[next + 1] * count];
        const long double* row2 = &weight[members[next + 2] * count];
        const long double* row3 = &weight[members[next + 3] * count];
        long double product0 = 1, product1 = 1, product2 = 1, product3 = 1;
        for (int j = 0; j < size; ++j) {
            const int other = members[j];
            product0 *= row0[other];
            product1 *= row1[other];
            product2 *= row2[other];
            product3 *= row3[other];
        }
        shares[next] = product0;
        shares[next + 1] = product1;
        shares[next + 2] = product2;
        shares[next + 3] = product3;
    }
    for (; next < size; ++next) {
        const long double* row = &weight[members[next] * count];
        long double product = 1;
        for (int j = 0; j < size; ++j)
            product *= row[members[j]];
        shares[next] = product;
    }
    long double sum = 0;
    for (int i = 0; i < size; ++i) {
        shares[i] = clampPositive(shares[i]);
        sum += shares[i];
    }
    const long double normaliser = 1 / sum;
    for (int i = 0; i < size; ++i)
        shares[i] = clampPositive(normaliser * shares[i]);
}
