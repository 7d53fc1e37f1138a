#ifndef WIDESEARCH_H
#define WIDESEARCH_H

#include "setarena.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Scale;

/// The weighted search for scales too large for sets of notes to fit a
/// machine word. The recursion of Scale::traversePath, with the same
/// "follow this path?" decisions, but a set's shares are not multiplied out
/// afresh for every node: they come from running sums of logarithms of the
/// weights, with a bound on their error. Where a decision lies within that
/// bound, the set's shares and the path's weight are computed exactly as the
/// literal search does. Where no product is near the clamped range, a set's
/// products come from its parent's by one division per member.
class WideSearch
{
public:
    /// Reads the scale while searching: it must outlive the search.
    explicit WideSearch(const Scale& scale);

    /// False when the scale needs the literal search: a NaN, a weight above 1
    /// (products could then leave and re-enter the clamped range), sizes so
    /// extreme that products could overflow, or a cutoff too small to end.
    bool isUsable() const { return usable; }

    /// The log of note's ratio to note 0 (note > 0); meaningless once cancelled.
    long double logRatio(const int& note, std::atomic_bool& cancelationRequest);

    /// Called now and then during logRatio, on the searching thread.
    void setTick(std::function<void()> function) { tick = std::move(function); }

    /// The share of the current note's search done, 0 .. 1.
    double noteFraction() const { return resolved; }

private:
    /// The notes 0 .. count - 1 without the removed ones, in ascending order.
    struct NoteSet
    {
        NoteSet() = default;
        explicit NoteSet(SetArena* arena) : members(ArenaAllocator<int>(arena)), share(ArenaAllocator<long double>(arena)), product(ArenaAllocator<long double>(arena)) {}

        std::vector<int> removed;            // ascending
        ArenaVector<int> members;            // ascending
        ArenaVector<long double> share;      // by member
        ArenaVector<long double> product;    // by member, unclamped; empty when unknown
        long double productError = 0;     // relative bound on product
        long double shareError = 0;       // relative bound on an approximate share
        long double largestShare = 0;
        long double shareSum = 0;
        bool exact = false;
    };

    /// A step of the current path: the set of the node and the member followed.
    struct Step
    {
        NoteSet* set;
        int member;
    };

    long double visit(const int& target, NoteSet& set, const long double& pathWeight,
                      const long double& weightError, std::atomic_bool& cancelationRequest);
    NoteSet* setWithout(const NoteSet& set, const int& note, std::unique_ptr<NoteSet>& scratch);
    bool dividedShares(const NoteSet& parent, const int& note, NoteSet& set);
    bool approximateShares(NoteSet& set);
    bool normalise(NoteSet& set) const;
    void exactShares(NoteSet& set);
    void allProducts(ArenaVector<long double>& product) const;
    const long double* weights();
    long double exactPathWeight();
    void makeLogWeights();

    const Scale& scale;
    int count = 0;
    long double cutoff = 0;
    bool usable = false;
    std::vector<long double> weight;    // see weights()
    std::vector<long double> logWeight; // made when first needed
    std::vector<long double> rowLogSum; // sum over b of log w(a, b)
    long double logShareError = 0;      // relative bound on a share from the log sums

    SetArena arena; // for the sets kept: declared before them, so it outlives them
    std::unique_ptr<NoteSet> all;
    std::map<std::vector<int>, std::unique_ptr<NoteSet>> sets; // by removed notes
    std::size_t storedMembers = 0;
    std::vector<Step> path;

    std::function<void()> tick;
    double resolved = 0;
    unsigned visits = 0;
};

#endif // WIDESEARCH_H
