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
///   that they cannot move the value by more than that. Two bounds of that
///   change are kept; either suffices:
///   - the coarse one: a cut path weighs at most the cutoff and changes the
///     value by at most B times its weight, where B bounds the difference
///     between a direct and a followed estimate; the cut paths, none below
///     another, number fewer than T(n), the places a path can end below a node
///     of n notes. So the change is below B T(n) cutoff.
///   - the tilted one, far tighter. Call a step of a path from a node of
///     target t over the note m an edge e, its weight w(e) the product of the
///     shares along the path up to and including it, and its comma
///     k(e) = log s(t, m) + log s(m, 0) - log s(t, 0), what the triangle
///     0-m-t misses by. The shares of a set add up to 1, so a node's value with
///     every path followed is log s(t, 0) plus the sum of w k over the edges
///     below it (by induction over the set size: each member's estimate is
///     log s(t, 0) + k(e) + (the member's value - log s(m, 0))). A cut edge
///     takes with it its own term and those of every edge below it, all of
///     weight at most its own, at most the cutoff c; an edge of weight at
///     most c is cut or lies below a cut. So the change is exactly the sum of
///     w k over the edges with w <= c, and for any 0 <= theta <= 1, as
///     w = w^(1-theta) w^theta <= w^(1-theta) c^theta there,
///         |change| <= c^theta * sum over all edges of w^(1-theta) |k|.
///     The sum factors along the paths as the weights do, so it is worked out
///     bottom-up beside the values: a node's sum is that of its members m of
///     share s, s^(1-theta) (|k(t, m)| + the sum of m's node below). Two
///     sums are kept: with theta chosen from the cutoff before the pass
///     (tiltExponent), and with theta = 1, the plain sum of |k| over the
///     edges, which serves best where the shares are uneven and the paths'
///     weights soon fall far below the cutoff. The sums are
///     rounded upwards; the shares' rounding (they add up to 1 within a few
///     steps of a long double) and the rounding of the search's own sums lie
///     within the other half of the 1e-15 (see allowedError).
class FollowAllTable
{
public:
    /// The largest scale the table takes: the two largest set sizes of 23 notes take about 240 MB each.
    static constexpr int maxNotes = 23;

    /// A bound on how far a value taken with the cutoff's paths followed may
    /// be from the search's value, in the logarithm of the ratio: half of the
    /// 1e-15 by which a ratio may differ from the search's, the other half
    /// left for rounding, which takes far less than that.
    static constexpr long double allowedError = 5e-16L;

    /// How far below allowedError tiltExponent puts c^theta, leaving the
    /// tilted sum that much room.
    static constexpr long double tiltHeadroom = 1e4L;

    /// The allowed error of a table whose values may lie within a relative
    /// tolerance of the search's ratios (0: none): the other allowedError is
    /// left for rounding, as for the exact search.
    static long double allowedFor(const long double& relativeTolerance);

    /// allowed: how far a value the table gives may lie from the search's, in
    /// the logarithm of the ratio; allowedError where the search is to be
    /// matched, more where a certified value within a stated bound will do.
    explicit FollowAllTable(const ScaleTables& tables, const long double& allowed = allowedError);

    /// Whether the pass can give any note of a scale with these tables. For
    /// more than cheapPassNotes notes, whose pass takes seconds, it also asks
    /// estimatedBound, which may now and then leave out a pass that would
    /// have given a note: the search then finds it, only later.
    static bool mayHold(const ScaleTables& tables, const long double& allowed = allowedError);

    /// Whether the search runs the pass first: where it may give a note
    /// exactly, and with a larger allowed error also where it may certify one,
    /// but then only where it is quick (cheapPassNotes); a longer pass would
    /// keep a search that is quick without it waiting.
    static bool worthRunning(const ScaleTables& tables, const long double& allowed);

    /// The most notes besides note 0 a pass run only to certify may take:
    /// 20 notes are 10 M (note, set) states, about half a second.
    static constexpr int cheapPassNotes = 20;

    /// Runs the pass on up to the given threads (the calling one among them);
    /// progress receives the share done, 0 .. 1, on the calling thread. False
    /// if cancelled. The values do not depend on the threads.
    bool compute(std::atomic_bool& cancelationRequest, const std::function<void(double)>& progress,
                 const int& threads = 1);

