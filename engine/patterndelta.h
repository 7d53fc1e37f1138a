#ifndef PATTERNDELTA_H
#define PATTERNDELTA_H

#include <cstddef>
#include <vector>

/// How to turn one size pattern into another that differs from it by a note inserted or
/// deleted: every row of the result is a row of the source, as it is or with one size put in,
/// left out or changed; only rows that match none are kept whole. Such a change keeps a few rows and
/// one size per row where a full copy would keep every interval of the space: an undo step
/// of a note at 1024 notes keeps kilobytes, not megabytes.
/// Any two patterns give a delta, and apply() of it gives the target bit for bit.
class PatternDelta
{
public:
    using SizePattern = std::vector<std::vector<long double>>;

    PatternDelta() = default;
    /// What turns from into to.
    static PatternDelta between(const SizePattern& from, const SizePattern& to);

    /// The target, made from the same source the delta was taken from.
    SizePattern apply(const SizePattern& from) const;
    /// The memory the delta holds, in bytes.
    std::size_t bytes() const;

private:
    enum class Change : unsigned char { None, Insert, Remove, Replace };
    struct Row
    {
        /// The row of the source it is made from; -1 for a row kept whole.
        int source = -1;
        /// Where a size is put in, left out or changed.
        int at = -1;
        Change change = Change::None;
        long double value = 0;
        std::vector<long double> whole;
    };
    std::vector<Row> rows;
};

#endif // PATTERNDELTA_H
