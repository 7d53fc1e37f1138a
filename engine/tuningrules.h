#ifndef TUNINGRULES_H
#define TUNINGRULES_H

#include "interval.h"
#include "weights.h"

#include <functional>
#include <vector>

class ScaleSpace;

// The rules that turn the window's controls into search settings. The table
// model, the tuning job and the command-line tool all go through these, so the
// same controls always give the same tuning.

/// The exponent of the attenuation slider: 10^(1 - attenuation / 50)
/// (50 gives 1, 0 gives 10, 100 gives 0.1).
long double attenuationExponent(const int& attenuation);

/// weightFunction(size) raised to the attenuation exponent.
long double attenuatedWeight(const SizeToWeightFunction& weightFunction, const long double& size,
                             const int& attenuation);

/// attenuatedWeight for many sizes in turn: the exponent is worked out once and
/// the weights of recent sizes are remembered, for weight functions depend on the
/// size alone and a large space repeats its sizes many times over (a 1024-note
/// equal division has half a million intervals but only a few thousand distinct
/// sizes). Sizes are told apart by their exact value, so the weights are those of
/// attenuatedWeight. The memory is bounded: a size takes one of the four slots
/// of its set, evicting the oldest, so a space whose sizes never repeat pays
/// only a lookup a size.
class AttenuatedWeights
{
public:
    /// sizeCount, the number of sizes expected, only chooses the number of slots.
    AttenuatedWeights(SizeToWeightFunction weightFunction, const int& attenuation, const std::size_t& sizeCount);

    long double operator()(const long double& size);

private:
    struct Known
    {
        long double size; // NaN while empty: it equals no size
        long double weight;
    };

    static constexpr std::size_t ways = 4;

    /// Every bit of the size counts, so neighbours a double cannot tell apart fall in different sets.
    std::size_t setOf(const long double& size) const;

    SizeToWeightFunction weightFunction;
    long double exponent;
    std::vector<Known> known;
};

/// The weight cutoff for a dial at dialValue of dialMaximum, tuning noteCount notes:
/// ((M - V) / M)^E / N with E = 20 ((1024 - N) / 1024)^20. Dial 0 gives 1/N, the top gives 0.
long double cutoffFromDial(const long double& dialValue, const long double& dialMaximum, const int& noteCount);

/// The intervals between the given notes (sorted, duplicates kept), each taken from
/// intervalOf(lower note, higher note): entry c of row r is the interval from the r-th
/// lowest note up to the (r + c + 1)-th. Fewer than two notes give an empty pattern.
IntervalsPattern intervalsBetween(std::vector<int> notes,
                                  const std::function<Interval(const int& low, const int& high)>& intervalOf);

/// The intervals between the given notes of a scale space (sorted, duplicates kept),
/// weighted by the weight function with attenuation: entry c of row r is the interval
/// from the r-th lowest note up to the (r + c + 1)-th. Fewer than two notes give an empty pattern.
IntervalsPattern weightedIntervals(const ScaleSpace& space, std::vector<int> notes,
                                   const SizeToWeightFunction& weightFunction, const int& attenuation);

/// The intervals between the given notes of a scale space (sorted, duplicates kept) with
/// the weights typed for them, as a scale-space file keeps them: entry c of row r of
/// typedWeights is the weight between notes r and r + c + 1. A pair beyond those notes has
/// the weight 1, as a cell without a typed weight has in the window.
IntervalsPattern typedWeightIntervals(const ScaleSpace& space, std::vector<int> notes,
                                      const std::vector<std::vector<long double>>& typedWeights);

#endif // TUNINGRULES_H
