#ifndef SEARCHWARNING_H
#define SEARCHWARNING_H

#include <QString>

/// The question asked before a search that would run for long: only searches
/// with every path followed (cutoff 0) are estimated.
namespace searchWarning {

/// Searches estimated at more than this many seconds are asked about first.
constexpr double askAbove = 60;

/// "about 3 hours", "about 2 minutes", "more than a year".
QString roughDuration(const double& seconds);

/// The question for a weighted search of count notes at cutoff, or an empty
/// text when it needs none.
QString question(const int& count, const long double& cutoff, const bool& unweighted);

} // namespace searchWarning

#endif // SEARCHWARNING_H
