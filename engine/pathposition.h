#ifndef PATHPOSITION_H
#define PATHPOSITION_H

#include <algorithm>
#include <cstddef>
#include <vector>

/// How far a depth-first search of one note has got, told by the position of
/// its current path: at each node on the path, the followed notes done and a
/// part of the one under way, in proportion to the weights passed down to
/// them. The paths that end at a node take no time worth telling and count
/// for nothing. (Counting them, most of a note's weight is settled at once
/// and the rest, which holds nearly all the work, moves the share little.)
class PathPosition
{
public:
    void clear() { levels.clear(); }

    /// A node whose followed notes are about to be searched, with the weights
    /// passed down to them all and to those already known. Returns its depth,
    /// for the calls below.
    std::size_t enter(const double& followed, const double& known)
    {
        levels.push_back({followed, known, 0});
        return levels.size() - 1;
    }
    void begin(const std::size_t& depth, const double& weight) { levels[depth].current = weight; }
    void end(const std::size_t& depth, const double& weight) { levels[depth].done += weight; }
    void leave() { levels.pop_back(); }

    /// The share of the note done, 0 .. 1.
    double fraction() const
    {
        double fraction = 0;
        double part = 1;
        for (const Level& level : levels) {
            if (!(level.followed > 0))
                break;
            fraction += part * level.done / level.followed;
            part *= level.current / level.followed;
        }
        return std::min(fraction, 1.0);
    }

private:
    struct Level
    {
        double followed;
        double done;
        double current;
    };
    std::vector<Level> levels;
};

#endif // PATHPOSITION_H
