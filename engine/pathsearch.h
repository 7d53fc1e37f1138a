#ifndef PATHSEARCH_H
#define PATHSEARCH_H

#include "scaletables.h"
#include "slottable.h"

#include <atomic>
#include <vector>

/// One thread's share of the weighted search: the recursion of
/// Scale::traversePath with every "follow this path?" decision taken exactly
/// as there (the same shares and path weights, by the same operations), but
/// without repeating work:
/// - the shares of a note list depend only on the set of notes in it, so they
///   are computed once per set, and the set is looked up once per node rather
///   than once per note it reaches;
/// - below a node the decisions depend only on (target, set) and the node's
///   path weight, through comparisons that are monotone in that weight; a
///   node's value is kept with a range of path weights over which every
///   decision below it is certain to come out the same, and reused for any
///   path that arrives with a weight in that range.
/// Values are accumulated as logarithms.
class PathSearch
{
public:
    explicit PathSearch(const ScaleTables& tables);

    /// The log of note's ratio to note 0 (note > 0); meaningless once cancelled.
    long double logRatio(const int& note, std::atomic_bool& cancelationRequest);

private:
    using NoteSet = ScaleTables::NoteSet;

    /// A node's log estimate and the path weights [lowest, highest] over
    /// which every decision below it stays as it was.
    struct Piece
    {
        double lowest;
        double highest;
        long double logValue;
    };

    /// A visited set: its shares and its nodes, both by member in note order
    /// (member 0, note 0, has an unused node). none when over the memory budget.
    struct SetRecord
    {
        const long double* shares;
        std::uint32_t firstNode;
    };

    Piece visit(const int& target, const int& rank, const NoteSet& notes, const SetRecord& record,
                const long double& pathWeight, std::atomic_bool& cancelationRequest);
    SetRecord recordOf(const NoteSet& notes, long double* scratch);
    bool find(const std::uint32_t& node, const long double& pathWeight, Piece& piece) const;
    void remember(const std::uint32_t& node, Piece piece);

    const ScaleTables& tables;
    SlotTable setSlots;
    std::vector<SetRecord> records;    // by set slot
    std::vector<long double> shares;   // reserved once: never moves
    std::vector<std::vector<Piece>> pieces; // by node, each in ascending, disjoint ranges
    std::size_t pieceCount = 0;
    std::size_t shareLimit = 0;
    std::size_t nodeLimit = 0;
};

#endif // PATHSEARCH_H
