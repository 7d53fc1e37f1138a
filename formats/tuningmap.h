#ifndef TUNINGMAP_H
#define TUNINGMAP_H

#include "madetuning.h"

#include <QString>

#include <limits>

#include <vector>

/// MIDI note numbers and the pitch standard the exports are measured against.
namespace midiNotes {
constexpr int count = 128;
constexpr int lowest = 0;
constexpr int highest = 127;
/// Middle C (MIDI note 60) in twelve-tone equal temperament with A (note 69) at 440 Hz.
constexpr long double middleCFrequency = 261.6255653005986L;

constexpr bool isNote(const int& note)
{
    return note >= lowest && note <= highest;
}

/// The reference frequencies a tuning can be placed at: far beyond hearing either way,
/// and such that a key a few hundred octaves away is still a number every format holds.
constexpr long double lowestFrequency = 1e-3L;
constexpr long double highestFrequency = 1e6L;

/// The frequencies a key is held within: a double's positive normal range, what a reader
/// of a frequency table or of JSON holds; the MIDI Tuning Standard clamps to its own
/// narrower range, and AnaMark's cents stay whole numbers of seven digits.
constexpr long double lowestKeyFrequency = std::numeric_limits<double>::min();
constexpr long double highestKeyFrequency = std::numeric_limits<double>::max();

/// A frequency a mapping can be given: from lowestFrequency to highestFrequency.
bool isFrequency(const long double& hertz);
} // namespace midiNotes

/// a / b rounded towards minus infinity, for b > 0: which repetition a key or degree lies in.
int floorDivide(const int& a, const int& b);

/// Where a tuning lies on the MIDI keyboard: the reference note sounds at the
/// reference frequency, and the base note plays the lowest tuned note.
struct KeyboardPlacement
{
    int referenceNote = 60;
    long double referenceFrequency = midiNotes::middleCFrequency;
    int baseNote = 60;

    bool isValid() const
    {
        return midiNotes::isNote(referenceNote) && midiNotes::isNote(baseNote)
               && midiNotes::isFrequency(referenceFrequency);
    }
};

/// A finished tuning laid out as a repeating scale on the MIDI keyboard: its scale
/// degrees on consecutive keys from the base note, repeating at the period.
///
/// The period is the highest tuned note when that note is a whole number of
/// repetitions above the lowest (note 12 of 12edo over note 0, or 14 over 2);
/// otherwise it is the smallest power of the space's repetition interval above the
/// highest tuned note (the repetition interval itself when the notes lie within one
/// repetition), and every tuned note is a degree.
class TuningMap
{
public:
    /// Taken by value: a caller done with the tuning moves it in rather than
    /// copying every interval of a large space.
    TuningMap(MadeTuning made, const KeyboardPlacement& placement = {});

    const MadeTuning& getMadeTuning() const { return made; }
    const KeyboardPlacement& getPlacement() const { return placement; }

    /// Ratios of the degrees to the lowest tuned note, the first being 1 (no period).
    const std::vector<long double>& getDegrees() const { return degrees; }
    int getDegreeCount() const { return static_cast<int>(degrees.size()); }
    long double getPeriod() const { return period; }
    /// True when the period is the highest tuned note, false when it was added.
    bool isPeriodTuned() const { return periodTuned; }
    /// How many repetition intervals of the space the period spans.
    int getPeriodRepetitions() const { return periodRepetitions; }

    /// The pitches of a Scala scale above its 1/1: degrees 1.. and the period last.
    std::vector<long double> scalaPitches() const;

    /// Ratio of MIDI key (any integer) to the base note, the lowest tuned note.
    long double ratioAt(const int& key) const;
    /// Frequency in Hz of MIDI key under the placement (any integer), held within
    /// lowestKeyFrequency..highestKeyFrequency: a key tuned beyond gets the nearest edge.
    long double frequency(const int& key) const;
    /// Frequencies of MIDI notes 0..127, held within the range as frequency() holds them.
    std::vector<long double> frequencies() const;
    /// Frequencies of the tuned notes in order, lowest first: tuned note i plays on
    /// key base note + i, which may lie above 127. Held within the range as well.
    std::vector<long double> tunedNoteFrequencies() const;

private:
    /// log2 of ratioAt(key): finite where the ratio itself would overflow.
    long double log2RatioAt(const int& key) const;
    /// The frequency of a key ratio times the reference note's, held within the range;
    /// log2Ratio is the same in octaves, for when the ratios overflow.
    long double heldFrequency(const long double& ratio, const long double& reference,
                              const long double& log2Ratio) const;

    MadeTuning made;
    KeyboardPlacement placement;
    std::vector<long double> degrees;
    long double period = 2;
    bool periodTuned = false;
    int periodRepetitions = 1;
};

#endif // TUNINGMAP_H
