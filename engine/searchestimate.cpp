#include "searchestimate.h"

#include "followalltable.h"

#include <cmath>

namespace searchEstimate {
namespace {

// Measured with quendary-tune --dial 1000 on the built-in 22edo, --range 20,
// 22 and 23, on two cores: 0.66 s, 2.30 s and 5.61 s of processor time for
// 5.0 M, 22.0 M and 46.1 M states, about 120 ns a state, shared by two
// threads. Where the pass cannot run (more notes than it holds) the search
// goes path by path: 24 notes had not finished after 40 s (96 M states, so
// above 0.4 us a state); 1 us is taken, a low figure for a search that
// cannot be followed to its end.
constexpr double passSecondsPerState = 60e-9;
constexpr double pathSecondsPerState = 1e-6;

} // namespace

double followAllStates(const int& count)
{
    const int m = count - 1;
    if (m < 1)
        return 0;
    return m * std::ldexp(1.0, m - 1);
}

double followAllSeconds(const int& count)
{
    const bool pass = count - 1 <= FollowAllTable::maxNotes - 1;
    return followAllStates(count) * (pass ? passSecondsPerState : pathSecondsPerState);
}

int mostNotesWithin(const double& seconds)
{
    int count = 1;
    while (count < exactReach && followAllSeconds(count + 1) <= seconds)
        ++count;
    return count;
}

} // namespace searchEstimate
