/*
 * Works out each note's ratio to note 0 by recursion, as a product of estimates raised to their
 * shares of the weight. Each level removes its target from the notes and passes the rest down, so
 * the depth cannot exceed the number of notes. One Recursion serves the whole tuning, so its call
 * count adds up over the notes.
 */
#include "referencesearch.h"

#include <cmath>

namespace {

struct Recursion
{
    const Scale& scale;
    long double cutoff;
    std::uint64_t calls = 0;

    long double traverse(int position, const std::vector<int>& notes, long double pathWeight, long double normaliser)
    {
        ++calls;
        const int target = notes[position];
        std::vector<int> rest = notes;
        rest.erase(rest.begin() + position);
        const long double restNormaliser = 1 / scale.sumProdWeights(rest);
        const long double direct = scale.getInterval(target, 0).size;

        long double product = 1;
        for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
            const int m = notes[i];
            const long double share = clampPositive(normaliser * scale.prodWeights(m, notes));
            const long double reach = pathWeight * share;
            long double estimate = direct;
            // A NaN reach makes the cutoff comparison false, so it is tested separately and
            // followed.
            if (m != 0 && m != target && (cutoff < reach || std::isnan(reach))) {
                // Erasing the target moves later notes down by one: with position 2, index 3
                // becomes 2 while index 1 stays.
                const int restPosition = position < i ? i - 1 : i;
                estimate = traverse(restPosition, rest, clampPositive(reach), restNormaliser)
                           * scale.getInterval(target, m).size;
            }
            product *= std::pow(estimate, share);
        }
        return product;
    }
};

} // namespace

ReferenceTuning referenceWeightedTuning(const Scale& scale)
{
    Recursion recursion{scale, scale.getWeightCutoff()};
    const int n = scale.rowCount();
    std::vector<int> notes(n + 1);
    for (int i = 0; i <= n; ++i)
        notes[i] = i;

    ReferenceTuning result;
    result.ratios.push_back(1);
    for (int i = 1; i <= n; ++i)
        result.ratios.push_back(recursion.traverse(i, notes, 1, 1 / scale.sumProdWeights(notes)));
    result.pathCalls = recursion.calls;
    return result;
}
