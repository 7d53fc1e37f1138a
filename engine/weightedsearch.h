#ifndef WEIGHTEDSEARCH_H
#define WEIGHTEDSEARCH_H

#include "followalltable.h"
#include "intervalsearch.h"
#include "pathsearch.h"
#include "scaletables.h"
#include "searchprogress.h"
#include "widesearch.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Scale;

/// The weighted tuning search of a Scale, done without repeating work. It
/// takes every "follow this path?" decision exactly as the literal recursion
/// of Scale::traversePath does and so reaches the same tuning:
/// - where the cutoff is 0 or small, the values of all (target, set) pairs
///   with every path followed are computed bottom-up first (FollowAllTable)
///   and taken wherever they hold;
/// - otherwise each note is searched by PathSearch, which reuses node values
///   over ranges of path weights; one search on each thread, sharing what
///   they learn, share the notes out, and one that runs out of notes helps
///   with another's; progress is still reported in note order on the
///   calling thread;
/// - scales too large for PathSearch go to WideSearch, one search on each
///   thread taking the notes in turn.
/// A node's value does not depend on which search works it out or when, so
/// the tuning is the same to the last bit whatever the count of threads.
/// With a tolerance (Scale::setTolerance) the pass may give notes within it,
/// and the notes it leaves are raced: searched exactly and bounded by an
/// IntervalSearch at once, the first to end giving the note.
class WeightedSearch
{
public:
    explicit WeightedSearch(const Scale& scale);

    /// False when the scale needs the literal search (see ScaleTables::usable).
    bool isUsable() const;

    /// The ratio of every note to note 0, in note order, told to progress as
    /// the notes finish and estimated in between. A note begun after
    /// cancellation gets 1.
    std::vector<long double> tune(std::atomic_bool& cancelationRequest, SearchProgress& progress);

    /// After tune(): the largest relative difference a ratio may have from the
    /// exact search's, where the scale's tolerance let the pass over all sets
    /// give notes it could not give exactly; else 0.
    long double certifiedBound() const;

private:
    std::vector<long double> tuneWide(std::atomic_bool& cancelationRequest, SearchProgress& progress);
    std::vector<long double> tuneInTurn(std::atomic_bool& cancelationRequest, SearchProgress& progress);
    /// One thread's interval search for the certified mode, made at its first note.
    class NoteBounds
    {
    public:
        /// mostBits: the finest buckets tried (see IntervalSearch), from firstBits.
        NoteBounds(WeightedSearch& owner, const int& searches, const int& mostBits,
                   std::function<void(double)> progress);
        ~NoteBounds();
        /// Whether the bounds certify note within the allowed error: then its
        /// log value and how far it may lie from the exact search's.
        bool logRatio(const int& note, long double& logRatio, long double& halfWidth,
                      std::atomic_bool& cancelationRequest);

        // Buckets an octave wide bound the values within 1e-7 or so on the
        // hard dials: finer ones are tried only where a tolerance asks for more.
        static constexpr int firstBits = 0;

    private:
        WeightedSearch& owner;
        const int searches;
        const int mostBits;
        std::function<void(double)> progress;
        int bits = firstBits;
        std::unique_ptr<IntervalSearch> search;
        bool toldFull = false;
    };

    std::vector<long double> tuneRacing(std::atomic_bool& cancelationRequest, SearchProgress& progress);
    /// The exact search's memory: the whole limit, or half of it where bounds take the other half.
    PathSearch::Memory::Budget exactBudget() const;
    long double tuneNote(const int& note, PathSearch& search, std::atomic_bool& cancelationRequest);
    bool given(const int& note) const;
    std::vector<int> noteOrder() const;
    bool allNotesFollowed() const;

    const ScaleTables tables;
    const int threads;
    const long double allowed; // the pass's allowed error, from the scale's tolerance
    const bool bounding;       // whether notes are taken from an interval search where it certifies them
    std::unique_ptr<WideSearch> wide; // for scales whose sets do not fit a word
    // Values with every path followed, for the notes and nodes where they hold.
    std::unique_ptr<FollowAllTable> followAll;
    // How far each note taken from an interval search may lie from the exact
    // search's value, in the logarithm (0: not taken from one).
    std::vector<long double> boundedHalfWidth;
};

#endif // WEIGHTEDSEARCH_H
