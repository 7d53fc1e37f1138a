#ifndef PLAINSEARCH_H
#define PLAINSEARCH_H

// The weighted tuning search written plainly but without waste: the same
// recursion over every path above the cutoff as the literal search, with
// nothing carried from one node to another, but with the weights and the
// logarithms of the sizes in flat tables, the note lists on the stack and the
// estimates summed as logarithms. A second yardstick, faster than the literal
// one, for what "faster than the straightforward search" means.

#include "scale.h"

#include <vector>

/// Every note's ratio to note 0. Ignores the unweighted flag.
std::vector<long double> plainWeightedTuning(const Scale& scale);

#endif // PLAINSEARCH_H
