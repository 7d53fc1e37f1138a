#ifndef REFERENCESEARCH_H
#define REFERENCESEARCH_H

// The weighted tuning search written out literally, with nothing cached: the
// yardstick the engine's search is checked and timed against.

#include "scale.h"

#include <cstdint>
#include <vector>

struct ReferenceTuning
{
    std::vector<long double> ratios;
    /// How many times the path recursion ran, over all notes.
    std::uint64_t pathCalls = 0;
};

/// Every note's ratio to note 0, by the literal recursion over all paths above the cutoff.
/// Ignores the unweighted flag.
ReferenceTuning referenceWeightedTuning(const Scale& scale);

#endif // REFERENCESEARCH_H
