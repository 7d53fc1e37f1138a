#include "tuningrules.h"

#include "scalespace.h"

#include <algorithm>
#include <cmath>
#include <utility>

long double attenuationExponent(const int& attenuation)
{
    return std::pow(10.0L, 1 - static_cast<long double>(attenuation) / 50);
}

namespace {

long double attenuate(const long double& weight, const long double& exponent)
{
    // The middle of the slider leaves weights as they are; large spaces ask for a million of them.
    return exponent == 1 ? weight : std::pow(weight, exponent);
}

} // namespace

long double attenuatedWeight(const SizeToWeightFunction& weightFunction, const long double& size,
                             const int& attenuation)
{
    return attenuate(weightFunction(size), attenuationExponent(attenuation));
}

AttenuatedWeights::AttenuatedWeights(SizeToWeightFunction weightFunction, const int& attenuation)
    : weightFunction(std::move(weightFunction)), exponent(attenuationExponent(attenuation))
{
}

long double AttenuatedWeights::operator()(const long double& size)
{
    // A NaN equals no key, and 0 equals -0: neither is remembered.
    if (std::isnan(size) || size == 0)
        return attenuate(weightFunction(size), exponent);
    const auto found = known.find(size);
    if (found != known.end())
        return found->second;
    const long double weight = attenuate(weightFunction(size), exponent);
    known.emplace(size, weight);
    return weight;
}

std::size_t AttenuatedWeights::SizeHash::operator()(const long double& size) const
{
    // The low part is exact, so sizes that differ only past a double's precision hash apart.
    const double high = static_cast<double>(size);
    const double low = static_cast<double>(size - high);
    const std::hash<double> hash;
    return hash(high) ^ (hash(low) * 31);
}

long double cutoffFromDial(const long double& dialValue, const long double& dialMaximum, const int& noteCount)
{
    // A job always tunes at least one note; guard the division all the same.
    const long double n = std::max(noteCount, 1);
    const long double exponent = 20 * std::pow((1024 - n) / 1024, 20.0L);
    return std::pow((dialMaximum - dialValue) / dialMaximum, exponent) / n;
}

IntervalsPattern intervalsBetween(std::vector<int> notes,
                                  const std::function<Interval(const int& low, const int& high)>& intervalOf)
{
    std::sort(notes.begin(), notes.end());
    IntervalsPattern pattern;
    if (notes.size() < 2)
        return pattern;
    pattern.resize(notes.size() - 1);
    for (std::size_t r = 0; r + 1 < notes.size(); ++r) {
        pattern[r].reserve(notes.size() - 1 - r);
        for (std::size_t c = r + 1; c < notes.size(); ++c)
            pattern[r].push_back(intervalOf(notes[r], notes[c]));
    }
    return pattern;
}

IntervalsPattern weightedIntervals(const ScaleSpace& space, std::vector<int> notes,
                                   const SizeToWeightFunction& weightFunction, const int& attenuation)
{
    AttenuatedWeights weightOf(weightFunction, attenuation);
    return intervalsBetween(std::move(notes), [&](const int& low, const int& high) {
        const long double size = space.getIntervalSize(high, low);
        return Interval(size, weightOf(size));
    });
}
