#ifndef SEARCHESTIMATE_H
#define SEARCHESTIMATE_H

#include "interval.h"

class Scale;

/// How long a weighted search will take, told before it starts.
/// - With cutoff 0 (every path followed) the pass over all sets of the notes
///   above note 0 visits m * 2^(m - 1) (note, set) states for m such notes,
///   whatever the weights; the time per state was measured on this build (see
///   searchestimate.cpp). Beyond the notes the pass holds the search goes
///   path by path, keeping every state: probed like other cutoffs, and
///   without end where the states do not fit its memory.
/// - Other cutoffs are probed: each note's real search runs for its part of
///   a quarter of a second (10 to 20 ms for the built-in spaces), and the
///   share of it done by then (by the weight of the paths behind it) tells
///   how long the whole note would take. Good for an order of magnitude;
///   the share grows faster than the time once the memory fills, so deep
///   dials come out long rather than short.
namespace searchEstimate {

/// The most notes an exact search with cutoff 0 can be expected to finish.
constexpr int exactReach = 30;

/// The processor time a probe of a search takes at most, in seconds.
constexpr double probeBudget = 0.25;

/// The (note, set) states for a scale of count notes, note 0 included.
double followAllStates(const int& count);

/// Whether the pass over all sets takes a search of count notes with every
/// path followed; beyond it the search goes path by path.
bool passHolds(const int& count);

/// The estimated seconds of a search of count notes with every path
/// followed, on the given threads: infinite where, path by path, its states
/// do not fit the search's memory (searchMemory::limit).
double followAllSeconds(const int& count, const int& threads);

/// The most notes whose search with every path followed takes at most
/// seconds on the given threads.
int mostNotesWithin(const double& seconds, const int& threads);

/// The estimated seconds of the weighted search of scale on the threads it
/// uses (Scale::searchThreads), an idle machine's: cutoff 0 from the count
/// of states where the pass holds it or the states do not fit (infinite),
/// other cutoffs from a probe of about budget seconds of processor time. Negative where the search cannot be probed (the literal
/// search, spaces too large for sets to fit a word); 0 for the unweighted one.
double searchSeconds(const Scale& scale, const double& budget = probeBudget);

/// The highest dial below below (of 0 .. dialMaximum) whose weighted search
/// of pattern (within tolerance, Scale::setTolerance) is estimated at no more than seconds on threads threads, in
/// steps of ten; -1 when none is. Below the top deeper dials take longer,
/// but the top itself (every path followed, by the pass over all sets) can
/// be quicker than the dials just under it.
int deepestDialWithin(const IntervalsPattern& pattern, const int& below, const int& dialMaximum,
                      const double& seconds, const int& threads, const long double& tolerance = 0);

/// The estimate of searchSeconds for pattern at a dial, on threads threads, within tolerance.
double dialSeconds(const IntervalsPattern& pattern, const int& dial, const int& dialMaximum, const int& threads,
                   const long double& tolerance = 0, const double& budget = probeBudget);

/// This thread's processor time in seconds, from an arbitrary start.
double threadSeconds();

} // namespace searchEstimate

#endif // SEARCHESTIMATE_H
