#include "adjustedrange.h"

#include <cmath>

int makeAdjustedRange(const int& range, const int& oldNoteCount, const int& newNoteCount)
{
    if (oldNoteCount == newNoteCount)
        return range;
    if (oldNoteCount <= 0)
        return newNoteCount + 1; // nothing to scale from: show one full repetition
    if (range % oldNoteCount == 1)
        return newNoteCount * (range / oldNoteCount) + 1;
    const float x = static_cast<float>(range) * static_cast<float>(newNoteCount) / static_cast<float>(oldNoteCount);
    return static_cast<int>(newNoteCount > oldNoteCount ? std::floor(x) : std::ceil(x));
}
