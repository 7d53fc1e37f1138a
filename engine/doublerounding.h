#ifndef DOUBLEROUNDING_H
#define DOUBLEROUNDING_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Doubles next to a value, and at or beyond a long double, for the searches'
// ranges and bounds: a range or bound rounded outwards still holds.
namespace doubleRounding {

/// The next double above value. Positive finite values step their bits, far
/// quicker than std::nextafter on the searches' inner paths.
inline double nextUp(const double& value)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (!(value > 0) || value == infinity)
        return std::nextafter(value, infinity);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ++bits;
    double next;
    std::memcpy(&next, &bits, sizeof next);
    return next;
}

/// The next double below value.
inline double nextDown(const double& value)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (!(value > 0) || value == infinity)
        return std::nextafter(value, -infinity);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    --bits;
    double next;
    std::memcpy(&next, &bits, sizeof next);
    return next;
}

/// The least double at or above value.
inline double doubleAbove(const long double& value)
{
    const double rounded = static_cast<double>(value);
    return rounded < value ? nextUp(rounded) : rounded;
}

/// The greatest double at or below value.
inline double doubleBelow(const long double& value)
{
    const double rounded = static_cast<double>(value);
    return rounded > value ? nextDown(rounded) : rounded;
}

} // namespace doubleRounding

#endif // DOUBLEROUNDING_H
