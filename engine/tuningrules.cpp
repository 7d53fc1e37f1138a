#include "tuningrules.h"

#include "scalespace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

AttenuatedWeights::AttenuatedWeights(SizeToWeightFunction weightFunction, const int& attenuation,
                                     const std::size_t& sizeCount)
    : weightFunction(std::move(weightFunction)), exponent(attenuationExponent(attenuation))
{
    // About four slots a size, at most 16 Ki (512 KB): the 3300 sizes of a
    // 1024-note equal division then miss about 200 times more than once.
    std::size_t slotCount = 4 * ways;
    while (slotCount < 4 * sizeCount && slotCount < (std::size_t(1) << 14))
        slotCount *= 2;
    known.assign(slotCount, {std::numeric_limits<long double>::quiet_NaN(), 0});
}

long double AttenuatedWeights::operator()(const long double& size)
{
    // 0 equals -0, yet a weight function may tell them apart: zeros are not remembered.
    if (size == 0)
        return attenuate(weightFunction(size), exponent);
    Known* set = &known[setOf(size) * ways];
    for (std::size_t way = 0; way < ways; ++way) {
        if (set[way].size == size)
            return set[way].weight;
    }
    const long double weight = attenuate(weightFunction(size), exponent);
    if (!std::isnan(size)) {
        // The newest first; the oldest of the set leaves.
        for (std::size_t way = ways - 1; way > 0; --way)
            set[way] = set[way - 1];
        set[0] = {size, weight};
    }
    return weight;
}

std::size_t AttenuatedWeights::setOf(const long double& size) const
{
    // A long double is a double and the exact rest of it as another.
    const double high = static_cast<double>(size);
    const double low = static_cast<double>(size - high);
    std::uint64_t highBits = 0;
    std::uint64_t lowBits = 0;
    std::memcpy(&highBits, &high, sizeof high);
    std::memcpy(&lowBits, &low, sizeof low);
    std::uint64_t mixed = highBits ^ (lowBits * 0x9E3779B97F4A7C15u);
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDu;
    mixed ^= mixed >> 33;
    return static_cast<std::size_t>(mixed) & (known.size() / ways - 1);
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
    const std::size_t count = notes.size();
    AttenuatedWeights weightOf(weightFunction, attenuation, count < 2 ? 0 : count * (count - 1) / 2);
    return intervalsBetween(std::move(notes), [&](const int& low, const int& high) {
        const long double size = space.getIntervalSize(high, low);
        return Interval(size, weightOf(size));
    });
}

IntervalsPattern typedWeightIntervals(const ScaleSpace& space, std::vector<int> notes,
                                      const std::vector<std::vector<long double>>& typedWeights)
{
    return intervalsBetween(std::move(notes), [&](const int& low, const int& high) {
        long double weight = 1;
        if (low >= 0 && static_cast<std::size_t>(low) < typedWeights.size()) {
            const std::vector<long double>& row = typedWeights[static_cast<std::size_t>(low)];
            const std::size_t k = static_cast<std::size_t>(high - low - 1);
            if (high > low && k < row.size())
                weight = row[k];
        }
        return Interval(space.getIntervalSize(high, low), weight);
    });
}
