#ifndef WIDESEARCH_H
#define WIDESEARCH_H

#include "pathposition.h"
#include "zeroedpages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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

    /// A search of the same scale for another thread, sharing what this one
    /// has made that stays unchanged (the matrices of weights, the set of all
    /// notes). Searches of one scale must not run while this is made.
    std::unique_ptr<WideSearch> sibling();

    /// The log of note's ratio to note 0 (note > 0); meaningless once cancelled.
    long double logRatio(const int& note, std::atomic_bool& cancelationRequest);

    /// Called now and then during logRatio, on the searching thread.
    void setTick(std::function<void()> function) { tick = std::move(function); }

    /// The share of the current note's search done, 0 .. 1.
    double noteFraction() const { return position.fraction(); }

private:
    /// The notes 0 .. count - 1 without the removed ones, in ascending order.
    struct NoteSet
    {
        std::vector<int> removed;            // ascending
        std::vector<int> members;            // ascending
        std::vector<long double> share;      // by member
        std::vector<long double> product;    // by member, unclamped; empty when unknown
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

    /// The weights as a matrix and their logarithms, made once when first
    /// needed, by whichever of the sibling searches needs them first.
    struct Matrices
    {
        std::once_flag weightsMade;
        std::once_flag logsMade;
        std::vector<long double> weight;    // see weights()
        std::vector<long double> logWeight;
        std::vector<long double> rowLogSum; // sum over b of log w(a, b)
        long double logShareError = 0;      // relative bound on a share from the log sums
    };

    WideSearch(const WideSearch& other);
    const NoteSet& allNotes();
    long double visit(const int& target, NoteSet& set, const long double& pathWeight,
                      const long double& weightError, std::atomic_bool& cancelationRequest);
    NoteSet& setWithout(const NoteSet& set, const int& note);
    bool dividedShares(const NoteSet& parent, const int& note, NoteSet& set);
    bool approximateShares(NoteSet& set);
    void exactShares(NoteSet& set);
    void allProducts(std::vector<long double>& product) const;
    const long double* weights();
    const Matrices& logWeights();
    long double exactPathWeight();
    long double logSize(const int& a, const int& b);

    const Scale& scale;
    int count = 0;
    long double cutoff = 0;
    bool usable = false;
    std::shared_ptr<Matrices> matrices;
    // Read only once made: every set along a path but this one may be redone exactly.
    std::shared_ptr<NoteSet> all;
    // log s(a, b) at b * count + a, each taken when first needed, and which
    // of them are taken: deep searches ask for the same few again and again.
    ZeroedPages<long double> logSizes;
    ZeroedPages<std::uint64_t> logSizeTaken;
    // The set below each node of the current path, by the node's depth. A set
    // is made afresh for every node that follows a path: looking one up among
    // those made before costs about as much as making it, and keeping them
    // all costs their pages.
    std::vector<std::unique_ptr<NoteSet>> below;
    std::vector<Step> path;

    std::function<void()> tick;
    PathPosition position;
    unsigned visits = 0;
};

#endif // WIDESEARCH_H
