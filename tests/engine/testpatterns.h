#ifndef TESTPATTERNS_H
#define TESTPATTERNS_H

// Small fixtures shared by the engine tests.

#include "interval.h"

#include <vector>

using SizePattern = std::vector<std::vector<long double>>;

/// Row i holds steps[0 .. n-i-1]: an interval's size depends only on how many steps it spans.
inline SizePattern equalPattern(const std::vector<long double>& steps)
{
    SizePattern pattern(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        pattern[i].assign(steps.begin(), steps.end() - static_cast<long>(i));
    return pattern;
}

inline SizePattern twelveNotePattern()
{
    return equalPattern({16.0L / 15, 9.0L / 8, 6.0L / 5, 5.0L / 4, 4.0L / 3, 45.0L / 32, 3.0L / 2, 8.0L / 5,
                         5.0L / 3, 9.0L / 5, 15.0L / 8, 2.0L});
}

/// Three notes 9/8, 5/4 apart, the second step 9/8 again, with the given weights.
inline IntervalsPattern workedExamplePattern(long double secondWeight, long double thirdWeight)
{
    return {{Interval(9.0L / 8, secondWeight), Interval(5.0L / 4, thirdWeight)},
            {Interval(9.0L / 8, secondWeight)}};
}

#endif // TESTPATTERNS_H
