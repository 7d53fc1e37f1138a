#include "patterndelta.h"

#include <algorithm>

namespace {

using Sizes = std::vector<long double>;

/// The first place where two rows differ, or the shorter one's length.
std::size_t firstDifference(const Sizes& a, const Sizes& b)
{
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first
                                    - a.begin());
}

/// Whether longer is shorter with one size put in at, and where.
bool oneInserted(const Sizes& shorter, const Sizes& longer, std::size_t& at)
{
    if (longer.size() != shorter.size() + 1)
        return false;
    at = firstDifference(shorter, longer);
    return std::equal(shorter.begin() + at, shorter.end(), longer.begin() + at + 1);
}

/// Whether b is a with one size changed, and where.
bool oneReplaced(const Sizes& a, const Sizes& b, std::size_t& at)
{
    if (a.size() != b.size())
        return false;
    at = firstDifference(a, b);
    return at < a.size() && std::equal(a.begin() + at + 1, a.end(), b.begin() + at + 1);
}

} // namespace

PatternDelta PatternDelta::between(const SizePattern& from, const SizePattern& to)
{
    PatternDelta delta;
    delta.rows.resize(to.size());
    const int sourceCount = static_cast<int>(from.size());
    for (std::size_t t = 0; t < to.size(); ++t) {
        PatternDelta::Row& row = delta.rows[t];
        const Sizes& target = to[t];
        // A note inserted or deleted shifts the rows after it by one.
        for (const int s : {static_cast<int>(t), static_cast<int>(t) - 1, static_cast<int>(t) + 1}) {
            if (s < 0 || s >= sourceCount)
                continue;
            const Sizes& source = from[static_cast<std::size_t>(s)];
            std::size_t at = 0;
            if (source == target) {
                row.source = s;
                break;
            }
            if (oneInserted(source, target, at)) {
                row = {s, static_cast<int>(at), Change::Insert, target[at], {}};
                break;
            }
            if (oneInserted(target, source, at)) {
                row = {s, static_cast<int>(at), Change::Remove, 0, {}};
                break;
            }
            // Deleting note 0 makes old note 1 the new note 0: every row's last size then
            // reaches the new repetition.
            if (oneReplaced(source, target, at)) {
                row = {s, static_cast<int>(at), Change::Replace, target[at], {}};
                break;
            }
        }
        if (row.source < 0)
            row.whole = target;
    }
    return delta;
}

PatternDelta::SizePattern PatternDelta::apply(const SizePattern& from) const
{
    SizePattern to;
    to.reserve(rows.size());
    for (const Row& row : rows) {
        if (row.source < 0) {
            to.push_back(row.whole);
            continue;
        }
        std::vector<long double> made = from[static_cast<std::size_t>(row.source)];
        switch (row.change) {
        case Change::None: break;
        case Change::Insert: made.insert(made.begin() + row.at, row.value); break;
        case Change::Remove: made.erase(made.begin() + row.at); break;
        case Change::Replace: made[static_cast<std::size_t>(row.at)] = row.value; break;
        }
        to.push_back(std::move(made));
    }
    return to;
}

std::size_t PatternDelta::bytes() const
{
    std::size_t total = sizeof(PatternDelta) + rows.capacity() * sizeof(Row);
    for (const Row& row : rows)
        total += row.whole.capacity() * sizeof(long double);
    return total;
}
