#include "plainsearch.h"

#include "interval.h"

#include <cmath>

namespace {

constexpr int mostNotes = 64;

struct Plain
{
    int count = 0;
    long double cutoff = 0;
    std::vector<long double> weight;  // count x count
    std::vector<long double> logSize; // count x count: log of the size from the column's note up to the row's

    // The share's product of a note over a list, clamped as Scale::prodWeights does.
    long double product(const int& note, const int* notes, const int& length) const
    {
        long double p = 1;
        const long double* row = &weight[note * count];
        for (int k = 0; k < length; ++k)
            p *= row[notes[k]];
        return clampPositive(p);
    }

    long double normaliser(const int* notes, const int& length) const
    {
        long double sum = 0;
        for (int k = 0; k < length; ++k)
            sum += product(notes[k], notes, length);
        return 1 / sum;
    }

    // log of the ratio of notes[position] to note 0.
    long double traverse(const int& position, const int* notes, const int& length, const long double& pathWeight,
                         const long double& inverseSum) const
    {
        const int target = notes[position];
        int rest[mostNotes];
        int restLength = 0;
        for (int k = 0; k < length; ++k) {
            if (k != position)
                rest[restLength++] = notes[k];
        }
        long double restInverseSum = -1; // worked out when first needed
        const long double* logRow = &logSize[target * count];
        long double logValue = 0;
        for (int i = 0; i < length; ++i) {
            const int m = notes[i];
            const long double share = clampPositive(inverseSum * product(m, notes, length));
            const long double reach = pathWeight * share;
            long double logEstimate = logRow[0];
            if (m != 0 && m != target && (cutoff < reach || std::isnan(reach))) {
                if (restInverseSum < 0)
                    restInverseSum = normaliser(rest, restLength);
                logEstimate = traverse(position < i ? i - 1 : i, rest, restLength, clampPositive(reach),
                                       restInverseSum)
                              + logRow[m];
            }
            logValue += share * logEstimate;
        }
        return logValue;
    }
};

} // namespace

std::vector<long double> plainWeightedTuning(const Scale& scale)
{
    Plain plain;
    plain.count = scale.rowCount() + 1;
    plain.cutoff = scale.getWeightCutoff();
    const int count = plain.count;
    if (count > mostNotes)
        return {};
    plain.weight.resize(count * count);
    plain.logSize.resize(count * count);
    for (int a = 0; a < count; ++a) {
        for (int b = 0; b < count; ++b) {
            const Interval interval = scale.getInterval(a, b);
            plain.weight[a * count + b] = interval.weight;
            plain.logSize[a * count + b] = std::log(interval.size);
        }
    }
    int notes[mostNotes];
    for (int i = 0; i < count; ++i)
        notes[i] = i;
    const long double inverseSum = plain.normaliser(notes, count);
    std::vector<long double> ratios{1};
    for (int i = 1; i < count; ++i)
        ratios.push_back(std::exp(plain.traverse(i, notes, count, 1, inverseSum)));
    return ratios;
}
