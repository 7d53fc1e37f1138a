#include "tuningmap.h"

#include <algorithm>
#include <cmath>
#include <utility>

int floorDivide(const int& a, const int& b)
{
    const int quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

bool midiNotes::isFrequency(const long double& hertz)
{
    return hertz >= lowestFrequency && hertz <= highestFrequency;
}

TuningMap::TuningMap(MadeTuning tuning, const KeyboardPlacement& placement)
    : made(std::move(tuning)), placement(placement)
{
    const std::vector<long double>& ratios = made.ratios;
    const std::vector<int>& notes = made.notes;
    const long double repetition =
        std::isfinite(made.repetitionInterval) && made.repetitionInterval > 1 ? made.repetitionInterval : 2;
    if (ratios.empty()) {
        degrees = {1};
        period = repetition;
        return;
    }

    const int span = notes.size() == ratios.size() && notes.size() > 1 ? notes.back() - notes.front() : 0;
    const int noteCount = made.spaceNoteCount;
    if (span > 0 && noteCount > 0 && span % noteCount == 0 && ratios.back() > 1) {
        // The highest tuned note repeats the lowest: a synth repeats the scale there.
        degrees.assign(ratios.begin(), ratios.end() - 1);
        period = ratios.back();
        periodTuned = true;
        periodRepetitions = span / noteCount;
        return;
    }

    degrees = ratios;
    periodRepetitions = noteCount > 0 ? span / noteCount + 1 : 1;
    period = std::pow(repetition, static_cast<long double>(periodRepetitions));
    // A tuned note may stray past the repetition it approximates: keep the period above all degrees.
    while (period <= ratios.back() && periodRepetitions < 1024) {
        ++periodRepetitions;
        period = std::pow(repetition, static_cast<long double>(periodRepetitions));
    }
}

std::vector<long double> TuningMap::scalaPitches() const
{
    std::vector<long double> pitches(degrees.begin() + 1, degrees.end());
    pitches.push_back(period);
    return pitches;
}

long double TuningMap::ratioAt(const int& key) const
{
    const int count = getDegreeCount();
    const int steps = key - placement.baseNote;
    const int repetitions = floorDivide(steps, count);
    const int degree = steps - repetitions * count;
    return degrees[static_cast<std::size_t>(degree)] * std::pow(period, static_cast<long double>(repetitions));
}

long double TuningMap::log2RatioAt(const int& key) const
{
    const int count = getDegreeCount();
    const int steps = key - placement.baseNote;
    const int repetitions = floorDivide(steps, count);
    const int degree = steps - repetitions * count;
    return std::log2(degrees[static_cast<std::size_t>(degree)])
           + static_cast<long double>(repetitions) * std::log2(period);
}

long double TuningMap::heldFrequency(const long double& ratio, const long double& reference,
                                     const long double& log2Ratio) const
{
    const long double hertz = placement.referenceFrequency * (ratio / reference);
    if (std::isfinite(hertz))
        return std::clamp(hertz, midiNotes::lowestKeyFrequency, midiNotes::highestKeyFrequency);
    // A period of thousands of octaves overflows as a ratio, and infinity over infinity gives
    // no number at all: in octaves the key's place is still known.
    const long double octaves = std::log2(placement.referenceFrequency) + log2Ratio;
    if (!(octaves <= std::log2(midiNotes::highestKeyFrequency)))
        return midiNotes::highestKeyFrequency;
    return std::clamp(std::exp2(octaves), midiNotes::lowestKeyFrequency, midiNotes::highestKeyFrequency);
}

long double TuningMap::frequency(const int& key) const
{
    return heldFrequency(ratioAt(key), ratioAt(placement.referenceNote),
                         log2RatioAt(key) - log2RatioAt(placement.referenceNote));
}

std::vector<long double> TuningMap::frequencies() const
{
    std::vector<long double> table(midiNotes::count);
    for (int key = 0; key < midiNotes::count; ++key)
        table[static_cast<std::size_t>(key)] = frequency(key);
    return table;
}

std::vector<long double> TuningMap::tunedNoteFrequencies() const
{
    const long double reference = ratioAt(placement.referenceNote);
    const long double log2Reference = log2RatioAt(placement.referenceNote);
    std::vector<long double> table;
    table.reserve(made.ratios.size());
    for (const long double ratio : made.ratios)
        table.push_back(heldFrequency(ratio, reference, std::log2(ratio) - log2Reference));
    return table;
}
