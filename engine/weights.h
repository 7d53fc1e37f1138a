#ifndef WEIGHTS_H
#define WEIGHTS_H

#include <QString>

#include <array>
#include <functional>
#include <utility>

/// Derives an interval's weight from its size (a frequency ratio).
using SizeToWeightFunction = std::function<long double(const long double&)>;

/// 1 / (p * q) for the continued-fraction convergent p/q of |size| (denominators up
/// to one million, error 1e-15), so simple ratios weigh most; 0 where no usable
/// fraction exists (0, infinities, NaN, sizes below about 1e-6 or from 2^63 on).
long double benedettiWeight(const long double& size);

/// 1 for every size.
long double uniformWeight(const long double& size);

/// The built-in weight functions, addressed by the position of the weight-function box:
/// 0 "Benedetti", 1 "Uniform".
using WeightFunctionsMap = std::array<std::pair<QString, SizeToWeightFunction>, 2>;
WeightFunctionsMap populateWeightFunctionsMap();

#endif // WEIGHTS_H
