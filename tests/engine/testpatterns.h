#ifndef TESTPATTERNS_H
#define TESTPATTERNS_H

// Small fixtures shared by the engine tests.

#include "interval.h"
#include "scalespace.h"
#include "tuningrules.h"

#include <cmath>
#include <random>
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

/// The equal division of the octave into the given number of steps.
inline SizePattern equalDivisionPattern(const int& steps)
{
    std::vector<long double> sizes(steps);
    for (int i = 0; i < steps; ++i)
        sizes[i] = std::pow(2.0L, static_cast<long double>(i + 1) / steps);
    return equalPattern(sizes);
}

inline SizePattern twelveNotePattern()
{
    return equalPattern({16.0L / 15, 9.0L / 8, 6.0L / 5, 5.0L / 4, 4.0L / 3, 45.0L / 32, 3.0L / 2, 8.0L / 5,
                         5.0L / 3, 9.0L / 5, 15.0L / 8, 2.0L});
}

/// The 22-step space: two equal-tempered sizes, the rest just ratios.
inline SizePattern twentyTwoNotePattern()
{
    return equalPattern({std::pow(2.0L, 1.0L / 22), 17.0L / 16, 11.0L / 10, 9.0L / 8, 7.0L / 6, 6.0L / 5, 5.0L / 4,
                         9.0L / 7, 4.0L / 3, 11.0L / 8, 7.0L / 5, 16.0L / 11, 3.0L / 2, 14.0L / 9, 8.0L / 5, 5.0L / 3,
                         12.0L / 7, 7.0L / 4, 11.0L / 6, 15.0L / 8, std::pow(2.0L, 21.0L / 22), 2.0L});
}

/// Three notes 9/8, 5/4 apart, the second step 9/8 again, with the given weights.
inline IntervalsPattern workedExamplePattern(long double secondWeight, long double thirdWeight)
{
    return {{Interval(9.0L / 8, secondWeight), Interval(5.0L / 4, thirdWeight)},
            {Interval(9.0L / 8, secondWeight)}};
}

/// The intervals of notes 0 .. n of a space (n notes and the repetition of note 0)
/// with Benedetti weights at the middle attenuation, as the window makes them.
inline IntervalsPattern benedettiSpacePattern(const SizePattern& sizes)
{
    const ScaleSpace space(QString(), sizes);
    std::vector<int> notes(space.noteCount() + 1);
    for (std::size_t i = 0; i < notes.size(); ++i)
        notes[i] = static_cast<int>(i);
    return weightedIntervals(space, notes, benedettiWeight, 50);
}

/// Sizes rising by random steps from note 0, weights from the given source.
template <typename WeightSource>
inline IntervalsPattern randomPattern(std::mt19937& random, int notes, WeightSource weightOf)
{
    std::uniform_real_distribution<double> step(0.02, 0.4);
    std::vector<long double> pitch(notes, 1);
    for (int i = 1; i < notes; ++i)
        pitch[i] = pitch[i - 1] * (1 + static_cast<long double>(step(random)));
    IntervalsPattern pattern(notes - 1);
    for (int r = 0; r + 1 < notes; ++r) {
        for (int c = r + 1; c < notes; ++c) {
            const long double size = pitch[c] / pitch[r];
            pattern[r].emplace_back(size, weightOf(size));
        }
    }
    return pattern;
}

/// The cutoff the dial (of 1000) gives for the notes of a pattern.
inline long double dialCutoff(const IntervalsPattern& pattern, const int& dial)
{
    return cutoffFromDial(dial, 1000, static_cast<int>(pattern.size()) + 1);
}

#endif // TESTPATTERNS_H
