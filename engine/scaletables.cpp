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
    // Every member's product advances one factor per other note, in ascending
    // order of that note: the same sequence of roundings as one product at a
    // time, with independent multiplications side by side.
    int members[maxNotes];
    int size = 0;
    for (NoteSet left = notes; left; left &= left - 1)
        members[size++] = lowestNote(left);
    for (int i = 0; i < size; ++i)
        shares[i] = 1;
    for (int j = 0; j < size; ++j) {
        const long double* column = &weight[members[j]];
        for (int i = 0; i < size; ++i)
            shares[i] *= column[members[i] * count];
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
