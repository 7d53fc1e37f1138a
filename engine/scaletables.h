#ifndef SCALETABLES_H
#define SCALETABLES_H

#include <cstdint>
#include <vector>

class Scale;

/// What the weighted search reads of a Scale, laid out for its inner loops:
/// the weights and the logarithms of the sizes between every two notes.
/// Read-only once made, so several threads may search over one.
struct ScaleTables
{
    using NoteSet = std::uint64_t;

    explicit ScaleTables(const Scale& scale);

    /// The shares W of the notes of a set, one per member in ascending note
    /// order, by the very operations of Scale::prodWeights, Scale::sumProdWeights
    /// and Scale::traversePath: products in ascending note order, clamped;
    /// their sum; its reciprocal; the clamped share.
    void computeShares(const NoteSet& notes, long double* shares) const;

    static int lowestNote(const NoteSet& set) { return __builtin_ctzll(set); }

    static constexpr int maxNotes = 58; // a set fits 64 bits with room for a target

    int count = 0; // notes 0 .. count - 1
    long double cutoff = 0;
    /// False when the scale needs the literal search: too many notes, a NaN
    /// weight, size or cutoff, or sizes so extreme that products could overflow.
    bool usable = false;
    std::vector<long double> weight;  // w(a, b) at a * count + b
    std::vector<long double> logSize; // log s(a, b) at a * count + b
};

#endif // SCALETABLES_H
