#ifndef SEARCHESTIMATE_H
#define SEARCHESTIMATE_H

/// How long a weighted search with cutoff 0 (every path followed) will take,
/// told before it starts. Every path followed, the pass over all sets of the
/// notes above note 0 visits m * 2^(m - 1) (note, set) states for m such notes,
/// whatever the weights; the time per state was measured on this build (see
/// searchestimate.cpp). Other cutoffs are not estimated.
namespace searchEstimate {

/// The most notes an exact search with cutoff 0 can be expected to finish.
constexpr int exactReach = 30;

/// The (note, set) states for a scale of count notes, note 0 included.
double followAllStates(const int& count);

/// The estimated seconds of a search of count notes with every path followed.
double followAllSeconds(const int& count);

/// The most notes whose search with every path followed takes at most seconds.
int mostNotesWithin(const double& seconds);

} // namespace searchEstimate

#endif // SEARCHESTIMATE_H
