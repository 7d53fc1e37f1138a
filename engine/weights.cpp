#include "weights.h"

#include "globals.h"

#include <cmath>
#include <cstdint>
#include <limits>

long double benedettiWeight(const long double& size)
{
    if (!std::isfinite(size) || size == 0)
        return 0;

    constexpr std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t maxDenominator = 1000000;
    constexpr long double tolerance = 1e-15L;
    constexpr long double fractionFloor = 0x1p-63L;
    constexpr long double firstUnrepresentable = 0x1p63L;

    const long double target = std::fabs(size);
    long double y = target;
    std::int64_t h1 = 1, k1 = 0; // most recent convergent
    std::int64_t h2 = 0, k2 = 1; // the one before
    std::int64_t h = h1, k = k1;

    for (int term = 1; term <= 64; ++term) {
        const long double whole = std::floor(y);
        if (whole >= firstUnrepresentable) { // does not fit: counts as overflow
            h = h1, k = k1;
            break;
        }
        const std::int64_t a = static_cast<std::int64_t>(whole);
        if (a != 0 && ((maxInt - h2) / a < h1 || (maxInt - k2) / a < k1)) {
            h = h1, k = k1;
            break;
        }
        const std::int64_t hn = a * h1 + h2;
        const std::int64_t kn = a * k1 + k2;
        if (kn > maxDenominator) {
            h = h1, k = k1;
            break;
        }
        h = hn, k = kn;
        if (std::fabs(static_cast<long double>(hn) / static_cast<long double>(kn) - target) <= tolerance)
            break;
        const long double fraction = y - static_cast<long double>(a);
        if (fraction <= fractionFloor)
            break;
        y = 1 / fraction;
        h2 = h1, k2 = k1;
        h1 = hn, k1 = kn;
    }

    if (h == 0 || k == 0)
        return 0;
    return 1 / (static_cast<long double>(h) * static_cast<long double>(k));
}

long double uniformWeight(const long double& /*size*/)
{
    return 1;
}

WeightFunctionsMap populateWeightFunctionsMap()
{
    return {{{settings::weightFunctionNames.at(0), benedettiWeight},
             {settings::weightFunctionNames.at(1), uniformWeight}}};
}
