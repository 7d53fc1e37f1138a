#ifndef INTERVALSEARCH_H
#define INTERVALSEARCH_H

#include "pathposition.h"
#include "scaletables.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// Bounds of the weighted search's values, found far sooner than the values
/// themselves where the cutoff makes the exact search slow.
///
/// The exact search (PathSearch) must decide every "follow this path?"
/// exactly, so a node's value can be reused only for path weights that take
/// every decision below it alike; near a deep cutoff those ranges are narrow
/// and the nodes are worked out again and again. Here the path weights that
/// arrive at a node are put in buckets, a fixed grid of ratios about
/// 1 + 2^-bits, and a node is worked out once per bucket: for the whole
/// bucket [a, b] at once, as the lowest and highest value the search can
/// give for a path weight in it. A decision that the bucket leaves open
/// takes both outcomes: the direct estimate and the followed one both lie in
/// the bounds. Values are the exact search's sums by the same operations in
/// the same order, done on the lower bounds and on the upper ones; rounding
/// to nearest is monotone, so the exact search's value, rounded as it
/// rounds, lies within them. Half their distance bounds how far their
/// middle lies from it. Finer buckets leave fewer decisions open.
class IntervalSearch
{
public:
    struct Bounds
    {
        long double lowest;
        long double highest;
    };

    /// bits: the bucket grid, 1 .. maxBucketBits; bytes: the most the
    /// remembered bounds may take. The cutoff must be a normal double.
    IntervalSearch(const ScaleTables& tables, const int& bits, const std::size_t& bytes);
    ~IntervalSearch();

    /// Whether the memory has filled up: the search has given up, for this
    /// note and any after it.
    bool isFull() const { return full; }

    static constexpr int maxBucketBits = 20;
    static constexpr int minBucketBits = -8;

    /// Whether the search can bound the values of a scale with these tables.
    static bool usable(const ScaleTables& tables);

    /// Bounds of the log of note's ratio to note 0 (note > 0); meaningless once
    /// cancelled, endless once the memory is full (see isFull).
    Bounds logRatio(const int& note, std::atomic_bool& cancelationRequest);

    /// Called now and then during logRatio, on the searching thread.
    void setTick(std::function<void()> function) { tick = std::move(function); }

    /// The share of the current note's search done, 0 .. 1. Safe to read
    /// from another thread; 0 between notes.
    double noteFraction() const { return published.load(std::memory_order_relaxed); }

    /// The bucket bits that should bring a half-width found with these bits
    /// within allowed: the half-width shrinks about as the buckets' width.
    static int bitsFor(const int& bits, const long double& halfWidth, const long double& allowed);

private:
    using NoteSet = ScaleTables::NoteSet;

    /// A visited set: its members' shares and its nodes, both in note order.
    struct SetRecord
    {
        const long double* shares;
        std::uint32_t firstNode; // none when over the budget
    };

    Bounds visit(const int& target, const NoteSet& notes, const long double* shares, const long double& lowest,
                 const long double& highest, std::atomic_bool& cancelationRequest);
    Bounds bucketsOf(const int& target, const NoteSet& notes, const SetRecord& record, const int& rank,
                     const double& lowest, const double& highest, std::atomic_bool& cancelationRequest);
    SetRecord recordOf(const NoteSet& notes, long double* scratch);
    template <typename T>
    T* take(std::vector<std::unique_ptr<T[]>>& chunks, std::size_t& used, const std::size_t& size);
    int bucketOf(const double& weight) const;
    double bucketStart(const int& bucket) const;

    const ScaleTables& tables;
    const int shift;      // of a double's bits to its bucket
    const int firstBucket; // the bucket of the cutoff: paths followed arrive at or above it
    const int buckets;    // per node: up to the bucket of a path weight of 1
    const std::size_t budget; // bytes
    std::size_t taken = 0;
    bool full = false;
    // Sets, found by open addressing: 0 marks a free place (every set holds note 0).
    std::vector<NoteSet> setKeys;
    std::vector<SetRecord> setRecords;
    std::size_t setCount = 0;
    /// The buckets of a node kept so far: a run from its first bucket,
    /// grown as paths arrive in others. A path's weight at a node varies
    /// over a few octaves, the cutoff's over dozens.
    /// A bucket's bounds as kept: doubles at or beyond the long doubles, half
    /// the room; a lower lower bound and a higher upper one are still bounds,
    /// and sums of them still are (rounding is monotone). A NaN upper bound
    /// marks a bucket not yet worked out.
    struct Kept
    {
        double lowest;
        double highest;
    };
    struct Node
    {
        Kept* buckets = nullptr;
        int first = 0;
        int size = 0;
    };
    Kept* bucketsAround(Node& node, const int& from, const int& to);
    std::vector<Node> nodes;
    // Shares and buckets in chunks that never move: a visit holds on to them.
    std::vector<std::unique_ptr<long double[]>> shareChunks;
    std::size_t sharesUsed = 0;
    std::vector<std::unique_ptr<Kept[]>> bucketChunks;
    std::size_t bucketsUsed = 0;
    std::function<void()> tick;
    PathPosition position;
    std::atomic<double> published{0};
    unsigned visits = 0;
};

#endif // INTERVALSEARCH_H