    /// Whether note's value with every path followed is the search's value
    /// with this cutoff (within allowedError), and that log value.
    bool holds(const int& note) const;
    /// For a note that holds: how far its value may lie from the search's
    /// (0 where every path is followed), in the logarithm, rounding left out.
    long double heldBound(const int& note) const;
    long double logValue(const int& note) const { return full[note]; }

    /// The tilted bound of how far note's value may lie from the search's:
    /// c^theta times the note's tilted sum, or c times its plain sum where
    /// less (infinite before compute()).
    long double tiltedBound(const int& note) const;

    /// An estimate, from a few paths drawn at random, of what tiltedBound(note)
    /// comes to after the pass: good to a factor of a few, and found in
    /// milliseconds rather than the pass's seconds.
    static long double estimatedBound(const ScaleTables& tables, const int& note,
                                      const long double& allowed = allowedError);

    /// theta of the tilted bound for a cutoff: the weights of the paths a
    /// cutoff c cuts all lie near c, and the heaviest paths, near 1, must not
    /// make the bound exceed allowedError alone; theta with c^theta a little
    /// below allowedError serves both best.
    static double tiltExponent(const long double& cutoff, const long double& allowed = allowedError);

public:
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
    // An x87 extended value has 10 significant bytes.
    static constexpr std::size_t valueBytes = 10;
#else
    static constexpr std::size_t valueBytes = sizeof(long double);
#endif

private:
    /// A node: its value, its floor k and its sums of commas side by side,
    /// so that the row of a set below is one run of memory, 20 bytes a node
    /// where values are x87 extended. The pass is bound by reading those rows.
    struct Node
    {
        static constexpr bool hasSums = true;
        unsigned char value[valueBytes]; // a long double's significant bytes
        std::int16_t floor;
        float tilt;   // the sum with theta from the cutoff, rounded upwards
        float commas; // the sum with theta = 1, rounded upwards
    };

    /// A node where no bound is wanted (a cutoff too small to bound, such as
    /// 0, where a note holds only with every path followed): 12 bytes.
    struct PlainNode
    {
        static constexpr bool hasSums = false;
        unsigned char value[valueBytes];
        std::int16_t floor;
    };

    /// The nodes of one set size, and each set's products of weights (unclamped).
    struct Level
    {
        std::unique_ptr<unsigned char[]> node;    // Node or PlainNode, by set rank, then member
        std::unique_ptr<unsigned char[]> product; // by set rank, then note 0 and the members, valueBytes each
        /// Room for the largest set size, allocated once: the pages are touched once.
        void allocate(const std::size_t& nodes, const std::size_t& nodeBytes, const std::size_t& products);
    };
    /// estimatedBound with the scale's commas (commaSizes) and theta worked out once.
    static long double estimatedBound(const ScaleTables& tables, const int& note, const std::vector<double>& comma,
                                      const double& theta);
    template <typename NodeType>
    bool computeLevels(std::atomic_bool& cancelationRequest, const std::function<void(double)>& progress,
                       const int& threads);
    /// Returns the largest |value| it wrote.
    template <typename NodeType>
    long double computeRanks(const int& size, const std::uint64_t& firstRank, const std::uint64_t& endRank,
                      const Level& previous, Level& level, std::atomic_bool& cancelationRequest,
                      const std::function<void(double)>& progress);
    std::uint64_t setOfRank(std::uint64_t rank, const int& size) const;

    const ScaleTables& tables;
    long double allowed = allowedError;
    int n = 0; // notes 1 .. n besides note 0
    std::vector<std::vector<std::uint64_t>> choose; // C(a, b)
    std::vector<long double> full;       // by note; note 0 unused
    std::vector<std::int16_t> fullFloor; // by note
    std::vector<double> fullTilt;        // by note
    std::vector<double> fullCommas;      // by note
    double theta = 1;
    std::vector<double> comma;           // |k(t, m)| at t * count + m, rounded upwards
    long double largestLogValue = 0;
    long double cutDifference = 0;
    double totalWork = 0;
    std::atomic<std::uint64_t> workDone{0}; // set size squared, summed over the sets done
};

#endif // FOLLOWALLTABLE_H
