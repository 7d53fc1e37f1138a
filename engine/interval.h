#ifndef INTERVAL_H
#define INTERVAL_H

#include <cfloat>
#include <vector>

/// Clamps into the positive finite range of long double, [2^-16382, LDBL_MAX].
/// A NaN passes through unchanged.
inline long double clampPositive(const long double& value)
{
    if (value < LDBL_MIN)
        return LDBL_MIN;
    if (value > LDBL_MAX)
        return LDBL_MAX;
    return value;
}

/// One interval between two notes: its frequency ratio and how much its purity counts.
/// Both values are kept positive and finite (NaN excepted) by every constructor and setter.
struct Interval
{
    long double size = 1;
    long double weight = 1;

    Interval() = default;
    Interval(const long double& size, const long double& weight)
        : size(clampPositive(size)), weight(clampPositive(weight))
    {
    }

    void setSize(const long double& newSize) { size = clampPositive(newSize); }
    void setWeight(const long double& newWeight) { weight = clampPositive(newWeight); }
    void setInterval(const long double& newSize, const long double& newWeight)
    {
        setSize(newSize);
        setWeight(newWeight);
    }
};

/// Triangular matrix of intervals: entry m of row k is the interval from note k up to note k + m + 1.
using IntervalsPattern = std::vector<std::vector<Interval>>;

/// True for an empty pattern or one whose row k has exactly rows - k entries.
template <typename Row>
bool isTriangular(const std::vector<Row>& pattern)
{
    const std::size_t n = pattern.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (pattern[k].size() != n - k)
            return false;
    }
    return true;
}

#endif // INTERVAL_H
