#ifndef WEIGHTEDSEARCH_H
#define WEIGHTEDSEARCH_H

#include "slottable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Scale;

/// The weighted tuning search of a Scale, done without repeating work.
///
/// It takes every "follow this path?" decision exactly as the literal recursion
/// of Scale::traversePath does (the same shares and path weights, computed by
/// the same operations in the same order) and so reaches the same tuning. What
/// it saves:
/// - the shares of a note list depend only on the set of notes in it, so they
///   are computed once per set;
/// - below a node the decisions depend only on (target, set) and the node's
///   path weight, and only through comparisons that are monotone in that
///   weight; a node's value is kept together with the range of path weights
///   over which every decision below it is certain to come out the same, and
///   reused for any path that arrives with a weight in that range;
/// - with a cutoff of 0 every path is followed unless its weight underflows;
///   the values of all (target, set) pairs are then computed bottom-up, one
///   set size at a time, which bounds the memory.
/// Values are accumulated as logarithms: the estimate of a node is the sum of
/// share × log(estimate) instead of the product of estimate^share.
class WeightedSearch
{
public:
    explicit WeightedSearch(const Scale& scale);

    /// False when the scale needs the literal search: more than 64 notes, a NaN
    /// weight, size or cutoff, or sizes so extreme that products could overflow.
    bool isUsable() const;

    /// The ratio of every note to note 0, in note order; noteDone(i) is called
    /// after note i. A note begun after cancellation gets 1.
    std::vector<long double> tune(std::atomic_bool& cancelationRequest, const std::function<void(int)>& noteDone);

private:
    using NoteSet = std::uint64_t;

    /// A node's log estimate, and the path weights [lowest, highest] over
    /// which every decision below the node stays as it was.
    struct Outcome
    {
        long double logValue;
        long double lowest;
        long double highest;
    };

    /// The outcomes remembered for one node, their ranges narrowed to doubles,
    /// disjoint and in ascending order (kept apart for a fast search by lowest).
    struct Known
    {
        std::vector<double> lowest;
        std::vector<double> highest;
        std::vector<long double> logValue;
    };

    long double tuneNote(const int& note, std::atomic_bool& cancelationRequest);
    Outcome visit(const int& target, const NoteSet& notes, const long double& pathWeight,
                  std::atomic_bool& cancelationRequest);
    bool findKnown(const int& target, const NoteSet& notes, const long double& pathWeight, Outcome& outcome) const;
    void remember(const int& target, const NoteSet& notes, const Outcome& outcome);
    const long double* sharesOf(const NoteSet& notes, long double* scratch);
    void computeShares(const NoteSet& notes, long double* shares) const;
    bool followsAll(std::atomic_bool& cancelationRequest);

    int count = 0; // notes 0 .. count - 1
    long double cutoff = 0;
    bool usable = false;
    std::vector<long double> weight;  // w(a, b) at a * count + b
    std::vector<long double> logSize; // log s(a, b) at a * count + b

    SlotTable shareSlots; // set
    std::vector<const long double*> sharesBySlot; // the shares of a set, by note
    std::vector<std::unique_ptr<long double[]>> shareBlocks;
    std::size_t shareBlockUsed = 0;
    SlotTable nodeSlots; // (set, target)
    std::vector<Known> known; // by node slot
    std::size_t knownCount = 0;

    // With cutoff 0: each note's value from the bottom-up pass, and whether
    // every decision below it is certain to follow (else it is searched).
    bool bottomUpDone = false;
    std::vector<long double> bottomUpValue;
    std::vector<bool> bottomUpValid;
};

#endif // WEIGHTEDSEARCH_H
