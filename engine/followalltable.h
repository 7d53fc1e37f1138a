#ifndef FOLLOWALLTABLE_H
#define FOLLOWALLTABLE_H

#include "scaletables.h"

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// The value of every note of the weighted search as if every path were
/// followed, computed bottom-up over the (target, set) nodes, one set size at
/// a time. Beside each node's value: a power of two 2^k at or below the weight
/// of every path below it (the product of the shares along it).
///
/// A note's value is the search's value with this cutoff
/// - exactly, when 2^k stays above the cutoff and in the normal range, so that
///   every path is followed;
/// - or within allowedError, when the paths the cutoff would cut are so light
///   that they cannot move the value by more than that: a cut path weighs at
///   most the cutoff and changes the value by at most B times its weight,
///   where B bounds the difference between a direct and a followed estimate;
///   the cut paths, none below another, number fewer than T(n), the places a
///   path can end below a node of n notes. So the change is below B T(n) cutoff.
class FollowAllTable
{
public:
    /// The largest scale the table takes: the two largest set sizes of 23 notes take about 170 MB each.
    static constexpr int maxNotes = 23;

    /// A bound on how far a value taken with the cutoff's paths followed may
    /// be from the search's value, in the logarithm of the ratio: half of the
    /// 1e-15 by which a ratio may differ from the search's, the other half
    /// left for rounding, which takes far less than that.
    static constexpr long double allowedError = 5e-16L;

    explicit FollowAllTable(const ScaleTables& tables);

    /// Whether the pass can give any note of a scale with these tables.
    static bool mayHold(const ScaleTables& tables);

    /// Runs the pass, on two threads where there are two; progress receives
    /// the share done, 0 .. 1, on the calling thread. False if cancelled.
    bool compute(std::atomic_bool& cancelationRequest, const std::function<void(double)>& progress);

    /// Whether note's value with every path followed is the search's value
    /// with this cutoff (within allowedError), and that log value.
    bool holds(const int& note) const;
    long double logValue(const int& note) const { return full[note]; }

public:
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
    // An x87 extended value has 10 significant bytes.
    static constexpr std::size_t valueBytes = 10;
#else
    static constexpr std::size_t valueBytes = sizeof(long double);
#endif

private:
    /// A node: its value and its floor k side by side, so that the row of a
    /// set below is one run of memory, 12 bytes a node where values are x87
    /// extended. The pass is bound by reading those rows.
    struct Node
    {
        unsigned char value[valueBytes]; // a long double's significant bytes
        std::int16_t floor;
    };

    /// The nodes of one set size, and each set's products of weights (unclamped).
    struct Level
    {
        std::unique_ptr<Node[]> node;           // by set rank, then member
        std::unique_ptr<unsigned char[]> product; // by set rank, then note 0 and the members, valueBytes each
        /// Room for the largest set size, allocated once: the pages are touched once.
        void allocate(const std::size_t& nodes, const std::size_t& products);
    };
    /// Returns the largest |value| it wrote.
    long double computeRanks(const int& size, const std::uint64_t& firstRank, const std::uint64_t& endRank,
                      const Level& previous, Level& level, std::atomic_bool& cancelationRequest,
                      const std::function<void(double)>& progress);
    std::uint64_t setOfRank(std::uint64_t rank, const int& size) const;

    const ScaleTables& tables;
    int n = 0; // notes 1 .. n besides note 0
    std::vector<std::vector<std::uint64_t>> choose; // C(a, b)
    std::vector<long double> full;       // by note; note 0 unused
    std::vector<std::int16_t> fullFloor; // by note
    long double largestLogValue = 0;
    long double cutDifference = 0;
    double totalWork = 0;
    std::atomic<std::uint64_t> workDone{0}; // set size squared, summed over the sets done
};

#endif // FOLLOWALLTABLE_H
